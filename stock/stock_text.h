// Text rules of stock lists, shared by the host's inventory bridge and the application's
// spreadsheet reader: white space, letter case, digits and the stock number rule. Plain C++
// without Qt (the host's Windows backend builds it too). Texts are UTF-16 code units as
// char16_t, since wchar_t is 32 bits wide on Linux; every function is pure and may run on any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel {

using Text = std::u16string;
using TextView = std::u16string_view;

// Unicode's White_Space code units. One table of ours, because the C libraries' iswspace
// differ (glibc leaves out the no-break spaces, the Windows runtime counts them).
bool IsSpaceUnit(char16_t unit);
// The \s class of ECMAScript regular expressions: White_Space without U+0085 (NEXT LINE), with
// U+FEFF (the byte-order mark). The zero-width non-joiner is neither.
bool IsRegExpSpaceUnit(char16_t unit);
// Our own simple lower-case mapping of one code unit: ASCII, Latin-1, Greek, Cyrillic and the
// full-width Latin letters; everything else (Persian letters and digits too) stays.
char16_t LowerUnit(char16_t unit);

// Every run of white space becomes one blank, then both ends are trimmed.
Text CollapseSpaces(TextView text);
Text TrimSpaces(TextView text);
Text LowerText(TextView text);
// Drops blanks, commas and the Arabic thousands separator; Persian and Arabic-Indic digits
// become ASCII digits.
Text NormalizeDigits(TextView text);

// All the digits of the text, in order, as one number (signs, decimal points and letters are
// dropped): 1 to 15 digits give their value, none or more give nothing. Tells number cells
// from text cells.
std::optional<std::int64_t> ParseWholeNumber(TextView text);

// A price or quantity, by the spreadsheet import's rule: the first signed decimal number of the
// text (Persian and Arabic-Indic digits read, thousands separators dropped), rounded half away
// from zero; a negative result, or one that does not fit 64 bits, gives nothing.
std::optional<std::int64_t> ParseStockNumber(TextView text);

// UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(TextView text);
// UTF-16; a malformed sequence becomes U+FFFD.
Text FromUtf8(std::string_view text);

}  // namespace brivel
