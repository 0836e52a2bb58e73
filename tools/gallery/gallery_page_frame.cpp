// The page frame in the gallery: a page in each of its states, and the placeholders on their own.
#include "tools/gallery/gallery_support.h"
#include "tools/gallery/gallery_page_frame.h"

#include "tools/gallery/flow_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/settings_body.h"
#include "app/core/widgets/settings_error_state.h"
#include "app/core/widgets/settings_fields.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/settings_read_only_row.h"
#include "app/core/widgets/settings_save_bar.h"
#include "app/core/widgets/settings_section.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"

namespace brivel::gallery {

namespace {

// Stands in for the window behind a page, so framed() and pageStateDemo() show pages on the app's
// background instead of on the gallery's own surface.
class Backdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is resolved on each paint rather than stored, so a repaint after a theme change
    // picks up the new one.
    painter.fillRect(rect(), AppColors::background.resolved());
  }
};

// One sample booking row. The colour affects only the status badge at its end; the icon is the
// same for each booking.
QWidget* reserveRow(const QString& title, const QString& subtitle, const QString& status, AdaptiveColor color) {
  return new AppListRow(AppListRowArgs{.title = title,
                                       .subtitle = subtitle,
                                       .icon = AppIcon::calendar,
                                       .trailing = new StatusBadge(status, color),
                                       .tappable = true});
}

// Three tiles with equal stretch, so spare width is shared evenly between them whatever the length
// of their figures.
QWidget* statRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(new AppStatTile(t(u"رزرو امروز"), t(u"۱۲"), AppColors::brand), 1);
  layout->addWidget(new AppStatTile(t(u"در انتظار"), t(u"۳"), AppColors::warning), 1);
  layout->addWidget(new AppStatTile(t(u"درآمد هفته"), t(u"۴٬۸۰۰٬۰۰۰"), AppColors::success), 1);
  return row;
}

// Builds the filled page used by the "content" state and, through it, by the "shell" demo. Each
// call makes new widgets, because a widget can sit in only one parent.
AppPage* contentPage() {
  QList<QWidget*> chips{new AppChoiceChip(t(u"همه"), true), new AppChoiceChip(t(u"امروز")),
                        new AppChoiceChip(t(u"فردا")), new AppChoiceChip(t(u"این هفته")),
                        new AppChoiceChip(t(u"لغوشده"))};
  // The blocks appear in list order. The first header carries an action and the second does not,
  // and the four bookings run through the success, warning and danger colours.
  QList<QWidget*> blocks{
      new AppSectionHeader(t(u"خلاصهٔ امروز"), t(u"مشاهده همه"), [] {}),
      statRow(),
      new AppChipRow(chips),
      new AppSectionHeader(t(u"رزروهای پیش رو")),
      reserveRow(t(u"ویزیت عمومی — پاپی"), t(u"ساعت ۱۰:۳۰ · دکتر رحیمی"), t(u"تأیید شده"), AppColors::success),
      reserveRow(t(u"واکسن سالانه — میلو"), t(u"ساعت ۱۱:۱۵ · دکتر رحیمی"), t(u"در انتظار"), AppColors::warning),
      reserveRow(t(u"جرم‌گیری دندان — لوسی"), t(u"ساعت ۱۳:۰۰ · دکتر نادری"), t(u"تأیید شده"), AppColors::success),
      reserveRow(t(u"معاینهٔ پوست — تارا"), t(u"ساعت ۱۶:۴۵ · دکتر نادری"), t(u"لغو شده"), AppColors::danger),
  };
  // The refresh coroutine finishes at once, so the pull has something to await but loads nothing.
  // The page content is held to 880 px on wide windows.
  return new AppPage(blocks, AppPageArgs{.onRefresh = []() -> QCoro::Task<void> { co_return; }, .maxWidth = 880});
}

