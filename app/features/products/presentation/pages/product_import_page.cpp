/*
 * Shows the import page as a stack of a loading skeleton and a page built from the view model's
 * state, with a dimming overlay kept above both. A change signal from the view model, like a
 * finished count of missing products, leads to render(), which replaces the whole page instead of
 * patching widgets. The spreadsheet tile starts the longest path: pick a file, let the view model
 * analyse it, then pass the candidates to openReview(), which calls the injected callback or
 * pushes the review route. Coroutines that use the page after a wait hold a QPointer to it and
 * check that first, since the page can be destroyed meanwhile.
 */
#include "app/features/products/presentation/pages/product_import_page.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/data/product_catalog_lookup_repository.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/presentation/view_models/product_import_review_view_model.h"
#include "app/features/products/presentation/view_models/product_import_view_model.h"

namespace brivel {

namespace {

// The header declares buildTile() with an int, so these values travel as plain ints. buildTile()
// tests for kShelf and kMissing and treats whatever is left as the spreadsheet tile, so a new kind
// needs its own branch in both the spec and the tap handler.
enum TileKind { kShelf, kMissing, kSpreadsheet };

// The layout installs itself on host and is owned by it, so host must not have a layout yet.
// Margins are zero unless given, which keeps the style's default margins from adding up in nested
// columns.
QVBoxLayout* importColumn(QWidget* host, int spacing, QMargins margins = {}) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

// The page dimmed while a file is read and matched, with the card that says so.
class AnalyzingOverlay : public QWidget {
 public:
  explicit AnalyzingOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("importAnalyzingOverlay"));
    // Qt passes an unhandled mouse event on to the parent widget. This stops it at the overlay, so
    // a click on the dimmed area does not reach the page behind it.
    setAttribute(Qt::WA_NoMousePropagation);
    // Lets a click on the overlay take the focus too, in addition to the setFocus() in render(),
    // so key presses do not land in a control underneath once the overlay has it.
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto* content = new QWidget;
    auto* column = importColumn(content, AppSpacing::md, QMargins(20, 20, 20, 20));
    column->addWidget(new AppIconView(AppIcon::star, 32, AppColors::violet), 0, Qt::AlignHCenter);
    auto* bar = new QProgressBar;
    // Equal minimum and maximum turn the bar into Qt's busy indicator, as there is no measured
    // progress to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    column->addWidget(new AppText(QStringLiteral("در حال تحلیل و تطبیق با کاتالوگ بریول"), AppTextStyles::size14.c(AppColors::textPrimary), 2));
    column->addWidget(new AppText(QStringLiteral("این مرحله ممکن است تا حدود ۴۵ ثانیه طول بکشد."), AppTextStyles::size12.c(AppColors::textSecondary), 2));
    auto* card = new AppCard(content);
    // The width here and the 300 given to heightForWidth() below belong together: change one alone
    // and the height is measured for a width the card does not have. A plain widget without
    // height-for-width answers -1, and then 230 is used.
    card->setFixedWidth(300);
    // The card is centred, not stretched: its texts need their wrapped height.
    card->setMinimumHeight(card->heightForWidth(300) > 0 ? card->heightForWidth(300) : 230);
    outer->addWidget(card);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // An alpha of 176 out of 255 covers about 69 percent, so the page stays recognisable behind
    // the card.
    p.fillRect(rect(), QColor(0, 0, 0, 176));
  }
};

// A tinted notice: the error banner and the small boxes of the tiles.
TintedFrame* tinted(AdaptiveColor color, qreal fill = 0.1, int radius = AppRadius::md) {
  // One colour serves both fill and border. The border keeps its 0.35 even when the fill is 0.0,
  // which is how buildGuide() gets an outlined box without a tint. The frame has no parent yet;
  // the layout it is added to adopts it.
  return new TintedFrame(TintedFrameStyle{.fill = color, .fillOpacity = fill, .border = color, .borderOpacity = 0.35, .radius = radius});
}

}  // namespace

