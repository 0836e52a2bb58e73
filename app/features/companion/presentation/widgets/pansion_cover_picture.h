// A boarding centre's picture filling its box (cut evenly to cover it), from the file host or from
// bytes just picked, in a rounded box with a border. While there is no picture, or it cannot be
// loaded, the box shows its stand-in: a tinted fill with an icon and a caption, or nothing. The
// details banner lays a gradient over it so the name stays readable on any picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

struct PansionCoverArgs {
  int radius = 10;
  // Width over height; 0: the caller sizes the box.
  qreal aspect = 0;
  // The stand-in: fill (at 12 %) and icon colour; none leaves the box empty.
  std::optional<AdaptiveColor> tint;
  std::optional<AppIcon> icon;
  int iconSize = 42;
  QString caption;
  // From a faint tint at the top to the surface at the bottom, over the picture or the stand-in.
  bool gradient = false;
};

class PansionCoverPicture : public QWidget {
  Q_OBJECT
 public:
  explicit PansionCoverPicture(PansionCoverArgs args, QWidget* parent = nullptr);

  // A URL on the file host (a stored path or an absolute http(s) address); none: the stand-in.
  void setUrl(const std::optional<QString>& url);
  // Picked bytes win over the URL while they decode.
  void setBytes(const QByteArray& bytes);
  bool showsPicture() const { return !picture_.isNull(); }
  // A button kept `inset` px from the top and the right edge (owned; not in a layout, so the box
  // keeps its height for its width).
  void setCornerWidget(QWidget* corner, int inset);

  bool hasHeightForWidth() const override { return args_.aspect > 0; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCorner();
  QCoro::Task<void> fetch(QString url);

  PansionCoverArgs args_;
  QImage picture_;
  QWidget* corner_ = nullptr;
  int cornerInset_ = 0;
  // Answers for an address replaced meanwhile are dropped.
  quint64 generation_ = 0;
};

}  // namespace brivel