// The page in `state`, as the panels compose it.
AppPageStates* pageIn(const QString& state) {
  // The loading look is fixed at construction. "loading" and "skeleton" match no branch below, so
  // the page is returned as it was built, which is how the two loading pictures are made.
  auto* states = new AppPageStates(state == QLatin1String("skeleton") ? AppPageStates::Loading::skeleton
                                                                       : AppPageStates::Loading::spinner);
  if (state == QLatin1String("error")) {
    // The message travels inside an exception_ptr, the form a failure caught from a real request
    // would have. The retry action is an empty function.
    states->showError(std::make_exception_ptr(ApiException(t(u"ارتباط با سرور برقرار نشد. اینترنت را بررسی کنید."))), [] {});
  } else if (state == QLatin1String("empty")) {
    // The button is made first because the empty state takes it as its last argument and shows it
    // as the suggested next step.
    auto* add = new AppButton(t(u"افزودن خدمت"), AppButtonVariant::primary);
    add->setIcon(AppIcon::plus);
    states->showEmpty(new AppEmptyState(AppIcon::calendar, t(u"هنوز رزروی ندارید"),
                                        t(u"وقتی مشتری‌ها وقت بگیرند، رزروها اینجا دیده می‌شوند."), add));
  } else if (state == QLatin1String("content")) {
    states->showContent(contentPage());
  }
  return states;
}

// A framed window of a fixed height around a page, so the gallery shows it as it fills a screen.
QWidget* framed(const QString& caption, QWidget* page, int height = 360) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // The parameter `caption` hides the function of the same name inside this body, so the call has
  // to be qualified with the namespace.
  column->addWidget(gallery::caption(caption));
  auto* screen = new Backdrop;
  // The fixed height plays the part of a screen: the page has to fit or fill it instead of growing
  // to the height of its content.
  screen->setFixedHeight(height);
  auto* inner = new QVBoxLayout(screen);
  // One pixel on each side keeps a rim of the backdrop visible around the page. At the default
  // height of 360 the page itself gets 358.
  inner->setContentsMargins(1, 1, 1, 1);
  inner->addWidget(page);
  column->addWidget(screen);
  return box;
}

// Stacks four of the page's looks, each in a frame high enough for what it shows: the spinner
// needs little, the content page the most. The skeleton look is left to placeholders().
QWidget* stateSection() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::lg);
  layout->addWidget(framed(t(u"در حال بارگذاری"), pageIn(QStringLiteral("loading")), 160));
  layout->addWidget(framed(t(u"خطا با تلاش مجدد"), pageIn(QStringLiteral("error")), 280));
  layout->addWidget(framed(t(u"خالی"), pageIn(QStringLiteral("empty")), 320));
  layout->addWidget(framed(t(u"محتوا"), pageIn(QStringLiteral("content")), 520));
  return column;
}

QWidget* placeholders() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::lg);
  // Only the skeleton gets a frame, as it stands for a whole page while loading. The headers and
  // the empty state below go straight into the column and take their natural height.
  layout->addWidget(framed(t(u"اسکلت بارگذاری"), new AppSkeletonList(3), 300));
  layout->addWidget(new AppSectionHeader(t(u"سرتیتر بخش با اقدام"), t(u"مشاهده همه"), [] {}));
  layout->addWidget(new AppSectionHeader(t(u"سرتیتر بخش بدون اقدام")));
  // Built without a description or a button, so it shows the shortest form; the "empty" state in
  // pageIn() shows the full one.
  layout->addWidget(new AppEmptyState(AppIcon::box, t(u"محصولی پیدا نشد")));
  return column;
}

QWidget* section(AppIcon icon, const QString& title, QWidget* body) { return new AppSection(icon, title, body); }

// Layout helper for the sections below. Adding a widget to the layout hands it to `box`, so a
// caller must not place the same widget elsewhere afterwards.
QWidget* column(const QList<QWidget*>& items, int spacing = AppSpacing::md) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) layout->addWidget(item);
  return box;
}

// The horizontal twin of column(). No stretch factors are set, so the items' own size policies
// decide how the width is shared.
QWidget* line(const QList<QWidget*>& items, int spacing = AppSpacing::sm) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) layout->addWidget(item);
  return box;
}

