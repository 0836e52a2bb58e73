#include "app/core/widgets/app_wizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

enum class StepState { done, current, ahead };

StepState stateOf(int index, int current) {
  if (index < current) return StepState::done;
  return index == current ? StepState::current : StepState::ahead;
}

struct NodeLook {
  QColor fill;
  QColor border;
  qreal borderWidth;
  QColor content;
};

NodeLook lookOf(StepState state, const AppWizardStyle& st) {
  const QColor success = AppColors::success.resolved();
  switch (state) {
    case StepState::done:
      return {success, success, 1, QColor(Qt::white)};
    case StepState::current:
      return {atOpacity(success, st.currentFillOpacity), success, 2, success};
    case StepState::ahead:
      break;
  }
  return {AppColors::surfaceRaised.resolved(), AppColors::outline.resolved(), 1, AppColors::textSecondary.resolved()};
}

QColor connectorColor(bool green) {
  return green ? AppColors::success.resolved() : AppColors::outline.resolved();
}

// `inner` centred in a row, at most `maxWidth` wide, with `margins` around it.
QWidget* centred(QWidget* inner, int maxWidth, QMargins margins, QWidget* parent = nullptr) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(margins);
  row->setSpacing(0);
  inner->setMaximumWidth(maxWidth);
  row->addStretch(1);
  // At the top of its row: a body whose height follows its width (wrapped text, a tile grid) is
  // never centred in the taller row that width asks for, leaving a band above it.
  row->addWidget(inner, 10000, Qt::AlignTop);
  row->addStretch(1);
  return box;
}

}  // namespace

// The bodies of the shown step and, while the cross-fade runs, of the step before, one over the
// other at the same place.
class WizardBodyStack : public QWidget {
 public:
  WizardBodyStack(int fadeMs, QWidget* parent) : QWidget(parent), fade_(new MotionAnimation(fadeMs, this)) {
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { applyFade(); });
    connect(fade_, &QAbstractAnimation::finished, this, [this] { endFade(); });
  }

  void show(QWidget* body, bool fade) {
    if (body == current_) return;
    endFade();
    leaving_ = current_;
    current_ = body;
    if (current_ != nullptr) {
      current_->setParent(this);
      current_->setGeometry(rect());
      current_->show();
    }
    if (leaving_ != nullptr && !fade) drop(leaving_);
    if (leaving_ != nullptr) {
      leaving_->setGraphicsEffect(new MotionEffect(leaving_));
      if (current_ != nullptr) current_->setGraphicsEffect(new MotionEffect(current_));
      applyFade();
      fade_->play();
    }
    updateGeometry();
  }

  QSize sizeHint() const override { return current_ ? current_->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return current_ ? current_->minimumSizeHint() : QSize(); }
  bool hasHeightForWidth() const override { return current_ && current_->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return current_ ? current_->heightForWidth(width) : 0; }

 protected:
  // The body grew or shrank (a row added, a message shown): so does the stack.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* w : {current_.data(), leaving_.data()}) {
      if (w != nullptr) w->setGeometry(rect());
    }
  }

 private:
  void applyFade() {
    const qreal t = fade_->t();
    if (leaving_ != nullptr) {
      if (auto* e = qobject_cast<MotionEffect*>(leaving_->graphicsEffect())) e->setOpacity(1 - t);
    }
    if (current_ != nullptr) {
      if (auto* e = qobject_cast<MotionEffect*>(current_->graphicsEffect())) e->setOpacity(t);
    }
  }
  // Later, not at once: the step may change from a button inside the old body, whose press is
  // still being handled (and with instant motion the fade ends right here).
  static void drop(QPointer<QWidget>& body) {
    if (body == nullptr) return;
    body->hide();
    body->deleteLater();
    body = nullptr;
  }
  void endFade() {
    if (fade_->state() == QAbstractAnimation::Running) fade_->stop();
    drop(leaving_);
    // At rest the body paints directly: a graphics effect would lose its right-to-left painting.
    if (current_ != nullptr && current_->graphicsEffect() != nullptr) current_->setGraphicsEffect(nullptr);
  }

  MotionAnimation* fade_;
  QPointer<QWidget> current_;
  QPointer<QWidget> leaving_;
};

