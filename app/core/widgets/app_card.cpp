#include "app/core/widgets/app_card.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/motion/border_beam.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

QGraphicsDropShadowEffect* attachCardShadow(QWidget* widget, const AppCardStyle& style) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setColor(style.lightShadow);
  shadow->setOffset(0, style.shadowOffsetY);
  shadow->setBlurRadius(style.shadowBlur);
  widget->setGraphicsEffect(shadow);
  return shadow;
}

class CardFace : public QWidget {
 public:
  CardFace(AppCard* card) : card_(card) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppCardArgs& a = card_->args_;
    const qreal r = a.style.radius;
    painter.setPen(QPen(a.borderColor.value_or(a.style.border).resolved(), 1));
    painter.setBrush(a.style.fill.resolved());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
  }

 private:
  AppCard* card_;
};

AppCard::AppCard(QWidget* child, AppCardArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("appCard"));
  face_ = new CardFace(this);
  face_->setObjectName(QStringLiteral("cardFace"));
  auto* content = new QVBoxLayout(face_);
  content->setContentsMargins(args_.style.padding);
  content->setSpacing(0);
  if (child != nullptr) content->addWidget(child);

  pressable_ = new Pressable(face_, nullptr, PressableStyle{args_.style.radius, false});
  QWidget* outermost = pressable_;
  if (args_.highlighted) {
    beam_ = new BorderBeam(pressable_, args_.beamColor, args_.beamRadius);
    outermost = beam_;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(outermost);
  if (args_.shadow) {
    shadow_ = attachCardShadow(this, args_.style);
  }
  ring_ = FocusRing::attach(this, args_.style.radius);
  syncShadow();
  refresh();
}

QWidget* AppCard::face() const { return face_; }

bool AppCard::isShadowShown() const { return shadow_ != nullptr && shadow_->isEnabled(); }

void AppCard::syncShadow() {
  if (shadow_ == nullptr) return;
  const bool on = ThemeController::isLight();
  if (shadow_->isEnabled() != on) shadow_->setEnabled(on);
}

void AppCard::setTappable(bool tappable) {
  args_.tappable = tappable;
  refresh();
}

void AppCard::setBorderColor(std::optional<AdaptiveColor> color) {
  args_.borderColor = color;
  face_->update();
}

void AppCard::refresh() {
  const bool active = args_.tappable && isEnabled();
  pressable_->setOnTap(active ? std::function<void()>([this] { Q_EMIT tapped(); }) : std::function<void()>());
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

void AppCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) refresh();
  if (event->type() == QEvent::PaletteChange) syncShadow();
}

void AppCard::paintEvent(QPaintEvent* event) {
  // A theme flip reaches painted widgets as a repaint; the shadow follows it here.
  syncShadow();
  QWidget::paintEvent(event);
}

void AppCard::keyPressEvent(QKeyEvent* event) {
  if (args_.tappable && isEnabled() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (!event->isAutoRepeat()) Q_EMIT tapped();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppSection::AppSection(AppIcon icon, QString title, QWidget* child, AppSectionStyle style, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appSection"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(style.bodyGap);
  auto* header = new QHBoxLayout;
  header->setSpacing(style.headerGap);
  header->addWidget(new AppIconBox(icon, style.iconBoxSize, std::nullopt, {}, body));
  auto* titleText = new AppText(std::move(title), style.title, 1, body);
  titleText->setObjectName(QStringLiteral("sectionTitle"));
  header->addWidget(titleText, 1);
  column->addLayout(header);
  if (child != nullptr) column->addWidget(child);
  AppCardArgs args;
  args.style = style.card;
  args.shadow = false;
  card_ = new AppCard(body, args, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
}

}  // namespace brivel
