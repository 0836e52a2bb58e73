/*
 * Shows the store's missing-product reports as a filterable list of cards and opens the edit sheet
 * for one of them. Each change of the view model leads to render(), which puts up a loading, error
 * or empty view, or keeps the list view and refreshes it in place. applyFilters() turns the
 * reports and filter_ into shownIds_, and the list then asks cardFor() for a card by index into
 * those ids. Cards are reused, so they hold an id and look the report up again when tapped. The
 * brand names and the image processor are made on first need and shared by the sheets opened from
 * this page.
 */
#include "app/features/products/presentation/pages/missing_products_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/design/app_radius.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/app_text_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/core/network/app_config.h"
#include "app/features/products/data/product_image_processor.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/pages/missing_product_edit_sheet.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

// Both pointers are taken by value, so the coroutine keeps the repository and the promise alive
// across the await, even if the page that started it is gone. A failed request still completes the
// future, with an empty list, so a sheet waiting on it is not left hanging.
QCoro::Task<void> loadBrandNames(std::shared_ptr<ProductRepository> repository, std::shared_ptr<QPromise<QStringList>> promise) {
  QStringList names;
  try {
    const QList<CatalogFilterOption> options = co_await repository->getBrands();
    for (const CatalogFilterOption& o : options) names << o.name;
  } catch (...) {
    names.clear();  // the sheets say the list did not come
  }
  // The result has to go in before finish(), because a QPromise ignores results added after it has
  // finished.
  promise->addResult(names);
  promise->finish();
}

// The fill of a report's progress: a thin rounded bar.
class ProgressLine : public QWidget {
 public:
  // `value` is the share done, from 0 to 1. It is fixed for the life of the widget, since bind()
  // builds a new bar each time.
  ProgressLine(qreal value, AdaptiveColor color) : value_(value), color_(color) { setFixedHeight(6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(AppColors::border));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    // At zero the empty track stays as it is; a fill of no width is not drawn.
    if (value_ <= 0) return;
    QRectF fill(rect());
    // The share is capped at 1, so the fill cannot run past the track. On a track 200 wide, 0.75
    // fills 150.
    fill.setWidth(fill.width() * std::min<qreal>(1, value_));
    // In a right-to-left layout the bar grows from the right edge. QRect::right() is left + width
    // - 1, so the 1 is added back: with a width of 200 it gives 199, and a fill of 150 then covers
    // 50 to 200.
    if (layoutDirection() == Qt::RightToLeft) fill.moveRight(rect().right() + 1);
    p.setBrush(QColor(color_));
    p.drawRoundedRect(fill, 3, 3);
  }

 private:
  qreal value_;
  AdaptiveColor color_;
};

}  // namespace

// The card's progress bar counts on exactly four checks here. A fifth one needs the 4 in
// MissingProductCard::bind() changed with it, both in the sum and in the text.
QStringList missingProductToDo(const MissingProduct& report) {
  QStringList items;
  // Either form of picture is enough: an entry in the picture list or the single pictureUrl.
  if (report.pictures.isEmpty() && !report.pictureUrl) items << QStringLiteral("تصویر");
  if (!report.brand) items << QStringLiteral("برند");
  if (!report.packageSize) items << QStringLiteral("تنوع");
  if (!report.price) items << QStringLiteral("قیمت");
  return items;
}

// The card starts without content and has no id until the first bind(). The layout made here holds
// one AppCard at a time, which bind() replaces.
MissingProductCard::MissingProductCard(QUrl fileHost, std::function<void(qint64)> onTap, std::function<void(CatalogMatch)> onAddFromCatalog)
    : fileHost_(std::move(fileHost)), onTap_(std::move(onTap)), onAddFromCatalog_(std::move(onAddFromCatalog)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
}