// Builds the detail pieces bottom up, rows and chips first and then the section holding them, and
// finally stacks everything in one column.
QWidget* details() {
  // The rows cover the cases a detail view meets: short values, a sentence long enough to wrap, a
  // note holding just a space, an emphasized total, and an emphasized amount with its own colour.
  QList<QWidget*> rows{
      new AppDetailRow({.label = t(u"نام حیوان"), .value = t(u"پاپی")}),
      new AppDetailRow({.label = t(u"نژاد"), .value = t(u"پرشین")}),
      new AppDetailRow({.label = t(u"تاریخ رزرو"), .value = t(u"۱۴۰۳/۰۵/۲۱")}),
      new AppDetailRow({.label = t(u"قوانین"), .value = t(u"حیوان باید واکسینه باشد و قلاده داشته باشد.")}),
      new AppDetailRow({.label = t(u"یادداشت"), .value = QStringLiteral(" ")}),
      new AppDetailRow({.label = t(u"مبلغ نهایی فاکتور"), .value = t(u"۸۵۰٬۰۰۰ تومان"), .emphasized = true}),
      new AppDetailRow({.label = t(u"باقی‌مانده"), .value = t(u"۱۲۰٬۰۰۰ تومان"), .color = AppColors::danger,
                        .emphasized = true}),
  };
  QList<QWidget*> tiles{new AppMoneyTile(t(u"پرداخت‌شده"), t(u"۷۳۰٬۰۰۰"), AppColors::success, t(u"تومان")),
                        new AppMoneyTile(t(u"تخفیف"), t(u"۵۰٬۰۰۰"), AppColors::violet, t(u"تومان")),
                        new AppMoneyTile(t(u"امتیاز"), t(u"۴"), AppColors::warning, t(u"از ۵"))};
  // Designated initializers must follow the order in which the struct declares its fields, so a
  // new field has to be inserted at its declared place.
  auto* header = new AppDetailHeader({.icon = AppIcon::calendar, .title = t(u"رزرو ویزیت عمومی"),
                                      .subtitle = t(u"کد رزرو ۱۲۴۸۸"), .status = t(u"تأیید شده"),
                                      .color = AppColors::success, .onClose = [] {}});
  auto* sectionBox = new AppDetailSection({.icon = AppIcon::paw, .title = t(u"جزئیات رزرو"), .rows = rows,
                                           .headerRow = line({new AppInfoChip(AppIcon::clock, t(u"۴۵ دقیقه"), AppColors::info),
                                                              new AppInfoChip(AppIcon::mapPin, t(u"حضوری در کلینیک"), AppColors::orange)})});
  auto* retry = new AppButton(t(u"تکمیل مدارک"), AppButtonVariant::secondary, AppButtonSize::small);
  // The first box is the selected one and its count is the sum of the others: 6 + 3 + 39 = 48. The
  // third label is far longer than the rest, to show how a box copes with it. Keep the total in
  // step when changing a count.
  QList<QWidget*> filters{new AppFilterBox(t(u"همه"), AppIcon::box, 48, true, [] {}),
                          new AppFilterBox(t(u"در انتظار تأیید"), AppIcon::clock, 6, false, [] {}),
                          new AppFilterBox(t(u"لغوشده توسط مشتری در هفتهٔ گذشته"), AppIcon::calendar, 3, false, [] {}),
                          new AppFilterBox(t(u"تکمیل‌شده"), AppIcon::check, 39, false, [] {})};
  // The first notice has a title, two lines of text and a button, while the second is given only
  // its icon and colour. The chip row is told the filter boxes' height explicitly, since it
  // otherwise holds plain choice chips, as in contentPage().
  return column({header, sectionBox, line(tiles),
                 new AppNotice(AppIcon::alert, AppColors::warning, t(u"پروفایل در انتظار بررسی است"),
                               {t(u"مدارک شما دریافت شد و تا دو روز کاری بررسی می‌شود."),
                                t(u"تا آن زمان رزرو آنلاین برای مشتری‌ها بسته است.")},
                               retry),
                 new AppNotice(AppIcon::alertCircle, AppColors::danger),
                 new AppChipRow(filters, 0, AppChipRow::kFilterBoxHeight)});
}

