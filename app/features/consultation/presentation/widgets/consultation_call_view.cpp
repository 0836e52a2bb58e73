/*
 * Shows one call page at a time: a prompt, an in-call stage or a time-is-over message. The
 * controller's change signal, or a real change of the expired or starting flag, runs rebuild(),
 * which picks the page from the controller's state, builds it from scratch and discards the old
 * one. The stage paints frames, avatar and preview itself and repaints on new frames without a
 * rebuild; its round buttons are child widgets over the painting. Button presses go straight to
 * the controller, except ending, which asks first, and start and back, which leave as signals.
 */
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brivel {
namespace {

constexpr int kPromptMaxWidth = 420;
constexpr int kPreviewWidth = 110;
constexpr int kPreviewHeight = 150;
constexpr int kPreviewInset = 16;
constexpr int kControlsBottom = 24;
constexpr int kControlsGap = 16;
constexpr int kRoundSize = 56;
constexpr int kAvatarRadius = 44;
// The call's own stage is black in both themes, like a camera view.
constexpr AdaptiveColor kStage = AdaptiveColor::fixed(0xFF000000);
constexpr AdaptiveColor kOnStage = AdaptiveColor::fixed(0xFFFFFFFF);
constexpr AdaptiveColor kOnStageDark = AdaptiveColor::fixed(0xFF10151E);

// `image` scaled to cover `box`, cut to it; mirrored for the local preview.
void paintCover(QPainter& p, const QImage& image, const QRectF& box, bool mirrored) {
  // A null image has no size to take a ratio from, so whatever is already painted stays.
  if (image.isNull()) return;
  // The larger of the two scale factors wins: a 640x480 frame in the 110x150 preview becomes
  // 200x150, and centring it cuts 45 pixels off each side.
  const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  QRectF target(QPointF(0, 0), scaled);
  target.moveCenter(box.center());
  p.save();
  // Intersecting keeps the rounded clip the caller set for the preview; replacing it would bring
  // back square corners.
  p.setClipRect(box, Qt::IntersectClip);
  if (mirrored) {
    // Together the two calls map x to twice the centre minus x, a flip about the box's own middle.
    // With the box from 274 to 384 the centre is 329, so 274 lands on 384 and the image stays
    // inside its box.
    p.translate(box.center().x() * 2, 0);
    p.scale(-1, 1);
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image);
  p.restore();
}

QLabel* textLabel(const QString& text, const AppTextStyle& style, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  // Peer names pass through here, so markup in them must show as typed and not be interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  label->setFont(style.font());
  return label;
}

// A circular control: a circle around the icon, the label under it.
class CallRoundButton : public QWidget {
 public:
  CallRoundButton(AppIcon icon, QString label, bool highlighted, std::optional<AdaptiveColor> fill, QWidget* parent)
      : QWidget(parent), icon_(icon), label_(std::move(label)), highlighted_(highlighted), fill_(fill) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label_);
    // Height 82 holds the 56 pixel circle, a gap of 4 and the 22 pixel label strip that paintEvent
    // draws; change these numbers together or the label is cut.
    setFixedSize(kRoundSize + 24, kRoundSize + 26);
  }

  // May be empty; mouse and keyboard then trigger nothing, and the key goes on to the base class.
  std::function<void()> onTap;
  bool highlighted() const { return highlighted_; }
  AppIcon icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kRoundSize) / 2.0, 0, kRoundSize, kRoundSize);
    // A given fill wins over the highlight, and the highlight over the translucent default. The
    // icon turns dark only on the white highlighted circle, where a white one would vanish.
    QColor back = fill_ ? fill_->resolved() : highlighted_ ? kOnStage.resolved() : kOnStage.withAlpha(46).resolved();
    const QColor ink = highlighted_ && !fill_ ? kOnStageDark.resolved() : kOnStage.resolved();
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawEllipse(circle);
    const qreal glyph = 24;
    paintAppIcon(p, icon_, QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph), ink);
    p.setPen(kOnStage.resolved());
    p.setFont(AppTextStyles::size12.font());
    p.drawText(QRectF(0, kRoundSize + 4, width(), 22), Qt::AlignHCenter | Qt::AlignTop, label_);
  }
  // Acts on release inside the widget, so a press can be dragged off the button to cancel it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
  }
  // Gives the focusable button the same action from the keyboard; other keys go to the base class
  // so that they can still travel to the parents.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && onTap) {
      onTap();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  AppIcon icon_;
  QString label_;
  bool highlighted_;
  std::optional<AdaptiveColor> fill_;
};

