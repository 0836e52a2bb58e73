#pragma once

#include <QString>

namespace brivel {

// Registers the bundled typeface once and returns its family name.
QString loadAppFonts();

}  // namespace brivel