// Shows the settings pieces in the order a settings page would use them, ending with the error
// state that replaces such a page when its data fails to load.
QWidget* settings() {
  QList<QWidget*> fields;
  // std::pair's deduction turns each literal into a `const char16_t*`, so the entries share one
  // type although their texts differ in length. They become QStrings only when t() is called in
  // the body.
  for (const auto& [label, hint] : {std::pair{u"نام کلینیک", u"کلینیک دامپزشکی آوا"}, std::pair{u"تلفن", u"۰۲۱۸۸۷۷۶۶۵۵"},
                                    std::pair{u"شهر", u"تهران"}})
    fields << new AppTextField(AppTextFieldArgs{.label = t(label), .hint = t(hint)});
  // The tiles wrap onto a second line where the section is narrow.
  auto* media = new QWidget;
  auto* flow = new FlowLayout(media, AppSpacing::md);
  // The first picker has an empty picture address and a pick action; the second is busy and has no
  // action. At 180 px each they share a line only when the section offers 360 px plus the gap.
  flow->addWidget(new SettingsMediaPicker({.width = 180, .title = t(u"تصویر پروفایل"), .hint = t(u"پیشنهاد: مربع"),
                                           .imageUrl = QString(), .onPick = [] {}}));
  flow->addWidget(new SettingsMediaPicker({.width = 180, .title = t(u"کاور صفحه"), .hint = t(u"پیشنهاد: 16:9"), .busy = true}));
  // The header is shown as not approved so that the support note has a reason to appear. The two
  // save bars get the same actions and label and differ only in their first argument, which puts
  // both of its states in view.
  return column({new SettingsHeader({.title = t(u"تنظیمات کلینیک"), .subtitle = t(u"اطلاعات نمایشی و تماس کلینیک"),
                                     .approved = false, .supportNote = t(u"تصویر مجوز ناخواناست؛ لطفاً دوباره بارگذاری کنید."),
                                     .onRefresh = [] {}}),
                 new SettingsSection(t(u"اطلاعات پایه"), t(u"آنچه مشتری در صفحهٔ شما می‌بیند"), AppIcon::store,
                                     new SettingsFields(fields), AppColors::brand),
                 new SettingsSection(t(u"تصاویر"), t(u"تصویر پروفایل و کاور"), AppIcon::image, media, AppColors::violet),
                 new SettingsReadOnlyRow(AppIcon::shield, t(u"وضعیت فعال"), t(u"فقط پشتیبانی بریول تغییرش می‌دهد"),
                                         t(u"فعال"), AppColors::success),
                 new SettingsSaveBar(false, [] {}, [] {}, t(u"ثبت تغییرات کلینیک")),
                 new SettingsSaveBar(true, [] {}, [] {}, t(u"ثبت تغییرات کلینیک")),
                 framed(t(u"خطای دریافت تنظیمات"), new SettingsErrorState(t(u"اطلاعات دریافت نشد."), [] {}), 280)});
}

// A recycled row of the long-list demos: only its text changes when it shows another item.
class DemoRow : public QWidget {
 public:
  // Builds the card and its text once. Reuse then costs a single setText() in bind(), with no
  // widgets created or laid out anew while the list scrolls.
  DemoRow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
    layout->addWidget(new AppCard(text_, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 10, 12, 10)}}));
  }
  // Positions count from zero and order numbers from one: position 0 reads as order 1, and the
  // last position, 49999, as order 50000, both in Persian digits. All that varies between items
  // must be set here, or a reused row would keep the previous item's value.
  void bind(int index) { text_->setText(t(u"سفارش شمارهٔ ") + formatPersianNumber(index + 1)); }

 private:
  // Points into the row's own widget tree, which owns and deletes the text; nothing here may
  // delete it.
  AppText* text_;
};

// Builder for the long list: makes a row when it is handed none, otherwise refills the one it
// gets. The static_cast checks nothing, so it holds only while the list passes back rows this same
// function made. A second kind of row would need a way to tell them apart.
QWidget* demoRow(QWidget* recycled, int index) {
  auto* row = recycled ? static_cast<DemoRow*>(recycled) : new DemoRow;
  row->bind(index);
  return row;
}

