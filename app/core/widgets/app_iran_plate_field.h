// The plate input: a picture of a plate with two digit boxes, the letter drop-down and the city
// box. It builds the plate text "<2> <letter> <3> ایران <2>" (Latin digits) on every change;
// with no letter chosen the text holds two blanks in a row, which isComplete refuses.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/core/widgets/app_iran_plate.h"

class QComboBox;
class QLineEdit;

namespace brivel {

class AppIranPlateField : public QWidget {
  Q_OBJECT
 public:
  // `value` is read once, here: a plate fills the boxes (its letter only when it is offered).
  explicit AppIranPlateField(const QString& value = {}, bool enabled = true, QWidget* parent = nullptr);

  // The whole text has the plate's shape with Latin digits.
  static bool isComplete(const QString& text);
  // The 25 letters offered, in order.
  static const QStringList& letters();

  // The plate text built from the boxes now.
  QString plateText() const;

  QLineEdit* leftBox() const { return left_; }
  QComboBox* letterBox() const { return letter_; }
  QLineEdit* rightBox() const { return right_; }
  QLineEdit* cityBox() const { return city_; }

  QSize sizeHint() const override { return {360, 60}; }

 Q_SIGNALS:
  void changed(const QString& plateText);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* digitBox(int maxDigits, int height);
  void emitChanged();

  IranPlateStyle style_;
  QLineEdit* left_;
  QComboBox* letter_;
  QLineEdit* right_;
  QLineEdit* city_;
};

}  // namespace brivel
