/*
 * Draws the catalogue from the cubit's state and walks the seller from a product card to items in
 * the store. Each changed signal ends in render, which shows a skeleton, an error view or, through
 * rebuildResults, a recycling list whose header holds search and filters. Typing reaches the cubit
 * through a debounce timer, the filter pills through pickers, and scrolling near the end asks for
 * more. Tapping a card runs openAddProductSheet: read the varieties, show the sheet, add the
 * items, then send the photo. Coroutines test a QPointer before touching the page again after a
 * wait.
 */
#include "app/features/products/presentation/pages/catalog_page.h"

#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/products/data/product_image_suggestion_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/product_import_exception.h"
#include "app/features/products/presentation/cubit/catalog_cubit.h"
#include "app/features/products/presentation/pages/add_product_item_sheet.h"
#include "app/features/products/presentation/widgets/catalog_pickers.h"
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

// A filter pill: icon, label and, unless it clears, a small chevron.
QWidget* filterButton(const QString& label, AppIcon icon, bool active, bool danger, std::function<void()> onTap, const QString& name) {
  const AdaptiveColor tint = danger ? AppColors::danger : AppIconBox::tintFor(icon);
  auto* face = new TintedFrame(TintedFrameStyle{.fill = tint, .fillOpacity = active ? 0.22 : 0.06, .border = tint, .borderOpacity = active ? 0.9 : 0.3,
                                                .radius = 20, .borderWidth = active ? 1.5 : 1.0});
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(6);
  row->addWidget(new AppIconView(icon, 16, tint));
  auto* text = new AppText(label, AppTextStyles::size12.c(danger ? AppColors::danger : AppColors::textPrimary), 1);
  row->addWidget(text, 1);
  if (!danger) row->addWidget(new AppIconView(AppIcon::chevronDown, 14, AppColors::textSecondary));
  face->setMaximumWidth(190);
  face->setMinimumHeight(40);
  // buildHeader passes an empty callback while a filter has no options; calling an empty
  // std::function throws, so a do-nothing one takes its place.
  auto* button = new Pressable(face, onTap ? std::move(onTap) : [] {});
  button->setObjectName(name);
  button->setEnabled(true);
  return button;
}

