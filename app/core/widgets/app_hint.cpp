/*
 * Draws a tinted message box from a single tone. The tone picks the sign and one colour, which the
 * sign and the text use in full and the painted background and border use at low opacity. The tone
 * is set at construction; only the text can change later.
 */
#include "app/core/widgets/app_hint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_tone_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr qreal kFillOpacity = 0.08;
constexpr qreal kBorderOpacity = 0.4;
constexpr int kSignSize = 20;

// Warning and error share the triangle, so only the colour tells them apart.
ToneGlyph glyphOf(AppHintTone tone) {
  switch (tone) {
    case AppHintTone::warning:
    case AppHintTone::error: return ToneGlyph::triangleExclamation;
    case AppHintTone::info: return ToneGlyph::circleInfo;
    case AppHintTone::success: return ToneGlyph::circleCheck;
  }
  // Reached only by a value outside the enum. Leaving out a default case lets compilers warn when
  // a new tone is not handled; colorOf does the same.
  return ToneGlyph::circleInfo;
}

}  // namespace

AdaptiveColor AppHint::colorOf(AppHintTone tone) {
  switch (tone) {
    case AppHintTone::warning: return AppColors::warning;
    case AppHintTone::info: return AppColors::info;
    case AppHintTone::error: return AppColors::danger;
    case AppHintTone::success: return AppColors::success;
  }
  return AppColors::info;
}

AppHint::AppHint(QString text, AppHintTone tone, QWidget* parent) : QWidget(parent), text_(std::move(text)), tone_(tone) {
  setObjectName(QStringLiteral("appHint"));
  const AdaptiveColor color = colorOf(tone);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* sign = new ToneIcon(glyphOf(tone), kSignSize, color, 1.5);
  sign->setObjectName(QStringLiteral("hintSign"));
  row->addWidget(sign, 0, Qt::AlignTop);
  // Reads the member because the `text` parameter has already been moved from.
  label_ = new AppText(text_, AppTextStyles::size12.c(color), 0);
  label_->setObjectName(QStringLiteral("hintText"));
  row->addWidget(label_, 1, Qt::AlignTop);
}

// Updates the stored copy and the label together so that they stay equal.
void AppHint::setText(const QString& text) {
  text_ = text;
  label_->setText(text);
}

void AppHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AdaptiveColor color = colorOf(tone_);
  QPainterPath path;
  // The half-pixel inset keeps the 1 px border whole: a 100 px wide hint gets a path from 0.5 to
  // 99.5. The fill goes first so that the border lies over its edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
  painter.fillPath(path, color.withOpacity(kFillOpacity).resolved());
  painter.setPen(QPen(color.withOpacity(kBorderOpacity).resolved(), 1));
  painter.drawPath(path);
}

}  // namespace brivel