// client_ is a reference, so a client passed through the seams has to outlive the page; a null one
// falls back to the shared client. The order in the body matters: render() uses the stack, the
// skeleton and the overlay, so these exist before the first call.
ProductImportPage::ProductImportPage(ProductImportPageSeams seams, QWidget* parent)
    : QWidget(parent), client_(seams.client ? *seams.client : DioClient::instance().httpClient()), openReview_(std::move(seams.openReview)) {
  setObjectName(QStringLiteral("productImportPage"));
  viewModel_ = new ProductImportViewModel(std::make_shared<ProductImportRepository>(client_), this);
  stack_ = new QStackedLayout(this);
  skeleton_ = new AppSkeletonList(5);
  stack_->addWidget(skeleton_);
  // The overlay is a child of the page but not part of the stack. That lets it lie over whichever
  // stack page is current, at the price of being sized by hand in resizeEvent() and raised again
  // in render().
  overlay_ = new AnalyzingOverlay(this);
  overlay_->hide();
  // Connected before initialize() runs, so a change signalled during that call is already drawn.
  connect(viewModel_, &ProductImportViewModel::changed, this, [this] { render(); });
  render();
  viewModel_->initialize();
  // The returned task is dropped on purpose of running alongside: a QCoro task goes on after its
  // handle is gone. The count arrives later and brings its own render().
  loadMissingCount();
}

ProductImportPage::~ProductImportPage() = default;

// No layout manages the overlay, so without this it would keep its old size and leave part of a
// larger page undimmed.
void ProductImportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  overlay_->setGeometry(rect());
}

// Runs at construction and again on a page refresh. The count reaches the screen through a full
// render(), because the badge exists only as part of a freshly built tile.
QCoro::Task<void> ProductImportPage::loadMissingCount() {
  QPointer<ProductImportPage> self(this);
  // The shared pointer lives in the coroutine's frame and keeps the repository alive across the
  // wait, independent of the page.
  auto repository = std::make_shared<MissingProductRepository>(client_);
  std::optional<QList<MissingProduct>> reports;
  try {
    // An exception leaves reports without a value, which is different from an empty list: an empty
    // list is a good answer that sets the count to 0 and removes the badge.
    reports = co_await repository->list();
  } catch (...) {
  }
  // A failed read leaves the badge as it was.
  if (!self || !reports) co_return;
  // Reports that need no more work are left out, so five reports of which two need work give a
  // badge of 2.
  missingCount_ = int(std::count_if(reports->begin(), reports->end(), [](const MissingProduct& r) { return r.needsWork(); }));
  render();
}

// Returns to the page below when there is one. If this page is the first on the stack there is
// nothing to pop, and the product list is opened instead.
void ProductImportPage::back() {
  if (AppRouter::router().canPop()) AppRouter::router().pop();
  else AppRouter::router().go(QStringLiteral("/products"));
}

// Explains the phone scan in a dialog and starts no scan itself. Without an overlay host above the
// page nothing happens. The page is not used after the wait, so no QPointer is needed.
QCoro::Task<void> ProductImportPage::scanShelf() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  auto* frame = new AppDialogFrame(QStringLiteral("اسکن قفسه با گوشی"));
  auto* body = new QWidget;
  auto* column = importColumn(body, AppSpacing::md);
  column->addWidget(new AppIconView(AppIcon::smartphone, 40, AppColors::brand), 0, Qt::AlignHCenter);
  column->addWidget(new AppText(QStringLiteral("با کامپیوتر نمی\u200cتوانید از قفسه تصویر بگیرید. بهتر است با گوشی وارد حساب خود شوید و قفسه را با گوشی اسکن کنید."),
                                AppTextStyles::size13.c(AppColors::textPrimary), 0));
  frame->setBody(body);
  auto* ok = new AppButton(QStringLiteral("متوجه شدم"));
  ok->setObjectName(QStringLiteral("phoneScanOk"));
  // The frame is both the context and the captured object, so the handler goes away with the
  // dialog and does not depend on the page.
  connect(ok, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
  frame->addAction(ok);
  co_await host->showDialog(frame);
}