// A catalogue product's card: its parts are made once and refilled as the grid recycles it.
class CatalogProductCard : public QWidget {
 public:
  CatalogProductCard(QUrl fileHost, std::function<void(const Product&)> onAdd) : fileHost_(std::move(fileHost)), onAdd_(std::move(onAdd)) {
    setObjectName(QStringLiteral("catalogProductCard"));
    setFixedHeight(CatalogPage::kCardHeight);
    auto* outer = productColumn(this, 0);
    auto* content = new QWidget;
    auto* body = productColumn(content, AppSpacing::sm);
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(AppSpacing::md);
    picture_ = productThumbnail(std::nullopt, 70, fileHost_);
    topRow->addWidget(picture_, 0, Qt::AlignTop);
    auto* text = new QWidget;
    auto* textColumn = productColumn(text, AppSpacing::xs);
    name_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 2);
    name_->setObjectName(QStringLiteral("catalogProductName"));
    textColumn->addWidget(name_);
    chips_ = new AppFlow(AppSpacing::xs);
    for (StatusBadge*& chip : chipViews_) {
      chip = new StatusBadge(QString(), AppColors::brand);
      chips_->add(chip);
    }
    textColumn->addWidget(chips_);
    topRow->addWidget(text, 1);
    body->addWidget(top);
    auto* bottom = new QWidget;
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(0);
    priceLabel_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1);
    priceColumn->addWidget(priceLabel_);
    price_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
    price_->setObjectName(QStringLiteral("catalogProductPrice"));
    priceColumn->addWidget(price_);
    bottomRow->addLayout(priceColumn, 1);
    inStore_ = new StatusBadge(QStringLiteral("در فروشگاه شما"), AppColors::success);
    inStore_->setObjectName(QStringLiteral("catalogInStore"));
    bottomRow->addWidget(inStore_);
    add_ = new AppButton(QStringLiteral("انتخاب محصول"), AppButtonVariant::primary, AppButtonSize::small);
    add_->setObjectName(QStringLiteral("catalogAdd"));
    add_->setMinimumHeight(36);
    // The button and the card surface both lead to tap, which holds the one check for whether
    // adding is allowed.
    connect(add_, &AppButton::pressed, this, [this] { tap(); });
    bottomRow->addWidget(add_);
    body->addWidget(bottom);
    card_ = new AppCard(content, AppCardArgs{.tappable = true});
    outer->addWidget(card_);
    connect(card_, &AppCard::tapped, this, [this] { tap(); });
  }
  void tap() {
    if (!added_ && !busy_ && onAdd_) onAdd_(product_);
  }
  bool added() const { return added_; }
  bool busy() const { return busy_; }
  // Every visible part that depends on the product or its flags is set again here, because a
  // recycled card still shows the previous product.
  void bind(const Product& p, bool added, bool busy) {
    // A copy, since a later tap hands the product to onAdd_ when the state's list may already have
    // been replaced.
    product_ = p;
    added_ = added;
    busy_ = busy;
    setProperty("productId", p.id);
    card_->setBorderColor(added ? std::optional(AppColors::success) : std::nullopt);
    card_->setTappable(!added && !busy);
    picture_->setUrl(productPictureUrl(p.pictureUrl, fileHost_));
    name_->setText(p.name);
    // shown counts the badges filled so far, so blanks leave no gap: with a blank brand and a
    // category, the category takes badge 0, shown ends at 1 and badge 1 is hidden. At most two
    // names are read, matching the array.
    int shown = 0;
    for (const std::optional<QString>& chip : {p.brandName, p.categoryName}) {
      if (!chip || chip->trimmed().isEmpty()) continue;
      chipViews_[shown]->setLabel(chip->trimmed());
      chipViews_[shown]->setColor(AppColors::tintFor(*chip));
      ++shown;
    }
    for (int i = 0; i < int(std::size(chipViews_)); ++i) chipViews_[i]->setVisible(i < shown);
    chips_->updateGeometry();
    // The price is preferred and the base price fills in for it: 0 and 90000 show 90000. With
    // neither above 0 the card says the seller sets the price.
    const bool priced = p.price > 0 || p.basePrice > 0;
    priceLabel_->setText(priced ? QStringLiteral("قیمت مرجع بریول") : QStringLiteral("قیمت توسط فروشنده تعیین می\u200cشود"));
    price_->setText(priced ? formatPersianNumber(p.price > 0 ? p.price : p.basePrice, 0) + QStringLiteral(" تومان") : QStringLiteral("بدون قیمت مرجع"));
    inStore_->setVisible(added);
    add_->setVisible(!added);
    if (!added) {
      add_->setLabel(busy ? QStringLiteral("در حال آمادهسازی") : QStringLiteral("انتخاب محصول"));
      add_->setLoading(busy);
      add_->setIcon(busy ? std::nullopt : std::optional(AppIcon::plus));
      add_->setEnabled(!busy);
    }
  }

 private:
  QUrl fileHost_;
  std::function<void(const Product&)> onAdd_;
  Product product_;
  bool added_ = false;
  bool busy_ = false;
  AppCard* card_;
  ReserveNetworkImage* picture_;
  AppText* name_;
  AppFlow* chips_;
  StatusBadge* chipViews_[2];
  AppText* priceLabel_;
  AppText* price_;
  StatusBadge* inStore_;
  AppButton* add_;
};

}  // namespace

// The bounds belong to the wider layout: 1080 gives three columns, 1079 two, 680 two and 679 one.
int CatalogPage::columnsAt(int width) { return width >= 1080 ? 3 : width >= 680 ? 2 : 1; }

