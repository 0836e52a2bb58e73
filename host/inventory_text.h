// Text rules of the inventory bridge: white space, letter case, keywords, digits and numbers.
// Plain C++ (the Windows backend shares it). Texts are UTF-16 code units as char16_t, since
// wchar_t is 32 bits wide on Linux; every function is pure and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel {

using Text = std::u16string;
using TextView = std::u16string_view;
using Keywords = std::span<const TextView>;

// Unicode's White_Space code units. One table of ours, because the C libraries' iswspace
// differ (glibc leaves out the no-break spaces, the Windows runtime counts them).
bool IsSpaceUnit(char16_t unit);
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

// Column keywords of a stock grid's headers.
inline constexpr TextView kNameKeywords[] = {u"نام", u"محصول", u"شرح", u"title", u"name", u"item"};
inline constexpr TextView kSecondNameKeywords[] = {u"کالا"};
inline constexpr TextView kCodeKeywords[] = {u"کد", u"شناسه", u"بارکد", u"code", u"sku"};
inline constexpr TextView kSalePriceKeywords[] = {u"فروش", u"sale"};
inline constexpr TextView kPriceKeywords[] = {u"قیمت", u"بها", u"amount", u"price", u"ریال", u"تومان"};
inline constexpr TextView kQuantityKeywords[] = {u"تعداد", u"موجود", u"qty", u"stock", u"balance"};
inline constexpr TextView kUnitKeywords[] = {u"واحد", u"unit"};
inline constexpr TextView kNameHeaderKeywords[] = {u"نام", u"کالا", u"محصول", u"شرح", u"title", u"name", u"item"};
// Words that mark the header line of a grid read from loose texts.
inline constexpr TextView kHeaderLineKeywords[] = {
    u"نام", u"کالا", u"محصول", u"شرح", u"کد",    u"بارکد", u"قیمت",  u"بها",  u"فروش",
    u"خرید", u"تعداد", u"موجود", u"واحد", u"stock", u"qty",   u"price", u"name", u"code"};

// True when the lower-cased text contains a lower-cased keyword of the list.
bool MatchesKeyword(TextView text, Keywords keywords);
bool IsNameHeader(TextView text);
bool IsHeaderKeyword(TextView text);

// UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(TextView text);
// UTF-16; a malformed sequence becomes U+FFFD.
Text FromUtf8(std::string_view text);

}  // namespace brivel
