/*
 * Assembles the row once, in the constructor: the content goes into a body widget, the body into
 * an AppCard and the card into this widget's layout. The card's tapped signal is passed on as the
 * row's own. The class has no setters, so different content means building another row.
 */
#include "app/core/widgets/app_list_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppListRow::AppListRow(AppListRowArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appListRow"));
  const AppListRowStyle& st = args.style;
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (args.icon) {
    row->addWidget(new AppIconBox(*args.icon, st.iconBoxSize, args.color, {}, body));
    row->addSpacing(st.gap);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* title = new AppText(args.title, st.title, 1, body);
  title->setObjectName(QStringLiteral("rowTitle"));
  column->addWidget(title);
  if (!args.subtitle.isEmpty()) {
    auto* subtitle = new AppText(args.subtitle, st.subtitle, 1, body);
    subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    column->addWidget(subtitle);
  }
  // The stretch gives the text column the spare width, which pushes a trailing view or chevron to
  // the end side.
  row->addLayout(column, 1);
  // A trailing view takes the chevron's place even on a tappable row; the card below still
  // receives tappable, and hasChevron() is then false.
  if (args.trailing != nullptr) {
    row->addSpacing(st.gap);
    args.trailing->setParent(body);
    row->addWidget(args.trailing, 0, Qt::AlignVCenter);
  } else if (args.tappable) {
    row->addSpacing(st.chevronGap);
    // The layout direction is read once, while the row is being built.
    chevron_ = new AppIconView(endChevron(layoutDirection()), st.chevronSize, st.chevronColor, body);
    chevron_->setObjectName(QStringLiteral("rowChevron"));
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
  }

  AppCardArgs cardArgs;
  cardArgs.style.padding = st.padding;
  cardArgs.tappable = args.tappable;
  card_ = new AppCard(body, cardArgs, this);
  connect(card_, &AppCard::tapped, this, &AppListRow::tapped);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace brivel
