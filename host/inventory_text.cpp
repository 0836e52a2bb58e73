/*
 * Classifies headers by case-insensitive substring, so one header can match several lists: "Unit
 * price" matches both the unit and the price keywords.
 */
#include "host/inventory_text.h"

namespace brivel {

bool MatchesKeyword(TextView text, Keywords keywords) {
  const Text lowered = LowerText(text);
  for (const TextView keyword : keywords) {
    if (lowered.find(LowerText(keyword)) != Text::npos) return true;
  }
  return false;
}

bool IsNameHeader(TextView text) { return MatchesKeyword(text, kNameHeaderKeywords); }
bool IsHeaderKeyword(TextView text) { return MatchesKeyword(text, kHeaderLineKeywords); }

}  // namespace brivel