// The black stage: the remote video or the avatar with the state line, and the local preview.
class CallStage : public QWidget {
 public:
  CallStage(ConsultationCallController* controller, QString peerName, QWidget* parent)
      : QWidget(parent), controller_(controller), peerName_(std::move(peerName)) {
    setObjectName(QStringLiteral("callStage"));
    // Frames repaint this widget alone. Mute, camera and state changes need no connection here,
    // because the view replaces the whole stage for them. qOverload<> picks the update() without
    // arguments.
    connect(controller->localRenderer(), &CallVideoRenderer::frameChanged, this, qOverload<>(&QWidget::update));
    connect(controller->remoteRenderer(), &CallVideoRenderer::frameChanged, this, qOverload<>(&QWidget::update));
  }

  // Decides between video and avatar: a voice call keeps the avatar even when connected, and a
  // video call keeps it until connected.
  bool showsRemoteVideo() const { return controller_->video() && controller_->state() == ConsultationCallState::connected; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kStage.resolved());
    // A connected video call without a first frame matches neither branch and leaves the stage
    // black, so the avatar does not flash up again between connecting and the first picture.
    if (showsRemoteVideo() && controller_->remoteRenderer()->hasFrame()) {
      paintCover(p, controller_->remoteRenderer()->frame(), rect(), false);
    } else if (!showsRemoteVideo()) {
      const QPointF centre(width() / 2.0, height() / 2.0 - 60);
      p.setPen(Qt::NoPen);
      p.setBrush(kOnStage.withAlpha(38).resolved());
      p.drawEllipse(centre, kAvatarRadius, kAvatarRadius);
      paintAppIcon(p, AppIcon::user, QRectF(centre.x() - 22, centre.y() - 22, 44, 44), kOnStage.resolved(), 1.8);
      p.setPen(kOnStage.resolved());
      p.setFont(AppTextStyles::size16.font());
      p.drawText(QRectF(0, centre.y() + kAvatarRadius + 12, width(), 30), Qt::AlignHCenter, peerName_);
      p.setPen(kOnStage.withAlpha(180).resolved());
      p.setFont(AppTextStyles::size13.font());
      p.drawText(QRectF(0, centre.y() + kAvatarRadius + 46, width(), 26), Qt::AlignHCenter,
                 ConsultationCallView::stateLine(controller_->state()));
    }
    if (controller_->video()) {
      // At the end edge: the left in a right-to-left layout.
      const qreal x = layoutDirection() == Qt::RightToLeft ? kPreviewInset : width() - kPreviewInset - kPreviewWidth;
      // On a stage 400 wide the preview starts at x 16 in a right-to-left layout and at 400 - 16 -
      // 110 = 274 otherwise.
      const QRectF box(x, kPreviewInset, kPreviewWidth, kPreviewHeight);
      QPainterPath clip;
      clip.addRoundedRect(box, AppRadius::md, AppRadius::md);
      p.save();
      p.setClipPath(clip);
      // The camera flag is tested beside the frame, so a last frame the renderer may still hold is
      // not shown once the camera is off. The fill is denser for a camera switched off (200) than
      // for one that has no picture yet (140).
      if (controller_->cameraOff() || !controller_->localRenderer()->hasFrame()) {
        p.fillRect(box, kOnStageDark.withAlpha(controller_->cameraOff() ? 200 : 140).resolved());
      } else {
        paintCover(p, controller_->localRenderer()->frame(), box, true);
      }
      p.restore();
    }
  }

 private:
  // Becomes null when the controller is destroyed; the stage does not own it.
  QPointer<ConsultationCallController> controller_;
  QString peerName_;
};

}  // namespace

ConsultationCallView::ConsultationCallView(ConsultationCallController* controller, QString peerName, QWidget* parent)
    : QWidget(parent), controller_(controller), peerName_(std::move(peerName)), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("consultationCallView"));
  stack_->setContentsMargins(0, 0, 0, 0);
  // Connected before the first rebuild; from then on the page follows the controller without the
  // owner's help.
  connect(controller, &ConsultationCallController::changed, this, &ConsultationCallView::rebuild);
  rebuild();
}

