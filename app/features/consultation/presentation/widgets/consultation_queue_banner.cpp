/*
 * Keeps a small panel in step with the consultation sessions that the repository returns. The
 * constructor, the resume signal and every twentieth foreground tick start a load; its answer
 * replaces sessions_, starts or stops the pulse and calls rebuild(), which throws the old content
 * away and builds the form that fits. waiting() and active() derive their groups from sessions_ at
 * each call, so there is no second copy to drift. Between loads onTick() rewrites just the clock
 * badges, pairing them with the running rows by index, so sessions_ must not change without a
 * rebuild().
 */
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/core/widgets/app_flow.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

const QString kConsultationQueue = QStringLiteral("/companion/reserves?kind=consultation");

// The pulsing dot: its opacity comes from the banner.
class BannerDot : public QWidget {
 public:
  // Takes a function instead of a number, so a pulse frame needs just an update() call and each
  // paint fetches the opacity of that moment.
  BannerDot(AdaptiveColor color, std::function<qreal()> opacity) : color_(color), opacity_(std::move(opacity)) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(color_.resolved(), opacity_()));
    p.drawEllipse(rect());
  }

 private:
  AdaptiveColor color_;
  std::function<qreal()> opacity_;
};

}  // namespace

// --- Banner ---------------------------------------------------------------------------------

ConsultationQueueBanner::ConsultationQueueBanner(std::function<void()> onOpen, std::shared_ptr<CompanionConsultationRepository> repository,
                                                 QWidget* parent)
    : ConsultationQueueBanner(std::move(onOpen), std::move(repository), Clock::system(), TimerSource::system(), parent) {}

// The clock is kept by reference and must outlive the banner; timers is used here alone, to create
// the tick. A null repository is replaced by a new one, so later code can use repository_ without
// a check.
ConsultationQueueBanner::ConsultationQueueBanner(std::function<void()> onOpen, std::shared_ptr<CompanionConsultationRepository> repository,
                                                 const Clock& clock, TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      onOpen_(std::move(onOpen)),
      repository_(repository ? std::move(repository) : std::make_shared<CompanionConsultationRepository>()),
      clock_(clock),
      tick_(timers.createTimer(this)),
      pulse_(new MotionAnimation(kPulseMs, this)),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("consultationQueueBanner"));
  layout_->setContentsMargins(0, 0, 0, 0);
  pulse_->setRepeating(true);
  // runLoad() starts the pulse before rebuild() has made a dot, so a frame may arrive while dot_
  // is still null.
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this] {
    if (dot_) dot_->update();
  });
  connect(tick_, &Timer::timeout, this, &ConsultationQueueBanner::onTick);
  // Ticks are ignored in the background, so the rows may be old on return; this load does not wait
  // for the next twentieth tick.
  connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &ConsultationQueueBanner::load);
  load();
  // The timer itself keeps running in the background; onTick() is what turns those ticks away.
  tick_->startRepeating(kTick);
  // While the first answer is outstanding sessions_ is empty, and this call hides the banner.
  rebuild();
}

ConsultationQueueBanner::~ConsultationQueueBanner() = default;

QString ConsultationQueueBanner::fa(qint64 n) { return formatPersianNumber(double(n), 0); }