// The action bar: a surface with a line along its top edge, the back button at the start side
// and the forward button after it (taking the rest of a narrow bar).
class WizardActionBar : public QWidget {
 public:
  WizardActionBar(const AppWizardStyle& style, QWidget* parent) : QWidget(parent), style_(style) {
    back_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::large);
    back_->setObjectName(QStringLiteral("wizardBack"));
    next_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::large);
    next_->setObjectName(QStringLiteral("wizardNext"));
    auto* inner = new QWidget;
    row_ = new QHBoxLayout(inner);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(AppSpacing::md);
    row_->addWidget(back_);
    row_->addStretch(1);
    row_->addWidget(next_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(centred(inner, style_.maxWidth, QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  AppButton* back() const { return back_; }
  AppButton* next() const { return next_; }
  bool isNarrow() const { return width() < style_.narrowBar; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const bool narrow = isNarrow();
    next_->setExpand(narrow);
    // The stretch between the buttons gives way to the forward button on a narrow bar.
    row_->setStretch(1, narrow ? 0 : 1);
    row_->setStretch(2, narrow ? 1 : 0);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppColors::surface.resolved());
    p.fillRect(QRect(0, 0, width(), 1), AppColors::border.resolved());
  }

 private:
  AppWizardStyle style_;
  AppButton* back_;
  AppButton* next_;
  QHBoxLayout* row_;
};

WizardTimeline::WizardTimeline(AppWizardStyle style, QWidget* parent)
    : QWidget(parent), style_(style), change_(new MotionAnimation(style.changeMs, this)) {
  setObjectName(QStringLiteral("wizardTimeline"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(change_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void WizardTimeline::setSteps(const QStringList& steps) {
  steps_ = steps;
  updateGeometry();
  update();
}

void WizardTimeline::setCurrent(int current) {
  if (current == current_) return;
  from_ = current_;
  current_ = current;
  change_->play();
  update();
}

void WizardTimeline::setTappable(bool tappable) {
  tappable_ = tappable;
  if (!tappable_) unsetCursor();
}

QSize WizardTimeline::sizeHint() const {
  const int titleHeight = int(std::ceil(style_.title.lineSpacing()));
  return {int(steps_.size()) * 72, style_.circle + style_.titleGap + titleHeight};
}

QSize WizardTimeline::minimumSizeHint() const { return {int(steps_.size()) * style_.circle, sizeHint().height()}; }

int WizardTimeline::nodeAt(QPoint point) const {
  const int n = int(steps_.size());
  if (n == 0 || !rect().contains(point)) return -1;
  const int fromLeft = std::clamp(point.x() * n / std::max(1, width()), 0, n - 1);
  return layoutDirection() == Qt::RightToLeft ? n - 1 - fromLeft : fromLeft;
}

QPoint WizardTimeline::nodeCentre(int index) const {
  const int n = std::max(1, int(steps_.size()));
  const qreal w = qreal(width()) / n;
  const int fromLeft = layoutDirection() == Qt::RightToLeft ? n - 1 - index : index;
  return QPointF(w * fromLeft + w / 2, style_.circle / 2.0).toPoint();
}

void WizardTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setLayoutDirection(layoutDirection());
  const int n = int(steps_.size());
  if (n == 0) return;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const qreal t = change_->state() == QAbstractAnimation::Running ? change_->t() : 1.0;
  const qreal w = qreal(width()) / n;
  const qreal r = style_.circle / 2.0;
  const QFont titleFont = style_.title.font();
  const QFontMetricsF metrics(titleFont);

  for (int i = 0; i < n; ++i) {
    const QPointF c(nodeCentre(i));
    const qreal left = c.x() - w / 2;
    const qreal right = c.x() + w / 2;
    const StepState was = stateOf(i, from_);
    const StepState now = stateOf(i, current_);

    // Connectors: toward the start side (before) and the end side (after).
    const auto connector = [&](bool before) {
      if (before ? i == 0 : i == n - 1) return;
      const bool greenWas = before ? i <= from_ : i < from_;
      const bool greenNow = before ? i <= current_ : i < current_;
      const QColor color = blend(connectorColor(greenWas), connectorColor(greenNow), t);
      const bool leftSide = before == rtl;  // before lies right of the circle in right to left
      const qreal x1 = leftSide ? left : c.x() + r;
      const qreal x2 = leftSide ? c.x() - r : right;
      p.fillRect(QRectF(x1, c.y() - style_.connector / 2.0, x2 - x1, style_.connector), color);
    };
    connector(true);
    connector(false);

    const NodeLook a = lookOf(was, style_);
    const NodeLook b = lookOf(now, style_);
    const qreal borderWidth = a.borderWidth + (b.borderWidth - a.borderWidth) * t;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(blend(a.border, b.border, t), borderWidth));
    p.setBrush(blend(a.fill, b.fill, t));
    p.drawEllipse(circle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));

    const auto content = [&](StepState state, const QColor& color, qreal opacity) {
      if (opacity <= 0) return;
      p.save();
      p.setOpacity(opacity);
      if (state == StepState::done) {
        paintAppIcon(p, AppIcon::check, circle.adjusted(9, 9, -9, -9), color, 2);
      } else {
        p.setPen(color);
        p.setFont(AppTextStyles::size13.font());
        p.drawText(circle, Qt::AlignCenter, toPersianDigits(QString::number(i + 1)));
      }
      p.restore();
    };
    const bool sameKind = (was == StepState::done) == (now == StepState::done);
    if (sameKind) {
      content(now, blend(a.content, b.content, t), 1);
    } else {
      content(was, a.content, 1 - t);
      content(now, b.content, t);
    }

    const QColor titleColor = blend(i <= from_ ? AppColors::textPrimary.resolved() : AppColors::textSecondary.resolved(),
                                    i <= current_ ? AppColors::textPrimary.resolved() : AppColors::textSecondary.resolved(), t);
    p.setPen(titleColor);
    p.setFont(titleFont);
    const QRectF titleBox(left + 2, circle.bottom() + style_.titleGap, w - 4, metrics.lineSpacing());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               metrics.elidedText(steps_.at(i), Qt::ElideRight, titleBox.width()));
  }
}

void WizardTimeline::mouseMoveEvent(QMouseEvent* event) {
  const int node = nodeAt(event->position().toPoint());
  if (tappable_ && node >= 0 && node != current_) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void WizardTimeline::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tappable_) return;
  const int node = nodeAt(event->position().toPoint());
  if (node >= 0 && node != current_) Q_EMIT stepTapped(node);
}

