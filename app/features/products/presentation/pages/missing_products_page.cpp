#include "app/features/products/presentation/pages/missing_products_page.h"

#include <QGridLayout>
#include <QPromise>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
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

namespace brivel {

namespace {

AdaptiveColor statusColor(MissingProductStatus status) { return missingProductStatusColor(status); }

QCoro::Task<void> loadBrandNames(std::shared_ptr<ProductRepository> repository, std::shared_ptr<QPromise<QStringList>> promise) {
  QStringList names;
  try {
    const QList<CatalogFilterOption> options = co_await repository->getBrands();
    for (const CatalogFilterOption& o : options) names << o.name;
  } catch (...) {
    names.clear();  // the sheets say the list did not come
  }
  promise->addResult(names);
  promise->finish();
}

// What the seller still has to do for a report, as its card says it.
QString toDo(const MissingProduct& report) {
  switch (report.status) {
    case MissingProductStatus::approved: return QStringLiteral("به کاتالوگ بریول اضافه شد.");
    case MissingProductStatus::submitted: return QStringLiteral("در انتظار بررسی کارشناس.");
    case MissingProductStatus::rejected: return report.rejectionReason.value_or(QStringLiteral("رد شد؛ اطلاعات را اصلاح و دوباره ارسال کنید."));
    case MissingProductStatus::draft: break;
  }
  return report.submitIssue().value_or(QStringLiteral("آماده‌ی ارسال برای بررسی."));
}

}  // namespace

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
  search_ = new AppSearchField(QStringLiteral("جست‌وجوی نام، برند یا تنوع محصول"));
  search_->setObjectName(QStringLiteral("missingProductsSearch"));
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) {
    filter_.search = text;
    render();
  });
  tiles_ = new QWidget;
  chips_ = new QWidget;
  list_ = new QWidget;
  page_ = new AppPage({tiles_, search_, chips_, list_},
                      AppPageArgs{.onRefresh = [this]() -> QCoro::Task<void> { return viewModel_->load(); }, .maxWidth = 760});
  column->addWidget(page_, 1);
  connect(viewModel_, &MissingProductsViewModel::changed, this, [this] { render(); });
  render();
  viewModel_->load();
}

MissingProductsPage::~MissingProductsPage() { viewModel_->dispose(); }

void MissingProductsPage::back() {
  if (AppRouter::router().canPop()) AppRouter::router().pop();
  else AppRouter::router().go(QStringLiteral("/products/import"));
}

void MissingProductsPage::setStatusFilter(std::optional<MissingProductStatus> status) {
  filter_.status = status;
  render();
}

void MissingProductsPage::toggleCatalogOnly() {
  if (!filter_.catalogOnly && viewModel_->catalogMatchCount() == 0) return;
  filter_.catalogOnly = !filter_.catalogOnly;
  render();
}

QWidget* MissingProductsPage::buildTiles() {
  const MissingProductCounts counts = MissingProductCounts::of(viewModel_->items(), viewModel_->catalogMatchCount());
  auto* host = new QWidget;
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  grid->addWidget(new AppStatTile(QStringLiteral("نیاز به تکمیل"), formatStatValue(counts.needWork, true), AppColors::warning), 0, 0);
  grid->addWidget(new AppStatTile(QStringLiteral("در انتظار بررسی"), formatStatValue(counts.submitted, true), AppColors::info), 0, 1);
  grid->addWidget(new AppStatTile(QStringLiteral("اضافه‌شده"), formatStatValue(counts.approved, true), AppColors::success), 1, 0);
  auto* catalog = new AppCard(new AppStatTile(QStringLiteral("در کاتالوگ بریول موجود است"), formatStatValue(counts.inCatalog, true), AppColors::success),
                              AppCardArgs{.style = AppCardStyle{.padding = {}}, .tappable = counts.inCatalog > 0});
  catalog->setObjectName(QStringLiteral("missingCatalogTile"));
  connect(catalog, &AppCard::tapped, this, [this] { toggleCatalogOnly(); });
  grid->addWidget(catalog, 1, 1);
  return host;
}

