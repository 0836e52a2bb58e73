// The one-time-code input: a left-to-right row of boxes, one per digit, over a single invisible
// line edit that holds the code. Typing, pasting (only digits are kept, Persian and Arabic-Indic
// made Latin, at most the code's length) and deleting go to that edit; the boxes show its text
// and mark the box the next digit goes into while it has the focus.
#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;

namespace brivel {

class MotionAnimation;
class OtpBox;

class OtpInput : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 60;
  static constexpr int kGap = 12;
  static constexpr int kActiveChangeMs = 150;

  explicit OtpInput(int length, const QString& text = {}, QWidget* parent = nullptr);

  int length() const { return length_; }
  QString text() const;
  void setText(const QString& text);
  QLineEdit* editor() const { return edit_; }
  // The box marked for the next digit; -1 without focus.
  int activeIndex() const;
  OtpBox* box(int i) const { return boxes_.value(i); }

 Q_SIGNALS:
  void changed(const QString& code);
  // The edit holds exactly `length` digits after a change.
  void completed(const QString& code);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  int length_;
  QLineEdit* edit_;
  QList<OtpBox*> boxes_;
};

// One digit's box: the character or nothing, a 1 px border, or 2 px in the accent colour while
// it is the active one (blended over 150 ms).
class OtpBox : public QWidget {
  Q_OBJECT
 public:
  explicit OtpBox(QWidget* parent);
  void setCharacter(const QString& character);
  QString character() const { return character_; }
  void setActive(bool active);
  bool isActive() const { return active_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString character_;
  bool active_ = false;
  MotionAnimation* blend_;
};

}  // namespace brivel
