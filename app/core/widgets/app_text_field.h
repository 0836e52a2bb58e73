// The text field: an optional caption above, a dense filled box with the border of its state,
// an optional message below (an error in danger, else a helper text), and a shake whenever the
// error text changes. Number and phone fields turn Persian and Arabic-Indic digits into Latin
// ones before the caller's formatters run.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/core/design/app_styles.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/field_frame.h"

class QLineEdit;
class QPlainTextEdit;

namespace brivel {

class AppText;
class AppIconView;
class ErrorShake;

// What the field is for; absent means plain text (one line) or multi-line text.
enum class AppKeyboardType { text, multiline, number, numberWithOptions, phone, email, url };

// Persian and Arabic-Indic digits of the edited text become Latin; the edit is left untouched
// when there are none.
class LatinDigitsNormalizer final : public TextInputFormatter {
 public:
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;
};

// Runs formatters one after the other; one that refuses refuses the edit.
class ChainedFormatter final : public TextInputFormatter {
 public:
  explicit ChainedFormatter(std::vector<std::shared_ptr<const TextInputFormatter>> steps)
      : steps_(std::move(steps)) {}
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;

 private:
  std::vector<std::shared_ptr<const TextInputFormatter>> steps_;
};

struct AppTextFieldStyle {
  AppFieldStyle field;
  AppTextStyle helper = AppTextStyles::size11.c(AppColors::textSecondary);
  AdaptiveColor prefixColor = AppColors::textSecondary;
  AdaptiveColor disabledText = AppColors::textMuted;
  int labelGap = AppSpacing::sm;     // caption to box
  int messageGap = AppSpacing::xs;   // box to error or helper text
  int prefixIconSize = 20;
  int prefixGap = AppSpacing::md;    // prefix icon to text
};

struct AppTextFieldArgs {
  QString label;  // empty: no caption
  QString hint;
  bool obscure = false;
  std::optional<AppKeyboardType> keyboardType;
  std::optional<AppIcon> prefixIcon;
  std::vector<std::shared_ptr<const TextInputFormatter>> inputFormatters;
  int maxLines = 1;
  std::optional<Qt::LayoutDirection> textDirection;  // absent: the surrounding direction
  Qt::Alignment textAlign = Qt::AlignLeading;
  AppTextFieldStyle style;
};

class AppTextField : public QWidget {
  Q_OBJECT
 public:
  explicit AppTextField(AppTextFieldArgs args = {}, QWidget* parent = nullptr);

  QString text() const;
  // Sets the text as the formatters make it; emits `textUpdated` only (callers asked for it).
  void setText(const QString& text);
  void setErrorText(const QString& errorText);  // empty: none
  void setHelperText(const QString& helperText);
  QString errorText() const { return error_; }
  // An icon button (or any view) at the end of the box; the field owns it.
  void setSuffix(QWidget* suffix);

  bool hasError() const { return !error_.isEmpty(); }
  bool isEditorFocused() const;
  // The box's border now: its colour and width follow enabled, focus and error.
  FieldFrameLook borderLook() const;

  // The one-line editor, or null for multi-line fields.
  QLineEdit* lineEdit() const { return line_; }
  QPlainTextEdit* textEdit() const { return multi_; }
  QWidget* editor() const;
  ErrorShake* shake() const { return shake_; }

  // The formatters the field runs on every edit, in order (digit normalising first where the
  // keyboard asks for it).
  static std::shared_ptr<const TextInputFormatter> formatterFor(const AppTextFieldArgs& args);

 Q_SIGNALS:
  void changed(const QString& text);    // on every edit by the user
  // On every change of the text, typed or set by code: what a shown figure derived from the
  // text follows, so a prefilled value reads the same as a typed one.
  void textUpdated(const QString& text);
  void submitted(const QString& text);  // Enter in a one-line field

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();
  // Sides by the editor's own direction, not by the text's: an empty box, or one holding only
  // digits, would otherwise align and put its caret left to right in a right-to-left form.
  void applyDirection();
  void updateMessage();
  void multiLineEdited();

  AppTextFieldArgs args_;
  std::shared_ptr<const TextInputFormatter> formatter_;
  QString error_;
  QString helper_;
  AppText* label_ = nullptr;
  FieldFrame* frame_ = nullptr;
  ErrorShake* shake_ = nullptr;
  AppIconView* prefix_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  QPointer<QWidget> suffix_;
  AppText* message_ = nullptr;
  TextEditValue lastMulti_;
  bool formatting_ = false;
};

}  // namespace brivel