// Carries one file from the chooser through the analysis to the review. The page may disappear
// during either wait, hence the check after both of them.
QCoro::Task<void> ProductImportPage::pickSpreadsheet() {
  QPointer<ProductImportPage> self(this);
  // Files are described by extension and by MIME type. CSV is listed under several MIME names
  // because systems do not agree on one.
  const FileTypeGroup types{kSpreadsheetGroup, {QStringLiteral("xlsx"), QStringLiteral("csv")},
                            {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), QStringLiteral("text/csv"),
                             QStringLiteral("text/comma-separated-values"), QStringLiteral("application/csv")}};
  const QStringList files = co_await FileChooser::instance().openFiles(this, types, false);
  // An empty list means that no file was chosen, and the page stays as it was. Otherwise the first
  // path is the one that gets analysed.
  if (!self || files.isEmpty()) co_return;
  QCoro::Task<std::optional<QList<ProductImportCandidate>>> analysed = viewModel_->analyzeSpreadsheet(files.first());
  std::optional<QList<ProductImportCandidate>> candidates = co_await std::move(analysed);
  if (!self) co_return;
  // A missing result is passed on unchecked, since openReview() itself drops both a missing and an
  // empty candidate list.
  co_await openReview(std::move(candidates));
}

// The candidates are taken by value, so they live in the coroutine's frame and do not depend on
// the caller's variable while the router is awaited.
QCoro::Task<void> ProductImportPage::openReview(std::optional<QList<ProductImportCandidate>> candidates) {
  if (!candidates || candidates->isEmpty()) co_return;
  // The review needs both parts: its page falls back to a message when the look-up is absent. The
  // look-up uses the same client as this page, so an injected client serves the review too.
  ProductImportReviewRouteData data{*candidates, ProductCatalogLookupRepository::create(client_)};
  // With a callback the router is not touched and the coroutine ends at once.
  if (openReview_) {
    openReview_(data);
    co_return;
  }
  // The import page stays below; nothing is read again when the seller comes back.
  co_await AppRouter::router().push(QStringLiteral("/products/import/review"), QVariant::fromValue(data));
}

