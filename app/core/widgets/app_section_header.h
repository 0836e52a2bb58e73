// The title line of a block, with an optional text action at its end ("مشاهده همه"), which the
// pointer and the keyboard press.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace brivel {

class AppText;

class AppSectionHeader : public QWidget {
  Q_OBJECT
 public:
  // Without `onAction` the action label is shown and does nothing.
  AppSectionHeader(QString title, QString actionLabel = {}, std::function<void()> onAction = {}, QWidget* parent = nullptr);

  AppText* actionText() const { return action_; }

 private:
  AppText* action_ = nullptr;
  std::function<void()> onAction_;
};

}  // namespace brivel
