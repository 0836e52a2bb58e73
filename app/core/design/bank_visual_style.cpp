/*
 * Chooses a card's colours by searching a free-form bank name for known keywords. The keyword
 * table is built on first use and not changed afterwards. A lookup trims the name, goes through
 * the keywords in table order and keeps the longest one that occurs in it. A blank name, or one
 * without a match, gets the default blue, so callers receive a complete style for any input.
 */
#include "app/core/design/bank_visual_style.h"

#include <QList>
#include <QStringList>

namespace brivel {

namespace {

// One look shared by all the keywords listed with it. The colours stay plain 0xAARRGGBB numbers
// here and become QColor when a style is returned.
struct BankEntry {
  QStringList keywords;
  struct {
    QRgb start;
    QRgb end;
    QRgb glow;
  } colors;
};

// In this order; the order decides between keywords of equal length.
const QList<BankEntry>& bankTable() {
  // The static lives until the program ends, so the entry pointer that fromName keeps stays valid
  // after its loop.
  static const QList<BankEntry> table{
    {{QStringLiteral("ملی")}, {0xFF0B57A6, 0xFF062B57, 0x88FFC72C}},  // 1
    {{QStringLiteral("ملت")}, {0xFFD62B38, 0xFF6F0F19, 0x66FF8A8A}},  // 2
    {{QStringLiteral("تجارت")}, {0xFF1E56A8, 0xFF0B2A5C, 0x666CB4FF}},  // 3
    {{QStringLiteral("صادرات")}, {0xFF1C63B5, 0xFF0A2F66, 0x66A8D4FF}},  // 4
    {{QStringLiteral("سپه")}, {0xFF17499B, 0xFF0A2455, 0x88F7941D}},  // 5
    {{QStringLiteral("پاسارگاد")}, {0xFFD9A000, 0xFF6E4B00, 0x88FFE27A}},  // 6
    {{QStringLiteral("پارسیان")}, {0xFF9B1F47, 0xFF4B0C22, 0x66F0A8BC}},  // 7
    {{QStringLiteral("سامان")}, {0xFF00A0DC, 0xFF00557C, 0x667FD8FF}},  // 8
    {{QStringLiteral("رفاه")}, {0xFF0E9F55, 0xFF06502D, 0x6669E0A0}},  // 9
    {{QStringLiteral("کشاورزی")}, {0xFF2E9E3F, 0xFF145A1F, 0x668BE79A}},  // 10
    {{QStringLiteral("پست بانک"), QStringLiteral("پستبانک")}, {0xFF0E8A3D, 0xFF054A20, 0x6666D98C}},  // 11
    {{QStringLiteral("مسکن")}, {0xFFF08A1C, 0xFF8F4300, 0x88FFD08A}},  // 12
    {{QStringLiteral("شهر"), QStringLiteral("گردشگری")}, {0xFFE0242B, 0xFF7D0C10, 0x66FF9A9A}},  // 13
    {{QStringLiteral("دی")}, {0xFF1273C9, 0xFF07396B, 0x6680C2FF}},  // 14
    {{QStringLiteral("آینده")}, {0xFF7B2B8F, 0xFF3D1247, 0x66E1A0F0}},  // 15
    {{QStringLiteral("اقتصاد نوین")}, {0xFF5B2D90, 0xFF2B1447, 0x66C7A6F5}},  // 16
    {{QStringLiteral("سینا")}, {0xFF0090D6, 0xFF004E7A, 0x6680D6FF}},  // 17
    {{QStringLiteral("کارآفرین")}, {0xFF1F4E9E, 0xFF0B2557, 0x88E8B84A}},  // 18
    {{QStringLiteral("توسعه تعاون")}, {0xFF3C9A48, 0xFF1A4F22, 0x6690E09A}},  // 19
    {{QStringLiteral("توسعه صادرات")}, {0xFF1A4F9A, 0xFF0A2A5A, 0x6680B4FF}},  // 20
    {{QStringLiteral("سرمایه")}, {0xFF00A6A6, 0xFF005E5E, 0x6680E8E8}},  // 21
    {{QStringLiteral("خاورمیانه")}, {0xFFE2542B, 0xFF7F2410, 0x66FFB08A}},  // 22
    {{QStringLiteral("ایران زمین")}, {0xFF1F7A8C, 0xFF0C3B45, 0x6690DCEB}},  // 23
    {{QStringLiteral("مهر ایران"), QStringLiteral("مهر اقتصاد"), QStringLiteral("قرضالحسنه مهر")}, {0xFF2E9E5B, 0xFF14562F, 0x668FE0AE}},  // 24
    {{QStringLiteral("رسالت")}, {0xFF1B4F8F, 0xFF0A2547, 0x6680B0F0}},  // 25
    {{QStringLiteral("انصار"), QStringLiteral("قوامین"), QStringLiteral("حکمت"), QStringLiteral("ایرانیان")}, {0xFF1F7A6D, 0xFF0B3D36, 0x6690E0D0}},  // 26
    {{QStringLiteral("ملل"), QStringLiteral("نور")}, {0xFF2B6CB0, 0xFF123763, 0x6690C0F0}},  // 27
    {{QStringLiteral("توسعه")}, {0xFF2A7FA8, 0xFF0F3F58, 0x6690D0F0}},  // 28
  };
  return table;
}

}  // namespace

BankVisualStyle BankVisualStyle::defaultStyle() {
  // fromRgba keeps the alpha byte, which QColor's QRgb constructor ignores. The glow's 0x66 is 102
  // of 255, about 40 % opaque.
  return {QColor::fromRgba(0xFF0A6DB0), QColor::fromRgba(0xFF00335A), QColor::fromRgba(0x667FC4FF)};
}

BankVisualStyle BankVisualStyle::fromName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return defaultStyle();
  const BankEntry* best = nullptr;
  qsizetype bestLength = 0;
  for (const auto& entry : bankTable()) {
    for (const auto& keyword : entry.keywords) {
      // The strict comparison leaves a tie with the earlier entry. For "توسعه صادرات" the scan
      // first finds "صادرات" (6 characters), then the full phrase (12) replaces it, and the later
      // "توسعه" (5) cannot win it back.
      if (keyword.size() > bestLength && trimmed.contains(keyword)) {
        best = &entry;
        bestLength = keyword.size();
      }
    }
  }
  if (best == nullptr) return defaultStyle();
  return {QColor::fromRgba(best->colors.start), QColor::fromRgba(best->colors.end), QColor::fromRgba(best->colors.glow)};
}

}  // namespace brivel
