/*
 * Shows the store's products in a searchable, filterable grid and runs the edit sequence of a
 * single product. The cubit's state drives the screen: each change reaches render(), which builds
 * a skeleton, an error panel or the loaded list, and the loaded build prepares one joined search
 * text for the whole store. From there data narrows in three steps, all held as indexes into the
 * loaded products: applySearch() fills found_, applyFilter() reduces it to shown_, and cardFor()
 * turns a position in shown_ into a bound card. Network work runs in coroutines that hold a
 * QPointer to the page and copies of the shared repositories, since the page may be destroyed
 * while they wait.
 */
#include "app/features/products/presentation/pages/products_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QStringMatcher>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/app_config.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/persian_search.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/cubit/products_cubit.h"
#include "app/features/products/presentation/pages/edit_product_item_sheet.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

QString persianCount(qint64 n) { return toPersianDigits(QString::number(n)); }

tour::CoachTip productsTip(const char16_t* title, const char16_t* body) { return {QString::fromUtf16(title), QString::fromUtf16(body)}; }

// The empty view's store icon in a soft circle.
class EmptyMark : public QWidget {
 public:
  EmptyMark() { setFixedSize(72, 72); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(AppColors::brand, 0.1));
    p.drawEllipse(QRectF(rect()));
    // The 28-unit icon sits centred in the 72-unit widget: 22 + 28 + 22 = 72. Changing the fixed
    // size means changing these offsets too.
    paintAppIcon(p, AppIcon::store, QRectF(22, 22, 28, 28), AppColors::brand);
  }
};

}  // namespace

QString ProductsPage::filterLabel(Filter filter) {
  switch (filter) {
    case Filter::all: return QStringLiteral("همه محصولات");
    case Filter::active: return QStringLiteral("فعال");
    case Filter::inactive: return QStringLiteral("غیرفعال");
  }
  // Reached only by a value outside the enum, which gets an empty label.
  return {};
}

// The lower bounds are inclusive: 659 gives one column, 660 gives two, 1049 still two and 1050
// three.
int ProductsPage::columnsAt(int width) { return width >= 1050 ? 3 : width >= 660 ? 2 : 1; }