QWidget* MissingProductsPage::buildList() {
  shownIds_.clear();
  const QList<MissingProduct>& items = viewModel_->items();
  if (items.isEmpty()) {
    if (viewModel_->loading()) return new AppSkeletonList(5);
    if (viewModel_->error()) {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary);
      connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
      return new AppEmptyState(AppIcon::alertCircle, *viewModel_->error(), std::nullopt, retry);
    }
    return new AppEmptyState(AppIcon::check, QStringLiteral("همه‌ی محصولات اسکن‌شده در کاتالوگ بوده‌اند"),
                             QStringLiteral("وقتی در اسکن قفسه محصولی در کاتالوگ بریول پیدا نشود، اینجا برای تکمیل اطلاعاتش می‌آید. "
                                            "می‌توانید خودتان هم محصول جدید ثبت کنید."));
  }
  auto* host = new QWidget;
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (const MissingProduct& report : items) {
    if (!filter_.passes(report, viewModel_->catalogMatches())) continue;
    shownIds_ << report.id;
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(16, 12, 16, 12);
    lines->setSpacing(6);
    lines->addWidget(new AppText(report.name, AppTextStyles::size14.c(AppColors::textPrimary), 2));
    lines->addWidget(new StatusBadge(missingProductStatusLabel(report.status), statusColor(report.status)), 0, Qt::AlignRight);
    QStringList facts;
    if (report.brand) facts << *report.brand;
    if (report.packageSize) facts << *report.packageSize;
    if (!facts.isEmpty()) lines->addWidget(new AppText(facts.join(QStringLiteral(" · ")), AppTextStyles::size12.c(AppColors::textSecondary)));
    lines->addWidget(new AppText(toDo(report), AppTextStyles::size12.c(AppColors::textSecondary), 2));
    if (viewModel_->catalogMatches().contains(report.id)) {
      const QString name = viewModel_->catalogMatches().value(report.id).name;
      auto* open = new AppButton(QStringLiteral("در کاتالوگ بریول موجود است"), AppButtonVariant::secondary);
      connect(open, &AppButton::pressed, this, [name] { AppRouter::router().push(QStringLiteral("/catalog"), QVariant(name)); });
      lines->addWidget(open, 0, Qt::AlignRight);
    }
    auto* card = new AppCard(body, AppCardArgs{.tappable = true});
    card->setObjectName(QStringLiteral("missingCard%1").arg(report.id));
    const qint64 id = report.id;
    connect(card, &AppCard::tapped, this, [this, id] {
      if (const std::optional<MissingProduct> current = viewModel_->find(id)) edit(*current);
    });
    column->addWidget(card);
  }
  if (shownIds_.isEmpty()) {
    delete host;
    return new AppEmptyState(AppIcon::box, QStringLiteral("محصولی پیدا نشد"),
                             filter_.catalogOnly ? QStringLiteral("هنوز هیچ‌کدام از این محصولات در کاتالوگ بریول پیدا نشده.")
                                                 : QStringLiteral("فیلتر وضعیت یا عبارت جست‌وجو را تغییر دهید."));
  }
  return host;
}

void MissingProductsPage::render() {
  QWidget* tiles = viewModel_->items().isEmpty() ? new QWidget : buildTiles();
  page_->replaceBlock(tiles_, tiles);
  tiles_ = tiles;
  search_->setVisible(!viewModel_->items().isEmpty());

  auto* chips = new QWidget;
  statusChips_.clear();
  if (!viewModel_->items().isEmpty()) {
    QList<QWidget*> row;
    auto* all = new AppChoiceChip(QStringLiteral("همه"), !filter_.status);
    connect(all, &AppChoiceChip::tapped, this, [this] { setStatusFilter(std::nullopt); });
    row << all;
    statusChips_ << all;
    for (MissingProductStatus s : {MissingProductStatus::draft, MissingProductStatus::submitted, MissingProductStatus::approved, MissingProductStatus::rejected}) {
      auto* chip = new AppChoiceChip(missingProductStatusLabel(s), filter_.status == s);
      chip->setCount(int(std::count_if(viewModel_->items().begin(), viewModel_->items().end(), [s](const MissingProduct& p) { return p.status == s; })));
      connect(chip, &AppChoiceChip::tapped, this, [this, s] { setStatusFilter(s); });
      row << chip;
      statusChips_ << chip;
    }
    if (filter_.catalogOnly) {
      auto* only = new AppChoiceChip(QStringLiteral("فقط موجود در کاتالوگ بریول ✕"), true);
      connect(only, &AppChoiceChip::tapped, this, [this] { toggleCatalogOnly(); });
      row << only;
    }
    delete chips;
    chips = new AppChipRow(row);
  }
  page_->replaceBlock(chips_, chips);
  chips_ = chips;

  QWidget* list = buildList();
  page_->replaceBlock(list_, list);
  list_ = list;
}

QCoro::Task<void> MissingProductsPage::create() {
  QPointer<MissingProductsPage> self(this);
  TextDialogArgs args;
  args.title = QStringLiteral("ثبت محصول جدید");
  args.fieldLabel = QStringLiteral("نام محصول");
  args.confirmLabel = QStringLiteral("ادامه");
  args.name = QStringLiteral("missingName");
  const std::optional<QString> name = co_await askAppText(this, std::move(args));
  if (!self || !name || name->trimmed().isEmpty()) co_return;
  std::exception_ptr failure;
  std::optional<MissingProduct> created;
  try {
    created = co_await viewModel_->create(name->trimmed());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(this, errorText(failure, kCreateFailed), ToastType::error);
  else if (created) co_await edit(*created);
}

QFuture<QStringList> MissingProductsPage::brands() {
  if (!brands_) {
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    brands_ = promise->future();
    loadBrandNames(std::make_shared<ProductRepository>(client_), promise);
  }
  return *brands_;
}

std::shared_ptr<ProductImageProcessor> MissingProductsPage::processor() {
  if (!processor_) processor_ = std::make_shared<ProductImageProcessor>(client_);
  return processor_;
}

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
