// The guided tour: a screen wraps its content in a CoachHost with a tour id and each explained
// part in a Coach with a tip; the first time a user opens the screen, the runner dims it and
// cuts out one part after another with a card that explains it. Kept apart from the trainer
// panel, which shares the word.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <optional>

class QLabel;
class QMouseEvent;

namespace brivel {
class AppButton;
class TimerSource;
}

namespace brivel::tour {

class CoachStore;

struct CoachTip {
  QString title;
  QString body;
};

class CoachHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultDelay{900};

  // Asks the runner for the tour at once; leaving (destruction) cancels it.
  CoachHost(QString tourId, QWidget* child, QWidget* parent = nullptr, std::chrono::milliseconds delay = kDefaultDelay);
  ~CoachHost() override;

  const QString& tourId() const { return tourId_; }
  QWidget* child() const { return child_; }
  // The tour of the nearest host around `widget` (itself included), or none.
  static std::optional<QString> tourOf(const QWidget* widget);

 private:
  QString tourId_;
  QWidget* child_;
};

// One explained part. Without a tip it only shows its child.
class Coach : public QWidget {
  Q_OBJECT
 public:
  Coach(int order, std::optional<CoachTip> tip, QWidget* child, QWidget* parent = nullptr);
  ~Coach() override;

  int order() const { return order_; }
  quint64 seq() const { return seq_; }
  const std::optional<CoachTip>& tip() const { return tip_; }
  QWidget* child() const { return child_; }
  // The tour this target belongs to now (empty when none).
  const QString& tour() const { return tour_; }
  // Shown, laid out and not empty.
  bool isReady() const;

  // The targets registered for `tourId` now, in registration order.
  static QList<Coach*> registered(const QString& tourId);

 protected:
  bool event(QEvent* event) override;

 private:
  void attach();

  int order_;
  quint64 seq_;
  std::optional<CoachTip> tip_;
  QWidget* child_;
  QString tour_;
};

class CoachOverlay;

// One request to show a tour.
class CoachJob : public QObject {
  Q_OBJECT
 public:
  CoachJob(CoachHost* host, QString tourId, QObject* parent) : QObject(parent), host(host), tourId(std::move(tourId)) {}
  QPointer<CoachHost> host;
  const QString tourId;
  QPointer<CoachOverlay> overlay;
  bool completed = false;

 Q_SIGNALS:
  void finished();
};

// Shows at most one tour at a time, in the order hosts asked for them, each only when the user
// has not seen it yet.
class CoachRunner : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kTargetWait{500};
  static constexpr int kTargetTries = 4;
  // How often a tour on screen looks whether a sheet, dialog or menu came over it.
  static constexpr std::chrono::milliseconds kCoverCheck{200};

  CoachRunner(CoachStore& store, TimerSource& timers, QObject* parent = nullptr);
  ~CoachRunner() override;

  // The process's runner over CoachStore::instance() and the system's timers, unless a test put
  // another in its place (nullptr restores it).
  static CoachRunner& instance();
  static void useInstance(CoachRunner* runner);

  void schedule(CoachHost* host, std::chrono::milliseconds delay);
  void cancel(const QString& tourId);

  CoachStore& store() const { return store_; }
  // The tour on screen, null when none.
  CoachOverlay* activeOverlay() const;
  // Ready targets of `tourId` by order, then by first build.
  static QList<Coach*> ready(const QString& tourId);

 private:
  using Job = CoachJob;

  QCoro::Task<void> waitThenQueue(QPointer<CoachHost> host, QString tourId, std::chrono::milliseconds delay);
  QCoro::Task<void> pump();
  QCoro::Task<void> run(Job* job);
  // A sheet, dialog or menu is open over the window of `host`.
  static bool covered(const QWidget* host);
  QCoro::Task<void> wait(std::chrono::milliseconds interval, QObject* until = nullptr);
  void finish(Job* job);
  struct Wake;
  void wake(quint64 id);

  CoachStore& store_;
  TimerSource& timers_;
  QList<QPointer<Job>> queue_;
  bool busy_ = false;
  bool closing_ = false;
  QPointer<Job> active_;
  // The suspended waits, by id; each is resumed once.
  QHash<quint64, std::coroutine_handle<>> waits_;
  quint64 lastWait_ = 0;
};

// The dimming with the highlighted target and the card of the current step.
class CoachOverlay : public QWidget {
  Q_OBJECT
 public:
  CoachOverlay(QList<QPointer<Coach>> steps, QWidget* window);

  int index() const { return index_; }
  int stepCount() const { return int(steps_.size()); }
  // The highlighted rectangle, in this overlay's coordinates; empty while measuring.
  QRect highlight() const { return rect_; }
  QWidget* card() const { return card_; }

  // Where the card goes for a highlighted `target` on a screen of `screen` (16 px from the sides,
  // at most 380 px wide, `cardHeight` high).
  static QRect cardGeometry(const QRect& target, const QSize& screen, int cardHeight);

  void next();
  void skip();

 Q_SIGNALS:
  void done();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Sends a copy of `event` to `below`, at the same place on the screen.
  static void forward(QWidget* below, QMouseEvent* event);
  void focusStep();
  void takeFocus();
  // Stops a key on its way to the page below; true when it was stopped.
  bool holdsKey(QObject* watched, QEvent* event);
  void layoutCard();

  QList<QPointer<Coach>> steps_;
  int index_ = 0;
  QRect rect_;
  bool finished_ = false;
  QWidget* card_;
  QLabel* title_;
  QLabel* body_;
  QLabel* counter_;
  AppButton* skip_;
  AppButton* next_;
  // What the click that ended the tour was pressed on; it gets the release too.
  QPointer<QWidget> pressed_;
};

}  // namespace brivel::tour