// Members are initialised in the order the class declares them, so seams_ is filled first and the
// later initialisers read the member, not the parameter, which has been moved from by then. Both
// repositories share one client. They are held by shared pointers so that a running coroutine can
// keep its repository after the page is gone.
ProductsPage::ProductsPage(ProductsPageSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      client_(seams_.client ? *seams_.client : DioClient::instance().httpClient()),
      repository_(std::make_shared<ProductRepository>(client_)),
      suggestionRepository_(std::make_shared<ProductImageSuggestionRepository>(client_)),
      cubit_(new ProductsCubit(repository_, this)),
      debounce_((seams_.timers ? *seams_.timers : TimerSource::system()).createTimer(this)) {
  setObjectName(QStringLiteral("productsPage"));
  cardHeights_ = std::make_shared<ProductCardHeights>();
  if (seams_.fileHost.isEmpty()) seams_.fileHost = AppConfig::fileBaseUrl();
  // The default push looks for the nearest RouterView above the page when it is called, not here,
  // because the page may not have been placed under its final parent yet. Without such an ancestor
  // it uses the application's router.
  if (!seams_.push) {
    seams_.push = [this](QString location) -> QCoro::Task<QVariant> {
      RouterView* view = nullptr;
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      co_return co_await (view ? view->router() : AppRouter::router()).push(location);
    };
  }
  // The timer is started by onQueryChanged() with the text in pending_. Until it fires, applied_
  // and the list keep showing the previous query.
  connect(debounce_, &Timer::timeout, this, [this] {
    applied_ = pending_;
    applySearch();
  });

  // The callbacks handed to other widgets go through this pointer, so one that runs after the page
  // is destroyed does nothing.
  QPointer<ProductsPage> self(this);
  SellerPageHeaderArgs header;
  header.icon = AppIcon::store;
  header.title = QStringLiteral("مدیریت محصولات");
  header.subtitle = QStringLiteral("موجودی، قیمت و وضعیت محصولات فروشگاه");
  header.actionLabel = QStringLiteral("افزودن محصول");
  header.onAction = [self] {
    if (self) self->openCatalog();
  };
  header.titleTip = productsTip(u"مدیریت محصولات", u"همه\u200cی محصولات فروشگاه؛ موجودی، قیمت و وضعیت هر کدام را اینجا می\u200cبینید و تغییر می\u200cدهید.");
  header.actionTip = productsTip(u"افزودن محصول", u"محصول را از کاتالوگ بریول انتخاب کنید و قیمت و موجودی خودتان را بزنید.");

  auto* page = new QWidget;
  auto* column = productColumn(page, 0);
  column->addWidget(new SellerPageHeader(header));
  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  column->addWidget(stackHost, 1);
  auto* outer = productColumn(this, 0);
  outer->addWidget(new tour::CoachHost(QStringLiteral("store.products"), page, nullptr, std::chrono::milliseconds(900)));

  // Connected before the first loadProducts() below, so that no state change of that load is
  // missed.
  connect(cubit_, &ProductsCubit::changed, this, &ProductsPage::render);
  AppLifecycle& lifecycle = seams_.lifecycle ? *seams_.lifecycle : AppLifecycle::instance();
  connect(&lifecycle, &AppLifecycle::resumed, this, [this] {
    cubit_->loadProducts();
    loadSuggestions();
  });
  // Draws the cubit's starting state at once, so the stack has a body before the first load
  // answers.
  render();
  cubit_->loadProducts();
  loadSuggestions();
}

ProductsPage::~ProductsPage() = default;

// Loads the image suggestions and replaces the whole map with the latest one per product. A failed
// request leaves listed empty, which ends the coroutine before the old map is touched. The local
// shared pointer keeps the repository alive through the wait even if the page is destroyed.
QCoro::Task<void> ProductsPage::loadSuggestions() {
  QPointer<ProductsPage> self(this);
  const std::shared_ptr<ProductImageSuggestionRepository> repository = suggestionRepository_;
  std::optional<QList<ProductImageSuggestion>> listed;
  try {
    listed = co_await repository->list();
  } catch (...) {
    // The badges shown stay as they were.
  }
  if (!self || !listed) co_return;
  suggestions_ = ProductImageSuggestionRepository::latestByProduct(*listed);
  // The list exists only in the loaded state. When suggestions arrive earlier, they wait in
  // suggestions_ and cardFor() picks them up once cards are built.
  if (list_) list_->reload();
}

// Builds a fresh body for the cubit's current state and swaps it in. What the user chose
// (applied_, filter_, correctionOpen_) lives in the page rather than in the widgets, so it
// survives the rebuild after a reload.
void ProductsPage::render() {
  const ProductsState& state = cubit_->state();
  QWidget* next = nullptr;
  // The pointers into the old body are cleared before anything new is built. Outside the loaded
  // state they stay null, and applySearch(), applyFilter(), refreshHeader() and the correction
  // list test them before use, so a debounce firing during a load changes applied_ but touches no
  // widget.
  list_ = nullptr;
  search_ = nullptr;
  chips_.clear();
  resultLine_ = nullptr;
  // emptyText_ and emptyClear_ are not reset here. They are read only behind a test of emptyView_,
  // and buildHeader() sets all three together.
  emptyView_ = nullptr;
  correctionTile_ = nullptr;
  correctionList_ = nullptr;
  correctionBox_ = nullptr;
  switch (state.kind) {
    case ProductsState::Kind::initial:
    case ProductsState::Kind::loading: {
      auto* skeleton = new AppSkeletonList(5);
      skeleton->setObjectName(QStringLiteral("productsLoading"));
      next = skeleton;
      break;
    }
    case ProductsState::Kind::error: {
      auto* failed = new QWidget;
      failed->setObjectName(QStringLiteral("productsError"));
      auto* column = productColumn(failed, AppSpacing::md, AppSpacing::xl);
      column->addStretch(1);
      column->addWidget(new AppIconView(AppIcon::alertCircle, 40, AppColors::danger), 0, Qt::AlignHCenter);
      auto* message = new AppText(state.message, AppTextStyles::size14.c(AppColors::textPrimary), 0);
      message->setObjectName(QStringLiteral("productsErrorMessage"));
      message->setAlignment(Qt::AlignCenter);
      column->addWidget(message);
      auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
      retry->setObjectName(QStringLiteral("productsRetry"));
      retry->setIcon(AppIcon::refresh);
      connect(retry, &AppButton::pressed, this, [this] { cubit_->loadProducts(); });
      column->addWidget(retry, 0, Qt::AlignHCenter);
      column->addStretch(1);
      next = failed;
      break;
    }
    case ProductsState::Kind::loaded: next = buildLoaded(); break;
  }
  swapProductBody(stack_, body_, next);
  // Emitted after the swap, so a listener finds the pointers of the new body in place.
  Q_EMIT rendered();
}

// Prepares the per-product arrays, then the header, then the list, and fills them all with
// applySearch() at the end. The arrays run parallel to the cubit's products: index i means the
// same product in searchEnds_, active_ and the product list, so they have to be rebuilt together
// whenever the products change.
QWidget* ProductsPage::buildLoaded() {
  const QList<Product>& products = cubit_->state().products;
  searchText_.clear();
  searchEnds_.clear();
  searchEnds_.reserve(size_t(products.size()));
  active_.clear();
  active_.reserve(size_t(products.size()));
  for (const Product& p : products) {
    // Two products with the search texts "ab" and "cde" give "ab cde " with the ends 2 and 6. The
    // second one therefore starts at 2 + 1 = 3, just past the separator. A missing code, brand or
    // category adds an empty string.
    searchText_ += searchHaystack({p.name, p.codeValue.value_or(QString()), p.brandName.value_or(QString()), p.categoryName.value_or(QString())});
    searchEnds_.push_back(searchText_.size());
    searchText_ += QLatin1Char(' ');
    active_.push_back(p.active ? 1 : 0);
  }
  searchText_.squeeze();
  QWidget* header = buildHeader();
  QPointer<ProductsPage> self(this);
  // Starts with no items, because shown_ still holds the indexes of the previous load.
  // applySearch() below computes new ones and then sets the real count; it needs list_ to be
  // assigned already, as it returns at once while that is null.
  list_ = new AppAdaptiveList(AppAdaptiveListArgs{
      .itemCount = 0,
      .itemBuilder = [self](QWidget* recycled, int index) -> QWidget* { return self ? self->cardFor(recycled, index) : nullptr; },
      .padding = QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::xl),
      .header = header,
      .spacing = AppSpacing::md,
      .columnsAt = &ProductsPage::columnsAt});
  list_->setObjectName(QStringLiteral("productsList"));
  applySearch();
  return list_;
}

