// Back inside a panel: a page to pop is popped; otherwise back leads to the shell's resolver's
// route, from the home route to the panel selection, and from anywhere else to the home route.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel {

class AppRouter;

class ProviderBackScope : public QWidget {
  Q_OBJECT
 public:
  using Resolver = std::function<std::optional<QString>(const QString& location)>;

  // `router` null: the application's router.
  ProviderBackScope(QString location, QString home, QWidget* child, Resolver resolve = {}, AppRouter* router = nullptr,
                    QWidget* parent = nullptr);

  void setLocation(const QString& location) { location_ = location; }
  const QString& location() const { return location_; }

  // Where back leads without a page to pop; none when that is where the user already is.
  static std::optional<QString> target(const QString& location, const QString& home, const Resolver& resolve);

  // A back request (the Back key or mouse button inside the scope, the header's back button).
  void back();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AppRouter& router() const;

  QString location_;
  QString home_;
  Resolver resolve_;
  AppRouter* router_;
};

}  // namespace brivel
