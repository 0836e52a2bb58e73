/*
 * Rewrites a field's text and caret after an edit, each formatter by its own filter. The
 * digits-only and the grouping formatter share keepDigits, which turns the caret offset into a
 * count of digits, so the caret survives dropped characters and added commas. FormatterValidator
 * is the link to Qt: it hands text and position to one formatter and writes the answer back.
 */
#include "app/core/utils/input_formatters.h"

#include "app/core/utils/digits.h"

#include <algorithm>

namespace brivel {
namespace {

// `beforeCaret` counts digits, not positions in the edited text, and stays between 0 and the size
// of `digits`.
struct KeptDigits {
  QString digits;
  int beforeCaret = 0;
};

// With either offset negative the caret counts as standing at the end; otherwise only the extent
// matters, cut to the text's length.
int caretOf(const TextEditValue& value) {
  const int length = int(value.text.size());
  if (value.selectionBase < 0 || value.selectionExtent < 0) return length;
  return std::min(value.selectionExtent, length);
}

KeptDigits keepDigits(const TextEditValue& edited, std::optional<int> maxDigits) {
  const QString text = toLatinDigits(edited.text);
  // Taken from the unconverted text: toLatinDigits swaps digits one for one, so offsets hold in
  // both.
  const int caret = caretOf(edited);
  KeptDigits kept;
  kept.digits.reserve(text.size());
  for (int i = 0; i < int(text.size()); ++i) {
    const QChar c = text.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    kept.digits += c;
    if (i < caret) ++kept.beforeCaret;
  }
  // A negative limit counts as none. Surplus digits go from the end, and a caret among them moves
  // to the new end.
  if (maxDigits && *maxDigits >= 0 && kept.digits.size() > *maxDigits) {
    kept.digits.truncate(*maxDigits);
    kept.beforeCaret = std::min(kept.beforeCaret, *maxDigits);
  }
  return kept;
}

}  // namespace

std::optional<TextEditValue> LatinDigitsFormatter::formatEdit(const TextEditValue& edited) const {
  KeptDigits kept = keepDigits(edited, maxDigits_);
  return TextEditValue::collapsed(std::move(kept.digits), kept.beforeCaret);
}

std::optional<TextEditValue> AmountInputFormatter::formatEdit(const TextEditValue& edited) const {
  const KeptDigits kept = keepDigits(edited, maxDigits_);
  const int n = int(kept.digits.size());
  QString grouped;
  grouped.reserve(n + n / 3);
  int caret = 0;
  for (int i = 0; i < n; ++i) {
    // A comma goes in where the digits left are a multiple of three: for 1234567 before i = 1 and
    // i = 4, giving 1,234,567. `i > 0` keeps 123 from starting with one.
    if (i > 0 && (n - i) % 3 == 0) grouped += QLatin1Char(',');
    grouped += kept.digits.at(i);
    if (i + 1 == kept.beforeCaret) caret = int(grouped.size());  // right behind that digit
  }
  return TextEditValue::collapsed(std::move(grouped), caret);
}

std::optional<TextEditValue> LatinDecimalFormatter::formatEdit(const TextEditValue& edited) const {
  const QString text = toLatinDigits(edited.text);
  QString kept;
  kept.reserve(text.size());
  int dots = 0;
  for (QChar c : text) {
    if (c == QChar(u'\u066B')) c = QLatin1Char('.');
    if (c == QLatin1Char('.')) {
      ++dots;
    } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      continue;
    }
    kept += c;
  }
  if (dots > 1) return std::nullopt;
  const int caret = edited.selectionExtent < 0 ? int(kept.size())
                                               : std::min(edited.selectionExtent, int(kept.size()));
  return TextEditValue::collapsed(std::move(kept), caret);
}

// Accepted digits keep the script they were typed in; nothing is converted here.
std::optional<TextEditValue> AllowedCharactersFormatter::formatEdit(const TextEditValue& edited) const {
  QString kept;
  kept.reserve(edited.text.size());
  const int caretAt = edited.selectionExtent < 0 ? int(edited.text.size()) : std::min(edited.selectionExtent, int(edited.text.size()));
  int caret = 0;
  for (int i = 0; i < edited.text.size(); ++i) {
    const QChar c = edited.text.at(i);
    if (!allowed_(c)) continue;
    kept += c;
    if (i < caretAt) ++caret;
  }
  return TextEditValue::collapsed(std::move(kept), caret);
}

std::optional<TextEditValue> MaxLengthFormatter::formatEdit(const TextEditValue& edited) const {
  if (edited.text.size() <= maxLength_) return edited;
  // std::min leaves a negative offset negative, so a missing selection stays missing.
  return TextEditValue{edited.text.left(maxLength_), std::min(edited.selectionBase, maxLength_), std::min(edited.selectionExtent, maxLength_)};
}

bool AllowedCharactersFormatter::digitCharacter(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9);
}

bool AllowedCharactersFormatter::phoneCharacter(QChar c) {
  return digitCharacter(c) || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

FormatterValidator::FormatterValidator(std::shared_ptr<const TextInputFormatter> formatter,
                                       QObject* parent)
    : QValidator(parent), formatter_(std::move(formatter)) {}

// Never answers Intermediate: whatever the formatter returns, even an empty text, is Acceptable.
// On a refusal `input` and `pos` stay untouched.
QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
  const std::optional<TextEditValue> result =
      formatter_->formatEdit(TextEditValue::collapsed(input, pos));
  if (!result) return Invalid;
  input = result->text;
  pos = result->selectionExtent;
  return Acceptable;
}

}  // namespace brivel
