// Header keywords of another program's stock grid, over the shared stock text rules.
#pragma once

#include <span>

#include "stock/stock_text.h"

namespace brivel {

using Keywords = std::span<const TextView>;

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

}  // namespace brivel
