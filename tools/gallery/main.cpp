// brivel_gallery: a window with every component of the kit, to look at them in both themes.
#include <QApplication>
#include <QFont>

#include "app/core/design/app_fonts.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/theme_controller.h"
#include "tools/gallery/component_gallery.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brivel_gallery"));
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QFont font(brivel::loadAppFonts());
  font.setPixelSize(brivel::AppTextStyles::size13.pixelSize);
  QApplication::setFont(font);

  // A controller of its own without a store: the gallery never changes the app's saved mode.
  brivel::ThemeController theme(nullptr, brivel::PlatformAppearance::instance());
  theme.setMode(brivel::ThemeMode::Dark);
  brivel::gallery::applyTheme();
  brivel::gallery::ComponentGallery gallery(theme);
  gallery.setWindowTitle(QStringLiteral("Brivel gallery"));
  gallery.resize(1280, 720);
  gallery.show();
  return app.exec();
}
