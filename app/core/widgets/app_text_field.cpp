/*
 * Puts one interface over two Qt editors, a QLineEdit for one line and a QPlainTextEdit for more,
 * and runs the same formatter chain on both. One-line edits are formatted by a validator;
 * multi-line edits are corrected afterwards in multiLineEdited, which compares them with the last
 * accepted value in lastMulti_. Both paths end in the same signals: changed for the user's edits,
 * textUpdated for edits and set texts alike. Error, focus and enabled state are not copied into
 * the frame: it asks borderLook for them, so a change of state only has to request a repaint.
 */
#include "app/core/widgets/app_text_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QTextDocument>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/motion/error_shake.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

std::optional<TextEditValue> LatinDigitsNormalizer::formatEdit(const TextEditValue& edited) const {
  const QString latin = toLatinDigits(edited.text);
  if (latin == edited.text) return edited;
  // Every digit is one UTF-16 unit in all three sets, so the selection stays where it was.
  TextEditValue out = edited;
  out.text = latin;
  return out;
}

// Each step gets the text and selection the step before it returned, so the order matters. When a
// later step refuses, the changes of the earlier ones are dropped with the edit.
std::optional<TextEditValue> ChainedFormatter::formatEdit(const TextEditValue& edited) const {
  TextEditValue value = edited;
  for (const auto& step : steps_) {
    std::optional<TextEditValue> next = step->formatEdit(value);
    if (!next) return std::nullopt;
    value = std::move(*next);
  }
  return value;
}

namespace {

// An absent type equals none of these, so a field without a keyboard type keeps its digits as
// typed.
bool normalisesDigits(const std::optional<AppKeyboardType>& type) {
  return type == AppKeyboardType::number || type == AppKeyboardType::numberWithOptions ||
         type == AppKeyboardType::phone;
}

// A hash that is 0 only without an error, so the first error always shakes.
int errorTrigger(const QString& error) {
  if (error.isEmpty()) return 0;
  // The mask clears the sign bit, and a hash that comes out as 0 is moved to 1, because 0 stands
  // for no error.
  const int h = int(qHash(error) & 0x7fffffff);
  return h == 0 ? 1 : h;
}

}  // namespace

// Gives null when there is nothing to run, which the callers take as "accept the edit as it is".
// Digits come first so that a caller's formatter that accepts only 0 to 9 already sees Latin
// digits.
std::shared_ptr<const TextInputFormatter> AppTextField::formatterFor(const AppTextFieldArgs& args) {
  std::vector<std::shared_ptr<const TextInputFormatter>> steps;
  if (normalisesDigits(args.keyboardType)) steps.push_back(std::make_shared<LatinDigitsNormalizer>());
  steps.insert(steps.end(), args.inputFormatters.begin(), args.inputFormatters.end());
  if (steps.empty()) return nullptr;
  return std::make_shared<ChainedFormatter>(std::move(steps));
}

