// Pieces the sign-in steps, the recovery step and the change-password sheet share: the chip with
// the number under sign-in, the eye button that shows or hides password fields, and a column
// builder with the steps' fixed gaps.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

#include "app/core/design/app_styles.h"

namespace brivel {

class AppButton;
class AppIconButton;
class AppTextField;

// A bordered box: a phone sign in a tinted circle, the caption "شماره موبایل" above the number
// (left to right), and the button that changes the number.
class AuthMobileChip : public QWidget {
  Q_OBJECT
 public:
  explicit AuthMobileChip(const QString& mobile, QWidget* parent = nullptr);
  AppButton* changeButton() const { return change_; }

 Q_SIGNALS:
  void changeNumber();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppButton* change_;
};

// One shared hidden-text flag over password fields; the eye button flips it.
class PasswordReveal : public QObject {
  Q_OBJECT
 public:
  explicit PasswordReveal(QObject* parent);
  // The button goes to the end of `owner`'s box.
  void attachButton(AppTextField* owner);
  void add(AppTextField* field);
  bool hidden() const { return hidden_; }
  void setHidden(bool hidden);
  AppIconButton* button() const { return button_; }

 private:
  bool hidden_ = true;
  QList<QPointer<AppTextField>> fields_;
  AppIconButton* button_ = nullptr;
};

// A password field: padlock icon, one line, text from the start, hidden.
AppTextField* makePasswordField(const QString& label, const QString& hint = {});

// A vertical column without gaps of its own; gap() adds the fixed spaces between parts.
class AuthColumn {
 public:
  explicit AuthColumn(QWidget* owner);
  template <typename W>
  W* add(W* widget) {
    layout_->addWidget(widget);
    return widget;
  }
  void gap(int px) { layout_->addSpacing(px); }
  QVBoxLayout* layout() const { return layout_; }

 private:
  QVBoxLayout* layout_;
};

// A Persian sentence in a given style that wraps.
QWidget* authText(const QString& text, int pixelSize, bool muted, QWidget* parent = nullptr);

// A large button named `name`; primary ones fill the width.
AppButton* authLargeButton(const QString& label, AppButtonVariant variant, const char* name, QWidget* parent);

// `label` while nothing is left, else `label` + " تا " + the whole minutes, ":" and the seconds in
// two digits ("ارسال مجدد کد تا 1:05").
QString countdownLabel(const QString& label, int seconds);

// What the recovery step and the change-password sheet show for a failed action: a refusal's
// message, a request failure's readable server text or the connection sentence, else `otherwise`.
QString accountActionFailureText(std::exception_ptr error, const QString& otherwise);

}  // namespace brivel
