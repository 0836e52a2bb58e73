// The body of a role page that loads a list: a spinner until the first load ends, the failure with
// "تلاش مجدد" when it failed, else the page's content. What it showed leaves the page at once, so
// a press queued on an old button finds nothing to run.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace brivel {

class RolePageBody : public QWidget {
  Q_OBJECT
 public:
  // `name` prefixes the views' object names ("<name>Loading", "<name>Error", "<name>Retry").
  RolePageBody(QString name, std::function<void()> retry, QWidget* parent = nullptr);

  // The spinner, or with `error` its view and retry.
  void showFirstLoad(const std::optional<QString>& error);
  // Takes `content`.
  void showContent(QWidget* content);
  QWidget* shown() const { return shown_; }

 private:
  void replace(QWidget* next);

  QString name_;
  std::function<void()> retry_;
  QVBoxLayout* layout_;
  QPointer<QWidget> shown_;
};

}  // namespace brivel