AppWizard::AppWizard(QStringList steps, AppWizardStyle style, QWidget* parent)
    : QWidget(parent), style_(style), steps_(std::move(steps)) {
  setObjectName(QStringLiteral("appWizard"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addSpacing(0);  // the floating chrome's top inset

  timeline_ = new WizardTimeline(style_);
  column_->addWidget(centred(timeline_, style_.maxWidth, QMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::sm)));

  bodies_ = new WizardBodyStack(style_.changeMs, nullptr);
  bodies_->setObjectName(QStringLiteral("wizardBody"));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("wizardScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The body stands at the top of the scrolling area, as tall as it needs at its width (a fixed
  // height would cap it at the height it wants at its preferred width).
  bodies_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("wizardContent"));
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->addWidget(centred(bodies_, style_.maxWidth, QMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg)));
  contentColumn->addStretch(1);
  scroll_->setWidget(content);
  scroll_->viewport()->setObjectName(QStringLiteral("wizardViewport"));
  // The page's ground shows through; the body draws its own cards.
  scroll_->setStyleSheet(QStringLiteral("#wizardScroll, #wizardViewport, #wizardContent { background: transparent; }"));
  column_->addWidget(scroll_, 1);

  hintSlot_ = new QWidget;
  auto* hintRow = new QHBoxLayout(hintSlot_);
  hintRow->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
  hintRow->setSpacing(0);
  // Centred like the body: stretches on both sides of the hint.
  hintRow->addStretch(1);
  hintRow->addStretch(1);
  column_->addWidget(hintSlot_);
  hintSlot_->hide();

  bar_ = new WizardActionBar(style_, this);
  column_->addWidget(bar_);

  connect(bar_->back(), &AppButton::pressed, this, &AppWizard::backRequested);
  connect(bar_->next(), &AppButton::pressed, this, &AppWizard::nextRequested);
  connect(timeline_, &WizardTimeline::stepTapped, this, &AppWizard::stepTapped);
  timeline_->setSteps(steps_);
  refresh();
}

AppWizard::~AppWizard() = default;

AppButton* AppWizard::backButton() const { return bar_->back(); }
AppButton* AppWizard::nextButton() const { return bar_->next(); }

QString AppWizard::backLabel(int currentStep) {
  return currentStep > 0 ? QStringLiteral("مرحله قبل") : QStringLiteral("انصراف");
}

QString AppWizard::nextLabelFor(int currentStep, int stepCount, const std::optional<QString>& nextLabel) {
  if (nextLabel.has_value()) return *nextLabel;
  return currentStep >= stepCount - 1 ? QStringLiteral("پایان") : QStringLiteral("ذخیره و ادامه");
}

void AppWizard::setSteps(const QStringList& steps) {
  steps_ = steps;
  timeline_->setSteps(steps_);
  refresh();
}

