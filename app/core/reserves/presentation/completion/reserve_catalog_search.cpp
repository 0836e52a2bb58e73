/*
 * Lets the user pick one package from a catalogue that is already loaded, narrowing it by typing.
 * Each change of the field throws the result rows away and rebuilds them from the catalogue in
 * args_, with no request involved. The widget ends itself through OverlayHost, with the tapped
 * package as the result or with none on cancel, so it has to be shown by that host.
 */
#include "app/core/reserves/presentation/completion/reserve_catalog_search.h"

#include <QHBoxLayout>
#include <QVariant>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// Keeps the catalogue's order, ignores case, and lets a blank query match every available row.
// Name and service are joined by a space, so a query may run across both: " Wash gr" becomes "wash
// gr" and finds the name "Wash" with the service "Grooming", while "grooming wash" does not.
QList<ReserveCompletionPackage> reserveCatalogMatches(const QList<ReserveCompletionPackage>& catalog, const QString& query) {
  const QString needle = query.trimmed().toLower();
  QList<ReserveCompletionPackage> out;
  for (const ReserveCompletionPackage& row : catalog) {
    // Tested before the query, so an unavailable package is not offered even when its name is
    // typed in full.
    if (!row.unavailableReason.isEmpty()) continue;
    if (!needle.isEmpty() && !(row.name + QLatin1Char(' ') + row.serviceName).toLower().contains(needle)) continue;
    out.append(row);
  }
  return out;
}

ReserveCatalogSearch::ReserveCatalogSearch(ReserveCatalogSearchArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("reserveCatalogSearch"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(args_.title, AppTextStyles::size16.c(AppColors::textPrimary), 1, this));
  AppTextFieldArgs fieldArgs;
  fieldArgs.label = args_.label;
  fieldArgs.prefixIcon = AppIcon::search;
  search_ = new AppTextField(fieldArgs, this);
  search_->setObjectName(QStringLiteral("catalogSearchField"));
  connect(search_, &AppTextField::changed, this, &ReserveCatalogSearch::refill);
  column->addWidget(search_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("catalogSearchList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(AppSpacing::xs);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);

  auto* cancel = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::tertiary, AppButtonSize::medium, this);
  cancel->setObjectName(QStringLiteral("catalogSearchCancel"));
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  column->addWidget(cancel, 0, Qt::AlignLeading);
  // Must come last: refill reads search_, list_ and listLayout_, which have to exist by now.
  refill();
}

void ReserveCatalogSearch::refill() {
  // takeAt hands over the layout item but not its widget, so each is freed by itself; the stretch
  // has no widget. With deleteLater the old rows remain children of list_ until the event loop
  // runs, so a search by object name may still find them.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // Looks at the catalogue, not at the matches: a query that finds nothing does not bring up this
  // text.
  if (args_.catalog.isEmpty()) {
    listLayout_->addWidget(new AppText(args_.empty, AppTextStyles::size13.c(AppColors::textSecondary), 0, list_));
    shown_ = 0;
    listLayout_->addStretch(1);
    return;
  }
  const QList<ReserveCompletionPackage> matches = reserveCatalogMatches(args_.catalog, search_->text());
  shown_ = int(matches.size());
  for (const ReserveCompletionPackage& row : matches) {
    AppListRowArgs rowArgs;
    rowArgs.tappable = true;
    rowArgs.title = row.name;
    rowArgs.subtitle = row.serviceName + QStringLiteral(" · شناسه ") + toPersianDigits(QString::number(row.id)) + QLatin1Char('\n') +
                       QStringLiteral("تعرفه: ") + toPersianDigits(formatAmount(double(row.price))) + QStringLiteral(" تومان");
    auto* entry = new AppListRow(rowArgs, list_);
    entry->setObjectName(QStringLiteral("catalogSearchEntry_") + QString::number(row.id));
    // The row is captured by value, since matches is gone by the time of a tap.
    connect(entry, &AppListRow::tapped, this, [this, row] { OverlayHost::close(this, QVariant::fromValue(row)); });
    listLayout_->addWidget(entry);
  }
  // Keeps a few rows at the top instead of spread over the height. The loop above removes it too,
  // so each refill adds it again.
  listLayout_->addStretch(1);
}

}  // namespace brivel
