// The router's own pages for a location that matches no route and for a redirect loop: what went
// wrong, the location, and a way back to the panel selection.
#pragma once

#include <QWidget>

namespace brivel {

class AppEmptyState;
class AppRouter;
enum class RouterError;

class RouterErrorPage : public QWidget {
  Q_OBJECT
 public:
  // `router` is where its way home goes (the process's router when null).
  RouterErrorPage(RouterError error, const QString& location, AppRouter* router = nullptr, QWidget* parent = nullptr);

  RouterError error() const { return error_; }
  QString message() const;

 private:
  RouterError error_;
  AppEmptyState* state_;
};

}  // namespace brivel
