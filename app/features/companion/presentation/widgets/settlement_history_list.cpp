/*
 * Turns a list of settlements into one page of cards, with the caller's header on top when there
 * is one and an empty state when the list is empty. The two text functions give each card its
 * lines, and the constructor does everything else in one pass. Nothing is redrawn later, so
 * changed data needs a new widget; the refresh callback is only passed on to the page.
 */
#include "app/features/companion/presentation/widgets/settlement_history_list.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/utils/bidi.h"

namespace brivel {

QString settlementAmountText(const SchoolSettlement& settlement) { return reserveTomanText(settlement.paidPrice); }

QString settlementDetailText(const SchoolSettlement& settlement, const QString& unit) {
  // A missing date, card or tracking code goes in as an empty string. Only the code itself is
  // isolated, not the Persian word before it, so that its dots and digits keep their order inside
  // right-to-left text.
  return joinFilled({settlement.createDate ? formatJalaliDateTime(*settlement.createDate) : QString(),
                     formatPersianNumber(settlement.itemCount) + QLatin1Char(' ') + unit,
                     settlement.cardLastFour.isEmpty() ? QString() : QStringLiteral("کارت ") + isolate(QStringLiteral("••••") + settlement.cardLastFour),
                     settlement.trackingCode.isEmpty() ? QString() : QStringLiteral("پیگیری ") + isolate(settlement.trackingCode)},
                    QStringLiteral(" · "));
}

SettlementHistoryList::SettlementHistoryList(SettlementHistoryArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settlementHistoryList"));
  QList<QWidget*> blocks;
  if (args.header) blocks.append(args.header);
  if (args.settlements.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::banknote, QStringLiteral("هنوز تسویه\u200cای ثبت نشده است"), args.emptyMessage);
    empty->setObjectName(QStringLiteral("settlementHistoryEmpty"));
    blocks.append(empty);
  }
  for (const SchoolSettlement& settlement : args.settlements) {
    // Made without a parent, since the card built around it below takes it over.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    line->setSpacing(AppSpacing::md);
    line->addWidget(new AppIconBox(AppIcon::banknote, 36, AppColors::success, {}, row));
    auto* texts = new QWidget(row);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new AppText(settlementAmountText(settlement), AppTextStyles::size14.c(AppColors::textPrimary), 1, texts));
    column->addWidget(new AppText(settlementDetailText(settlement, args.unit), AppTextStyles::size12.c(AppColors::textSecondary), 0, texts));
    line->addWidget(texts, 1);
    auto* card = new AppCard(row);
    card->setObjectName(QStringLiteral("settlementHistoryRow"));
    blocks.append(card);
    // Counts settlements only, so the header and the empty state leave it at 0.
    ++rows_;
  }
  AppPageArgs page;
  page.onRefresh = args.onRefresh;
  auto* list = new AppPage(blocks, page);
  // Adding the page to this layout makes it a child of this widget.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
}

}  // namespace brivel