// The seams replace the HTTP client, timers and file host where given. They are read from seams_,
// as the parameter has been moved from, and one client serves both repositories.
CatalogPage::CatalogPage(std::optional<QString> initialSearch, CatalogPageSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      client_(seams_.client ? *seams_.client : DioClient::instance().httpClient()),
      suggestions_(std::make_shared<ProductImageSuggestionRepository>(client_)),
      cubit_(new CatalogCubit(std::make_shared<ProductRepository>(client_), this)),
      debounce_((seams_.timers ? *seams_.timers : TimerSource::system()).createTimer(this)) {
  setObjectName(QStringLiteral("catalogPage"));
  // Settled before the first cards are built, since each keeps its own copy of the host.
  if (seams_.fileHost.isEmpty()) seams_.fileHost = AppConfig::fileBaseUrl();
  connect(debounce_, &Timer::timeout, this, [this] { cubit_->search(pendingSearch_); });
  SellerPageHeaderArgs header;
  header.icon = AppIcon::search;
  header.title = QStringLiteral("افزودن محصول از بریول");
  header.subtitle = QStringLiteral("محصول را از کاتالوگ بریول پیدا و به فروشگاه اضافه کنید");
  auto* column = productColumn(this, 0);
  column->addWidget(new SellerPageHeader(header));
  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  column->addWidget(stackHost, 1);
  connect(cubit_, &CatalogCubit::changed, this, &CatalogPage::render);
  const QString initial = initialSearch.value_or(QString()).trimmed();
  // Set before any header is built, so that the search field opens with the initial search.
  fieldText_ = initial;
  // Nothing has been signalled yet, so the skeleton for the initial state is drawn by hand before
  // the first request starts.
  render();
  if (!initial.isEmpty()) cubit_->search(initial);
  else cubit_->load();
}

CatalogPage::~CatalogPage() = default;

void CatalogPage::render() {
  const CatalogState& state = cubit_->state();
  if (state.kind == CatalogState::Kind::loaded) {
    // A loaded state can carry an error message too: it becomes a toast and the results stay on
    // screen.
    if (state.errorMessage) showAppToast(this, *state.errorMessage, ToastType::error);
    shownKind_ = int(state.kind);
    rebuildResults();
    return;
  }
  shownKind_ = int(state.kind);
  // Forgetting the list and count makes the next loaded state build both anew, and keeps onScroll
  // and the reloads off the body being replaced.
  list_ = nullptr;
  count_ = nullptr;
  QWidget* next = nullptr;
  if (state.kind == CatalogState::Kind::error) {
    auto* failed = new QWidget;
    failed->setObjectName(QStringLiteral("catalogError"));
    auto* column = productColumn(failed, AppSpacing::md, AppSpacing::xl);
    column->addStretch(1);
    column->addWidget(new AppIconView(AppIcon::alert, 40, AppColors::danger), 0, Qt::AlignHCenter);
    auto* message = new AppText(state.message, AppTextStyles::size14.c(AppColors::textPrimary), 0);
    message->setObjectName(QStringLiteral("catalogErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    column->addStretch(1);
    next = failed;
  } else {
    auto* skeleton = new AppSkeletonList(5);
    skeleton->setObjectName(QStringLiteral("catalogLoading"));
    next = skeleton;
  }
  swapProductBody(stack_, body_, next);
}

// The results again over the state: the header, the grid (none while refreshing) and the
// footer; the scroll position stays where it was.
void CatalogPage::rebuildResults() {
  const CatalogState& state = cubit_->state();
  // Read before the old list is replaced; without a list, the new one starts at the top.
  const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
  QPointer<CatalogPage> self(this);
  const bool showGrid = !state.isRefreshing && !state.products.isEmpty();
  const QString footerText = state.isLoadingMore ? QStringLiteral("…")
                             : state.hasMore     ? QStringLiteral("برای مشاهده محصولات بیشتر به پایین بروید")
                                                 : QStringLiteral("تمام محصولات نمایش داده شد");
  // A further page, an add or a busy mark leaves the header as it was: the grid keeps its cards
  // and is refilled in place.
  const QString headerKey = this->headerKey();
  // When 40 products grow to 80 under the same filters, only the count, the footer and the number
  // of items change, and the search field is not moved. A refresh or an empty result has no grid
  // to keep and goes on to the rebuild.
  if (list_ && count_ && headerKey == headerKey_ && showGrid) {
    count_->setLabel(countText());
    footer_->setText(footerText);
    footer_->setVisible(true);
    list_->setItemCount(int(state.products.size()));
    return;
  }
  headerKey_ = headerKey;
  footer_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  footer_->setObjectName(QStringLiteral("catalogFooter"));
  footer_->setAlignment(Qt::AlignCenter);
  footer_->setText(footerText);
  // buildHeader runs while these arguments are put together and sets count_, which the in-place
  // branch above relies on next time. The builder checks self so that a request for a card after
  // the page has gone yields none.
  auto* list = new AppAdaptiveList(AppAdaptiveListArgs{
      .itemCount = showGrid ? int(state.products.size()) : 0,
      .itemBuilder = [self](QWidget* recycled, int index) -> QWidget* { return self ? self->cardFor(recycled, index) : nullptr; },
      .padding = QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::xl),
      .header = buildHeader(),
      .spacing = 12,
      .footer = footer_,
      .columnsAt = &CatalogPage::columnsAt});
  list->setObjectName(QStringLiteral("catalogList"));
  // Only under a grid: the list shows its footer when it takes it.
  footer_->setVisible(showGrid);
  connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &CatalogPage::onScroll);
  // Set before the scroll position is restored, because moving the bar calls onScroll, which reads
  // list_.
  list_ = list;
  swapProductBody(stack_, body_, list);
  list->verticalScrollBar()->setValue(scrolled);
}

QString CatalogPage::countText() const {
  const CatalogState& state = cubit_->state();
  return formatPersianNumber(double(state.products.size()), 0) + QStringLiteral(" از ") + formatPersianNumber(double(state.totalCount), 0);
}

// What the header shows besides the count: the filter bar and whether results, a refresh or
// the empty view follow.
QString CatalogPage::headerKey() const {
  // Two equal keys mean the header on screen is still right, so anything new that buildHeader
  // shows, apart from the count, must join the key or it will go stale. Ids stand beside the names
  // because an id may have no known name. Whether the option lists are empty counts too, since
  // their arrival gives the pills an action. A missing id is written as -1.
  const CatalogState& state = cubit_->state();
  // The control character between the parts keeps neighbouring names apart, so that "ab" and "c"
  // cannot read like "a" and "bc".
  return QStringList{cubit_->selectedCategoryName().value_or(QString()), cubit_->selectedBrandName().value_or(QString()),
                     QString::number(int(cubit_->sort())), QString::number(cubit_->activeFilterCount()),
                     QString::number(int(cubit_->categories().isEmpty())), QString::number(int(cubit_->brands().isEmpty())),
                     QString::number(int(state.isRefreshing)), QString::number(int(state.products.isEmpty())),
                     QString::number(cubit_->categoryId().value_or(-1)), QString::number(cubit_->brandId().value_or(-1))}
      .join(QChar(0x1f));
}

// Besides returning the widget, this points count_ at the new badge and moves search_ out of the
// old header, so it may only run when its result replaces the current header.
QWidget* CatalogPage::buildHeader() {
  const CatalogState& state = cubit_->state();
  QPointer<CatalogPage> self(this);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("catalogHeader"));
  auto* column = productColumn(header, AppSpacing::md);
  auto* cardBody = new QWidget;
  auto* cardColumn = productColumn(cardBody, AppSpacing::sm, AppSpacing::md);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(AppSpacing::md);
  titleRow->addWidget(new AppIconBox(AppIcon::box, 40, AppColors::brand));
  auto* titles = new QVBoxLayout;
  titles->addWidget(new AppText(QStringLiteral("کاتالوگ محصولات بریول"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  titles->addWidget(new AppText(QStringLiteral("محصول موردنظر را پیدا کنید، سپس قیمت و موجودی فروشگاه خود را وارد کنید."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  titleRow->addLayout(titles, 1);
  auto* count = new StatusBadge(countText(), AppColors::brand);
  count->setObjectName(QStringLiteral("catalogCount"));
  count_ = count;
  titleRow->addWidget(count, 0, Qt::AlignTop);
  cardColumn->addLayout(titleRow);
  // One field for the page's life: moved into each new header, it keeps what is typed and its focus.
  if (!search_) {
    search_ = new AppSearchField(QStringLiteral("جست\u200cوجو با نام محصول در بریول..."));
    search_->setObjectName(QStringLiteral("catalogSearch"));
    // Filled before changed is connected, so putting the text back cannot start a search.
    search_->setText(fieldText_);
    connect(search_, &AppSearchField::changed, this, &CatalogPage::onSearchChanged);
  }
  // Asked before the move, as a widget loses its focus when it gets a new parent.
  const bool focused = search_->lineEdit()->hasFocus();
  cardColumn->addWidget(search_);
  if (focused) {
    QLineEdit* line = search_->lineEdit();
    // Waits for the event loop, by which time the new header has been put in place; with line as
    // context, nothing runs if the field is gone by then.
    QTimer::singleShot(0, line, [line] { line->setFocus(); });
  }

  auto* bar = new AppFlow(8);
  bar->setObjectName(QStringLiteral("catalogFilterBar"));
  // Wraps a picker as a pill's callback: the coroutine is started and not awaited, and a page
  // already gone is skipped.
  const auto run = [self](QCoro::Task<void> (CatalogPage::*pick)()) {
    return [self, pick] {
      if (self) (self.data()->*pick)();
    };
  };
  // Stays empty until there are categories to offer; their arrival changes headerKey, and the
  // rebuilt header gets a working pill.
  std::function<void()> category;
  if (!cubit_->categories().isEmpty()) category = run(&CatalogPage::pickCategory);
  bar->add(filterButton(cubit_->selectedCategoryName().value_or(QStringLiteral("دسته\u200cبندی")), AppIcon::folder, cubit_->categoryId().has_value(), false,
                        category, QStringLiteral("catalogFilterCategory")));
  std::function<void()> brand;
  if (!cubit_->brands().isEmpty()) brand = run(&CatalogPage::pickBrand);
  bar->add(filterButton(cubit_->selectedBrandName().value_or(QStringLiteral("برند")), AppIcon::tag, cubit_->brandId().has_value(), false, brand,
                        QStringLiteral("catalogFilterBrand")));
  bar->add(filterButton(catalogSortLabel(cubit_->sort()), AppIcon::sliders, cubit_->sort() != CatalogSort::newest, false, run(&CatalogPage::pickSort),
                        QStringLiteral("catalogFilterSort")));
  // activeFilterCount covers only brand and category, so a changed sort is asked for separately.
  if (cubit_->activeFilterCount() > 0 || cubit_->sort() != CatalogSort::newest)
    bar->add(filterButton(QStringLiteral("پاک کردن"), AppIcon::close, true, true, [self] {
      if (self) self->cubit_->clearFilters();
    }, QStringLiteral("catalogFilterClear")));
  cardColumn->addWidget(bar);
  column->addWidget(new AppCard(cardBody));

  // The spinner and the empty view sit in the header because the list holds no items in either
  // case.
  if (state.isRefreshing) {
    auto* spinner = new AppSpinner(28, 3, AppColors::brand);
    spinner->setObjectName(QStringLiteral("catalogRefreshing"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (state.products.isEmpty()) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("catalogEmpty"));
    auto* emptyColumn = productColumn(empty, AppSpacing::md, AppSpacing::xl);
    emptyColumn->addWidget(new AppIconView(AppIcon::search, 36, AppColors::textMuted), 0, Qt::AlignHCenter);
    auto* text = new AppText(QStringLiteral("محصولی با این جست\u200cوجو و فیلترها پیدا نشد"), AppTextStyles::size14.c(AppColors::textSecondary), 0);
    text->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(text);
    auto* clear = new AppButton(QStringLiteral("پاک کردن فیلترها"), AppButtonVariant::tertiary, AppButtonSize::small);
    clear->setObjectName(QStringLiteral("catalogEmptyClear"));
    clear->setEnabled(cubit_->activeFilterCount() != 0);
    connect(clear, &AppButton::pressed, this, [self] {
      if (self) self->cubit_->clearFilters();
    });
    emptyColumn->addWidget(clear, 0, Qt::AlignHCenter);
    column->addWidget(empty);
  }
  return header;
}

QWidget* CatalogPage::cardFor(QWidget* recycled, int index) {
  const CatalogState& state = cubit_->state();
  const Product& product = state.products[index];
  auto* card = dynamic_cast<CatalogProductCard*>(recycled);
  if (!card) {
    QPointer<CatalogPage> self(this);
    card = new CatalogProductCard(seams_.fileHost, [self](const Product& p) {
      if (self) self->openAddProductSheet(p);
    });
  }
  // Being in the store is looked up by productKey, busy by id: either an add is running or the
  // sheet is being prepared. With opening_ at 57 only product 57 is marked by it, and an empty
  // opening_ matches nothing.
  card->bind(product, state.addedCodes.contains(productKey(product)), state.addingIds.contains(product.id) || opening_ == product.id);
  return card;
}

void CatalogPage::onScroll() {
  if (!list_) return;
  QScrollBar* bar = list_->verticalScrollBar();
  // Loads ahead while less than 700 pixels remain: at a maximum of 3000, position 2301 asks for
  // more and 2300 does not.
  if (bar->maximum() - bar->value() < 700) cubit_->loadMore();
}

void CatalogPage::onSearchChanged(const QString& text) {
  fieldText_ = text;
  pendingSearch_ = text;
  debounce_->startOnce(std::chrono::milliseconds(kDebounceMs));
}

// Takes the product by value, since reloading the list may rebind the very card whose product was
// passed in. The steps depend on each other: no sheet without varieties, no add without an answer,
// no photo without stored items.
QCoro::Task<void> CatalogPage::openAddProductSheet(Product product) {
  QPointer<CatalogPage> self(this);
  // The mark must be set before the reload, which rebinds the cards and shows this one as busy.
  opening_ = product.id;
  if (list_) list_->reload();
  CatalogCubit* cubit = cubit_;
  std::optional<QList<SellerProductItem>> items;
  // The failure is carried out of the handler, so that the page check and the clearing of the busy
  // mark happen on success and failure alike.
  std::exception_ptr failure;
  try {
    items = co_await cubit->loadProductItems(product.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  opening_.reset();
  if (list_) list_->reload();
  if (failure) {
    showAppToast(this, errorText(failure), ToastType::error);
    co_return;
  }
  if (items->isEmpty()) {
    showAppToast(this, QStringLiteral("تنوع قابل ثبت برای این محصول پیدا نشد."), ToastType::warning);
    co_return;
  }
  const std::optional<AddToStoreResult> answer = co_await AddProductItemSheet::open(this, product, *items, seams_.fileHost);
  if (!self || !answer) co_return;
  // addItemsToStore reports failure as false instead of throwing, so no try is needed here.
  const bool stored = co_await cubit->addItemsToStore(answer->items, product);
  if (!self || !stored || !answer->photo) co_return;
  co_await sendPhoto(product.id, *answer->photo);
}

// Sends only the photo of a product already in the store. The path is kept instead of the bytes,
// so each retry opens the file afresh.
QCoro::Task<void> CatalogPage::sendPhoto(qint64 productId, QString photo) {
  QPointer<CatalogPage> self(this);
  // Both pointers are copied because the page can be destroyed during submit, which gets doubts as
  // a raw pointer.
  const std::shared_ptr<ProductImageSuggestionRepository> repository = suggestions_;
  const std::shared_ptr<WriteDoubts> doubts = photoDoubts_;
  std::exception_ptr failure;
  try {
    QFile file(photo);
    // Thrown inside the try, so an unreadable file ends in the same message and retry as a failed
    // upload.
    if (!file.open(QIODevice::ReadOnly)) throw ProductImportException(QStringLiteral("فایل انتخاب\u200cشده خوانده نشد."));
    const QByteArray bytes = file.readAll();
    co_await repository->submit(productId, bytes, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    showAppToast(this, QStringLiteral("عکس پیشنهادی ارسال شد و بعد از بررسی تیم بریول جایگزین می\u200cشود."), ToastType::success);
    co_return;
  }
  AppSnackBarArgs args;
  args.type = ToastType::error;
  args.duration = std::chrono::seconds(8);
  args.persist = false;
  // A retry starts this method over with the same product and path; the stored items are not sent
  // again.
  args.action = AppSnackBarAction{QStringLiteral("تلاش مجدد"), [self, productId, photo] {
                                    if (self) self->sendPhoto(productId, photo);
                                  }};
  showAppSnackBar(this, appSnackBar(QStringLiteral("محصول ثبت شد، ولی ارسال عکس انجام نشد: ") + suggestionFailureText(failure), args));
}

QCoro::Task<void> CatalogPage::pickSort() {
  QPointer<CatalogPage> self(this);
  QList<CatalogFilterOption> options;
  // The default order is left out of the options; an empty id stands for it, both in selected and
  // in the answer.
  for (CatalogSort sort : kCatalogSorts)
    if (sort != CatalogSort::newest) options.append({catalogSortBy(sort), catalogSortLabel(sort), 0, {}});
  const std::optional<qint64> selected = cubit_->sort() == CatalogSort::newest ? std::nullopt : std::optional<qint64>(catalogSortBy(cubit_->sort()));
  const CatalogPickerResult result = co_await showCatalogOptionPicker(this, QStringLiteral("جدیدترین"), options, selected, QStringLiteral("مرتبسازی محصولات"));
  // chosen is false when the picker closed without a choice, unlike a choice with an empty id,
  // which is a real pick of the default.
  if (!self || !result.chosen) co_return;
  // An empty or unmatched id leaves newest; otherwise the loop turns the id back into its sort.
  CatalogSort chosen = CatalogSort::newest;
  for (CatalogSort sort : kCatalogSorts)
    if (result.id && catalogSortBy(sort) == *result.id) {
      chosen = sort;
      break;
    }
  co_await cubit_->selectSort(chosen);
}

QCoro::Task<void> CatalogPage::pickBrand() {
  QPointer<CatalogPage> self(this);
  const CatalogPickerResult result =
      co_await showCatalogOptionPicker(this, QStringLiteral("همه برندها"), cubit_->brands(), cubit_->brandId(), QStringLiteral("انتخاب برند"), true);
  if (!self || !result.chosen) co_return;
  co_await cubit_->selectBrand(result.id);
}

QCoro::Task<void> CatalogPage::pickCategory() {
  QPointer<CatalogPage> self(this);
  // The same rule as for brands: only a made choice reaches the cubit, and an empty id lifts the
  // filter.
  const CatalogPickerResult result = co_await showCatalogCategoryPicker(this, cubit_->categories(), cubit_->categoryId());
  if (!self || !result.chosen) co_return;
  co_await cubit_->selectCategory(result.id);
}

}  // namespace brivel