// Cuts to whole seconds and shows a negative time as zero: 65500 ms gives 65 s and "01:05", and -3
// s gives "00:00". The width of 2 is a minimum, so 100 minutes keep their three digits.
QString ConsultationQueueBanner::clockText(std::chrono::milliseconds d) {
  const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool ConsultationQueueBanner::pulsing() const { return pulse_->state() != QAbstractAnimation::Stopped; }

// The opacity swings between 0.35 and 1. On an even run t = 0.25 gives 0.35 + 0.65 * 0.25 =
// 0.5125, on an odd run 0.35 + 0.65 * 0.75 = 0.8375. An even run ends at 1 where the odd one
// begins, so the turn has no jump. While stopped, the value held by runLoad() is returned.
qreal ConsultationQueueBanner::dotOpacity() const {
  if (!pulsing()) return heldOpacity_;
  // One run of the animation each way: up on even runs, down on odd ones.
  const qreal t = pulse_->t();
  const qreal rise = pulse_->currentLoop() % 2 == 0 ? t : 1 - t;
  return 0.35 + 0.65 * rise;
}

// A paid row counts as waiting when it may also be started; paid rows without canStart affect
// neither the form nor the badge number. Before the first answer the list is empty.
QList<ConsultationSessionRow> ConsultationQueueBanner::waiting() const {
  QList<ConsultationSessionRow> out;
  for (const ConsultationSessionRow& r : sessions_.value_or(QList<ConsultationSessionRow>{}))
    if (r.status == ConsultationStatus::paid && r.canStart) out.append(r);
  return out;
}

QList<ConsultationSessionRow> ConsultationQueueBanner::active() const {
  QList<ConsultationSessionRow> out;
  for (const ConsultationSessionRow& r : sessions_.value_or(QList<ConsultationSessionRow>{}))
    if (r.status == ConsultationStatus::active) out.append(r);
  return out;
}

void ConsultationQueueBanner::load() { runLoad(); }

QCoro::Task<void> ConsultationQueueBanner::runLoad() {
  // The banner may be destroyed during the await. The QPointer reveals that, and the local
  // shared_ptr keeps the repository alive until the call has finished.
  QPointer<ConsultationQueueBanner> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Tickets number the loads in the order they start. If load 2 answers before load 1, applied_
  // becomes 2 and answer 1 is dropped because 1 < 2; if load 1 answers first, both are applied in
  // turn.
  const quint64 ticket = ++issued_;
  ++inFlight_;
  std::optional<QList<ConsultationSessionRow>> rows;
  try {
    rows = co_await repository->loadSessions();
  } catch (...) {
  }
  // This check comes before any member is touched, the counter included.
  if (!self) co_return;
  --inFlight_;
  // Overlapping loads: an answer older than one already shown is dropped.
  if (ticket < applied_) co_return;
  if (!rows) {
    // A failure counts just while nothing has been loaded yet. Later failures leave the last good
    // rows on screen.
    if (!sessions_) failed_ = true;
    co_return;
  }
  applied_ = ticket;
  sessions_ = std::move(rows);
  failed_ = false;
  if (!waiting().isEmpty()) {
    // A pulse that already runs is left alone, so a reload does not restart its rhythm.
    if (!pulsing()) pulse_->play();
  } else if (pulsing()) {
    // The opacity must be read before stop(): once stopped, dotOpacity() returns heldOpacity_
    // itself, and the level the dot had reached would be lost.
    heldOpacity_ = dotOpacity();
    pulse_->stop();
  }
  rebuild();
}

void ConsultationQueueBanner::onTick() {
  // Returning before the count means that ticks_ measures foreground seconds, and the reload
  // interval with it.
  if (!AppLifecycle::instance().isActive()) return;
  ++ticks_;
  if (ticks_ % kReloadTicks == 0) {
    // A reload tick leaves the clocks as they are; the rebuild after the answer, or the next tick,
    // brings them up to date.
    load();
    return;
  }
  if (active().isEmpty()) return;
  // Only the clocks move: the tiles stay.
  const QList<ConsultationSessionRow> running = active();
  // Badge i belongs to running row i, because busyBox() creates the tiles in the order of
  // active(). With five running rows there are three badges, so the loop ends after the third.
  for (int i = 0; i < clocks_.size() && i < running.size(); ++i) {
    const auto left = running[i].remaining(clock_);
    clocks_[i]->setLabel(left ? clockText(*left) : QStringLiteral("--:--"));
    // Red starts below five minutes: 4:59 warns, exactly 5:00 does not. activeTile() applies the
    // same rule and must change together with this one.
    clocks_[i]->setColor(left && *left < std::chrono::minutes(5) ? AppColors::danger : AppColors::success);
  }
}

void ConsultationQueueBanner::open() {
  if (onOpen_) return onOpen_();
  // With neither a callback nor an existing router the press does nothing.
  if (AppRouter* router = AppRouter::existing()) router->go(kConsultationQueue);
}

void ConsultationQueueBanner::rebuild() {
  ++builds_;
  // Deleting the content also deletes the dot, buttons and badges inside it, so every pointer and
  // list that refers to them is reset before anything can use it.
  delete content_;
  content_ = nullptr;
  dot_ = nullptr;
  open_ = nullptr;
  enter_.clear();
  clocks_.clear();
  if (failed_ || !sessions_) {
    form_ = Form::hidden;
    setVisible(false);
    return;
  }
  const bool busy = !waiting().isEmpty() || !active().isEmpty();
  // Waiting customers take precedence: with one waiting and two running the form is urgent, though
  // busyBox() still adds the running tiles.
  form_ = !busy ? Form::idle : !waiting().isEmpty() ? Form::urgent : Form::running;
  content_ = busy ? busyBox() : idleCard();
  layout_->addWidget(content_);
  setVisible(true);
}

QWidget* ConsultationQueueBanner::idleCard() {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new ConsultationIconTile(AppIcon::headset, AppColors::info, 40));
  auto* column = new QVBoxLayout;
  column->setSpacing(AppSpacing::xxs);
  column->addWidget(new AppText(QStringLiteral("مشاوره آنلاین"), AppTextStyles::size14.c(AppColors::textPrimary)));
  column->addWidget(new AppText(QStringLiteral("الان کسی در صف شروع نیست"), AppTextStyles::size12.c(AppColors::textSecondary)));
  row->addLayout(column, 1);
  auto* chevron = new AppIconBox(AppIcon::chevronLeft, 24, AppColors::textMuted, AppIconBoxStyle{16, kAppIconStroke, 0, 0});
  row->addWidget(chevron);
  auto* card = new AppCard(inner, AppCardArgs{.tappable = true});
  connect(card, &AppCard::tapped, this, &ConsultationQueueBanner::open);
  return card;
}