QWidget* lists() {
  QList<QWidget*> cards;
  // The loop bound of 5 has to match the number of titles. Five also leaves the grid's last line
  // unfilled at two, three or four columns, which is the case worth seeing.
  const char16_t* titles[] = {u"پکیج واکسن", u"ویزیت آنلاین", u"جرم‌گیری", u"عقیم‌سازی", u"آرایش کامل"};
  // Odd positions get the short subtitle and even ones the longer, so neighbouring cards differ in
  // text length.
  for (int i = 0; i < 5; ++i)
    cards << new AppListRow(AppListRowArgs{.title = t(titles[i]), .subtitle = i % 2 ? t(u"۳۰ دقیقه") : t(u"۴۵ دقیقه · حضوری"),
                                           .icon = AppIcon::heart});
  // Fifty thousand items are practical only because demoRow() refills rows. The 300 px frame below
  // matters as well: it bounds the list's height, where an unbounded list would ask for room for
  // its whole content.
  auto* list = new AppAdaptiveList({.itemCount = 50000, .itemBuilder = &demoRow, .padding = QMargins(0, 0, 0, 0),
                                    .header = new AppSectionHeader(t(u"۵۰٬۰۰۰ سفارش، ردیف‌ها بازیافتی"))});
  return column({new AppSectionHeader(t(u"شبکهٔ کارت‌ها (پنج کارت)")), new AppCardGrid(cards),
                 framed(t(u"فهرست تطبیقی"), list, 300)});
}

}  // namespace

// Hands the gallery one title and builder per section. The builders capture nothing, so they stay
// valid after this function returns and can be run more than once.
QList<GallerySection> pageFrameSections() {
  return {
      {t(u"حالت‌های صفحه"), [] { return section(AppIcon::document, t(u"صفحه در چهار حالت"), stateSection()); }},
      {t(u"جانگهدارها"), [] { return section(AppIcon::box, t(u"اسکلت، سرتیتر و حالت خالی"), placeholders()); }},
      {t(u"جزئیات"), [] { return section(AppIcon::document, t(u"نماهای جزئیات"), details()); }},
      {t(u"تنظیمات"), [] { return section(AppIcon::settings, t(u"اجزای تنظیمات"), settings()); }},
      {t(u"فهرست‌ها"), [] { return section(AppIcon::sliders, t(u"شبکهٔ کارت و فهرست بلند"), lists()); }},
  };
}

// A stand-in for a shell's floating bar: a card 60 px high with the bars' margins.
QWidget* demoBar() {
  // The outer height of 72 less the card's 60 leaves 12 px for the top and bottom margins. Change
  // the three together, or the card will be squeezed or float in spare room.
  auto* bar = new QWidget;
  bar->setFixedHeight(72);
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::xs);
  auto* title = new AppText(t(u"نوار شناور پنل"), AppTextStyles::size13.c(AppColors::textPrimary), 1);
  // The card may give the text more room than it needs, so the text has to centre itself in both
  // directions.
  title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  auto* card = new AppCard(title, AppCardArgs{.style = AppCardStyle{.padding = QMargins(16, 0, 16, 0)}});
  card->setFixedHeight(60);
  layout->addWidget(card);
  return bar;
}

QWidget* pageStateDemo(const QString& state) {
  static const QStringList known{QStringLiteral("loading"), QStringLiteral("skeleton"), QStringLiteral("error"),
                                 QStringLiteral("empty"), QStringLiteral("content"), QStringLiteral("shell")};
  // Checked before anything is built, so a mistyped name is reported as null. Passed on to
  // pageIn(), it would match no branch and look like a loading page.
  if (!known.contains(state)) return nullptr;
  auto* screen = new Backdrop;
  // Set on the outermost widget because this page stands in a window of its own; child widgets
  // inherit the direction from it.
  screen->setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(screen);
  layout->setContentsMargins(0, 0, 0, 0);
  // "shell": the content page inside a narrow shell's chrome, reaching under its bar.
  if (state == QLatin1String("shell"))
    layout->addWidget(new FloatingChrome(QStringLiteral("/demo"), demoBar(), pageIn(QStringLiteral("content"))));
  else
    layout->addWidget(pageIn(state));
  // Has no parent, so the caller owns the returned widget and its whole tree.
  return screen;
}

}  // namespace brivel::gallery
