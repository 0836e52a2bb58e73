/*
 * Cleans up, compares and parses stock texts one UTF-16 unit at a time, and joins units into code
 * points only to convert to or from UTF-8. Small per-unit rules for white space, letter case and
 * digit value sit below the text functions, which build a new string and leave their input alone.
 * The two number parsers share the digit table but clean up differently: ParseWholeNumber goes
 * through NormalizeDigits, while ParseStockNumber keeps inner blanks so that a blank still ends a
 * number.
 */
#include "stock/stock_text.h"

#include <limits>

namespace brivel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

int DigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= 0x06F0 && unit <= 0x06F9) return unit - 0x06F0;  // Persian
  if (unit >= 0x0660 && unit <= 0x0669) return unit - 0x0660;  // Arabic-Indic
  return -1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Takes a whole code point. ToUtf8 has already joined pairs and replaced lone surrogates, which
// this would otherwise write as three-byte sequences.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(Text& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

bool IsSpaceUnit(char16_t unit) {
  switch (unit) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x0085:
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return unit >= 0x2000 && unit <= 0x200A;
  }
}

bool IsRegExpSpaceUnit(char16_t unit) { return unit == 0xFEFF || (unit != 0x0085 && IsSpaceUnit(unit)); }

char16_t LowerUnit(char16_t unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
  // These capitals lie 0x20 below their small letters. The exceptions matter: × (U+00D7) would
  // otherwise turn into ÷ (U+00F7).
  if ((unit >= 0x00C0 && unit <= 0x00DE && unit != 0x00D7) ||  // Latin-1, not ×
      (unit >= 0x0391 && unit <= 0x03AB && unit != 0x03A2) ||  // Greek
      (unit >= 0x0410 && unit <= 0x042F) ||                    // Cyrillic
      (unit >= 0xFF21 && unit <= 0xFF3A)) {                    // full-width Latin
    return static_cast<char16_t>(unit + 0x20);
  }
  // This Cyrillic row lies 0x50 below its small letters: U+0401 becomes U+0451.
  if (unit >= 0x0400 && unit <= 0x040F) return static_cast<char16_t>(unit + 0x50);
  return unit;
}

Text TrimSpaces(TextView text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpaceUnit(text[begin])) ++begin;
  while (end > begin && IsSpaceUnit(text[end - 1])) --end;
  return Text(text.substr(begin, end - begin));
}

Text CollapseSpaces(TextView text) {
  Text out;
  out.reserve(text.size());
  bool inSpace = false;
  for (const char16_t unit : text) {
    if (IsSpaceUnit(unit)) {
      if (!inSpace) out += u' ';
      inSpace = true;
    } else {
      out += unit;
      inSpace = false;
    }
  }
  // At most one blank is left at either end by now.
  return TrimSpaces(out);
}

Text LowerText(TextView text) {
  Text out(text);
  for (char16_t& unit : out) unit = LowerUnit(unit);
  return out;
}

Text NormalizeDigits(TextView text) {
  Text out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    // Only the plain blank goes; a tab or a no-break space stays in the result.
    if (unit == u' ' || unit == u',' || unit == 0x066C) continue;
    const int digit = DigitValue(unit);
    out += digit >= 0 ? static_cast<char16_t>(u'0' + digit) : unit;
  }
  return out;
}

std::optional<std::int64_t> ParseWholeNumber(TextView text) {
  std::int64_t value = 0;
  int digits = 0;
  for (const char16_t unit : NormalizeDigits(text)) {
    if (unit < u'0' || unit > u'9') continue;
    // Leading zeros count towards the 15 digits too. The limit also keeps the value below 10^15,
    // so the next step can't overflow.
    if (++digits > 15) return std::nullopt;
    value = value * 10 + (unit - u'0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseStockNumber(TextView text) {
  Text cleaned;
  for (const char16_t unit : TrimSpaces(text)) {
    if (unit == u',' || unit == 0x066C) continue;
    const int digit = DigitValue(unit);
    cleaned += digit >= 0 ? static_cast<char16_t>(u'0' + digit) : unit;
  }
  std::size_t at = 0;
  while (at < cleaned.size() && DigitValue(cleaned[at]) < 0) ++at;
  if (at == cleaned.size()) return std::nullopt;
  // The minus must stand directly before the first digit: "- 5" reads as 5, "-5" as negative.
  const bool negative = at > 0 && cleaned[at - 1] == u'-';

  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t whole = 0;
  for (; at < cleaned.size() && DigitValue(cleaned[at]) >= 0; ++at) {
    const int digit = cleaned[at] - u'0';
    // Tests before multiplying, since signed overflow is undefined. With 922337203685477580 read
    // so far, a 7 still fits and gives the maximum; an 8 does not.
    if (whole > (kMax - digit) / 10) return std::nullopt;
    whole = whole * 10 + digit;
  }
  // Only the first decimal decides the rounding; "2." is the number 2 followed by a full stop.
  if (at + 1 < cleaned.size() && cleaned[at] == u'.' && DigitValue(cleaned[at + 1]) >= 0 && cleaned[at + 1] >= u'5') {
    if (whole == kMax) return std::nullopt;
    ++whole;
  }
  // Checked after rounding: "-0.4" becomes 0 and passes, "-0.5" becomes -1 and gives nothing.
  if (negative && whole != 0) return std::nullopt;
  return whole;
}

std::string ToUtf8(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

Text FromUtf8(std::string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    // The smallest code point that needs this length; anything below it is an overlong form.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1, c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, least = 0x10000;
    }
    // The length is checked against the end first, so the loop below can't read past a sequence
    // that is cut off.
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Refuses E0 80 80 (overlong), F4 90 80 80 (0x110000) and ED A0 80 (a surrogate).
    if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (valid) {
      AppendUtf16(out, c);
      i += length;
    } else {
      out += kReplacement;
      // Only one byte is skipped, so a good character right after a broken lead survives: E0 41
      // gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace brivel
