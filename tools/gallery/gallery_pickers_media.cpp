// The gallery's chart, date picker and cropper sections: the components embedded in their
// states, and buttons that open the real dialog and page in the window's overlay host.
#include "tools/gallery/gallery_support.h"
#include "tools/gallery/gallery_pickers_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/flow_layout.h"

namespace brivel::gallery {

namespace {

// Points the chart's read-out at `x` once it is laid out, as a hovering pointer would.
void hoverAt(AppLineChart* chart, qreal fraction) {
  // A zero timer fires once control is back in the event loop, when the chart has its real size;
  // read now, the width would be that of a widget not yet laid out. With `chart` as context the
  // call is dropped if the chart is deleted first. At 600 px wide, 0.35 points at x = 210.
  QTimer::singleShot(0, chart, [chart, fraction] {
    const QPointF at(chart->width() * fraction, chart->height() / 2.0);
    // A move with no button held is what hovering produces. sendEvent() delivers it before
    // returning, so an event on the stack is fine here.
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
  });
}

QWidget* charts() {
  AppLineChartArgs income;
  // Fourteen values for the fourteen days in the label, with one zero among them so the line is
  // seen dropping to the baseline and rising again.
  income.values = {1250000, 980000, 1740000, 2100000, 1630000, 0, 2480000, 3120000, 2890000, 1950000, 2210000, 3400000, 2750000, 3010000};
  income.height = 190;
  income.showGrid = true;
  income.showLabels = true;
  income.color = AppColors::success;
  income.emptyText = t(u"هنوز درآمدی برای رسم نمودار ثبت نشده است");
  auto* incomeChart = new AppLineChart(income);
  hoverAt(incomeChart, 0.35);

  AppLineChartArgs mini;
  // A slow wave with a four-day step on top. Day 0 gives 12 + 0 + 0 = 12, and day 3 gives 12 +
  // 9·sin(1) + 6, about 25.6. The result stays between 3 and 27, so this chart has no negative
  // values.
  for (int day = 0; day < 30; ++day) mini.values << 12 + 9 * std::sin(day / 3.0) + (day % 4) * 2;
  auto* miniChart = new AppLineChart(mini);

  AppLineChartArgs negative;
  negative.values = {-40, 25, 60, -15, 80, 30};
  negative.color = AppColors::orange;
  negative.showGrid = true;
  negative.height = 120;
  auto* negativeChart = new AppLineChart(negative);
  // Two percent in from the left puts the read-out at the chart's edge, where it has no room to
  // sit centred on the point.
  hoverAt(negativeChart, 0.02);

  AppLineChartArgs empty;
  // Thirty zeros rather than an empty list: a month of days without income is the case the empty
  // text is shown for.
  empty.values = QList<double>(30, 0);
  empty.height = 96;
  empty.emptyText = t(u"هنوز درآمدی برای رسم نمودار ثبت نشده است");
  auto* emptyChart = new AppLineChart(empty);

  return stack({labelled(t(u"درآمد ۱۴ روز، با خطوط و برچسبها (نشانگر روی یک روز)"), incomeChart),
                labelled(t(u"نمودار کوچک ۳۰ روزه"), miniChart),
                labelled(t(u"مقادیر منفی، نشانگر در لبه چپ"), negativeChart),
                labelled(t(u"بدون داده"), emptyChart)});
}

QWidget* datePicker() {
  // A fixed today, so the picture does not change from day to day: 15 Mehr 1403.
  const QDate today(2024, 10, 6);
  JalaliDatePickerModel model(JalaliDateRange::resolve(today, QDate(2024, 9, 25), today, QDate(2024, 12, 20)), today);
  // Chosen before the picker is built, so it opens with a day already selected, and different from
  // today's 15 so that the two markings are seen apart.
  model.select(19);
  auto* embedded = new AppJalaliDatePicker(t(u"تاریخ نوبت جدید"), model);
  auto* card = new AppCard(embedded);
  card->setMaximumWidth(410);

  auto* open = new AppButton(t(u"انتخاب تاریخ"), AppButtonVariant::secondary, AppButtonSize::small);
  open->setIcon(AppIcon::calendar);
  QObject::connect(open, &AppButton::pressed, open, [open] {
    // The lambda captures nothing on purpose. Its parameter is copied into the coroutine's frame
    // and outlives the suspension, while captures would die with this temporary lambda. The
    // QPointer turns null if the button is deleted while the dialog is open.
    [](QPointer<AppButton> from) -> QCoro::Task<void> {
      QCoro::Task<std::optional<QDate>> asking = showAppJalaliDatePicker(from, t(u"تاریخ نوبت جدید"));
      const std::optional<QDate> day = co_await std::move(asking);
      // An empty result means no day was chosen and nothing is shown. `from` is tested again
      // because the page may have gone during the wait.
      if (from && day) showAppToast(from, t(u"تاریخ انتخاب شد: ") + toPersianDigits(jalaliDateText(*day)));
    }(open);
  });
  return stack({labelled(t(u"ماه از شنبه، جمعه قرمز، روزهای خارج از بازه کمرنگ، امروز با حاشیه"), card), open});
}

// A made-up photograph: sky, sun and hills, wider than tall.
QByteArray samplePhoto() {
  QImage image(1200, 800, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 800);
  sky.setColorAt(0, QColor(0x3A7BD5));
  sky.setColorAt(1, QColor(0xF6D365));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFFF1B5));
  p.drawEllipse(QPointF(860, 250), 110, 110);
  QPainterPath hills;
  hills.moveTo(0, 800);
  hills.cubicTo(250, 420, 520, 640, 760, 520);
  hills.cubicTo(960, 420, 1100, 560, 1200, 500);
  hills.lineTo(1200, 800);
  hills.closeSubpath();
  p.setBrush(QColor(0x2E7D4F));
  p.drawPath(hills);
  p.setBrush(QColor(0x1B5E3A));
  // Centred at y = 720 with a radius of 120, the front hill runs from 600 to 840, so its foot is
  // cut off by the 800 px edge and no sky shows beneath it.
  p.drawEllipse(QPointF(300, 720), 260, 120);
  // Painting has to be finished before the image is encoded.
  p.end();
  return pngBytes(image);
}

