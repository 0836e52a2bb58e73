// The inside of the kit's small dialogs (the overlay host draws the card around it): a title, a
// body, and the actions in one row at the end side, in reading order.
#pragma once

#include <QString>
#include <QWidget>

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

}  // namespace brivel