// Builds the scrolling header above the cards: the availability summary, the import banner, the
// search field, the filter chips, the result line and the empty view. The chips' counts and the
// texts of the last two are left blank here and written by refreshHeader(), which runs at the end
// of buildLoaded().
QWidget* ProductsPage::buildHeader() {
  const QList<Product>& products = cubit_->state().products;
  QPointer<ProductsPage> self(this);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("productsHeader"));
  auto* column = productColumn(header, AppSpacing::md);

  // The sellability summary over the whole store: search and filter do not apply.
  int needsFix = 0;
  bool missingStatus = false;
  for (const Product& p : products) {
    // A product without availability data is not counted as needing a fix; it only raises the
    // missing-status line. With three products that are available, unavailable and unknown,
    // needsFix is 1 and missingStatus is true.
    if (!p.availability) missingStatus = true;
    else if (!p.availability->isAvailable) ++needsFix;
  }
  auto* summary = new QWidget;
  auto* summaryColumn = productColumn(summary, AppSpacing::sm, AppSpacing::md);
  summaryColumn->addWidget(new AppText(QStringLiteral("وضعیت عرضه در فروشگاه شما"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  summaryColumn->addWidget(new AppText(QStringLiteral("برای فروش، حداقل یک تنوع فعال با قیمت و موجودی مثبت و عکس ارسالی همین فروشگاه لازم است."),
                                       AppTextStyles::size12.c(AppColors::textSecondary), 0));
  if (needsFix > 0) {
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("productsCorrectionTile"));
    correctionBox_ = productColumn(tile, AppSpacing::sm);
    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
    headRow->setSpacing(AppSpacing::md);
    headRow->addWidget(new AppIconBox(AppIcon::box, 36, AppColors::warning));
    auto* text = new QWidget;
    auto* textColumn = productColumn(text, 2);
    auto* title = new AppText(persianCount(needsFix) + QStringLiteral(" محصول نیاز به اصلاح دارد"), AppTextStyles::size13.c(AppColors::warning), 1);
    title->setObjectName(QStringLiteral("productsCorrectionTitle"));
    textColumn->addWidget(title);
    textColumn->addWidget(new AppText(QStringLiteral("محصول را انتخاب کنید و اطلاعات ناقص را تکمیل کنید"), AppTextStyles::size11.c(AppColors::textSecondary), 1));
    headRow->addWidget(text, 1);
    headRow->addWidget(new AppIconView(AppIcon::chevronDown, 18, AppColors::warning));
    // The open state is read when the tile is pressed, so one callback serves both opening and
    // closing.
    auto* toggle = new Pressable(head, [self] {
      if (self) self->setCorrectionOpen(!self->correctionOpen_);
    });
    toggle->setObjectName(QStringLiteral("productsCorrectionToggle"));
    correctionBox_->addWidget(toggle);
    correctionTile_ = tile;
    summaryColumn->addWidget(tile);
  }
  if (missingStatus) {
    auto* line = new AppText(QStringLiteral("اطلاعات وضعیت بعضی محصولات دریافت نشده است؛ صفحه را تازه کنید."), AppTextStyles::size12.c(AppColors::warning), 0);
    line->setObjectName(QStringLiteral("productsMissingStatus"));
    summaryColumn->addWidget(line);
  }
  auto* summaryCard = new AppCard(summary);
  summaryCard->setObjectName(QStringLiteral("productsAvailabilityCard"));
  column->addWidget(summaryCard);
  // Restores a list that was open before the reload. It has to follow the block that sets
  // correctionBox_; when no product needs a fix there is no box and the call does nothing.
  if (correctionOpen_) renderCorrectionList();

  column->addWidget(new tour::Coach(
      1, productsTip(u"افزودن هوشمند", u"با عکس قفسه یا فایل، چند محصول را یکجا در کاتالوگ بریول پیدا و ثبت کنید؛ سریعتر از افزودن تکی است."),
      smartImportBanner([self] {
        if (self) self->openSmartProducts();
      })));

  search_ = new AppSearchField(QStringLiteral("جست\u200cوجوی نام، کد/بارکد یا برند"));
  search_->setObjectName(QStringLiteral("productsSearch"));
  // The applied query is put back before the signal is connected, so restoring the text cannot
  // start a new search.
  search_->setText(applied_);
  connect(search_, &AppSearchField::changed, this, &ProductsPage::onQueryChanged);
  column->addWidget(new tour::Coach(2, productsTip(u"جست\u200cوجو و فیلتر", u"با نام یا کد محصول جست\u200cوجو کنید و بین همه، فعال و غیرفعال جابه\u200cجا شوید."), search_));

  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(AppSpacing::sm);
  // The chips are appended in the order of the enum's values. refreshHeader() relies on this:
  // position i in chips_ is both the filter's value and the index of its count in counts_.
  for (Filter f : {Filter::all, Filter::active, Filter::inactive}) {
    auto* chip = new AppChoiceChip(filterLabel(f), f == filter_);
    chip->setObjectName(QStringLiteral("productsFilter_%1").arg(int(f)));
    connect(chip, &AppChoiceChip::tapped, this, [this, f] { setFilter(f); });
    chips_ << chip;
    chipLayout->addWidget(chip);
  }
  chipLayout->addStretch(1);
  column->addWidget(chipRow);

  resultLine_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  resultLine_->setObjectName(QStringLiteral("productsResultLine"));
  column->addWidget(resultLine_);

  // The empty view is part of the header, so it can still be seen when the list has no items at
  // all.
  emptyView_ = new QWidget;
  emptyView_->setObjectName(QStringLiteral("productsEmpty"));
  emptyView_->setMinimumHeight(260);
  auto* emptyColumn = productColumn(emptyView_, AppSpacing::md, AppSpacing::lg);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(new EmptyMark, 0, Qt::AlignHCenter);
  emptyText_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textSecondary), 0);
  emptyText_->setObjectName(QStringLiteral("productsEmptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText_);
  auto* clear = new AppButton(QStringLiteral("پاک کردن جست\u200cوجو"), AppButtonVariant::secondary, AppButtonSize::medium);
  clear->setObjectName(QStringLiteral("productsClearSearch"));
  connect(clear, &AppButton::pressed, this, &ProductsPage::clearSearch);
  emptyClear_ = clear;
  emptyColumn->addWidget(clear, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  column->addWidget(emptyView_);
  return header;
}

// The flag is kept even when there is no tile to show it on, and buildHeader() honours it if a
// later load brings the tile back.
void ProductsPage::setCorrectionOpen(bool open) {
  correctionOpen_ = open;
  if (!correctionBox_) return;
  if (!open) {
    if (correctionList_) correctionList_->deleteLater();
    correctionList_ = nullptr;
    return;
  }
  renderCorrectionList();
}

// Built only while the tile is open.
void ProductsPage::renderCorrectionList() {
  if (!correctionBox_) return;
  // Deleted later rather than at once, because this can run from a tap on a card inside the old
  // list: the tap starts editProduct(), which calls refreshBusy() before it first waits. The card
  // has to outlive its own handler.
  if (correctionList_) correctionList_->deleteLater();
  correctionList_ = new QWidget;
  correctionList_->setObjectName(QStringLiteral("productsCorrectionList"));
  auto* column = productColumn(correctionList_, AppSpacing::sm);
  QPointer<ProductsPage> self(this);
  const bool anyOpening = !opening_.isEmpty();
  for (const Product& p : cubit_->state().products) {
    if (!p.availability || p.availability->isAvailable) continue;
    std::function<void()> tap;
    // While any product is being opened the callback stays empty on all the correction cards, so a
    // second edit cannot be started from here. The product is captured by value, since a reload
    // may replace the cubit's list before the tap.
    if (!anyOpening)
      tap = [self, p] {
        if (self) self->editProduct(p);
      };
    column->addWidget(productCorrectionCard(p, opening_.contains(p.id), std::move(tap), seams_.fileHost));
  }
  correctionBox_->addWidget(correctionList_);
  // Shown right away; a widget added to a layout that is already visible would otherwise appear
  // only on a later turn of the event loop.
  correctionList_->show();
}

// Each change restarts the delay, so a search runs once typing pauses: changes at 0, 100 and 200
// ms lead to a single search at 450 ms. Blank text skips the delay and restores the full list at
// once, with the timer stopped first so that an older pending_ cannot come back afterwards.
void ProductsPage::onQueryChanged(const QString& text) {
  debounce_->stop();
  if (text.trimmed().isEmpty()) {
    applied_.clear();
    applySearch();
    return;
  }
  pending_ = text;
  debounce_->startOnce(std::chrono::milliseconds(kDebounceMs));
}

// Stops the timer first, so a query still waiting cannot be applied after the clearing. The query
// is then cleared and applied here directly, without depending on whether the field reports the
// change of its text. The filter is left as it is.
void ProductsPage::clearSearch() {
  debounce_->stop();
  if (search_) search_->setText(QString());
  applied_.clear();
  applySearch();
}

// Changes only the last step: found_ and the counts depend on the query, not on the filter, so the
// text is not searched again.
void ProductsPage::setFilter(Filter filter) {
  filter_ = filter;
  applyFilter();
}

// Fills found_ with the products that contain all words of the applied query, in list order, and
// counts them for the chips. Without words each product is found. It ends in applyFilter(), so
// callers never need to call both.
void ProductsPage::applySearch() {
  if (!list_) return;
  const QStringList words = searchWords(applied_);
  const int count = int(searchEnds_.size());
  found_.clear();
  if (words.isEmpty()) {
    found_.resize(size_t(count));
    for (int i = 0; i < count; ++i) found_[size_t(i)] = i;
  } else {
    // The first word through the whole text; the others only in the products it is found in.
    const QStringMatcher first(words.first());
    const QStringView text(searchText_);
    int item = 0;
    for (qsizetype at = first.indexIn(text); at >= 0 && item < count;) {
      while (searchEnds_[size_t(item)] < at) ++item;
      // Product i starts one past the end of product i - 1, which skips the separator. With the
      // ends 2 and 6 and a hit at 4, item moves from 0 to 1 and its text runs from 3 to 6. The
      // other words are then looked for in that slice alone, so words from two neighbouring
      // products never combine into a match.
      const qsizetype start = item == 0 ? 0 : searchEnds_[size_t(item - 1)] + 1;
      const QStringView own = text.sliced(start, searchEnds_[size_t(item)] - start);
      bool all = true;
      for (qsizetype w = 1; w < words.size() && all; ++w) all = own.contains(words[w]);
      if (all) found_.push_back(item);
      // Goes on from the start of the next product, whether or not this one matched. A product
      // holding the first word several times is therefore added once, and found_ stays in
      // ascending order.
      at = first.indexIn(text, searchEnds_[size_t(item)] + 1);
      ++item;
    }
  }
  int active = 0;
  // The active flags are 0 or 1, so their sum is the number of active products. Five found with
  // three active gives the counts 5, 3 and 2.
  for (int i : found_) active += active_[size_t(i)];
  counts_ = {int(found_.size()), active, int(found_.size()) - active};
  applyFilter();
}

// Reduces found_ to shown_ and then tells the header and the list. shown_ has to be complete
// before the list is updated, because cardFor() looks up each position in it.
void ProductsPage::applyFilter() {
  if (!list_) return;
  shown_.clear();
  if (filter_ == Filter::all) {
    shown_.resize(qsizetype(found_.size()));
    std::copy(found_.begin(), found_.end(), shown_.begin());
  } else {
    const char wanted = filter_ == Filter::active ? 1 : 0;
    // The counts were just taken from the same found_, so the space reserved is exactly what the
    // loop appends.
    shown_.reserve(filter_ == Filter::active ? counts_[1] : counts_[2]);
    for (int i : found_)
      if (active_[size_t(i)] == wanted) shown_.append(i);
  }
  refreshHeader();
  // Other products in the same cards: refilled where they stand rather than hidden and shown again.
  const int count = int(shown_.size());
  if (count > 0 && list_->itemCount() > 0) list_->updateItems(count, 0);
  else list_->setItemCount(count);
}

// Brings the chips, the result line and the empty view in line with the current query, filter and
// shown_. The chips show the counts within the searched products, while the result line compares
// against the whole store.
void ProductsPage::refreshHeader() {
  for (int i = 0; i < chips_.size(); ++i) {
    chips_[i]->setSelected(int(filter_) == i);
    chips_[i]->setCount(counts_[size_t(i)]);
  }
  const bool searching = !applied_.trimmed().isEmpty();
  const bool filtered = filter_ != Filter::all;
  if (resultLine_) {
    resultLine_->setVisible(searching);
    resultLine_->setText(persianCount(shown_.size()) + QStringLiteral(" نتیجه از ") + persianCount(cubit_->state().products.size()) +
                         QStringLiteral(" محصول"));
  }
  if (emptyView_) {
    emptyView_->setVisible(shown_.isEmpty());
    // An empty list has four possible reasons, and the text names the right one: query and filter
    // together, the query alone, the filter alone, or a store without products.
    emptyText_->setText(searching && filtered ? QStringLiteral("با این عبارت و فیلتر وضعیت، محصولی یافت نشد.")
                        : searching           ? QStringLiteral("محصولی با این نام، کد یا برند یافت نشد.")
                        : filtered            ? QStringLiteral("محصولی با این وضعیت ندارید.")
                                              : QStringLiteral("هنوز محصولی به فروشگاه اضافه نشده است."));
    // Offered only during a search, because the button clears the query and leaves the filter
    // alone; under a filter without a query it would change nothing.
    emptyClear_->setVisible(searching);
  }
}

// Gives the list a card for a position, reusing the recycled widget when it is a ProductCard and
// building one otherwise (the cast also gives null for a null widget). The data is bound afresh on
// each call, so a reused card keeps nothing of its former product. A new card shares cardHeights_
// with the page's other cards.
QWidget* ProductsPage::cardFor(QWidget* recycled, int index) {
  const Product& product = cubit_->state().products[shown_.value(index)];
  auto* card = dynamic_cast<ProductCard*>(recycled);
  if (!card) {
    QPointer<ProductsPage> self(this);
    card = new ProductCard(
        seams_.fileHost,
        [self](const Product& p) {
          if (self) self->editProduct(p);
        },
        cardHeights_);
  }
  const auto suggestion = suggestions_.constFind(product.id);
  card->bind(ProductCardData{product, opening_.contains(product.id),
                             suggestion == suggestions_.constEnd() ? std::nullopt : std::optional(*suggestion)});
  return card;
}

// Called whenever opening_ changes. The grid's cards are bound again through cardFor(), while the
// correction cards receive their busy state when they are built and so have to be rebuilt.
void ProductsPage::refreshBusy() {
  if (list_) list_->reload();
  if (correctionOpen_) renderCorrectionList();
}

// Writes the edited items. The repository receives a plain pointer to the doubts, so the local
// shared pointer has to live in this coroutine until the write ends, even if the page is closed in
// the meantime.
QCoro::Task<void> ProductsPage::store(qint64 productId, QList<SellerProductItem> items) {
  const std::shared_ptr<ProductRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  co_await repository->updateStoreProductItems(productId, std::move(items), doubts.get());
}

// Runs one edit from tap to reload: mark the product busy, fetch its items, fetch its
// availability, open the sheet, then clear the mark and reload. The product is taken by value,
// because the cubit's list may be replaced during any of the waits. The page may also be gone
// after each wait, so self is tested again each time.
QCoro::Task<void> ProductsPage::editProduct(Product product) {
  QPointer<ProductsPage> self(this);
  const std::shared_ptr<ProductRepository> repository = repository_;
  const qint64 id = product.id;
  opening_.insert(id);
  refreshBusy();
  std::exception_ptr failure;
  try {
    const QList<SellerProductItem> items = co_await repository->getSellerProductItems(id);
    // No items means there is nothing to edit: a warning is shown and neither the availability
    // request nor the sheet follows. The clean-up after the try block still runs.
    if (self && items.isEmpty()) {
      showAppToast(this, QStringLiteral("اطلاعات قیمت و موجودی این محصول یافت نشد."), ToastType::warning);
    } else if (self) {
      const std::optional<ProductAvailability> availability = co_await repository->getAvailability(id);
      if (self) {
        EditProductItemSheetArgs args;
        args.product = product;
        args.items = items;
        args.availability = availability;
        args.onChanged = [self]() -> QCoro::Task<void> {
          if (!self) co_return;
          co_await self->cubit_->loadProducts();
          if (self) co_await self->loadSuggestions();
        };
        args.store = [self, id](QList<SellerProductItem> edited) -> QCoro::Task<void> {
          // Throwing makes the save fail visibly for its caller; a plain return would look like a
          // finished write.
          if (!self) throw StateError(QStringLiteral("صفحه محصولات بسته شد."));
          co_await self->store(id, std::move(edited));
        };
        args.repository = repository;
        args.suggestions = suggestionRepository_;
        args.fileHost = seams_.fileHost;
        const std::optional<QList<SellerProductItem>> saved = co_await EditProductItemSheet::open(this, std::move(args));
        // A value means the sheet ended with a save. Without one nothing is announced, but the
        // reload below still runs.
        if (self && saved) showAppToast(this, QStringLiteral("اطلاعات محصول و همه تنوع\u200cها ذخیره شد."), ToastType::success);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // If the page is gone there is nothing left to clean up, as opening_ went with it. Otherwise
  // success, the empty answer and failure all pass through the same steps below.
  if (!self) co_return;
  if (failure) showAppToast(this, errorText(failure), ToastType::error);
  // The mark is removed only here, after the sheet has closed, so the card stays busy for the
  // whole edit and not just while its data is fetched.
  opening_.remove(id);
  refreshBusy();
  cubit_->loadProducts();
  loadSuggestions();
}

QCoro::Task<void> ProductsPage::openCatalog() {
  QPointer<ProductsPage> self(this);
  // The callback is copied into the coroutine, so the function being run stays alive even if the
  // page and its seams_ are destroyed while the pushed page is open.
  const std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
  co_await push(QStringLiteral("/catalog"));
  // Reached once the pushed page has been popped. The products are read again whatever the result
  // was, since some may have been added there.
  if (self) co_await self->cubit_->loadProducts();
}

QCoro::Task<void> ProductsPage::openSmartProducts() {
  QPointer<ProductsPage> self(this);
  const std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
  // The same sequence as openCatalog(): wait for the import page to close, then reload if this
  // page still exists.
  co_await push(QStringLiteral("/products/import"));
  if (self) co_await self->cubit_->loadProducts();
}

}  // namespace brivel
