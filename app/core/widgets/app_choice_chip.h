// A choice chip: a label (and an optional count) on a tint of its colour; selected, it is
// filled with the colour. Without a colour a label always gets the same palette colour.
#pragma once

#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"

namespace brivel {

class MotionAnimation;
class Pressable;

struct AppChoiceChipStyle {
  int height = 32;
  int sidePadding = AppSpacing::md;
  int radius = AppRadius::fit(32);
  AppTextStyle label = AppTextStyles::size12;
  AppTextStyle count = AppTextStyles::size11;
  qreal countOpacity = 0.8;
  int countGap = AppSpacing::sm;
  qreal unselectedFill = 0.08;
  qreal unselectedBorder = 0.5;
  // Text on a filled chip: white on dark colours, this deep brown on light ones.
  AdaptiveColor onDark = AdaptiveColor::fixed(0xFFFFFFFF);
  AdaptiveColor onLight = AdaptiveColor::fixed(0xFF2B1204);
  qreal disabledOpacity = 0.5;
};

class AppChoiceChip : public QWidget {
  Q_OBJECT
 public:
  AppChoiceChip(QString label, bool selected = false, std::optional<AdaptiveColor> color = std::nullopt,
                AppChoiceChipStyle style = {}, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setCount(std::optional<int> count);
  QString label() const { return label_; }
  // `color`, else AppColors::tintFor(label).
  AdaptiveColor color() const;
  // The text colour of the chip's state (contrast colour when selected).
  QColor textColor() const;
  QString countText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr int kChangeMs = 200;

 Q_SIGNALS:
  void tapped();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Look {
    QColor fill, border, text;
  };
  Look targetLook() const;
  Look shownLook() const;
  void refresh();
  void paintFace(QPainter& painter, const QRect& rect);

  QString label_;
  bool selected_;
  std::optional<AdaptiveColor> color_;
  std::optional<int> count_;
  AppChoiceChipStyle style_;
  Look from_;
  MotionAnimation* change_;
  Pressable* pressable_;
  QWidget* face_;

  friend class ChipFace;
};

}  // namespace brivel
