/*
 * Builds the details sheet of a centre and the tile grid that lays out its metrics and its action
 * buttons. The sheet is filled once from the item: banner, metrics, text sections, status pills,
 * actions. The grid picks its column count again whenever its own width changes, or the window's
 * when told to follow it, and moves the tiles only if the count differs. A tapped action first
 * closes the sheet and then runs the page's callback from the event loop. The function at the end
 * puts the sheet in its frame and shows it on the overlay host.
 */
#include "app/features/companion/presentation/widgets/pansion_centre_details_sheet.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/domain/pansion_centre_rules.h"
#include "app/features/companion/presentation/widgets/pansion_centre_card.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"

namespace brivel {
namespace {

// Serves both grids: metrics pass a label and a height of 78, the action buttons an empty label
// and 44, which leaves the value as the only text.
QWidget* detailsTile(AppIcon icon, const QString& label, const QString& value, AdaptiveColor color, int height) {
  auto* frame = new TintedFrame(TintedFrameStyle{color, 0.08, color, 0.25});
  frame->setFixedHeight(height);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(8);
  layout->addWidget(new AppIconBox(icon, 30, color));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  if (!label.isEmpty()) texts->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textMuted)));
  texts->addWidget(new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary)));
  layout->addLayout(texts, 1);
  return frame;
}

QWidget* detailsSection(const PansionSection& section, AppIcon icon, AdaptiveColor color) {
  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::surfaceRaised, 1, AppColors::border, 1});
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new AppIconBox(icon, 24, color));
  head->addWidget(new AppText(section.title, AppTextStyles::size13.c(color)), 1);
  layout->addLayout(head);
  // Each line of the text becomes its own widget and blank ones are dropped, so "a", an empty line
  // and " b " give two rows, "a" and "b".
  for (const QString& line : section.text.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) layout->addWidget(new AppText(line.trimmed(), AppTextStyles::size13.c(AppColors::textSecondary), 6));
  return frame;
}

}  // namespace

PansionTileGrid::PansionTileGrid(QList<QWidget*> tiles, int wide, int narrow, int wideWidth, QWidget* parent)
    : QWidget(parent), tiles_(std::move(tiles)), grid_(new QGridLayout(this)), wide_(wide), narrow_(narrow), wideWidth_(wideWidth) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(8);
  // The columns follow the width given, so the tiles of a wide row must not hold it open.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // As children the tiles are destroyed together with the grid, whichever cells they sit in.
  for (QWidget* tile : tiles_) tile->setParent(this);
  // A first arrangement before the width is known. The count starts at 0, so place() does not take
  // this call for no change; later resize and show events correct it.
  place(narrow_);
}

// Can be called before the grid sits in its final window: showEvent looks the window up again and
// starts watching it there.
void PansionTileGrid::followWindow(int spacing) {
  followWindow_ = true;
  grid_->setSpacing(spacing);
  relayout();
}

// A positive tile width takes precedence over the wide and narrow counts and over followWindow,
// because relayout() tests it first.
void PansionTileGrid::wrapTiles(int tileWidth, int spacing) {
  wrapWidth_ = tileWidth;
  grid_->setSpacing(spacing);
  grid_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  relayout();
}

void PansionTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void PansionTileGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window can differ from one show to the next when the grid has been moved to another
  // parent. The filter is taken off the old window first, so only the current one is listened to.
  if (followWindow_ && watchedWindow_ != window()) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  relayout();
}

// The window can grow while the grid keeps its size, so no resize event of the grid's own would
// report it. The event is only observed and goes on to the base class.
bool PansionTileGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) relayout();
  return QWidget::eventFilter(watched, event);
}

void PansionTileGrid::relayout() {
  if (wrapWidth_ > 0) {
    const int spacing = grid_->spacing();
    // A row of n tiles has n - 1 gaps, hence the one spacing added to the width. With tiles of
    // 100, spacing 8 and a width of 320 this is 328 / 108 = 3 columns, which take 316. The lower
    // bound of 1 covers a grid narrower than one tile and keeps place() from dividing by zero.
    place(std::max(1, (width() + spacing) / (wrapWidth_ + spacing)));
    return;
  }
  const int measured = followWindow_ ? window()->width() : width();
  // The limit itself counts as wide: with the default of 520, a width of 520 gives the wide count
  // and 519 the narrow one.
  place(measured >= wideWidth_ ? wide_ : narrow_);
}

// Expects at least one column. An unchanged count returns at once, so dragging a window edge does
// not rebuild the layout at each step.
void PansionTileGrid::place(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  // Takes the tiles out of the layout without deleting them, so they can be added again in new
  // cells.
  for (QWidget* tile : tiles_) grid_->removeWidget(tile);
  // Fills row by row: with 3 columns, tile 4 goes to row 1, column 1.
  for (int i = 0; i < tiles_.size(); ++i) grid_->addWidget(tiles_[i], i / columns, i % columns);
  // QGridLayout keeps its old columns when fewer are used. After going from 4 to 2, columns 2 and
  // 3 must lose their stretch or they would still claim half the width. While tiles wrap, no
  // column is given any.
  for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, c < columns && wrapWidth_ == 0 ? 1 : 0);
}