// Builds the whole content anew instead of updating labels, since the parts shown depend on the
// report: facts, badges, progress, catalogue notice and rejection reason may each be absent. It
// may be called any number of times on the same widget, for the same report or another.
void MissingProductCard::bind(const MissingProduct& report, const std::optional<CatalogMatch>& match) {
  id_ = report.id;
  setObjectName(QStringLiteral("missingCard%1").arg(report.id));
  // deleteLater() leaves the old card alive until control returns to the event loop, so it is
  // taken out of the layout and hidden first. Otherwise it would show together with its successor.
  if (card_) {
    layout()->removeWidget(card_);
    card_->hide();
    card_->deleteLater();  // it may be the card whose tap is being handled
  }
  auto* body = new QWidget;
  auto* lines = new QVBoxLayout(body);
  lines->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  lines->setSpacing(AppSpacing::sm);
  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::md);
  // The first stored picture is the cover, and pictureUrl stands in when the list is empty. With
  // neither, the image widget is handed whatever productPictureUrl() makes of an absent cover,
  // with an icon as fallback.
  const std::optional<QString> cover = !report.pictures.isEmpty() ? std::optional(report.pictures.first().pictureUrl) : report.pictureUrl;
  auto* picture = new ReserveNetworkImage(productPictureUrl(cover, fileHost_), 80, ReserveImageFallback{.icon = AppIcon::imagePlus, .iconShare = 0.4});
  head->addWidget(picture, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(AppSpacing::xs);
  text->addWidget(new AppText(report.name, AppTextStyles::size14.c(AppColors::textPrimary), 2));
  QStringList facts;
  if (report.brand) facts << *report.brand;
  if (report.packageSize) facts << *report.packageSize;
  if (!facts.isEmpty()) text->addWidget(new AppText(facts.join(QStringLiteral(" • ")), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  auto* badges = new AppFlow(AppSpacing::xs);
  badges->add(new StatusBadge(missingProductStatusLabel(report.status), missingProductStatusColor(report.status)));
  if (report.price) badges->add(new StatusBadge(formatAmount(double(*report.price)) + QStringLiteral(" تومان"), AppColors::info));
  if (report.quantity) badges->add(new StatusBadge(QStringLiteral("موجودی ") + toPersianDigits(QString::number(*report.quantity)), AppColors::textSecondary));
  text->addWidget(badges);
  head->addLayout(text, 1);
  head->addWidget(new AppIconView(AppIcon::chevronLeft, 18, AppColors::textMuted), 0, Qt::AlignVCenter);
  lines->addLayout(head);
  if (report.needsWork()) {
    const QStringList todo = missingProductToDo(report);
    // With brand and price missing, two items are left to do, so 2 of 4 are done and the bar is
    // filled to 0.5. An empty list gives 1.0 and the ready text in place of the count.
    const int done = 4 - int(todo.size());
    auto* progress = new QHBoxLayout;
    progress->setSpacing(AppSpacing::sm);
    progress->addWidget(new ProgressLine(done / 4.0, todo.isEmpty() ? AppColors::success : AppColors::warning), 1);
    progress->addWidget(todo.isEmpty() ? new AppText(QStringLiteral("آماده‌ی ارسال"), AppTextStyles::size11.c(AppColors::success), 1)
                                       : new AppText(QStringLiteral("تکمیل ") + toPersianDigits(QString::number(done)) + QStringLiteral(" از ") + toPersianDigits(QStringLiteral("4")),
                                                     AppTextStyles::size11.c(AppColors::textMuted), 1));
    lines->addLayout(progress);
    if (!todo.isEmpty()) {
      auto* line = new AppText(QStringLiteral("برای ارسال کامل کنید: ") + todo.join(QStringLiteral("، ")), AppTextStyles::size12.c(AppColors::warning), 2);
      line->setObjectName(QStringLiteral("missingToDo"));
      lines->addWidget(line);
    }
  }
  if (match) {
    auto* notice = new TintedFrame(TintedFrameStyle{.fill = AppColors::success, .fillOpacity = 0.08, .border = AppColors::success, .borderOpacity = 0.3, .radius = AppRadius::sm});
    auto* box = new QVBoxLayout(notice);
    box->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    box->setSpacing(AppSpacing::xs);
    auto* title = new QHBoxLayout;
    title->addWidget(new AppIconView(AppIcon::check, 16, AppColors::success));
    title->addWidget(new AppText(QStringLiteral("این محصول را در کاتالوگ بریول داریم"), AppTextStyles::size12.c(AppColors::success), 1), 1);
    box->addLayout(title);
    QString matched = match->name;
    // A brand that is absent or only spaces is left out, so the name is not followed by a lone
    // separator.
    if (match->brand && !match->brand->trimmed().isEmpty()) matched += QStringLiteral(" • ") + *match->brand;
    box->addWidget(new AppText(matched, AppTextStyles::size12.c(AppColors::textPrimary), 2));
    auto* add = new AppButton(QStringLiteral("افزودن از کاتالوگ به فروشگاه"), AppButtonVariant::secondary);
    add->setObjectName(QStringLiteral("missingAddFromCatalog"));
    add->setExpand(true);
    // The match is copied for the handler because `match` refers to the caller's object. cardFor()
    // passes a temporary that is gone once bind() returns, long before the button can be pressed.
    const CatalogMatch found = *match;
    connect(add, &AppButton::pressed, this, [this, found] {
      if (onAddFromCatalog_) onAddFromCatalog_(found);
    });
    box->addWidget(add);
    lines->addWidget(notice);
  }
  // The reason is tied to the rejected status, so one still stored on a report in another status
  // is not shown.
  if (report.status == MissingProductStatus::rejected && report.rejectionReason)
    lines->addWidget(new AppHint(*report.rejectionReason, AppHintTone::error));
  card_ = new AppCard(body, AppCardArgs{.tappable = true});
  // id_ is read at the time of the tap, so the handler reports the id of the latest bind().
  connect(card_, &AppCard::tapped, this, [this] {
    if (onTap_) onTap_(id_);
  });
  layout()->addWidget(card_);
  card_->show();  // counted by the layout now, so the list measures the card as it is
}

// The seams replace the app's HTTP client and file host. The client is kept as a reference, so one
// passed in has to outlive the page.
MissingProductsPage::MissingProductsPage(MissingProductsPageSeams seams, QWidget* parent)
    : QWidget(parent), client_(seams.client ? *seams.client : DioClient::instance().httpClient()),
      fileHost_(seams.fileHost.isEmpty() ? AppConfig::fileBaseUrl() : seams.fileHost) {
  setObjectName(QStringLiteral("missingProductsPage"));
  viewModel_ = new MissingProductsViewModel(std::make_shared<MissingProductRepository>(client_),
                                            catalogSearchOver(std::make_shared<ProductRepository>(client_)), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new SellerPageHeader(SellerPageHeaderArgs{.icon = AppIcon::box,
                                                           .title = QStringLiteral("محصولات ثبت‌نشده"),
                                                           .actionLabel = QStringLiteral("ثبت محصول جدید"),
                                                           .onAction = [this] { create(); }});
  auto* top = new QWidget;
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(AppSpacing::md, 0, 0, 0);
  topRow->setSpacing(0);
  auto* backButton = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  backButton->setObjectName(QStringLiteral("missingBack"));
  connect(backButton, &AppIconButton::pressed, this, [this] { back(); });
  topRow->addWidget(backButton);
  topRow->addWidget(header, 1);
  column->addWidget(top);
  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  column->addWidget(stackHost, 1);
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
    auto* shortcut = new QShortcut(keys, this);
    // The refresh keys act only while the focus is in this page or one of its children, so they do
    // not compete with the same keys elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { viewModel_->load(); });
  }
  // The signal is connected before load() starts, so nothing it publishes is missed. The render()
  // in between gives the page a body without waiting for the first change.
  connect(viewModel_, &MissingProductsViewModel::changed, this, [this] { render(); });
  render();
  viewModel_->load();
}

// The view model is a child of the page, so it still exists here. The base class deletes it later,
// after the page's own members are gone.
MissingProductsPage::~MissingProductsPage() { viewModel_->dispose(); }

// With no page to return to, for example when this route was the first one opened, it goes to the
// import page instead.
void MissingProductsPage::back() {
  if (AppRouter::router().canPop()) AppRouter::router().pop();
  else AppRouter::router().go(QStringLiteral("/products/import"));
}

// No value means all statuses. Only this part of the filter changes, so the search text and the
// catalogue choice stay in force.
void MissingProductsPage::setStatusFilter(std::optional<MissingProductStatus> status) {
  filter_.status = status;
  applyFilters();
}

void MissingProductsPage::toggleCatalogOnly() {
  // The filter cannot be switched on while there are no matches, but it can be switched off at any
  // time, even if the match count has dropped to zero meanwhile.
  if (!filter_.catalogOnly && viewModel_->catalogMatchCount() == 0) return;
  filter_.catalogOnly = !filter_.catalogOnly;
  applyFilters();
}

void MissingProductsPage::setSearch(const QString& text) {
  filter_.search = text;
  applyFilters();
}

QWidget* MissingProductsPage::buildTiles() {
  auto* host = new QWidget;
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  // The order of these tiles is the order of `values` in updateTiles(), which fills them by index.
  // They start with empty values for that reason.
  statTiles_ = {new AppStatTile(QStringLiteral("نیاز به تکمیل"), QString(), AppColors::warning),
                new AppStatTile(QStringLiteral("در انتظار بررسی"), QString(), AppColors::info),
                new AppStatTile(QStringLiteral("اضافه‌شده"), QString(), AppColors::success),
                new AppStatTile(QStringLiteral("در کاتالوگ بریول موجود است"), QString(), AppColors::success)};
  grid->addWidget(statTiles_[0], 0, 0);
  grid->addWidget(statTiles_[1], 0, 1);
  grid->addWidget(statTiles_[2], 1, 0);
  // The fourth tile sits inside a card of its own because it doubles as the switch for the
  // catalogue filter. updateTiles() makes it tappable only while there is a match.
  catalogTile_ = new AppCard(statTiles_[3], AppCardArgs{.style = AppCardStyle{.padding = {}}});
  catalogTile_->setObjectName(QStringLiteral("missingCatalogTile"));
  connect(catalogTile_, &AppCard::tapped, this, [this] { toggleCatalogOnly(); });
  grid->addWidget(catalogTile_, 1, 1);
  updateTiles();
  return host;
}

// The counts in place: the header keeps its height while the catalogue check publishes.
void MissingProductsPage::updateTiles() {
  const MissingProductCounts counts = MissingProductCounts::of(viewModel_->items(), viewModel_->catalogMatchCount());
  const int values[] = {counts.needWork, counts.submitted, counts.approved, counts.inCatalog};
  for (int i = 0; i < 4; ++i) statTiles_[i]->setValue(formatStatValue(values[i], true));
  catalogTile_->setTappable(counts.inCatalog > 0);
}

// statusChips_ and chipStatuses_ are filled side by side, so the same index gives a chip and its
// status; applyFilters() relies on this to move the selection. The catalogue chip goes into the
// row alone, as it stands for no status.
QWidget* MissingProductsPage::buildChips() {
  const QList<MissingProduct>& items = viewModel_->items();
  statusChips_.clear();
  chipStatuses_.clear();
  QList<QWidget*> row;
  auto* all = new AppChoiceChip(QStringLiteral("همه"), !filter_.status);
  all->setCount(int(items.size()));
  connect(all, &AppChoiceChip::tapped, this, [this] { setStatusFilter(std::nullopt); });
  row << all;
  statusChips_ << all;
  chipStatuses_ << std::nullopt;
  for (MissingProductStatus s : {MissingProductStatus::draft, MissingProductStatus::submitted, MissingProductStatus::approved, MissingProductStatus::rejected}) {
    const int n = int(std::count_if(items.begin(), items.end(), [s](const MissingProduct& p) { return p.status == s; }));
    // A status without reports gets no chip, so the chips after it move up. That is why the
    // statuses are recorded and not worked out from the position.
    if (n == 0) continue;
    auto* chip = new AppChoiceChip(missingProductStatusLabel(s), filter_.status == s, missingProductStatusColor(s));
    chip->setCount(n);
    connect(chip, &AppChoiceChip::tapped, this, [this, s] { setStatusFilter(s); });
    row << chip;
    statusChips_ << chip;
    chipStatuses_ << s;
  }
  if (filter_.catalogOnly) {
    auto* only = new AppChoiceChip(QStringLiteral("فقط موجود در کاتالوگ بریول ✕"), true);
    only->setObjectName(QStringLiteral("missingCatalogOnly"));
    connect(only, &AppChoiceChip::tapped, this, [this] { toggleCatalogOnly(); });
    row << only;
  }
  return new AppChipRow(row);
}

// Swaps one widget of the column and updates the caller's pointer through `slot`. The position is
// read before the removal: in a header of tiles, search, chips and note, the chips are at 2, and
// the new row goes back in at 2, ahead of the note. An empty slot, or one not in the box, puts the
// new widget at the end.
void MissingProductsPage::replaceIn(QVBoxLayout* box, QWidget*& slot, QWidget* next) {
  const int at = slot ? box->indexOf(slot) : -1;
  if (slot) {
    box->removeWidget(slot);
    // Deletion is put off because the call may come from a tap on a chip inside this very widget.
    slot->deleteLater();
  }
  slot = next;
  box->insertWidget(at < 0 ? box->count() : at, next);
}

void MissingProductsPage::applyFilters() {
  const QList<MissingProduct>& items = viewModel_->items();
  // The search keys are kept between calls, so typing in the search field does not compute them
  // again. The size test alone would miss an edited report in a list of the same length, which is
  // why render() clears them.
  if (haystacks_.size() != items.size()) {
    haystacks_.clear();
    haystacks_.reserve(items.size());
    for (const MissingProduct& report : items) haystacks_ << MissingProductsFilter::haystackKey(report);
  }
  const QString searchKey = productSearchKey(filter_.search);
  shownIds_.clear();
  for (qsizetype i = 0; i < items.size(); ++i)
    if (filter_.passesKeyed(items.at(i), viewModel_->catalogMatches(), searchKey, haystacks_.at(i))) shownIds_ << items.at(i).id;
  // Without a list view there is no header to update. shownIds_ is already filled by then, so the
  // filter setters also work in that state.
  if (!list_) return;
  // The chips are built again only when their counts change; a choice only moves the selection.
  QStringList key{QString::number(int(filter_.catalogOnly))};
  // The key holds the catalogue switch and then the status of each report in order, so three
  // reports give four entries. The chosen status is left out on purpose: picking another chip
  // leaves the key equal and takes the cheap branch below.
  for (const MissingProduct& report : items) key << QString::number(int(report.status));
  if (key != chipsKey_) {
    chipsKey_ = key;
    replaceIn(headerBox_, chips_, buildChips());
  } else {
    for (qsizetype i = 0; i < statusChips_.size() && i < chipStatuses_.size(); ++i) statusChips_.at(i)->setSelected(chipStatuses_.at(i) == filter_.status);
  }
  // 0 means there are results, 1 that the ordinary filters let nothing through, 2 the same with
  // the catalogue filter on. The last two are kept apart because their texts differ, so going from
  // one to the other must rebuild the note.
  const int noResultState = shownIds_.isEmpty() ? (filter_.catalogOnly ? 2 : 1) : 0;
  if (noResultState != noResultState_) {
    noResultState_ = noResultState;
    replaceIn(headerBox_, noResult_, buildNoResult());
  }
  // The count comes after shownIds_ is filled, because cardFor() uses the list's index to look up
  // an id there.
  list_->setItemCount(int(shownIds_.size()));
}

// With results it returns a bare widget, so the slot in the header stays occupied and the next
// replaceIn() finds its position.
QWidget* MissingProductsPage::buildNoResult() {
  QWidget* noResult = nullptr;
  if (!shownIds_.isEmpty()) {
    noResult = new QWidget;
  } else {
    noResult = new AppEmptyState(AppIcon::search, QStringLiteral("محصولی پیدا نشد"),
                                 filter_.catalogOnly ? QStringLiteral("هنوز هیچ‌کدام از این محصولات در کاتالوگ بریول پیدا نشده.")
                                                     : QStringLiteral("فیلتر وضعیت یا عبارت جست‌وجو را تغییر دهید."));
    noResult->setObjectName(QStringLiteral("missingNoResult"));
    noResult->setFixedHeight(200);
  }
  return noResult;
}

// A null `recycled` or a widget of another type fails the cast, and a new card is made. A reused
// card keeps the callbacks it was made with, which works because they receive the id or the match
// when called. They hold the page through a QPointer or not at all.
QWidget* MissingProductsPage::cardFor(QWidget* recycled, int index) {
  auto* card = dynamic_cast<MissingProductCard*>(recycled);
  if (!card) {
    QPointer<MissingProductsPage> self(this);
    card = new MissingProductCard(
        fileHost_,
        [self](qint64 id) {
          if (!self) return;
          // The report is fetched again at the tap, so the sheet opens with the view model's
          // current version. If it has gone in the meantime, the tap does nothing.
          if (const std::optional<MissingProduct> current = self->viewModel_->find(id)) self->edit(*current);
        },
        [](const CatalogMatch& match) { AppRouter::router().push(QStringLiteral("/catalog"), QVariant(match.name)); });
  }
  // QList::value() gives 0 for an index past the end, and a report that is not found is bound as
  // an empty MissingProduct. A request for an outdated index thus yields a blank card and not an
  // out-of-range read.
  const qint64 id = shownIds_.value(index);
  const std::optional<MissingProduct> report = viewModel_->find(id);
  const auto match = viewModel_->catalogMatches().constFind(id);
  card->bind(report.value_or(MissingProduct{}), match == viewModel_->catalogMatches().constEnd() ? std::nullopt : std::optional(*match));
  return card;
}

// Builds the scrolling view with tiles, search, chips and note as its header. The item count
// starts at 0, so applyFilters() has to follow to fill it, as render() does.
QWidget* MissingProductsPage::buildListView() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("missingListHeader"));
  headerBox_ = new QVBoxLayout(header);
  headerBox_->setContentsMargins(0, 0, 0, 0);
  headerBox_->setSpacing(AppSpacing::md);
  tiles_ = buildTiles();
  headerBox_->addWidget(tiles_);
  search_ = new AppSearchField(QStringLiteral("جست‌وجوی نام، برند یا تنوع محصول"));
  search_->setObjectName(QStringLiteral("missingProductsSearch"));
  // The text is put back from filter_, so a search survives the list view being replaced. It is
  // set before the connection below, so this does not call setSearch().
  search_->setText(filter_.search);
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) { setSearch(text); });
  headerBox_->addWidget(search_);
  chips_ = buildChips();
  // An empty key never equals the one applyFilters() builds, which has at least the entry for the
  // catalogue switch. The first call after this therefore builds the chips again.
  chipsKey_.clear();
  headerBox_->addWidget(chips_);
  noResult_ = new QWidget;
  noResultState_ = 0;
  headerBox_->addWidget(noResult_);
  QPointer<MissingProductsPage> self(this);
  list_ = new AppAdaptiveList(AppAdaptiveListArgs{
      .itemCount = 0,
      .itemBuilder = [self](QWidget* recycled, int index) -> QWidget* { return self ? self->cardFor(recycled, index) : nullptr; },
      .padding = QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::xl),
      .header = header,
      .spacing = 12});
  list_->setObjectName(QStringLiteral("missingProductsList"));
  return list_;
}

