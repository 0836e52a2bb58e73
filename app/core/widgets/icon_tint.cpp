/*
 * Forwards to AppIconBox::tintFor on each call and stores no colour; the hash uses the icon alone,
 * matching operator==.
 */
#include "app/core/widgets/icon_tint.h"

#include <QHashFunctions>

#include "app/core/widgets/app_icon_box.h"

namespace brivel {

AdaptiveColor IconTint::pair() const { return AppIconBox::tintFor(icon_); }

QString IconTint::toString() const { return QStringLiteral("IconTint(%1)").arg(resolved().name(QColor::HexArgb)); }

size_t qHash(IconTint tint, size_t seed) noexcept { return ::qHash(int(tint.icon()), seed); }

}  // namespace brivel
