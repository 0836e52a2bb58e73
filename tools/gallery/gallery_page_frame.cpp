// The page frame in the gallery: a page in each of its states, and the placeholders on their own.
#include "tools/gallery/gallery_page_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_button.h"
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

QString t(const char16_t* text) { return QString::fromUtf16(text); }

class Backdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::background.resolved());
  }
};

QWidget* reserveRow(const QString& title, const QString& subtitle, const QString& status, AdaptiveColor color) {
  return new AppListRow(AppListRowArgs{.title = title,
                                       .subtitle = subtitle,
                                       .icon = AppIcon::calendar,
                                       .trailing = new StatusBadge(status, color),
                                       .tappable = true});
}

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

AppPage* contentPage() {
  QList<QWidget*> chips{new AppChoiceChip(t(u"همه"), true), new AppChoiceChip(t(u"امروز")),
                        new AppChoiceChip(t(u"فردا")), new AppChoiceChip(t(u"این هفته")),
                        new AppChoiceChip(t(u"لغوشده"))};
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
  return new AppPage(blocks, AppPageArgs{.onRefresh = []() -> QCoro::Task<void> { co_return; }, .maxWidth = 880});
}

// The page in `state`, as the panels compose it.
AppPageStates* pageIn(const QString& state) {
  auto* states = new AppPageStates(state == QLatin1String("skeleton") ? AppPageStates::Loading::skeleton
                                                                       : AppPageStates::Loading::spinner);
  if (state == QLatin1String("error")) {
    states->showError(std::make_exception_ptr(ApiException(t(u"ارتباط با سرور برقرار نشد. اینترنت را بررسی کنید."))), [] {});
  } else if (state == QLatin1String("empty")) {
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
  column->addWidget(new AppText(caption, AppTextStyles::size11.c(AppColors::textMuted), 1));
  auto* screen = new Backdrop;
  screen->setFixedHeight(height);
  auto* inner = new QVBoxLayout(screen);
  inner->setContentsMargins(1, 1, 1, 1);
  inner->addWidget(page);
  column->addWidget(screen);
  return box;
}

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
  layout->addWidget(framed(t(u"اسکلت بارگذاری"), new AppSkeletonList(3), 300));
  layout->addWidget(new AppSectionHeader(t(u"سرتیتر بخش با اقدام"), t(u"مشاهده همه"), [] {}));
  layout->addWidget(new AppSectionHeader(t(u"سرتیتر بخش بدون اقدام")));
  layout->addWidget(new AppEmptyState(AppIcon::box, t(u"محصولی پیدا نشد")));
  return column;
}

QWidget* section(AppIcon icon, const QString& title, QWidget* body) { return new AppSection(icon, title, body); }

}  // namespace

QList<GallerySection> pageFrameSections() {
  return {
      {t(u"حالت‌های صفحه"), [] { return section(AppIcon::document, t(u"صفحه در چهار حالت"), stateSection()); }},
      {t(u"جانگهدارها"), [] { return section(AppIcon::box, t(u"اسکلت، سرتیتر و حالت خالی"), placeholders()); }},
  };
}

QWidget* pageStateDemo(const QString& state) {
  static const QStringList known{QStringLiteral("loading"), QStringLiteral("skeleton"), QStringLiteral("error"),
                                 QStringLiteral("empty"), QStringLiteral("content")};
  if (!known.contains(state)) return nullptr;
  auto* screen = new Backdrop;
  screen->setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(screen);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pageIn(state));
  return screen;
}

}  // namespace brivel::gallery
