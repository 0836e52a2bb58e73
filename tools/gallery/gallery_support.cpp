/*
 * Builds the shared layout pieces of the gallery, in which group() and labelled() set a caption
 * above their content by way of stack(), and encodes images as PNG bytes.
 */
#include "tools/gallery/gallery_support.h"

#include <QBuffer>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/flow_layout.h"

namespace brivel::gallery {

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  // The buffer writes into the array it points to, so bytes holds the PNG after save() without
  // copying anything out.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

AppText* caption(const QString& text) { return new AppText(text, AppTextStyles::size11.c(AppColors::textMuted), 1); }

QWidget* stack(const QList<QWidget*>& items, int spacing) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  // The layout already belongs to box, so adding an item makes box its parent; deleting the
  // returned box deletes the demos with it.
  for (QWidget* item : items) column->addWidget(item);
  return box;
}

QWidget* flowRow(const QList<QWidget*>& items) {
  auto* box = new QWidget;
  auto* layout = new FlowLayout(box, AppSpacing::sm);
  for (QWidget* item : items) layout->addWidget(item);
  return box;
}

QWidget* group(const QString& title, const QList<QWidget*>& items) { return stack({caption(title), flowRow(items)}, AppSpacing::sm); }

QWidget* labelled(const QString& title, QWidget* body) { return stack({caption(title), body}, AppSpacing::sm); }

}  // namespace brivel::gallery
