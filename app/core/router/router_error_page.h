// The router's own pages for a location that matches no route and for a redirect loop.
#pragma once

#include <QWidget>

namespace brivel {

enum class RouterError;

class RouterErrorPage : public QWidget {
  Q_OBJECT
 public:
  RouterErrorPage(RouterError error, const QString& location, QWidget* parent = nullptr);

  RouterError error() const { return error_; }

 private:
  RouterError error_;
};

}  // namespace brivel
