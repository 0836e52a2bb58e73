// Rebuilds its content from the router's location: after every change of the page stack it
// calls the builder with the current path (without query, parameters filled in).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace brivel {

class AppRouter;

class LiveLocation : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(const QString& location)>;

  LiveLocation(AppRouter& router, Builder builder, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }

 private:
  void rebuild();

  AppRouter& router_;
  Builder builder_;
  QPointer<QWidget> content_;
};

}  // namespace brivel
