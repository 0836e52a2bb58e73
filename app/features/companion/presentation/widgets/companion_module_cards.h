// The module page's cards: a package, a team member, a comment and the generic row of any other
// module, and the small parts the detail sheets share with them (avatars, stars, badges). Each is
// a view of one item plus callbacks; none sends a request.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel {

struct CompanionCardActions {
  std::function<void()> onTap;
  std::function<void()> onEdit;
  std::function<void()> onDelete;
  // Absent: no switch (a member who has not accepted the invitation).
  std::function<void(bool)> onToggle;
};

// The item's own flag; without one, whether its status reads as success.
bool companionPackageActive(const CompanionPanelItem& item);
// A member's mobile; empty when none is known.
QString companionTeamMobile(const CompanionPanelItem& item);
// The mobile and the e-mail that are not empty, joined by " · ".
QString companionTeamContactLine(const CompanionPanelItem& item);
// "از ۴۵۰٬۰۰۰ تومان", with " · پیش‌پرداخت …" when there is one.
QString companionPackagePriceLine(const CompanionPanelItem& item);
// Amounts rounded, in the Persian grouped format, with no currency word.
QString companionModuleMoney(double amount);
// "بدون امتیاز" below 1, else the rate and " از ۵".
QString companionRateText(int rate);

QWidget* companionPackageCard(const CompanionPanelItem& item, bool busy, CompanionCardActions actions, QWidget* parent = nullptr);
QWidget* companionTeamCard(const CompanionPanelItem& item, bool busy, CompanionCardActions actions, QWidget* parent = nullptr);
QWidget* companionCommentCard(const CompanionPanelItem& item, std::function<void()> onTap, QWidget* parent = nullptr);
struct CompanionItemCardArgs {
  bool showMenu = false;
  bool canDelete = false;
  bool showSchedule = false;
  std::function<void()> onEdit;
  std::function<void()> onDelete;
  std::function<void()> onSchedule;
};
QWidget* companionModuleItemCard(const CompanionPanelItem& item, CompanionItemCardArgs args, QWidget* parent = nullptr);

// The member's round picture, or the first grapheme of the name on its tint ("؟" for none).
QWidget* companionTeamAvatar(const std::optional<QString>& pictureUrl, const QString& name, int size = 70, QWidget* parent = nullptr);
// The author's rounded square, the letter when the picture is missing or fails.
QWidget* companionCommentAvatar(const QString& name, const std::optional<QString>& pictureUrl, int size, QWidget* parent = nullptr);
QWidget* companionCommentStars(int rate, bool centered, QWidget* parent = nullptr);
QWidget* companionCommentReaction(bool like, int count, QWidget* parent = nullptr);
// A comment on a reservation with a status label shows that status; others answered or not.
QWidget* companionCommentBadge(const CompanionPanelItem& item, QWidget* parent = nullptr);
// A label on its tone's tint.
QWidget* companionStatusChip(const QString& label, AdaptiveColor color, QWidget* parent = nullptr);

}  // namespace brivel
