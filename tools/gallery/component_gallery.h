// brivel_gallery's window: every component of the kit on one scrolling page, in the light or
// the dark appearance (switched from its header). A developer tool, not part of the app.
#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QHBoxLayout;

namespace brivel {

class ThemeController;

namespace gallery {

// The application's palette and style sheet for the current brightness, repainting everything.
void applyTheme();

// One titled block of the gallery.
struct GallerySection {
  QString title;
  std::function<QWidget*()> build;
};

// The sections in the order shown; tools add theirs here.
QList<GallerySection> gallerySections();

class ComponentGallery : public QWidget {
  Q_OBJECT
 public:
  explicit ComponentGallery(ThemeController& theme, QWidget* parent = nullptr);

  // The page under the header, so tools can render it at its full height.
  QWidget* page() const { return page_; }
  // The header's height plus the page's height at `width`.
  int fullHeight(int width) const;
  // Gives the showcase button keyboard focus, so its focus ring shows.
  void focusShowcase();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int columns);

  ThemeController& theme_;
  QWidget* header_;
  QScrollArea* scroll_;
  QWidget* page_;
  QHBoxLayout* columns_;
  QList<QWidget*> sections_;
  int columnCount_ = 0;
};

}  // namespace gallery
}  // namespace brivel
