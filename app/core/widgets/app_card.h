// The card: a surface with a border and, in the light appearance only, a soft shadow (painted,
// not a graphics effect, so a map inside the card shows). A
// highlighted card carries a light running around its border; a tappable one gives press
// feedback and emits tapped() (also on Space or Enter when focused).
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_icon.h"

class QGraphicsEffect;

namespace brivel {

// The card's drop shadow put on `widget` itself, so it may fall outside it into the parent; blurred
// once per size from the widget's shape.
QGraphicsEffect* attachCardShadow(QWidget* widget, const AppCardStyle& style = {});

// The picture of an AppCard's soft shadow for a shadow box of `size` (the card inside it by the
// shadow's reach) at `dpr`. A box larger than the blur's reach on every side is made from a small
// blurred box whose straight middle row and column are repeated: the same pixels as blurring the
// whole box (`whole`), at a small part of the cost.
QImage renderCardShadow(const AppCardStyle& style, QSize size, qreal dpr, bool whole = false);

class BorderBeam;
class CardShadow;
class FocusRing;
class Pressable;
class CardFace;
class PressResponse;

struct AppCardArgs {
  AppCardStyle style;
  bool tappable = false;
  bool highlighted = false;
  std::optional<AdaptiveColor> borderColor;  // default: the style's border
  AdaptiveColor beamColor = AppColors::brand;
  int beamRadius = AppRadius::md;
  bool shadow = true;  // sections have none
  // The card paints its face and its press response itself, its content straight inside it
  // (face() is the card), instead of holding a face and a press widget: the same pixels and
  // behaviour at two widgets fewer, for cards a list makes many of. Not for a highlighted card,
  // whose beam runs in front of the content.
  bool painted = false;
};

class AppCard : public QWidget {
  Q_OBJECT
 public:
  // The card owns `child` (may be null: add content through contentLayout()).
  explicit AppCard(QWidget* child = nullptr, AppCardArgs args = {}, QWidget* parent = nullptr);
  ~AppCard() override;

  void setTappable(bool tappable);
  bool isTappable() const { return args_.tappable; }
  void setBorderColor(std::optional<AdaptiveColor> color);
  bool isHighlighted() const { return args_.highlighted; }
  // Shown only in the light appearance.
  bool isShadowShown() const;
  const AppCardArgs& args() const { return args_; }
  QWidget* face() const;

 Q_SIGNALS:
  void tapped();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void syncShadow();
  void refresh();

  AppCardArgs args_;
  CardFace* face_ = nullptr;
  Pressable* pressable_ = nullptr;
  // A painted card's own press response (no face or press widget then).
  std::unique_ptr<PressResponse> press_;
  BorderBeam* beam_ = nullptr;
  CardShadow* shadow_ = nullptr;
  FocusRing* ring_;

  friend class CardFace;
};

struct AppSectionStyle {
  AppCardStyle card;
  int iconBoxSize = 32;
  int headerGap = AppSpacing::md;  // icon to title
  int bodyGap = AppSpacing::lg;    // header to child
  AppTextStyle title = AppTextStyles::size14.c(AppColors::textPrimary);
};

// A titled card without shadow: an icon tile and a title, then the child at full width.
class AppSection : public QWidget {
  Q_OBJECT
 public:
  AppSection(AppIcon icon, QString title, QWidget* child, AppSectionStyle style = {}, QWidget* parent = nullptr);

  AppCard* card() const { return card_; }

 private:
  AppCard* card_;
};

}  // namespace brivel