QWidget* ConsultationQueueBanner::busyBox() {
  const QList<ConsultationSessionRow> waits = waiting();
  const QList<ConsultationSessionRow> runs = active();
  const bool urgent = !waits.isEmpty();
  const AdaptiveColor accent = urgent ? AppColors::orange : AppColors::success;
  auto* box = new TintedFrame(TintedFrameStyle{accent, 0.08, accent, 0.55, AppRadius::md});
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::sm);
  // The function captures the banner, which becomes the dot's ancestor once rebuild() adds the box
  // to the layout.
  dot_ = new BannerDot(accent, [this] { return dotOpacity(); });
  header->addWidget(dot_, 0, Qt::AlignVCenter);
  header->addWidget(new AppText(urgent ? QStringLiteral("مشاوره آنلاین فوری") : QStringLiteral("مشاوره آنلاین در جریان"),
                                AppTextStyles::size14.c(AppColors::textPrimary)),
                    1);
  header->addWidget(new StatusBadge(urgent ? fa(waits.size()) + QStringLiteral(" نفر در صف") : fa(runs.size()) + QStringLiteral(" جلسه فعال"), accent));
  column->addLayout(header);
  column->addWidget(new AppText(urgent ? QStringLiteral("مشتری پرداخت کرده و منتظر شروع شماست؛ زمان مشاوره از لحظه\u200cی شروع شما حساب می\u200cشود.")
                                       : QStringLiteral("جلسه\u200cهای جاری و زمان باقی\u200cمانده\u200cشان."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  if (urgent) {
    auto* pills = new AppFlow(AppSpacing::sm);
    QList<ConsultationChannel> seen;
    // Channels are collected in order of first appearance, then counted. Three waiting rows of
    // which the first and last share a channel give two pills, with counts 2 and 1.
    for (const ConsultationSessionRow& r : waits)
      if (!seen.contains(r.channel)) seen.append(r.channel);
    for (ConsultationChannel c : seen)
      pills->add(new ConsultationChannelPill(c, int(std::count_if(waits.begin(), waits.end(), [c](const auto& r) { return r.channel == c; }))));
    column->addWidget(pills);
  }
  // Five running rows give three tiles and a line that says "+ 2" in Persian digits.
  for (int i = 0; i < runs.size() && i < kShownTiles; ++i) column->addWidget(activeTile(runs[i]));
  if (runs.size() > kShownTiles)
    column->addWidget(new AppText(QStringLiteral("+ ") + fa(runs.size() - kShownTiles) + QStringLiteral(" جلسه\u200cی دیگر"),
                                  AppTextStyles::size12.c(AppColors::textSecondary)));
  open_ = new AppButton(urgent ? QStringLiteral("مشاهده صف و شروع جلسه") : QStringLiteral("مشاهده جلسه\u200cها"));
  open_->setExpand(true);
  connect(open_, &AppButton::pressed, this, &ConsultationQueueBanner::open);
  column->addWidget(open_);
  return box;
}

QWidget* ConsultationQueueBanner::activeTile(const ConsultationSessionRow& row) {
  auto* tile = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1, AppRadius::md});
  auto* line = new QHBoxLayout(tile);
  line->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  line->setSpacing(AppSpacing::sm);
  line->addWidget(new ConsultationIconTile(consultationChannelIcon(row.channel), consultationChannelAccent(row.channel), 36));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(row.customerName, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(consultationChannelLabel(row.channel) + QStringLiteral(" • ") + fa(row.durationMinutes) + QStringLiteral(" دقیقه"),
                               AppTextStyles::size11.c(AppColors::textSecondary)));
  line->addLayout(texts, 1);
  const auto left = row.remaining(clock_);
  auto* badge = new StatusBadge(left ? clockText(*left) : QStringLiteral("--:--"),
                                left && *left < std::chrono::minutes(5) ? AppColors::danger : AppColors::success);
  // The append order is what onTick() uses to match a badge to its row, so tiles must be built in
  // the order of active().
  clocks_.append(badge);
  line->addWidget(badge, 0, Qt::AlignVCenter);
  if (row.canEnter) {
    auto* enter = new AppButton(QStringLiteral("ورود"), AppButtonVariant::primary, AppButtonSize::small);
    // The id is copied because row refers to a list local to busyBox(), which is gone by the time
    // the button is pressed.
    const qint64 id = row.id;
    connect(enter, &AppButton::pressed, this, [this, id] {
      Q_EMIT enterRequested(id);
      if (AppRouter* router = AppRouter::existing()) router->push(QStringLiteral("/companion/consultation/room/") + QString::number(id));
    });
    enter_.append(enter);
    line->addWidget(enter, 0, Qt::AlignVCenter);
  }
  return tile;
}

QStringList ConsultationQueueBanner::shownTexts() const {
  QStringList out;
  if (!content_) return out;
  for (QWidget* w : content_->findChildren<QWidget*>()) {
    if (auto* t = qobject_cast<AppText*>(w)) out << t->text();
    else if (auto* b = qobject_cast<StatusBadge*>(w)) out << b->label();
    else if (auto* p = qobject_cast<ConsultationChannelPill*>(w)) out << p->text();
    else if (auto* a = qobject_cast<AppButton*>(w)) out << a->label();
  }
  return out;
}

QList<std::pair<QString, bool>> ConsultationQueueBanner::tileClocks() const {
  QList<std::pair<QString, bool>> out;
  // Both colours are resolved before the comparison, so they are compared as they look now.
  for (StatusBadge* b : clocks_) out.append({b->label(), b->color().resolved() == AdaptiveColor(AppColors::danger).resolved()});
  return out;
}

}  // namespace brivel