void ConsultationCallView::setExpired(bool expired) {
  // An unchanged value must not rebuild: that would swap the page's widgets and drop keyboard
  // focus for nothing.
  if (expired_ == expired) return;
  expired_ = expired;
  rebuild();
}

// Only the prompt reads this flag, to show its start button as loading and disabled.
void ConsultationCallView::setStarting(bool starting) {
  if (starting_ == starting) return;
  starting_ = starting;
  rebuild();
}

QString ConsultationCallView::stateLine(ConsultationCallState state) {
  switch (state) {
    case ConsultationCallState::requestingMedia: return QStringLiteral("در حال آماده\u200cسازی…");
    case ConsultationCallState::joining: return QStringLiteral("در حال اتصال…");
    case ConsultationCallState::waiting: return QStringLiteral("در انتظار پاسخ مشتری…");
    case ConsultationCallState::connecting: return QStringLiteral("در حال برقراری تماس…");
    case ConsultationCallState::connected: return QStringLiteral("متصل");
    // Idle and ended get an empty line; the stage is not built for inactive states.
    default: return {};
  }
}

// An active call wins over the expired flag: when time runs out mid-call the stage stays, and the
// message replaces it at the first rebuild after the call has become inactive.
void ConsultationCallView::rebuild() {
  // With the controller gone there is nothing to read, so the last page stays as it is.
  if (!controller_) return;
  QWidget* next = nullptr;
  const bool active = isCallActive(controller_->state());
  if (!active && expired_) {
    next = buildMessage();
  } else if (!active) {
    next = buildPrompt();
  } else {
    next = buildInCall();
  }
  // The new page becomes current before the old one leaves, so the layout does not have to choose
  // a page itself.
  stack_->addWidget(next);
  stack_->setCurrentWidget(next);
  if (current_) {
    // Out of the tree now, deleted later: the rebuild may run inside a signal of one of its buttons.
    stack_->removeWidget(current_);
    current_->hide();
    // Detaching makes a search by object name in this view find the new page's widgets and not the
    // dying ones. It follows hide() because a widget without a parent counts as a window.
    current_->setParent(nullptr);
    current_->deleteLater();
  }
  current_ = next;
}

QWidget* ConsultationCallView::buildMessage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  QLabel* text = textLabel(kExpired, AppTextStyles::size14, page, "callExpired");
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, AppColors::textSecondary);
  text->setPalette(pal);
  layout->addWidget(text);
  layout->addStretch();
  return page;
}

// Serves each inactive state while time remains: the first start, a finished call and a failed
// attempt differ in title, error hint and buttons.
QWidget* ConsultationCallView::buildPrompt() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("callPrompt"));
  auto* outer = new QHBoxLayout(page);
  auto* column = new QWidget(page);
  column->setMaximumWidth(kPromptMaxWidth);
  outer->addStretch();
  // The column's stretch of 1 against the side stretches of 0 lets it take the width first; above
  // 420 pixels the sides share the rest and centre it.
  outer->addWidget(column, 1);
  outer->addStretch();
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(AppSpacing::md);
  layout->addStretch();

  const bool video = controller_->video();
  const ConsultationCallState state = controller_->state();
  auto* icon = new AppIconView(video ? AppIcon::video : AppIcon::phone, 48, AppColors::brand, column);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  const QString title = state == ConsultationCallState::ended ? QStringLiteral("تماس پایان یافت")
                        : (video ? QStringLiteral("تماس تصویری با ") : QStringLiteral("تماس صوتی با ")) + peerName_;
  layout->addWidget(textLabel(title, AppTextStyles::size20, column, "callTitle"));
  QLabel* explanation = textLabel(kExplanation, AppTextStyles::size13, column, "callExplanation");
  QPalette pal = explanation->palette();
  pal.setColor(QPalette::WindowText, AppColors::textSecondary);
  explanation->setPalette(pal);
  layout->addWidget(explanation);
  if (controller_->errorMessage()) {
    auto* hint = new AppHint(*controller_->errorMessage(), AppHintTone::error, column);
    hint->setObjectName(QStringLiteral("callError"));
    layout->addWidget(hint);
  }
  // Only the idle state says start; any other inactive state offers to call again.
  auto* start = new AppButton(state == ConsultationCallState::idle ? QStringLiteral("شروع تماس") : QStringLiteral("تماس دوباره"),
                              AppButtonVariant::primary, AppButtonSize::large, column);
  start->setObjectName(QStringLiteral("callStart"));
  start->setExpand(true);
  start->setLoading(starting_);
  // Disabled as well as loading, so a second press cannot emit startRequested while the page is
  // still starting the call.
  start->setEnabled(!starting_);
  connect(start, &AppButton::pressed, this, &ConsultationCallView::startRequested);
  layout->addWidget(start);
  if (state == ConsultationCallState::ended) {
    auto* back = new AppButton(QStringLiteral("بازگشت به جلسه\u200cها"), AppButtonVariant::secondary, AppButtonSize::large, column);
    back->setObjectName(QStringLiteral("callBack"));
    back->setExpand(true);
    connect(back, &AppButton::pressed, this, &ConsultationCallView::backRequested);
    layout->addWidget(back);
  }
  layout->addStretch();
  return page;
}

