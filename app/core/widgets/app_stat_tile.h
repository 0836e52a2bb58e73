// A small statistic: a caption and a figure that rolls to its new value. A figure that is not a
// whole number ("—", a decimal, words) is shown as it is.
#pragma once

#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"

namespace brivel {

class AnimatedCounter;
class AnimatedNumberText;
class AppText;

struct AppStatTileStyle {
  AdaptiveColor fill = AppColors::surface;
  AdaptiveColor border = AppColors::border;
  int radius = AppRadius::md;
  QMargins padding{AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md};
  AppTextStyle label = AppTextStyles::size11.c(AppColors::textSecondary);
  int gap = AppSpacing::xs;
  AppTextStyle value = AppTextStyles::size16;  // light; coloured by the tile's colour
  // A figure with words ("۱۲ سفر", "۱۸۵٬۰۰۰ تومان") rolls its numbers too, its words staying.
  bool countInText = false;
};

// How a figure's text reads as a number: Persian digits made Latin, "," and "٬" removed, an
// optional leading sign; nothing for anything else or beyond 64 bits.
std::optional<qint64> parseStatValue(const QString& text);
// The figure as a tile shows it: Persian digits, "٬" between groups when `grouped`.
QString formatStatValue(qint64 value, bool grouped);

class AppStatTile : public QWidget {
  Q_OBJECT
 public:
  AppStatTile(QString label, QString value, AdaptiveColor color, AppStatTileStyle style = {}, QWidget* parent = nullptr);

  void setValue(const QString& value);
  // What the figure shows now.
  QString shownText() const;
  bool isCounting() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppStatTileStyle style_;
  AppText* label_;
  AppText* plain_;
  AnimatedNumberText* sentence_ = nullptr;  // with countInText
  AnimatedCounter* counter_ = nullptr;
  bool grouped_ = false;
};

}  // namespace brivel
