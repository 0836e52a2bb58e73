/*
 * Loads four font weights from the resources on the first call and keeps the family name for later
 * ones.
 */
#include "app/core/design/app_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace brivel {

QString loadAppFonts() {
  static const QString family = [] {
    QString name;
    for (const char* weight : {"Light", "Regular", "Medium", "Bold"}) {
      const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(weight)));
      // A weight that fails to load has no families and is passed over.
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (name.isEmpty() && !families.isEmpty()) name = families.first();
    }
    return name.isEmpty() ? QStringLiteral("Vazirmatn") : name;
  }();
  return family;
}

}  // namespace brivel