PansionDetailsSheet::PansionDetailsSheet(const PansionItem& centre, PansionDetailsActions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pansionDetailsSheet"));
  const AdaptiveColor accent = pansionAccent(centre);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The banner: the picture (or the kind's icon on the accent) under a fade to the surface.
  const AppIcon icon = pansionDaycareOnly(centre) ? AppIcon::sun : AppIcon::bed;
  auto* hero = new PansionCoverPicture(PansionCoverArgs{.radius = 16, .tint = accent, .icon = icon, .iconSize = 42, .gradient = true});
  hero->setObjectName(QStringLiteral("pansionDetailsHero"));
  hero->setFixedHeight(190);
  hero->setUrl(centre.pictureUrl);
  auto* heroLayout = new QVBoxLayout(hero);
  heroLayout->setContentsMargins(16, 16, 16, 14);
  heroLayout->setSpacing(2);
  // Pushes the name and the kind line to the bottom of the banner, over the picture.
  heroLayout->addStretch(1);
  heroLayout->addWidget(new AppText(centre.name, AppTextStyles::size16.c(AppColors::textPrimary), 2));
  auto* kind = new AppText(pansionDetailsKindLine(centre), AppTextStyles::size12.c(AppColors::textSecondary));
  kind->setObjectName(QStringLiteral("pansionDetailsKind"));
  heroLayout->addWidget(kind);
  column->addWidget(hero);

  const QList<PansionMetric> metrics = pansionDetailsMetrics(centre);
  // Both arrays are read by position, so adding or reordering a metric in pansionDetailsMetrics()
  // means changing them as well.
  const AppIcon metricIcons[] = {AppIcon::wallet, AppIcon::clock, AppIcon::star, AppIcon::calendar};
  const AdaptiveColor metricColors[] = {accent, AppColors::info, AppColors::warning, AppColors::success};
  QList<QWidget*> tiles;
  for (int i = 0; i < metrics.size(); ++i) tiles.append(detailsTile(metricIcons[i], metrics[i].label, metrics[i].value, metricColors[i], 78));
  auto* metricGrid = new PansionTileGrid(tiles, 4, 2);
  metricGrid->setObjectName(QStringLiteral("pansionDetailsMetrics"));
  column->addWidget(metricGrid);

  // Matched by position with the sections too; the danger flag changes only the colour, not the
  // icon.
  const AppIcon sectionIcons[] = {AppIcon::mapPin, AppIcon::info, AppIcon::shield, AppIcon::alertCircle};
  const QList<PansionSection> sections = pansionDetailsSections(centre);
  for (int i = 0; i < sections.size(); ++i) column->addWidget(detailsSection(sections[i], sectionIcons[i], sections[i].danger ? AppColors::danger : accent));

  auto* pills = new AppFlow(8);
  pills->setObjectName(QStringLiteral("pansionDetailsPills"));
  for (const PansionBadge& pill : pansionDetailsPills(centre)) pills->add(new StatusBadge(pill.label, pansionToneColor(pill.tone)));
  column->addWidget(pills);

  struct Action {
    QString label;
    AppIcon icon;
    AdaptiveColor color;
    std::function<void()> run;
  };
  const QList<Action> list{{QStringLiteral("ویرایش پانسیون"), AppIcon::edit, AppColors::brand, actions.edit},
                           {QStringLiteral("مدیریت رزروها"), AppIcon::calendar, AppColors::success, actions.reserves},
                           {QStringLiteral("گالری تصاویر"), AppIcon::image, AppColors::violet, actions.gallery},
                           {QStringLiteral("گونه\u200cهای مجاز"), AppIcon::paw, AppColors::orange, actions.species},
                           {QStringLiteral("نظرات کاربران"), AppIcon::message, AppColors::info, actions.comments}};
  QList<QWidget*> buttons;
  for (const Action& action : list) {
    auto* tile = new AppCard(detailsTile(action.icon, QString(), action.label, action.color, 44), AppCardArgs{.tappable = true, .shadow = false});
    tile->setObjectName(QStringLiteral("pansionDetailsAction"));
    tile->setAccessibleName(action.label);
    // Copied because the list of actions ends with the constructor, while the connection lasts as
    // long as the tile.
    const std::function<void()> run = action.run;
    connect(tile, &AppCard::tapped, this, [this, run] { closeAndRun(run); });
    buttons.append(tile);
  }
  // The five buttons fall into rows of 3 and 2 when wide, or 2, 2 and 1 when narrow.
  column->addWidget(new PansionTileGrid(buttons, 3, 2));
}

void PansionDetailsSheet::closeAndRun(const std::function<void()>& action) {
  OverlayHost::dismiss(this);
  // The timer's context is the application, not the sheet: a destroyed context would cancel the
  // call. An empty action just closes the sheet.
  if (action) QTimer::singleShot(0, qApp, action);
}

// The centre and the actions are taken by value because the coroutine outlives the call that
// started it. Without an overlay host it ends with nothing shown.
QCoro::Task<void> showPansionDetailsSheet(QWidget* context, PansionItem centre, PansionDetailsActions actions) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  ReserveSheetFrameArgs args;
  args.title = QStringLiteral("جزئیات مرکز");
  args.child = new PansionDetailsSheet(centre, std::move(actions));
  args.color = pansionAccent(centre);
  args.icon = AppIcon::bed;
  SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  // Has to stay above the 520 at which the tile grids go wide; a lower cap would hold them in
  // their narrow columns on any window.
  sheet.maxWidth = 720;
  sheet.maxHeightFraction = 0.9;
  co_await host->showSheet(new ReserveSheetFrame(std::move(args)), sheet);
}

}  // namespace brivel
