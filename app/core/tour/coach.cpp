/*
 * Shows guided tours one at a time over the page they explain. A host schedules its tour when
 * built; after the delay the runner queues a job, and pump hands jobs to run, which waits for
 * targets and a clear screen, marks the tour seen and puts up the overlay. The overlay walks the
 * steps and emits done, which finish turns into the job's finished signal, and that wakes run.
 * Coaches enrol in a process-wide registry keyed by tour id. Coroutines sleep in waits_ and must
 * look again at closing_ and their guarded pointers after a wake.
 */
#include "app/core/tour/coach.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <coroutine>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach_store.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"

namespace brivel::tour {

namespace {

// The entries are plain pointers, so attach and the destructor must keep them in step with each
// coach's tour_ and lifetime.
QHash<QString, QList<Coach*>>& registry() {
  static QHash<QString, QList<Coach*>> entries;
  return entries;
}

quint64 nextSeq = 0;

CoachRunner* replacement = nullptr;

constexpr int kGrow = 6;
constexpr int kCardSide = 16;
constexpr int kCardMaxWidth = 380;
constexpr int kCardGap = 14;
constexpr int kCardBottom = 24;

// The card's own pairs (dark, light).
constexpr AdaptiveColor kCardFill{0xFF1C2431, 0xFFF8F9FB};
constexpr AdaptiveColor kCardBorder{0xFF36425A, 0xFFD6DAE9};

QLabel* cardLabel(const AppTextStyle& style, const AdaptiveColor& color, const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(style.font());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

// --- CoachHost -----------------------------------------------------------------------------

CoachHost::CoachHost(QString tourId, QWidget* child, QWidget* parent, std::chrono::milliseconds delay)
    : QWidget(parent), tourId_(std::move(tourId)), child_(child) {
  setObjectName(QStringLiteral("coachHost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  CoachRunner::instance().schedule(this, delay);
}

CoachHost::~CoachHost() { CoachRunner::instance().cancel(tourId_); }

std::optional<QString> CoachHost::tourOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* host = qobject_cast<const CoachHost*>(w)) return host->tourId();
  return std::nullopt;
}

// --- Coach ---------------------------------------------------------------------------------

Coach::Coach(int order, std::optional<CoachTip> tip, QWidget* child, QWidget* parent)
    : QWidget(parent), order_(order), seq_(nextSeq++), tip_(std::move(tip)), child_(child) {
  setObjectName(QStringLiteral("coachTarget"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  attach();
}

Coach::~Coach() {
  if (!tour_.isEmpty()) registry()[tour_].removeAll(this);
}

bool Coach::event(QEvent* event) {
  // ParentChange reaches only the widget that was moved, so a coach whose ancestor was put into a
  // host later catches up on Show.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) attach();
  return QWidget::event(event);
}

void Coach::attach() {
  // A coach without a tip never registers; focusStep counts on this when it reads tip() unchecked.
  if (!tip_) return;
  const QString tour = CoachHost::tourOf(parentWidget()).value_or(QString());
  // Staying in the same tour changes nothing, so repeated Show events add no duplicates and keep
  // the registration order.
  if (tour == tour_) return;
  if (!tour_.isEmpty()) registry()[tour_].removeAll(this);
  tour_ = tour;
  if (!tour_.isEmpty()) registry()[tour_].append(this);
}

bool Coach::isReady() const { return isVisible() && width() > 0 && height() > 0; }

QList<Coach*> Coach::registered(const QString& tourId) { return registry().value(tourId); }

// --- CoachRunner ---------------------------------------------------------------------------

CoachRunner::CoachRunner(CoachStore& store, TimerSource& timers, QObject* parent)
    : QObject(parent), store_(store), timers_(timers) {}

CoachRunner::~CoachRunner() {
  // Every waiting coroutine is run to its end here: a frame whose wake never comes is never
  // freed. Each one sees closing_ and returns.
  closing_ = true;
  queue_.clear();
  // The overlay is deleted here and now because it belongs to the host's window, not to the
  // runner; finish then finds no overlay and only completes the job, and the loop below resumes
  // its coroutine.
  if (active_) {
    if (active_->overlay) delete active_->overlay.data();
    finish(active_);
  }
  while (!waits_.isEmpty()) {
    const auto next = waits_.begin();
    const std::coroutine_handle<> handle = next.value();
    waits_.erase(next);
    handle.resume();
  }
}

// Suspends its coroutine until the runner wakes its id (once) or goes.
struct CoachRunner::Wake {
  CoachRunner* runner;
  quint64 id;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { runner->waits_.insert(id, handle); }
  void await_resume() const noexcept {}
};

void CoachRunner::wake(quint64 id) {
  // From the event loop, not inside whatever signalled; a second wake of the same id finds nothing.
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        if (const std::coroutine_handle<> handle = waits_.take(id)) handle.resume();
      },
      Qt::QueuedConnection);
}

CoachRunner& CoachRunner::instance() {
  if (replacement) return *replacement;
  static CoachRunner runner(CoachStore::instance(), TimerSource::system());
  return runner;
}

// The runner is not owned: restore nullptr before it is destroyed, or instance() returns a
// dangling reference.
void CoachRunner::useInstance(CoachRunner* runner) { replacement = runner; }

CoachOverlay* CoachRunner::activeOverlay() const { return active_ ? active_->overlay.data() : nullptr; }

QList<Coach*> CoachRunner::ready(const QString& tourId) {
  QList<Coach*> kept;
  for (Coach* coach : Coach::registered(tourId))
    if (coach->isReady()) kept.append(coach);
  // Equal orders fall back to creation order: orders 2, 1, 1 with seq 0, 1, 2 come out as seq 1,
  // 2, 0.
  std::stable_sort(kept.begin(), kept.end(), [](const Coach* a, const Coach* b) {
    return a->order() != b->order() ? a->order() < b->order() : a->seq() < b->seq();
  });
  return kept;
}

void CoachRunner::schedule(CoachHost* host, std::chrono::milliseconds delay) {
  // The task is not awaited; it runs on by itself. The id goes in by value, so it stays readable
  // after the host is gone.
  waitThenQueue(QPointer<CoachHost>(host), host->tourId(), delay);
}

QCoro::Task<void> CoachRunner::wait(std::chrono::milliseconds interval, QObject* until) {
  const quint64 id = ++lastWait_;
  Timer* timer = timers_.createTimer(this);
  connect(timer, &Timer::timeout, this, [this, id] { wake(id); });
  // A host that goes away ends the wait at once, so no step waits for a screen that is gone.
  if (until)
    connect(until, &QObject::destroyed, timer, [this, timer, id] {
      timer->stop();
      wake(id);
    });
  // The timer may start before the suspension, because wake only posts: the handle is in waits_ by
  // the time the post is handled.
  timer->startOnce(interval);
  co_await Wake{this, id};
  timer->deleteLater();
}

QCoro::Task<void> CoachRunner::waitThenQueue(QPointer<CoachHost> host, QString tourId, std::chrono::milliseconds delay) {
  co_await wait(delay, host);
  if (closing_ || !host) co_return;
  if (store_.seen(tourId) || !host) co_return;
  queue_.append(new Job(host, tourId, this));
  pump();
}

QCoro::Task<void> CoachRunner::pump() {
  // If tour B is queued while A is up, this second pump returns and the loop already running takes
  // B once A's run ends.
  if (busy_) co_return;
  busy_ = true;
  while (!closing_ && !queue_.isEmpty()) {
    QPointer<Job> job = queue_.takeFirst();
    if (!job) continue;
    if (job->host) co_await run(job);
    // A tour cancelled while it was up is only completed by finish; its job is deleted here, after
    // run has returned.
    if (job) job->deleteLater();
  }
  busy_ = false;
}

bool CoachRunner::covered(const QWidget* host) {
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
  const OverlayHost* overlays = OverlayHost::of(host);
  return overlays && overlays->layerCount() > 0;
}

QCoro::Task<void> CoachRunner::run(Job* rawJob) {
  QPointer<Job> job(rawJob);
  QList<Coach*> targets = ready(job->tourId);
  // With kTargetTries at 4 and kTargetWait at 500 ms, targets get about 2 seconds to appear before
  // the tour is given up, not marked seen, so it can be asked for again.
  for (int tries = 0; targets.isEmpty() && tries < kTargetTries; ++tries) {
    co_await wait(kTargetWait, job->host);
    if (closing_ || !job || !job->host) co_return;
    targets = ready(job->tourId);
  }
  if (targets.isEmpty() || !job->host) co_return;
  // Never over an open sheet, dialog or menu: the tour waits until they are closed.
  while (covered(job->host)) {
    // No limit on tries here: the tour keeps its turn, and later jobs stay queued behind it.
    co_await wait(kTargetWait, job->host);
    if (closing_ || !job || !job->host) co_return;
  }
  // Collected afresh, because the plain pointers found before the waits may belong to coaches
  // deleted since.
  targets = ready(job->tourId);
  if (targets.isEmpty()) co_return;
  // Seen before it is shown: an interrupted tour does not come back.
  store_.markSeen(job->tourId);
  if (!job->host || job->completed) co_return;

  QList<QPointer<Coach>> steps;
  for (Coach* coach : targets) steps.append(coach);
  active_ = job;
  // The constructor already runs focusStep, before done is connected. It finds a step because the
  // targets were checked with no suspension in between; keep it so, or a done emitted there is
  // lost.
  auto* overlay = new CoachOverlay(steps, job->host->window());
  job->overlay = overlay;
  connect(overlay, &CoachOverlay::done, this, [this, job] {
    if (job) finish(job);
  });
  overlay->show();
  overlay->raise();
  // A sheet, dialog or menu opened while the tour is up, or its screen hidden (a tab switched
  // away, its old content waiting for deletion): the tour steps aside until it closes or the
  // screen is back, so its spotlight never paints over the sheet or another tab and keys reach
  // them.
  Timer* watch = timers_.createTimer(overlay);
  QPointer<CoachHost> host = job->host;
  // An ended tour's overlay waits for its deletion hidden: the watch must not show it again
  // (before an event loop runs, that deletion waits for ever).
  connect(watch, &Timer::timeout, overlay, [host, overlay, job] {
    if (!host || !job || job->completed) return;
    const bool under = covered(host) || !host->isVisible();
    if (under && overlay->isVisible()) {
      overlay->hide();
    } else if (!under && !overlay->isVisible()) {
      overlay->show();
      overlay->raise();
    }
  });
  watch->startRepeating(kCoverCheck);
  const quint64 id = ++lastWait_;
  connect(job.data(), &Job::finished, this, [this, id] { wake(id); });
  // A job completed before this line has already emitted finished, and waiting for it would never
  // end.
  if (!job->completed) co_await Wake{this, id};
  active_ = nullptr;
}

void CoachRunner::finish(Job* job) {
  // finish can be called from inside the overlay's own signal, so the overlay is hidden now and
  // deleted later, once its methods have returned.
  if (job->overlay) {
    job->overlay->hide();
    job->overlay->deleteLater();
    job->overlay = nullptr;
  }
  if (job->completed) return;
  job->completed = true;
  Q_EMIT job->finished();
}

// Goes by tour id, so each queued job for that tour is dropped. A tour still in its delay is not
// in the queue; its coroutine stops when it finds the host gone.
void CoachRunner::cancel(const QString& tourId) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (*it && (*it)->tourId == tourId) {
      (*it)->deleteLater();
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  if (active_ && active_->tourId == tourId) finish(active_);
}

// --- CoachOverlay --------------------------------------------------------------------------

CoachOverlay::CoachOverlay(QList<QPointer<Coach>> steps, QWidget* window) : QWidget(window), steps_(std::move(steps)) {
  setObjectName(QStringLiteral("coachOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(window->rect());
  window->installEventFilter(this);
  // Keys go to the focused widget, which is on the page below: they are stopped on the way.
  qApp->installEventFilter(this);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("coachCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  card_->setStyleSheet(QStringLiteral("#coachCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(QColor(kCardFill).name(), QColor(kCardBorder).name())
                           .arg(AppRadius::lg));
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(0);
  title_ = cardLabel(AppTextStyles::size14, AppColors::textPrimary, QStringLiteral("coachTitle"), card_);
  body_ = cardLabel(AppTextStyles::size13, AppColors::textSecondary, QStringLiteral("coachBody"), card_);
  counter_ = cardLabel(AppTextStyles::size11, AppColors::textMuted, QStringLiteral("coachCounter"), card_);
  counter_->setWordWrap(false);
  column->addWidget(title_);
  column->addSpacing(AppSpacing::sm);
  column->addWidget(body_);
  column->addSpacing(AppSpacing::lg);
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  row->addWidget(counter_);
  row->addStretch(1);
  skip_ = new AppButton(QStringLiteral("رد کردن"), AppButtonVariant::tertiary, AppButtonSize::small, card_);
  skip_->setObjectName(QStringLiteral("coachSkip"));
  next_ = new AppButton(QStringLiteral("بعدی"), AppButtonVariant::primary, AppButtonSize::small, card_);
  next_->setObjectName(QStringLiteral("coachNext"));
  row->addWidget(skip_);
  row->addSpacing(AppSpacing::sm);
  row->addWidget(next_);
  column->addLayout(row);
  connect(skip_, &AppButton::pressed, this, &CoachOverlay::skip);
  connect(next_, &AppButton::pressed, this, &CoachOverlay::next);
  card_->hide();
  focusStep();
}

void CoachOverlay::focusStep() {
  // A step whose target has gone, is hidden or is empty is passed over.
  while (index_ < stepCount() && (!steps_[index_] || !steps_[index_]->isReady())) ++index_;
  if (index_ >= stepCount()) {
    skip();
    return;
  }
  Coach* target = steps_[index_];
  // Goes through each scroll area outward from the target. This comes before the mapping below,
  // because scrolling moves the target.
  for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(target);
  const QPoint origin = target->mapTo(parentWidget(), QPoint(0, 0)) - pos();
  // A 50 x 30 target at (100, 200) gives a 62 x 42 highlight at (94, 194).
  rect_ = QRect(origin, target->size()).adjusted(-kGrow, -kGrow, kGrow, kGrow);

  // Position in the full list decides: steps that are passed over still count, so the counter can
  // go from 1 to 3 of 3.
  const bool last = index_ == stepCount() - 1;
  title_->setText(target->tip()->title);
  body_->setText(target->tip()->body);
  counter_->setText(toPersianDigits(QString::number(index_ + 1)) + QStringLiteral(" از ") +
                    toPersianDigits(QString::number(stepCount())));
  skip_->setVisible(!last);
  next_->setLabel(last ? QStringLiteral("متوجه شدم") : QStringLiteral("بعدی"));
  card_->show();
  layoutCard();
  update();
  takeFocus();
}

void CoachOverlay::takeFocus() {
  // The constructor's focusStep comes here while the overlay is hidden; showEvent then takes the
  // focus, and does so again when the watch brings the tour back.
  if (!isVisible()) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == skip_ || focus == next_)) return;
  next_->setFocus(Qt::OtherFocusReason);
}

void CoachOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  takeFocus();
}

bool CoachOverlay::holdsKey(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || !isVisible() || widget->window() != window()) return false;
  const bool inCard = widget == card_ || card_->isAncestorOf(widget);
  if (type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      // Escape leaves the tour wherever the keyboard is, as the skip button does.
      skip();
      return true;
    }
    // With two buttons, forward and backward lead to the same place: from next to skip if it is
    // shown, otherwise to next.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      // Tab goes round the tip's buttons only.
      const bool onNext = QApplication::focusWidget() == next_;
      (onNext && skip_->isVisible() ? static_cast<QWidget*>(skip_) : next_)->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (inCard) return false;
  // A key meant for the page below: the tip's button takes the keyboard instead.
  if (type == QEvent::KeyPress) takeFocus();
  return true;
}

QRect CoachOverlay::cardGeometry(const QRect& target, const QSize& screen, int cardHeight) {
  // On a 400 x 800 screen the card is min(380, 368) = 368 wide and starts at x = 16.
  const int width = std::min(kCardMaxWidth, screen.width() - 2 * kCardSide);
  const int left = (screen.width() - width) / 2;
  // For a 120 high card on that screen: a target 40 high at y = 100 puts it below at 154, the same
  // target at y = 600 puts it above at 466, and a target over 400 high leaves it at the foot, at
  // 656.
  const bool tall = target.height() > screen.height() * 0.5;
  const bool placeBelow = target.center().y() < screen.height() * 0.55;
  int top = 0;
  if (tall)
    top = screen.height() - kCardBottom - cardHeight;
  else if (placeBelow)
    top = target.bottom() + 1 + kCardGap;
  else
    top = target.top() - kCardGap - cardHeight;
  return {left, top, width, cardHeight};
}

void CoachOverlay::layoutCard() {
  if (rect_.isEmpty()) return;
  // The texts wrap, so the height depends on the width. The width must be worked out as in
  // cardGeometry, or the card gets a height meant for another width.
  const int width = std::min(kCardMaxWidth, this->width() - 2 * kCardSide);
  const int height = card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(width)
                                                          : card_->sizeHint().height();
  card_->setGeometry(cardGeometry(rect_, size(), height));
}

void CoachOverlay::next() {
  if (index_ < stepCount() - 1) {
    ++index_;
    rect_ = QRect();
    focusStep();
    return;
  }
  skip();
}

void CoachOverlay::skip() {
  // The buttons, Escape, a click on the dimming and an exhausted step list all lead here; done
  // goes out once.
  if (finished_) return;
  finished_ = true;
  Q_EMIT done();
}

bool CoachOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (holdsKey(watched, event)) return true;
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // Set first, because layoutCard reads the new size. It also puts the overlay at the window's
    // origin, so the mapped position below needs no correction by pos().
    setGeometry(parentWidget()->rect());
    if (index_ < stepCount() && steps_[index_]) {
      Coach* target = steps_[index_];
      rect_ = QRect(target->mapTo(parentWidget(), QPoint(0, 0)), target->size()).adjusted(-kGrow, -kGrow, kGrow, kGrow);
    }
    layoutCard();
  }
  return QWidget::eventFilter(watched, event);
}

void CoachOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath scrim;
  scrim.addRect(QRectF(rect()));
  if (rect_.isEmpty()) {
    painter.fillPath(scrim, QColor(0, 0, 0, 184));
    return;
  }
  // The target is cut out of the dimming, not painted over, so the page itself shows through
  // undimmed.
  QPainterPath hole;
  hole.addRoundedRect(QRectF(rect_), 10, 10);
  painter.fillPath(scrim.subtracted(hole), QColor(0, 0, 0, 184));
  painter.setPen(QPen(QColor(AppColors::brand), 2));
  painter.drawPath(hole);
}

// A click on the dimming ends the tour and still reaches what is below it, so the first click
// on the page is not lost.
void CoachOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  QWidget* page = parentWidget();
  const QPoint at = mapTo(page, event->position().toPoint());
  // Hidden before the lookup, or childAt would find the overlay itself on top.
  hide();
  QWidget* below = page->childAt(at);
  skip();
  if (below == nullptr) return;
  // Noted before the press is forwarded, since handling it may delete the widget; the guarded
  // pointer is then null and the release goes nowhere.
  pressed_ = below;
  forward(below, event);
}

void CoachOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (QWidget* below = pressed_.data()) {
    pressed_ = nullptr;
    forward(below, event);
  }
}

void CoachOverlay::forward(QWidget* below, QMouseEvent* event) {
  // The event's own position is relative to the overlay, so it is worked out again for the widget
  // from the global one.
  const QPointF local = below->mapFromGlobal(event->globalPosition());
  QMouseEvent copy(event->type(), local, local, event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                   event->pointingDevice());
  QCoreApplication::sendEvent(below, &copy);
}

}  // namespace brivel::tour
