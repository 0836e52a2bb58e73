/*
 * Turns a coordinate into a map search link and asks the desktop to open it, folding a refusal and
 * an exception into the same failure path.
 */
#include "app/core/map/presentation/open_navigation.h"

#include <QLocale>
#include <QPointer>
#include <QUrlQuery>
#include <QWidget>

#include "app/core/platform/url_opener.h"
#include "app/core/widgets/app_toast.h"

namespace brivel {
namespace {

// The public map search of the routing link (a setting).
constexpr char kMapSearchBase[] = "https://www.google.com/maps/search/";

// Gives the fewest digits that read back as the same double, with "." as decimal point in any
// locale, so the comma stays free to part the two numbers.
QString shortest(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

}  // namespace

QUrl navigationUrl(double lat, double lng) {
  QUrl url(QString::fromLatin1(kMapSearchBase));
  url.setQuery(QStringLiteral("api=1&query=") + shortest(lat) + QLatin1Char(',') + shortest(lng));
  return url;
}

void openNavigation(QWidget* context, double lat, double lng) {
  // Goes null if the widget is destroyed while the link is being opened.
  QPointer<QWidget> view(context);
  bool opened = false;
  try {
    opened = UrlOpener::instance().openExternal(navigationUrl(lat, lng));
  } catch (...) {
    opened = false;
  }
  if (!opened && view && view->isVisible()) showAppToast(view, QStringLiteral("برنامه\u200cی مسیریابی باز نشد."), ToastType::error);
}

}  // namespace brivel