// args_ is declared before formatter_, so it already holds the moved-in args when formatterFor
// reads it; the two members must keep that order.
AppTextField::AppTextField(AppTextFieldArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), formatter_(formatterFor(args_)) {
  setObjectName(QStringLiteral("appTextField"));
  const AppTextFieldStyle& st = args_.style;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  if (!args_.label.isEmpty()) {
    label_ = new AppText(args_.label, st.field.label, 1, this);
    label_->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(label_);
    column->addSpacing(st.labelGap);
  }

  frame_ = new FieldFrame([this] { return borderLook(); });
  frame_->setObjectName(QStringLiteral("fieldBox"));
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(st.field.padding);
  row->setSpacing(st.prefixGap);
  if (args_.prefixIcon) {
    prefix_ = new AppIconView(*args_.prefixIcon, st.prefixIconSize, st.prefixColor, frame_);
    row->addWidget(prefix_, 0, Qt::AlignVCenter);
  }

  const QFont font = st.field.text.font();
  const int lineHeight = int(std::ceil(st.field.text.lineSpacing()));
  // The keyboard type alone is enough for the multi-line editor: multiline with maxLines 1 gives a
  // QPlainTextEdit one line high.
  const bool multiLine = args_.maxLines > 1 || args_.keyboardType == AppKeyboardType::multiline;
  if (!multiLine) {
    line_ = new QLineEdit(frame_);
    line_->setFrame(false);
    line_->setFont(font);
    line_->setPlaceholderText(displayDigits(args_.hint));
    line_->setFixedHeight(lineHeight);
    if (args_.obscure) line_->setEchoMode(QLineEdit::Password);
    if (formatter_) line_->setValidator(new FormatterValidator(formatter_, line_));
    // QLineEdit emits textEdited only for the user's edits but textChanged for setText as well;
    // the difference between changed and textUpdated rests on this.
    connect(line_, &QLineEdit::textEdited, this, &AppTextField::changed);
    connect(line_, &QLineEdit::textChanged, this, &AppTextField::textUpdated);
    connect(line_, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(line_->text()); });
    row->addWidget(line_, 1);
  } else {
    multi_ = new QPlainTextEdit(frame_);
    multi_->setFrameShape(QFrame::NoFrame);
    multi_->setFont(font);
    multi_->setPlaceholderText(displayDigits(args_.hint));
    multi_->document()->setDocumentMargin(0);
    // With a line height of 18 and three lines the editor is 56 px high. The max keeps one line
    // when maxLines is zero or negative.
    multi_->setFixedHeight(lineHeight * std::max(1, args_.maxLines) + 2);
    multi_->setTabChangesFocus(true);
    connect(multi_, &QPlainTextEdit::textChanged, this, &AppTextField::multiLineEdited);
    row->addWidget(multi_, 1);
  }
  if (!multiLine) {
    // One line: the box is as tall as the text and its padding, and a suffix button may use the
    // padding instead of making the box taller.
    row->setContentsMargins(st.field.padding.left(), 0, st.field.padding.right(), 0);
    frame_->setMinimumHeight(lineHeight + st.field.padding.top() + st.field.padding.bottom());
  }
  QWidget* ed = editor();
  ed->setObjectName(QStringLiteral("fieldEditor"));
  // Installed before the direction is set, so the filter already sees that change. applyDirection
  // is still called below, as setting the direction the editor already has sends no event.
  ed->installEventFilter(this);
  if (args_.textDirection) ed->setLayoutDirection(*args_.textDirection);
  applyDirection();
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (normalisesDigits(args_.keyboardType)) hints |= Qt::ImhPreferNumbers;
  if (args_.keyboardType == AppKeyboardType::phone) hints |= Qt::ImhDialableCharactersOnly;
  if (args_.keyboardType == AppKeyboardType::email) hints |= Qt::ImhEmailCharactersOnly;
  if (args_.keyboardType == AppKeyboardType::url) hints |= Qt::ImhUrlCharactersOnly;
  if (args_.obscure) hints |= Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
  ed->setInputMethodHints(hints);
  setFocusProxy(ed);

  shake_ = new ErrorShake(frame_, 0, this);
  column->addWidget(shake_);

  column->addSpacing(st.messageGap);
  message_ = new AppText(QString(), st.helper, 2, this);
  message_->setObjectName(QStringLiteral("fieldMessage"));
  column->addWidget(message_);
  message_->hide();
  // The gap belongs to the message: without one the field ends at its box.
  column->itemAt(column->count() - 2)->spacerItem()->changeSize(0, 0);

  connect(frame_, &FieldFrame::themeFlipped, this, &AppTextField::applyColors);
  applyColors();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The constructor makes exactly one of the two editors, so the result is non-null once it has
