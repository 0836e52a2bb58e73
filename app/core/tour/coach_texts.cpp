/*
 * Gives the Persian body text of a navigation tip by looking up the route in a fixed table. The
 * table is built on the first call and only read afterwards, so calls share it without locking. A
 * route missing from the table is an ordinary result, told apart from a found text by the empty
 * optional.
 */
#include "app/core/tour/coach_texts.h"

#include <QHash>

namespace brivel::tour {

std::optional<QString> CoachTexts::navHint(const QString& route) {
  static const QHash<QString, QString> hints{
      {QStringLiteral("/dashboard"), QStringLiteral("خلاصه\u200cی وضعیت فروشگاه: فروش، سفارش\u200cهای تازه و کارهای باقیمانده.")},
      {QStringLiteral("/orders"), QStringLiteral("سفارش\u200cهای مشتریان؛ هر سفارش را بپذیرید، آماده کنید و تحویل پیک بدهید.")},
      {QStringLiteral("/products"), QStringLiteral("فهرست محصولات؛ قیمت، موجودی و فعال یا غیرفعال بودن هر کالا را اینجا مدیریت کنید.")},
      {QStringLiteral("/finance"), QStringLiteral("موجودی کیف پول، درآمد و درخواست تسویه با کارت بانکی.")},
      {QStringLiteral("/more"), QStringLiteral("بقیه\u200cی امکانات: افزودن محصول، نظرات، تخفیف\u200cها، روش\u200cهای ارسال و تنظیمات فروشگاه.")},
      {QStringLiteral("/companion"), QStringLiteral("خلاصه\u200cی کار امروز: رزروهای تازه، برنامه\u200cی روز و آمار مرکز.")},
      {QStringLiteral("/companion/reserves"), QStringLiteral("همه\u200cی رزروها؛ رزرو تازه را تأیید یا زمانش را جابه\u200cجا کنید و با مشتری تماس بگیرید.")},
      {QStringLiteral("/companion/services"), QStringLiteral("خدماتی که ارائه می\u200cدهید، با قیمت و زمان؛ خدمت تازه اضافه یا ویرایش کنید.")},
      {QStringLiteral("/companion/finance"), QStringLiteral("درآمد، پرداخت\u200cها و درخواست تسویه\u200cی مرکز.")},
      {QStringLiteral("/companion/more"), QStringLiteral("پکیج\u200cها، تیم، نظرات، مدرسه و تنظیمات مرکز.")},
      {QStringLiteral("/pansion"), QStringLiteral("فهرست پانسیون\u200cها و مهدهای شما؛ ثبت، ویرایش و وضعیت تأیید.")},
      {QStringLiteral("/pansion/reserves"), QStringLiteral("رزروهای اقامت و مهد؛ تأیید، پذیرش پت و ثبت خروج.")},
      {QStringLiteral("/pansion/finance"), QStringLiteral("درآمد پانسیون و درخواست تسویه.")},
      {QStringLiteral("/operator"), QStringLiteral("میز کار نوبت\u200cها: رزروهای امروز و مراجعین در یک نگاه.")},
      {QStringLiteral("/operator/reserves"), QStringLiteral("رزروهای مرکز؛ پذیرش مراجع و ثبت انجامشدن نوبت.")},
      {QStringLiteral("/operator/records"), QStringLiteral("پرونده\u200cی بالینی و پزشکی هر پت.")},
      {QStringLiteral("/driver"), QStringLiteral("نقشه و سفر: درخواست\u200cهای سفر تازه اینجا می\u200cآید و سفر جاری را دنبال می\u200cکنید.")},
      {QStringLiteral("/driver/upcoming"), QStringLiteral("سفرهای از قبل رزروشده\u200cی پیشرو.")},
      {QStringLiteral("/driver/wallet"), QStringLiteral("درآمد، موجودی و برداشت.")},
      {QStringLiteral("/driver/history"), QStringLiteral("تاریخچه\u200cی سفرهای انجام\u200cشده.")},
  };
  const auto it = hints.constFind(route);
  // The whole route must match: "/orders" has a hint, while "/orders/5" has none, since no prefix
  // is tried.
  if (it == hints.constEnd()) return std::nullopt;
  // The returned string shares its characters with the table until a caller changes its copy,
  // which then detaches.
  return *it;
}

}  // namespace brivel::tour
