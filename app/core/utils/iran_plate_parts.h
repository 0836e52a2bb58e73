// The reader of an Iranian private-car licence plate text "<2 digits> <letter> <3 digits> ایران
// <2-digit city code>".
#pragma once

#include <QString>

#include <optional>

namespace brivel {

// A parsed plate; the digit groups in Persian digits, the letter as found.
struct IranPlateParts {
  QString left;    // the two digits left of the letter
  QString letter;  // may be a letter the field does not offer
  QString right;   // the three digits
  QString city;    // the two-digit city code; empty when the text has only one two-digit group

  // None when the text is not a plate. Persian and Arabic-Indic digits count as digits; the
  // word "ایران" and the spacing do not matter; a text written from the city end is read too.
  static std::optional<IranPlateParts> parse(const QString& text);

  friend bool operator==(const IranPlateParts&, const IranPlateParts&) = default;
};

}  // namespace brivel