namespace {

// The name that finds `focused` again in a rebuilt body: its own, else its nearest named ancestor
// inside `body`.
QString focusKey(QWidget* focused, QWidget* body) {
  for (QWidget* w = focused; w && w != body; w = w->parentWidget())
    if (!w->objectName().isEmpty()) return w->objectName();
  return {};
}

}  // namespace

void AppWizard::setStep(int currentStep, QWidget* body) {
  const bool newStep = currentStep != current_;
  // The same step built again (a switch turned, an upload ended) stays where the user was: the
  // control with the focus keeps it and the view does not scroll, where hiding the old body would
  // hand the focus to the next field (selecting its text) and scroll to it.
  QWidget* focused = QApplication::focusWidget();
  const bool keep = !newStep && body_ && body && focused && body_->isAncestorOf(focused);
  const QString key = keep ? focusKey(focused, body_) : QString();
  const int scrolled = scroll_->verticalScrollBar()->value();
  if (keep) setFocus(Qt::OtherFocusReason);
  current_ = currentStep;
  body_ = body;
  bodies_->show(body, newStep);
  if (keep) {
    QWidget* again = key.isEmpty() ? nullptr : body->findChild<QWidget*>(key);
    if (again && !(again->focusPolicy() & Qt::TabFocus)) {
      QWidget* inside = nullptr;
      for (QWidget* w : again->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) {
          inside = w;
          break;
        }
      again = inside;
    }
    if (again) again->setFocus(Qt::OtherFocusReason);
    scroll_->verticalScrollBar()->setValue(scrolled);
    // The new body's height settles with its layout: the position is set again once it has.
    QPointer<QScrollArea> area(scroll_);
    QTimer::singleShot(0, this, [area, scrolled] {
      if (area) area->verticalScrollBar()->setValue(scrolled);
    });
  }
  timeline_->setCurrent(current_);
  refresh();
  // A step is set after the action bar was made, so its controls came after the bar's buttons in
  // the focus chain; Tab follows reading order: the step, then back and next.
  if (body) {
    QWidget* last = nullptr;
    for (QWidget* w = window()->nextInFocusChain(); w && w != window(); w = w->nextInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) && body->isAncestorOf(w)) last = w;
    if (last) {
      QWidget::setTabOrder(last, bar_->back());
      QWidget::setTabOrder(bar_->back(), bar_->next());
    }
  }
}

void AppWizard::setNextLabel(std::optional<QString> label) {
  nextLabel_ = std::move(label);
  refresh();
}

void AppWizard::setBusy(bool busy) {
  busy_ = busy;
  refresh();
}

void AppWizard::setError(const QString& error) {
  if (error == error_) return;
  error_ = error;
  delete hint_;
  hint_ = nullptr;
  if (!error_.isEmpty()) {
    hint_ = new AppHint(error_, AppHintTone::error);
    hint_->setObjectName(QStringLiteral("wizardError"));
    hint_->setMaximumWidth(style_.maxWidth);
    static_cast<QHBoxLayout*>(hintSlot_->layout())->insertWidget(1, hint_, 10000);
  }
  hintSlot_->setVisible(hint_ != nullptr);
}

void AppWizard::setStepTapsEnabled(bool enabled) {
  stepTaps_ = enabled;
  refresh();
}

bool AppWizard::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) followScope();
  return QWidget::event(event);
}

void AppWizard::followScope() {
  ChromeScope* scope = ChromeScope::maybeOf(this);
  if (scope == scope_) return;
  if (scope_ != nullptr) disconnect(scope_, nullptr, this, nullptr);
  scope_ = scope;
  if (scope_ != nullptr) connect(scope_, &ChromeScope::insetsChanged, this, &AppWizard::applyInset);
  applyInset();
}

void AppWizard::applyInset() {
  topInset_ = scope_ != nullptr ? std::max(0, scope_->top()) : 0;
  if (QSpacerItem* gap = column_->itemAt(0)->spacerItem()) {
    gap->changeSize(0, topInset_, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->invalidate();
  }
}

void AppWizard::refresh() {
  const Qt::LayoutDirection direction = layoutDirection();
  const Qt::LayoutDirection opposite = direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
  AppButton* back = bar_->back();
  back->setLabel(backLabel(current_));
  back->setIcon(endChevron(opposite));
  back->setEnabled(!busy_);
  AppButton* next = bar_->next();
  next->setLabel(nextLabelFor(current_, stepCount(), nextLabel_));
  const bool last = current_ >= stepCount() - 1;
  next->setTrailing(last ? std::nullopt : std::optional<AppIcon>(endChevron(direction)));
  next->setLoading(busy_);
  timeline_->setTappable(stepTaps_ && !busy_);
}

}  // namespace brivel
