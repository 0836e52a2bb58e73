#include "app/core/tour/coach_texts.h"

#include <QHash>

namespace brivel::tour {

std::optional<QString> CoachTexts::navHint(const QString& route) {
  static const QHash<QString, QString> hints{
      {QStringLiteral("/dashboard"), QStringLiteral("خلاصهی وضعیت فروشگاه: فروش، سفارشهای تازه و کارهای باقیمانده.")},
      {QStringLiteral("/orders"), QStringLiteral("سفارشهای مشتریان؛ هر سفارش را بپذیرید، آماده کنید و تحویل پیک بدهید.")},
      {QStringLiteral("/products"), QStringLiteral("فهرست محصولات؛ قیمت، موجودی و فعال یا غیرفعال بودن هر کالا را اینجا مدیریت کنید.")},
      {QStringLiteral("/finance"), QStringLiteral("موجودی کیف پول، درآمد و درخواست تسویه با کارت بانکی.")},
      {QStringLiteral("/more"), QStringLiteral("بقیهی امکانات: افزودن محصول، نظرات، تخفیفها، روشهای ارسال و تنظیمات فروشگاه.")},
      {QStringLiteral("/companion"), QStringLiteral("خلاصهی کار امروز: رزروهای تازه، برنامهی روز و آمار مرکز.")},
      {QStringLiteral("/companion/reserves"), QStringLiteral("همهی رزروها؛ رزرو تازه را تأیید یا زمانش را جابهجا کنید و با مشتری تماس بگیرید.")},
      {QStringLiteral("/companion/services"), QStringLiteral("خدماتی که ارائه میدهید، با قیمت و زمان؛ خدمت تازه اضافه یا ویرایش کنید.")},
      {QStringLiteral("/companion/finance"), QStringLiteral("درآمد، پرداختها و درخواست تسویهی مرکز.")},
      {QStringLiteral("/companion/more"), QStringLiteral("پکیجها، تیم، نظرات، مدرسه و تنظیمات مرکز.")},
      {QStringLiteral("/pansion"), QStringLiteral("فهرست پانسیونها و مهدهای شما؛ ثبت، ویرایش و وضعیت تأیید.")},
      {QStringLiteral("/pansion/reserves"), QStringLiteral("رزروهای اقامت و مهد؛ تأیید، پذیرش پت و ثبت خروج.")},
      {QStringLiteral("/pansion/finance"), QStringLiteral("درآمد پانسیون و درخواست تسویه.")},
      {QStringLiteral("/operator"), QStringLiteral("میز کار نوبتها: رزروهای امروز و مراجعین در یک نگاه.")},
      {QStringLiteral("/operator/reserves"), QStringLiteral("رزروهای مرکز؛ پذیرش مراجع و ثبت انجامشدن نوبت.")},
      {QStringLiteral("/operator/records"), QStringLiteral("پروندهی بالینی و پزشکی هر پت.")},
      {QStringLiteral("/driver"), QStringLiteral("نقشه و سفر: درخواستهای سفر تازه اینجا میآید و سفر جاری را دنبال میکنید.")},
      {QStringLiteral("/driver/upcoming"), QStringLiteral("سفرهای از قبل رزروشدهی پیشرو.")},
      {QStringLiteral("/driver/wallet"), QStringLiteral("درآمد، موجودی و برداشت.")},
      {QStringLiteral("/driver/history"), QStringLiteral("تاریخچهی سفرهای انجامشده.")},
  };
  const auto it = hints.constFind(route);
  if (it == hints.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace brivel::tour
