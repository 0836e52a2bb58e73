/*
 * Checks a new password in order for emptiness, length and the mix of letter and digit, and
 * returns the message of the first failure.
 */
#include "app/features/auth/domain/password_rules.h"

#include <algorithm>

namespace brivel {

std::optional<QString> passwordIssue(const QString& password) {
  if (password.isEmpty()) return QStringLiteral("رمز تازه را وارد کنید.");
  if (password.size() < 8) return QStringLiteral("رمز باید حداقل ۸ نویسه باشد.");
  // Letters of any script (surrogate pairs included), digits of the Latin range only.
  bool letter = false;
  for (qsizetype i = 0; i < password.size() && !letter; ++i) {
    char32_t code = password.at(i).unicode();
    // A letter outside the basic plane takes two code units; testing either half alone would not
    // recognise it, so the pair is joined and its second half skipped.
    if (password.at(i).isHighSurrogate() && i + 1 < password.size() && password.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(password.at(i), password.at(i + 1));
      ++i;
    }
    letter = QChar::isLetter(code);
  }
  const bool digit = std::any_of(password.begin(), password.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!letter || !digit) return QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.");
  return std::nullopt;
}

}  // namespace brivel