// chosen.
QWidget* AppTextField::editor() const {
  return line_ != nullptr ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

QString AppTextField::text() const { return line_ != nullptr ? line_->text() : multi_->toPlainText(); }

void AppTextField::setText(const QString& text) {
  // A set text passes the formatters as typed text does (the editors' own setText skips them);
  // one they refuse as a whole is shown as given.
  TextEditValue shown = TextEditValue::collapsed(text, int(text.size()));
  if (formatter_) shown = formatter_->formatEdit(shown).value_or(shown);
  if (line_ != nullptr) {
    line_->setText(shown.text);
    return;
  }
  // setPlainText emits textChanged at once; without the flag multiLineEdited would report a text
  // set by code as the user's edit.
  formatting_ = true;
  multi_->setPlainText(shown.text);
  formatting_ = false;
  // Matches the one-line editor, whose textChanged stays silent when the same text is set again.
  const bool differs = shown.text != lastMulti_.text;
  lastMulti_ = TextEditValue::collapsed(shown.text, int(shown.text.size()));
  if (differs) Q_EMIT textUpdated(shown.text);
}

// Runs when the edit is already in the document, so a refusal has to be undone. If the last text
// was "12" and a formatter refuses "12a", shown becomes the stored "12", the editor is put back to
// it with the stored selection, and neither signal is emitted.
void AppTextField::multiLineEdited() {
  if (formatting_) return;
  QTextCursor cursor = multi_->textCursor();
  const TextEditValue edited{multi_->toPlainText(), cursor.anchor(), cursor.position()};
  TextEditValue shown = edited;
  if (formatter_) {
    const std::optional<TextEditValue> result = formatter_->formatEdit(edited);
    shown = result.value_or(lastMulti_);
  }
  if (shown.text != edited.text) {
    formatting_ = true;
    multi_->setPlainText(shown.text);
    QTextCursor c = multi_->textCursor();
    const int length = int(shown.text.size());
    // A negative position means the end of the text, and the clamp keeps both ends inside it: with
    // length 5, base 2 and extent 9, characters 2 to 5 are selected. The first call moves anchor
    // and caret together, the second only the caret.
    c.setPosition(std::clamp(shown.selectionBase < 0 ? length : shown.selectionBase, 0, length));
    c.setPosition(std::clamp(shown.selectionExtent < 0 ? length : shown.selectionExtent, 0, length),
                  QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
    formatting_ = false;
  }
  // QPlainTextEdit also emits textChanged when only formatting changes; comparing the texts keeps
  // that, and a refused edit, from being reported.
  const bool changedText = shown.text != lastMulti_.text;
  lastMulti_ = shown;
  if (changedText) {
    Q_EMIT changed(shown.text);
    Q_EMIT textUpdated(shown.text);
  }
}

// Setting the same error again does nothing, not even a shake; to repeat it, clear it first.
void AppTextField::setErrorText(const QString& errorText) {
  if (errorText == error_) return;
  error_ = errorText;
  shake_->setTrigger(errorTrigger(error_));
  updateMessage();
  frame_->update();
}

void AppTextField::setHelperText(const QString& helperText) {
  helper_ = helperText;
  updateMessage();
}

// An error covers the helper text without erasing it, so the helper comes back when the error is
// cleared.
void AppTextField::updateMessage() {
  const AppTextFieldStyle& st = args_.style;
  const bool error = !error_.isEmpty();
  const QString text = error ? error_ : helper_;
  message_->setTextStyle(error ? st.field.error : st.helper);
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Relies on the spacer being the item right before the message in the column. A layout doesn't
  // notice changeSize by itself, hence the invalidate.
  column->itemAt(column->indexOf(message_) - 1)->spacerItem()->changeSize(0, text.isEmpty() ? 0 : st.messageGap);
  column->invalidate();
}

// Null just removes the suffix. The QPointer is null if the old one was destroyed elsewhere, which
// makes the delete harmless.
void AppTextField::setSuffix(QWidget* suffix) {
  delete suffix_;
  suffix_ = suffix;
  if (suffix_ != nullptr) static_cast<QHBoxLayout*>(frame_->layout())->addWidget(suffix_, 0, Qt::AlignVCenter);
}

bool AppTextField::isEditorFocused() const { return editor()->hasFocus(); }

// Disabled outranks error, and error outranks focus. A focused field with an error keeps the error
// colour but takes the focused width, so focus still shows.
FieldFrameLook AppTextField::borderLook() const {
  const AppFieldStyle& f = args_.style.field;
  FieldFrameLook look{f.fill, f.border, f.borderWidth, f.radius};
  const bool focused = isEnabled() && isEditorFocused();
  if (!isEnabled()) {
    look.border = f.disabledBorder;
  } else if (hasError()) {
    look.border = f.errorBorder;
    if (focused) look.borderWidth = f.focusedBorderWidth;
  } else if (focused) {
    look.border = f.focusedBorder;
    look.borderWidth = f.focusedBorderWidth;
  }
  return look;
}

void AppTextField::applyColors() {
  const AppFieldStyle& f = args_.style.field;
  styleFieldEditor(editor(), f.text.color.value_or(AppColors::textPrimary), f.hint.color.value_or(AppColors::textMuted),
                   args_.style.disabledText);
}

void AppTextField::applyDirection() {
  const Qt::LayoutDirection direction = editor()->layoutDirection();
  // visualAlignment turns leading into a real side, and AlignAbsolute keeps Qt from mirroring it a
  // second time: leading in a right-to-left editor becomes right and stays right.
  const Qt::Alignment side = QStyle::visualAlignment(direction, args_.textAlign & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute;
  if (line_) {
    line_->setAlignment(side | Qt::AlignVCenter);
    return;
  }
  // The current option is changed and set back, so the document's other settings, such as
  // wrapping, are kept.
  QTextOption option = multi_->document()->defaultTextOption();
  option.setTextDirection(direction);
  option.setAlignment(side);
  multi_->document()->setDefaultTextOption(option);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) frame_->update();
  if (watched == editor() && event->type() == QEvent::LayoutDirectionChange) applyDirection();
  return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) frame_->update();
}

}  // namespace brivel
