// The pieces the simpler result sheets record a reserve's result with: a status choice card,
// the final amount field with its prepayment summary, and the question asked when an amount
// exceeds the package total. Amounts read "150,000 تومان" (formatMoney).
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AnimatedNumberText;
class AppText;
class AppTextField;
class TintedFrame;

class StatusChoiceCard : public QWidget {
  Q_OBJECT
 public:
  StatusChoiceCard(QString label, AppIcon icon, AdaptiveColor color, bool selected, QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

 Q_SIGNALS:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Enter and Space choose it; the arrows move along its row of choices.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor color_;
  bool selected_;
  AppText* label_;
};

// What the field shows for a typed text and a prepayment.
struct FinalAmountSummary {
  double remaining = 0;
  bool over = false;  // the customer paid more than a typed positive amount
  QString label;
  AdaptiveColor color = AppColors::info;
};
FinalAmountSummary finalAmountSummary(const QString& typed, double prepaid);
// Where a result report's amount starts: the costs filed so far, else the package price.
double resultStartAmount(double stuffPrice, double wagesPrice, double packagePrice);
// Every "," removed and trimmed, then an integer or decimal; 0 otherwise.
double parseFinalAmount(const QString& text);

class FinalAmountField : public QWidget {
  Q_OBJECT
 public:
  explicit FinalAmountField(double prepaid, QWidget* parent = nullptr);

  AppTextField* field() const { return field_; }
  QString prepaidValue() const;
  QString remainingLabel() const;
  QString remainingValue() const;
  AdaptiveColor remainingColor() const { return summary_.color; }

 Q_SIGNALS:
  void changed();

 private:
  void refresh();

  double prepaid_;
  FinalAmountSummary summary_;
  AppTextField* field_;
  AnimatedNumberText* prepaidValue_;
  AppText* remainingLabel_;
  AnimatedNumberText* remainingValue_;
};

// "مبلغ بیشتر از قیمت پکیج است": true only when answered "بله، درست است".
QCoro::Task<bool> confirmAmountExceedsTotal(QWidget* context, double entered, double total);

}  // namespace brivel
