// Filters of number fields: whatever digits the user types, the field holds Latin digits.
// A formatter maps the field's value after an edit to what the field shows; FormatterValidator
// plugs one into a QLineEdit.
#pragma once

#include <QString>
#include <QValidator>

#include <memory>
#include <optional>

namespace brivel {

// A field's text with its selection; a negative offset means no valid selection.
struct TextEditValue {
  QString text;
  int selectionBase = -1;
  int selectionExtent = -1;

  static TextEditValue collapsed(QString text, int caret) { return {std::move(text), caret, caret}; }
  friend bool operator==(const TextEditValue&, const TextEditValue&) = default;
};

class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  // What the field shows after the edit, or none to refuse it (the previous value stays).
  virtual std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const = 0;
};

// Latin digits only, at most `maxDigits` of them when given; the caret stays behind the digits
// that stood before it.
class LatinDigitsFormatter final : public TextInputFormatter {
 public:
  explicit LatinDigitsFormatter(std::optional<int> maxDigits = std::nullopt)
      : maxDigits_(maxDigits) {}
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;

 private:
  std::optional<int> maxDigits_;
};

// Latin digits only, at most `maxDigits` when given, grouped by three with ",".
class AmountInputFormatter final : public TextInputFormatter {
 public:
  explicit AmountInputFormatter(std::optional<int> maxDigits = std::nullopt)
      : maxDigits_(maxDigits) {}
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;

 private:
  std::optional<int> maxDigits_;
};

// Latin digits and one "." ("٫" counts as "."); an edit that makes a second dot is refused.
class LatinDecimalFormatter final : public TextInputFormatter {
 public:
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;
};

// Keeps only the characters `allowed` accepts; the caret stays behind the characters kept before it.
class AllowedCharactersFormatter final : public TextInputFormatter {
 public:
  explicit AllowedCharactersFormatter(bool (*allowed)(QChar)) : allowed_(allowed) {}
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;

  // ASCII and Persian digits, "+", "-" and the space: phone numbers as people type them.
  static bool phoneCharacter(QChar c);
  // ASCII and Persian digits.
  static bool digitCharacter(QChar c);

 private:
  bool (*allowed_)(QChar);
};

// Cuts what is typed or pasted at `maxLength` characters; the caret stays inside the text.
class MaxLengthFormatter final : public TextInputFormatter {
 public:
  explicit MaxLengthFormatter(int maxLength) : maxLength_(maxLength) {}
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override;

 private:
  int maxLength_;
};

// Runs a formatter on every edit of a QLineEdit (QLineEdit applies a changed text and caret, and
// undoes an edit the validator calls Invalid).
class FormatterValidator final : public QValidator {
  Q_OBJECT
 public:
  FormatterValidator(std::shared_ptr<const TextInputFormatter> formatter, QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;

 private:
  std::shared_ptr<const TextInputFormatter> formatter_;
};

}  // namespace brivel
