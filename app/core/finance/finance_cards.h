// Bank card rules of the finance screen: review states and their counts, the card and sheba
// fields as they are typed, their checks, and which bank a card number belongs to.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/finance/finance_data.h"

namespace brivel {

enum class FinanceCardReview { approved, pending, rejected };
// Approved wins; otherwise a reviewer's note means rejected.
FinanceCardReview reviewOf(const FinanceBankCard& card);

struct FinanceCardCounts {
  int approved = 0;
  int pending = 0;
  int rejected = 0;
  friend bool operator==(const FinanceCardCounts&, const FinanceCardCounts&) = default;
};
FinanceCardCounts countCards(const QList<FinanceBankCard>& cards);

inline constexpr int kCardDigits = 16;
inline constexpr int kShebaDigits = 24;

// What the card field shows for any typed or pasted text: at most 16 digits in groups of four.
QString formatCardInput(const QString& text);
// What the sheba field shows: at most 24 digits in groups of four joined by one space.
QString formatShebaInput(const QString& text);
// The field's message, or none when valid.
std::optional<QString> cardNumberError(const QString& text);
std::optional<QString> shebaError(const QString& text);
std::optional<QString> holderNameError(const QString& text);

// The option's six-digit prefixes in order: its prefix text split at commas, Arabic commas and
// white space, each piece reduced to its digits.
QStringList bankPrefixes(const FinanceBankOption& option);
// The bank of a card number as far as it is typed: from six digits the first option holding the
// first six as a prefix; from four or five the options with a prefix starting so, when they all
// carry one bank name; otherwise none.
std::optional<FinanceBankOption> detectBank(const QList<FinanceBankOption>& banks, const QString& cardText);
// True when the first six digits are among the option's prefixes.
bool isExactBankMatch(const std::optional<FinanceBankOption>& option, const QString& cardText);

// The badge of the live card picture.
QString cardPreviewBadge(const std::optional<FinanceBankOption>& bank, bool exact);
// The typed digits filled up to 16 with "•" in four groups joined by two spaces.
QString previewCardNumber(const QString& cardText);

}  // namespace brivel