// Embeds the real crop page with a fixed height, since in the app it fills a window and here it
// must share a column with others.
QWidget* cropPage(AppImageCropPreset preset, const QString& title, int height) {
  auto* page = new AppImageCropPage(samplePhoto(), QStringLiteral("sample.png"), preset, title);
  page->setFixedHeight(height);
  return new AppCard(page);
}

QWidget* cropper() {
  auto* row = new QWidget;
  auto* flow = new FlowLayout(row, AppSpacing::sm);
  for (const auto& [preset, label] : {std::pair{AppImageCropPreset::circle, t(u"دایره")},
                                      std::pair{AppImageCropPreset::square, t(u"مربع")},
                                      std::pair{AppImageCropPreset::landscape, t(u"افقی")}}) {
    auto* open = new AppButton(t(u"انتخاب و برش ") + label, AppButtonVariant::secondary, AppButtonSize::small);
    // `preset = preset` copies the value into the closure. The structured binding lasts for one
    // turn of the loop, and the press comes long after it.
    QObject::connect(open, &AppButton::pressed, open, [open, preset = preset] {
      [](QPointer<AppButton> from, AppImageCropPreset kind) -> QCoro::Task<void> {
        QCoro::Task<std::optional<AppCroppedImage>> cropping = pickAndCropImage(from, kind);
        const std::optional<AppCroppedImage> result = co_await std::move(cropping);
        // Same rule as for the date: a cancelled pick gives no result, and the button may be gone
        // by the time one arrives.
        if (from && result) showAppToast(from, t(u"تصویر آماده شد: ") + result->name);
      }(open, preset);
    });
    flow->addWidget(open);
  }
  return stack({labelled(t(u"دایره: تصویر قاب را پر میکند"), cropPage(AppImageCropPreset::circle, t(u"برش لوگو"), 460)),
                labelled(t(u"افقی: کل تصویر روی نسخه محو خودش"),
                         cropPage(AppImageCropPreset::landscape, t(u"برش تصویر گالری"), 380)),
                row});
}

}  // namespace

QList<GallerySection> pickersMediaSections() {
  return {
      {t(u"نمودار"), [] { return new AppSection(AppIcon::chart, t(u"نمودار"), charts()); }},
      {t(u"تقویم"), [] { return new AppSection(AppIcon::calendar, t(u"انتخاب تاریخ شمسی"), datePicker()); }},
      {t(u"برش تصویر"), [] { return new AppSection(AppIcon::edit, t(u"برش تصویر"), cropper()); }},
  };
}

}  // namespace brivel::gallery
