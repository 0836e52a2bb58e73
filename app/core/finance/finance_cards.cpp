/*
 * Turns a bank card record or half-typed card text into what a card form shows: a review state,
 * grouped digits, an error text or a likely bank. Typed numbers go through amountDigits before
 * they are cut, counted or compared, so the field texts and the checks work on the same digits.
 * detectBank and isExactBankMatch both rest on bankPrefixes, which parses the option's prefix text
 * anew on each call.
 */
#include "app/core/finance/finance_cards.h"

#include <QRegularExpression>

#include "app/core/finance/finance_format.h"
#include "app/core/utils/digits.h"

namespace brivel {

FinanceCardReview reviewOf(const FinanceBankCard& card) {
  if (card.approved) return FinanceCardReview::approved;
  // A note of blanks alone trims to empty, so the card stays pending.
  return card.adminDetail.trimmed().isEmpty() ? FinanceCardReview::pending : FinanceCardReview::rejected;
}

FinanceCardCounts countCards(const QList<FinanceBankCard>& cards) {
  FinanceCardCounts counts;
  for (const FinanceBankCard& card : cards) {
    // Each card lands in exactly one counter, so the three add up to the size of the list.
    switch (reviewOf(card)) {
      case FinanceCardReview::approved: ++counts.approved; break;
      case FinanceCardReview::pending: ++counts.pending; break;
      case FinanceCardReview::rejected: ++counts.rejected; break;
    }
  }
  return counts;
}

// Cutting comes after the reduction to digits, so separators in a pasted text do not use up the 16
// places.
QString formatCardInput(const QString& text) { return formatCard(amountDigits(text).left(kCardDigits)); }

QString formatShebaInput(const QString& text) {
  return groupDigits(amountDigits(text).left(kShebaDigits), 4, QStringLiteral(" "));
}

std::optional<QString> cardNumberError(const QString& text) {
  // Nothing is cut here, unlike in formatCardInput: a text with 17 digits fails.
  if (amountDigits(text).size() == kCardDigits) return std::nullopt;
  return QStringLiteral("شماره کارت باید ۱۶ رقم باشد");
}

std::optional<QString> shebaError(const QString& text) {
  if (amountDigits(text).size() == kShebaDigits) return std::nullopt;
  return QStringLiteral("شماره شبا باید ۲۴ رقم باشد");
}

std::optional<QString> holderNameError(const QString& text) {
  // Blanks at the ends do not count towards the three characters.
  if (text.trimmed().size() >= 3) return std::nullopt;
  return QStringLiteral("نام دارنده کارت را وارد کنید");
}

QStringList bankPrefixes(const FinanceBankOption& option) {
  static const QRegularExpression separators(QStringLiteral("[,،\\s]+"));
  QStringList prefixes;
  for (const QString& piece : option.prefix.split(separators, Qt::SkipEmptyParts)) {
    const QString digits = amountDigits(piece);
    // A piece with any other digit count is dropped, so "603799, 62198" yields only "603799".
    if (digits.size() == 6) prefixes.append(digits);
  }
  return prefixes;
}

std::optional<FinanceBankOption> detectBank(const QList<FinanceBankOption>& banks, const QString& cardText) {
  const QString digits = amountDigits(cardText);
  if (digits.size() >= 6) {
    const QString first = digits.left(6);
    // With six digits the first option in list order wins, and a miss does not fall back to the
    // looser rule below.
    for (const FinanceBankOption& bank : banks)
      if (bankPrefixes(bank).contains(first)) return bank;
    return std::nullopt;
  }
  if (digits.size() < 4) return std::nullopt;
  std::optional<FinanceBankOption> found;
  for (const FinanceBankOption& bank : banks) {
    const QStringList prefixes = bankPrefixes(bank);
    // Five typed digits "60379" fit the prefix "603799"; an option without a usable prefix is
    // skipped.
    if (!std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return p.startsWith(digits); })) continue;
    // Options with the same trimmed name count as one bank and the first of them is returned.
    if (!found) {
      found = bank;
    } else if (found->bankName.trimmed() != bank.bankName.trimmed()) {
      return std::nullopt;  // two banks share these digits
    }
  }
  return found;
}

bool isExactBankMatch(const std::optional<FinanceBankOption>& option, const QString& cardText) {
  if (!option) return false;
  const QString digits = amountDigits(cardText);
  // A bank that detectBank guessed from four or five digits is not exact yet.
  return digits.size() >= 6 && bankPrefixes(*option).contains(digits.left(6));
}

QString cardPreviewBadge(const std::optional<FinanceBankOption>& bank, bool exact) {
  if (!bank) return QStringLiteral("پیش\u200cنمایش");
  return exact ? QStringLiteral("شناسایی شد") : QStringLiteral("تشخیص اولیه");
}

QString previewCardNumber(const QString& cardText) {
  // Four typed digits are followed by twelve bullets, so the picture keeps its four groups while
  // typing.
  QString digits = amountDigits(cardText).left(kCardDigits);
  while (digits.size() < kCardDigits) digits += QChar(u'•');
  return groupDigits(digits, 4, QStringLiteral("  "));
}

}  // namespace brivel
