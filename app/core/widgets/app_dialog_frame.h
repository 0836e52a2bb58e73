// The inside of the kit's small dialogs (the overlay host draws the card around it): a title, a
// body, and the actions in one row at the end side, in reading order.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "app/core/theme/app_colors.h"

class QHBoxLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppText;

class AppDialogFrame : public QWidget {
  Q_OBJECT
 public:
  explicit AppDialogFrame(const QString& title, QWidget* parent = nullptr);

  AppText* title() const { return title_; }
  // Placed between the title and the actions; the frame takes it over.
  void setBody(QWidget* body);
  void addAction(AppButton* button);

 private:
  QVBoxLayout* column_;
  QHBoxLayout* actions_;
  AppText* title_;
};

// The theme's text button: the label in the main text colour (or `color`) on no fill, 32 px high.
AppButton* appTextButton(const QString& label, AdaptiveColor color = AppColors::textPrimary);

// Runs a dialog's write with the dialog still open: `confirm` shows progress and it and `locked`
// take no input meanwhile. The dialog closes with `closeWith` when `submit` answers true; otherwise
// it stays as it was, with what was typed, for the next press.
QCoro::Task<void> submitDialog(QWidget* frame, AppButton* confirm, QList<QWidget*> locked, std::function<QCoro::Task<bool>()> submit, QVariant closeWith);

}  // namespace brivel
