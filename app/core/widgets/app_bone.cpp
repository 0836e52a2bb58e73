/*
 * Paints one rounded block of a fixed height, with a fixed width or one that expands, resolving
 * its fill colour anew at each paint.
 */
#include "app/core/widgets/app_bone.h"

#include <QPainter>

#include <algorithm>

namespace brivel {

AppBone::AppBone(std::optional<int> width, int height, AppBoneStyle style, QWidget* parent)
    : QWidget(parent), style_(style) {
  setObjectName(QStringLiteral("appBone"));
  setFixedHeight(height);
  if (width) {
    setFixedWidth(*width);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppBone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style_.fill.resolved());
  // Half the shorter side caps the radius: a 100 by 8 block asked for 12 gets 4.
  const qreal r = std::min<qreal>(style_.radius, std::min(width(), height()) / 2.0);
  painter.drawRoundedRect(QRectF(rect()), r, r);
}

}  // namespace brivel
