// A sentence whose numbers count up to their values (840 ms, standard easing) when it is first
// shown and again from what is on screen whenever the text changes. Each number keeps its digit
// set (Latin, Persian, Arabic-Indic) and its thousands separator ("," or "٬").
//
// Only runs that hold a count are animated: a run whose value does not fit in 64 bits (an IBAN,
// a long card number) or that starts with a zero (a phone number, "۰۵" in a date) is shown as it
// stands, since counting would corrupt it.
#pragma once

#include <QList>
#include <QString>

#include "app/core/motion/painted_text.h"

namespace brivel {

class MotionAnimation;

struct NumberRun {
  enum class Digits { Latin, Persian, ArabicIndic };

  qsizetype start = 0;
  qsizetype length = 0;
  bool animated = false;
  qint64 value = 0;   // when animated
  QChar separator;    // "," or "٬" when the run is grouped, else null
  Digits digits = Digits::Latin;
};

// The number runs of `text`, in order.
QList<NumberRun> findNumberRuns(const QString& text);
// `value` written the way `run` was written (digit set, grouping).
QString formatNumberRun(qint64 value, const NumberRun& run);
// `text` with every animated run k at from(k) + (to(k) − from(k)) × eased (from(k) 0 when
// `from` is shorter).
QString numberTextAt(const QString& text, const QList<NumberRun>& runs, const QList<qint64>& from, qreal eased);

class AnimatedNumberText : public PaintedText {
  Q_OBJECT
 public:
  explicit AnimatedNumberText(const QString& text, AppTextStyle style = AppTextStyles::size13,
                              QWidget* parent = nullptr);

  void setText(const QString& text);
  // Shows `text` at once: a recycled view given another item's number, not a change to animate.
  void jumpTo(const QString& text);
  const QString& text() const { return text_; }
  // What is on screen now.
  QString shownText() const { return displayText(); }

  static constexpr int kDurationMs = 840;

 protected:
  QString displayText() const override;
  void showEvent(QShowEvent* event) override;

 private:
  qreal eased() const;

  QString text_;
  QList<NumberRun> runs_;
  QList<qint64> from_;
  bool started_ = false;
  MotionAnimation* clock_;
};

}  // namespace brivel