QWidget* ConsultationCallView::buildInCall() {
  auto* stage = new CallStage(controller_, peerName_, this);
  auto* layout = new QVBoxLayout(stage);
  layout->setContentsMargins(0, 0, 0, kControlsBottom);
  // Pushes the controls to the bottom edge, over what the stage paints.
  layout->addStretch();
  auto* row = new QHBoxLayout();
  row->setSpacing(kControlsGap);
  row->addStretch();
  ConsultationCallController* c = controller_;
  // Builds one control on the stage and appends it to the row, so the order of the calls below is
  // the order on screen, following the layout direction.
  auto add = [&](const char* name, AppIcon icon, const QString& label, bool highlighted, std::function<void()> action,
                 std::optional<AdaptiveColor> fill = std::nullopt) {
    auto* button = new CallRoundButton(icon, label, highlighted, fill, stage);
    button->setObjectName(QLatin1String(name));
    button->onTap = std::move(action);
    row->addWidget(button);
  };
  // Icon, label and highlight are read once here; after a toggle they change through the rebuild
  // that the controller's changed signal starts. Highlight means muted or camera off for these
  // two, but switched on for the speaker.
  add("callMic", c->muted() ? AppIcon::micOff : AppIcon::mic, c->muted() ? QStringLiteral("صدا قطع") : QStringLiteral("میکروفون"),
      c->muted(), [c] { c->toggleMute(); });
  if (c->video()) {
    add("callCamera", c->cameraOff() ? AppIcon::videoOff : AppIcon::video, QStringLiteral("دوربین"), c->cameraOff(), [c] { c->toggleCamera(); });
    add("callSwitch", AppIcon::cameraSwitch, QStringLiteral("چرخش"), false, [c] { c->switchCamera(); });
  } else {
    add("callSpeaker", c->speakerOn() ? AppIcon::volumeHigh : AppIcon::volumeLow, QStringLiteral("بلندگو"), c->speakerOn(),
        [c] { c->toggleSpeaker(); });
  }
  // Goes through the view and not to the controller, since ending must be confirmed.
  add("callEnd", AppIcon::phoneHangUp, QStringLiteral("پایان تماس"), false, [this] { confirmEndCall(); }, AppColors::danger);
  row->addStretch();
  layout->addLayout(row);
  return stage;
}

void ConsultationCallView::confirmEndCall() {
  // The view is passed as a parameter, not captured: parameters are kept in the coroutine's frame,
  // while captures would die with this temporary lambda at the first suspension.
  [](QPointer<ConsultationCallView> self) -> QCoro::Task<void> {
    ConfirmArgs ask;
    ask.title = QStringLiteral("پایان تماس");
    ask.message = QStringLiteral("آیا از پایان دادن به این تماس مطمئن هستید؟");
    ask.confirmLabel = QStringLiteral("بله، پایان بده");
    ask.destructive = true;
    const bool yes = co_await confirmAppAction(self, ask);
    // The question can stay open while the page closes or the controller is destroyed, so both
    // pointers are checked again before hanging up.
    if (!yes || !self || !self->controller_) co_return;
    co_await self->controller_->hangUp();
  }(this);
}

}  // namespace brivel
