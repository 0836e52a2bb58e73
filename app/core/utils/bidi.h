// Latin text or numbers inside Persian text keep their own reading order when isolated: the path
// "/orders/5" stays "/orders/5" in a right-to-left line instead of moving its slash to the end.
#pragma once

#include <QString>

namespace brivel {

// `text` between FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE (U+2069).
inline QString isolate(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

}  // namespace brivel