QWidget* ProductImportPage::buildHero() {
  auto* content = new QWidget;
  auto* column = importColumn(content, AppSpacing::sm);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  // The back arrow is the opposite of what endChevron() gives. The tiles use endChevron()
  // directly, so back and forward arrows point in opposite directions in either layout direction.
  auto* backButton = new AppIconButton(endChevron(layoutDirection()) == AppIcon::chevronLeft ? AppIcon::chevronRight : AppIcon::chevronLeft,
                                       QStringLiteral("بازگشت"));
  backButton->setObjectName(QStringLiteral("importBack"));
  connect(backButton, &AppIconButton::pressed, this, [this] { back(); });
  top->addWidget(backButton, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(new AppText(QStringLiteral("افزودن هوشمند از بریول"), AppTextStyles::size16.c(AppColors::textPrimary)));
  titles->addWidget(new AppText(QStringLiteral("ورود گروهی محصولات با فایل یا اسکن قفسه"), AppTextStyles::size12.c(AppColors::textSecondary)));
  top->addLayout(titles, 1);
  column->addLayout(top);
  column->addWidget(new AppText(QStringLiteral("محصولات فروشگاهت را در چند دقیقه وارد کن"), AppTextStyles::size14.c(AppColors::textPrimary), 2));
  column->addWidget(new AppText(QStringLiteral("هوش مصنوعی فقط محصول\u200cهای موجود در کاتالوگ بریول را پیشنهاد می\u200cدهد. قیمت و موجودی بدون تأیید شما ثبت نمی\u200cشوند و محصول جدیدی هم ساخته نمی\u200cشود."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  // Read once per build. The tiles of the same render() read the same value, so the chip and the
  // enabled state of the service's tiles agree.
  const bool ready = viewModel_->available();
  auto* chip = ready ? new AppInfoChip(AppIcon::check, QStringLiteral("Brivel AI از طریق سرور امن بریول آماده است"), AppColors::success)
                     : new AppInfoChip(AppIcon::alert, QStringLiteral("سرویس هوش مصنوعی موقتاً آماده نیست"), AppColors::warning);
  chip->setObjectName(QStringLiteral("importServiceChip"));
  auto* chipRow = new QHBoxLayout;
  chipRow->addWidget(chip);
  // The stretch takes the rest of the row, so the chip keeps its natural width.
  chipRow->addStretch();
  column->addLayout(chipRow);
  return new AppCard(content);
}

QWidget* ProductImportPage::buildSteps() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setSpacing(AppSpacing::sm);
  // The texts are pointers to string literals, which live as long as the program, and are turned
  // into QString in the loop below.
  const struct {
    AppIcon icon;
    const char16_t* top;
    const char16_t* bottom;
  } steps[] = {{AppIcon::document, u"ورود اطلاعات", u"عکس یا فایل"}, {AppIcon::search, u"تطبیق با", u"کاتالوگ بریول"}, {AppIcon::check, u"بازبینی و ثبت", u"قیمت و موجودی"}};
  for (int i = 0; i < 3; ++i) {
    // The first step has no line before it, so three steps get two connecting lines. The lines are
    // fixed at 12 pixels while the steps share the remaining width equally.
    if (i > 0) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFixedWidth(12);
      row->addWidget(line, 0, Qt::AlignVCenter);
    }
    auto* step = new QWidget;
    auto* column = importColumn(step, AppSpacing::xs);
    column->addWidget(new AppIconBox(steps[i].icon, 36), 0, Qt::AlignHCenter);
    for (const char16_t* line : {steps[i].top, steps[i].bottom}) {
      auto* text = new AppText(QString::fromUtf16(line), AppTextStyles::size12.c(AppColors::textPrimary), 2);
      text->setAlignment(Qt::AlignHCenter);
      column->addWidget(text);
    }
    row->addWidget(step, 1);
  }
  return new AppCard(content);
}

// Chooses texts, colours and availability by kind, then builds the three tiles with the same code.
// The shelf and spreadsheet tiles depend on the service; the tile for missing products stays
// usable without it.
AppCard* ProductImportPage::buildTile(int kind) {
  struct Spec {
    AppIcon icon;
    AdaptiveColor color;
    QString title, badge, text, action, name;
    bool enabled;
  };
  const bool ready = viewModel_->available();
  const Spec spec = kind == kShelf ? Spec{AppIcon::image, AppColors::info, QStringLiteral("اسکن هوشمند قفسه"), QStringLiteral("سریع\u200cترین راه"),
                                          QStringLiteral("از هر بخش قفسه عکس بگیرید؛ محصولات شناسایی\u200cشده روی همان عکس علامت می\u200cخورند و مشخص می\u200cشود کدام\u200cها در کاتالوگ بریول هستند."),
                                          QStringLiteral("گرفتن یا انتخاب عکس"), QStringLiteral("importShelfTile"), ready}
                    : kind == kMissing
                        ? Spec{AppIcon::box, AppColors::warning, QStringLiteral("محصولات ثبت\u200cنشده در کاتالوگ"),
                               missingCount_ >= 1 ? QString::number(missingCount_) + QStringLiteral(" مورد برای تکمیل") : QString(),
                               QStringLiteral("کالاهایی که در اسکن قفسه در کاتالوگ پیدا نشدند؛ نام، ویژگی، تصویر، قیمت و موجودی\u200cشان را کامل کنید."),
                               QStringLiteral("مشاهده و تکمیل"), QStringLiteral("importMissingTile"), true}
                        : Spec{AppIcon::document, AppColors::success, QStringLiteral("Excel یا CSV"), QString(),
                               QStringLiteral("خروجی نرم\u200cافزار انبار را بدهید. ستون نام کالا لازم است؛ قیمت و تعداد در صورت وجود، بدون تغییر برای بازبینی پر می\u200cشوند."),
                               QStringLiteral("انتخاب فایل"), QStringLiteral("importSpreadsheetTile"), ready};
  // Replacing the colour once here greys the icon, the badge and the action box of a disabled tile
  // together.
  const AdaptiveColor color = spec.enabled ? spec.color : AppColors::textMuted;
  auto* content = new QWidget;
  auto* column = importColumn(content, AppSpacing::sm);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  top->addWidget(new AppIconBox(spec.icon, 44, color), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(AppSpacing::xs);
  titles->addWidget(new AppText(spec.title, AppTextStyles::size14.c(AppColors::textPrimary)));
  // An empty badge text means no badge. For missing products that is a count below 1; the
  // spreadsheet tile has none at all.
  if (!spec.badge.isEmpty()) {
    auto* badge = new StatusBadge(spec.badge, color);
    badge->setObjectName(spec.name + QStringLiteral("Badge"));
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addWidget(badge);
    badgeRow->addStretch();
    titles->addLayout(badgeRow);
  }
  top->addLayout(titles, 1);
  top->addWidget(new AppIconView(endChevron(layoutDirection()), 18, AppColors::textSecondary), 0, Qt::AlignVCenter);
  column->addLayout(top);
  column->addWidget(new AppText(spec.text, AppTextStyles::size12.c(AppColors::textSecondary), 0));
  auto* actionBox = tinted(color, 0.1, AppRadius::sm);
  auto* actionRow = new QHBoxLayout(actionBox);
  actionRow->setContentsMargins(12, 8, 12, 8);
  // A disabled tile tells why in the place where its action would stand.
  actionRow->addWidget(new AppText(spec.enabled ? spec.action : QStringLiteral("سرویس هوشمند آماده نیست"), AppTextStyles::size12.c(color)));
  column->addWidget(actionBox);
  auto* card = new AppCard(content, AppCardArgs{.tappable = spec.enabled});
  card->setObjectName(spec.name);
  card->setAccessibleName(spec.title);
  card->setEnabled(spec.enabled);
  if (!spec.enabled) {
    // setGraphicsEffect() hands the effect to the card, which deletes it. It fades the card
    // together with its children to 60 percent.
    auto* fade = new QGraphicsOpacityEffect(card);
    fade->setOpacity(0.6);
    card->setGraphicsEffect(fade);
  }
  // Captures kind and not spec, which is gone when the tile is tapped. The shelf and spreadsheet
  // calls start coroutines whose tasks are dropped, so they run on by themselves.
  connect(card, &AppCard::tapped, this, [this, kind] {
    if (kind == kShelf) scanShelf();
    else if (kind == kMissing) AppRouter::router().push(QStringLiteral("/products/missing"));
    else pickSpreadsheet();
  });
  return card;
}

QWidget* ProductImportPage::buildGuide() {
  auto* content = new QWidget;
  auto* column = importColumn(content, AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("ساختار فایل نمونه"), AppTextStyles::size14.c(AppColors::textPrimary)));
  // A fill of 0.0 leaves just the outline around the sample table.
  auto* table = tinted(AppColors::border, 0.0, AppRadius::sm);
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(AppSpacing::md);
  const QStringList rows[] = {{QStringLiteral("نام کالا *"), QStringLiteral("قیمت"), QStringLiteral("تعداد"), QStringLiteral("کد")},
                              {QStringLiteral("غذای خشک گربه ۲ کیلو"), QStringLiteral("850,000"), QStringLiteral("12"), QStringLiteral("A-101")},
                              {QStringLiteral("قلاده نایلونی سگ"), QStringLiteral("120,000"), QStringLiteral("30"), QStringLiteral("A-102")}};
  // The bounds 3 and 4 repeat the shape of rows above. A row or column added there shows up only
  // when they are raised, and a shorter row would be read past its end. Row 0 holds the headings
  // and gets its own colour.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      grid->addWidget(new AppText(rows[r][c], AppTextStyles::size12.c(r == 0 ? AppColors::success : AppColors::textPrimary)), r, c);
  // Spare width goes to the product names; the other columns stay as wide as their content.
  grid->setColumnStretch(0, 1);
  column->addWidget(table);
  column->addWidget(new AppText(QStringLiteral("فقط ستون نام کالا لازم است؛ قیمت و تعداد را می\u200cتوانید در مرحله\u200cی بازبینی هم وارد کنید. سطرهای عنوان بالای جدول و «جمع کل» پایین آن خودکار نادیده گرفته می\u200cشوند و عنوان\u200cهایی مثل «شرح کالا»، «مانده» یا «فی» هم شناخته می\u200cشوند."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  auto* badges = new AppFlow(AppSpacing::xs);
  badges->add(new StatusBadge(QStringLiteral("XLSX"), AppColors::success));
  badges->add(new StatusBadge(QStringLiteral("CSV (UTF-8)"), AppColors::success));
  badges->add(new StatusBadge(QStringLiteral("XLS قدیمی پشتیبانی نمی\u200cشود"), AppColors::danger));
  column->addWidget(badges);
  return new AppCard(content);
}

// Brings the screen in line with the view model. Since it builds a new page every time it gets
// past the skeleton, the tile and banner pointers change with it and must be read afresh
// afterwards.
void ProductImportPage::render() {
  overlay_->setVisible(viewModel_->analyzing());
  // isVisible() is also false while the page itself is not on screen, so the render() in the
  // constructor does not grab the focus.
  if (overlay_->isVisible()) {
    overlay_->raise();
    overlay_->setFocus();
  }
  // The skeleton stands in only until a first status is known. A later refresh finds a status and
  // keeps real content on screen.
  if (viewModel_->loading() && !viewModel_->status()) {
    stack_->setCurrentWidget(skeleton_);
    return;
  }
  QList<QWidget*> blocks;
  blocks << buildHero();
  // Cleared first so that errorBanner() is null after a build without an error, even though the
  // old banner may still await deletion.
  errorBanner_ = nullptr;
  if (const std::optional<QString>& error = viewModel_->errorMessage()) {
    auto* banner = tinted(AppColors::danger, 0.1);
    banner->setObjectName(QStringLiteral("importErrorBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new AppIconView(AppIcon::alertCircle, 20, AppColors::danger), 0, Qt::AlignTop);
    auto* message = new AppText(*error, AppTextStyles::size13.c(AppColors::danger), 0);
    message->setObjectName(QStringLiteral("importErrorText"));
    row->addWidget(message, 1);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("importRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->refresh(true); });
    row->addWidget(retry, 0, Qt::AlignVCenter);
    errorBanner_ = banner;
    blocks << banner;
  }
  blocks << buildSteps() << new AppSectionHeader(QStringLiteral("روش دریافت محصولات"));
  shelfTile_ = buildTile(kShelf);
  missingTile_ = buildTile(kMissing);
  spreadsheetTile_ = buildTile(kSpreadsheet);
  blocks << shelfTile_ << missingTile_ << spreadsheetTile_ << buildGuide();
  // A page refresh asks for the service's status first and then for the count, one after the
  // other, checking before both steps that the page still exists.
  auto* page = new AppPage(blocks, AppPageArgs{.onRefresh = [self = QPointer<ProductImportPage>(this)]() -> QCoro::Task<void> {
                                                 if (!self) co_return;
                                                 co_await self->viewModel_->refresh();
                                                 if (!self) co_return;
                                                 co_await self->loadMissingCount();
                                               },
                                               .maxWidth = 860});
  if (page_) {
    stack_->removeWidget(page_);
    // Deleted later, not now: render() can be running inside a signal of a button on the old page,
    // such as the retry button, and that button must survive its own handler.
    page_->deleteLater();
  }
  page_ = page;
  stack_->addWidget(page_);
  stack_->setCurrentWidget(page_);
  // The new page became a child after the overlay and would lie above it, so the overlay is
  // brought to the front again.
  overlay_->raise();
}

}  // namespace brivel