// Reports take precedence over the loading and error states: while items() is not empty the list
// stays on screen. An existing list view is updated in place, which keeps the search field and
// what is typed in it.
void MissingProductsPage::render() {
  const QList<MissingProduct>& items = viewModel_->items();
  haystacks_.clear();  // the reports may have changed
  if (!items.isEmpty()) {
    if (!list_) {
      swapProductBody(stack_, body_, buildListView());
    } else {
      updateTiles();
    }
    // The ids must be current before reload(), since the list fetches its cards through cardFor().
    applyFilters();
    list_->reload();
    return;
  }
  // These point into the list view that is about to be replaced. A null list_ also makes
  // applyFilters() stop before it touches the header, and makes the next render() with reports
  // build a new view. filter_ is left alone, so that view opens with the same filters.
  list_ = nullptr;
  search_ = nullptr;
  statusChips_.clear();
  shownIds_.clear();
  QWidget* next = nullptr;
  // Loading is tested before the error, so a retry shows the skeleton even if the earlier error is
  // still held.
  if (viewModel_->loading()) {
    next = new AppSkeletonList(5);
  } else if (viewModel_->error()) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary);
    retry->setObjectName(QStringLiteral("missingRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
    next = new AppEmptyState(AppIcon::alertCircle, *viewModel_->error(), std::nullopt, retry);
  } else {
    auto* add = new AppButton(QStringLiteral("ثبت محصول جدید"), AppButtonVariant::primary);
    add->setIcon(AppIcon::plus);
    connect(add, &AppButton::pressed, this, [this] { create(); });
    next = new AppEmptyState(AppIcon::check, QStringLiteral("همه‌ی محصولات اسکن‌شده در کاتالوگ بوده‌اند"),
                             QStringLiteral("وقتی در اسکن قفسه محصولی در کاتالوگ بریول پیدا نشود، اینجا برای تکمیل اطلاعاتش می‌آید. "
                                            "می‌توانید خودتان هم محصول جدید ثبت کنید."),
                             add);
  }
  swapProductBody(stack_, body_, next);
}

// Asks for a name, creates the report and goes straight on to its sheet. The page can be destroyed
// during either of the first two waits, so `self` is tested after each one before a member is
// used.
QCoro::Task<void> MissingProductsPage::create() {
  QPointer<MissingProductsPage> self(this);
  TextDialogArgs args;
  args.title = QStringLiteral("ثبت محصول جدید");
  args.fieldLabel = QStringLiteral("نام محصول");
  args.confirmLabel = QStringLiteral("ادامه");
  args.name = QStringLiteral("missingName");
  const std::optional<QString> name = co_await askAppText(this, std::move(args));
  // A dialog closed without a name, or a name of spaces only, ends the action without a message.
  if (!self || !name || name->trimmed().isEmpty()) co_return;
  std::exception_ptr failure;
  std::optional<MissingProduct> created;
  try {
    created = co_await viewModel_->create(name->trimmed());
  } catch (...) {
    // The exception is kept and handled below, so that one test of `self` covers both success and
    // failure before the toast needs the page as its parent.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(this, errorText(failure, kCreateFailed), ToastType::error);
  else if (created) co_await edit(*created);
}

// The first call starts the request, and later calls get the same future, finished or not. A
// failure is kept as well: its empty list is what later sheets get for as long as this page lives.
QFuture<QStringList> MissingProductsPage::brands() {
  if (!brands_) {
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    brands_ = promise->future();
    // The task is not awaited. A QCoro coroutine starts at once and runs on without its task
    // object, and the names arrive through the promise.
    loadBrandNames(std::make_shared<ProductRepository>(client_), promise);
  }
  return *brands_;
}

// Made when the first sheet needs it. Shared ownership lets a sheet's work go on using the
// processor even if the page lets go of it.
std::shared_ptr<ProductImageProcessor> MissingProductsPage::processor() {
  if (!processor_) processor_ = std::make_shared<ProductImageProcessor>(client_);
  return processor_;
}

// The report is taken by value so that it lives in the coroutine; the card's tap handler passes a
// local of its own and does not wait. brands() does not block either, so the sheet can open before
// the names are there. Nothing touches the page after the await, so no QPointer is needed here.
QCoro::Task<void> MissingProductsPage::edit(MissingProduct report) {
  MissingProductEditSheetArgs args;
  args.product = std::move(report);
  args.viewModel = viewModel_;
  args.brands = brands();
  args.processor = processor();
  args.fileHost = fileHost_;
  co_await MissingProductEditSheet::open(this, std::move(args));
}

}  // namespace brivel
