// Short messages at the bottom of the window: a card with the kind's sign and colour, the text
// and a close button. showAppToast keeps one toast on screen (a new one replaces the old one at
// once) and takes it away after 4 s, on its close button or on a horizontal swipe. A snack bar is
// the same card for the few places that need an action or another lifetime. Both live in the
// toast slot of the window's overlay host, and every one of them leaves by itself: its time runs
// only while the pointer is not over it, and starts again in full when the pointer leaves.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "app/core/platform/clock.h"
#include "app/core/theme/adaptive_color.h"

class QHBoxLayout;

namespace brivel {

class MotionAnimation;
class MotionEffect;
class OverlayHost;

enum class ToastType { success, error, warning, info };

// The kind a Persian message reads as: error words win over success words, which win over
// warning words; anything else is info. Plain substring tests on the text as it is.
ToastType inferToastType(const QString& message);

// The card a toast and a snack bar share. It owns its lifetime timer; leaving the toast slot
// (dismiss, or being replaced) stops it.
class AppToastCard : public QWidget {
  Q_OBJECT
 public:
  ToastType type() const { return type_; }

  // Puts the card into `host`'s toast slot and starts its lifetime.
  void presentIn(OverlayHost& host);
  // Takes the card out of its slot; harmless when it already left.
  void dismiss();

 Q_SIGNALS:
  void dismissed();

 protected:
  AppToastCard(ToastType type, TimerSource& timers, QWidget* parent);

  // The row the card's pieces go into, with the kind's sign already in it.
  QHBoxLayout* row() const { return row_; }
  // Set before presentIn(): the lifetime after which the card dismisses itself; none: it stays.
  void setLifetime(std::optional<std::chrono::milliseconds> lifetime) { lifetime_ = lifetime; }
  // Played by presentIn(): fades in while rising from 12 px below.
  void setEnters(bool enters) { enters_ = enters; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void applyMotion();
  // Replaced by another card: stops and says so; the host takes it away.
  void retire();

  ToastType type_;
  QHBoxLayout* row_;
  Timer* lifetimeTimer_;
  std::optional<std::chrono::milliseconds> lifetime_;
  bool enters_ = false;
  QPointer<OverlayHost> host_;
  MotionEffect* effect_;
  MotionAnimation* enter_;
  std::optional<qreal> pressX_;
  qreal dragX_ = 0;
  bool done_ = false;
};

// The toast of showAppToast ("app-toast").
class AppToast final : public AppToastCard {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLifetime{4000};
  static constexpr int kEnterMs = 180;

  AppToast(QString message, ToastType type, TimerSource& timers = TimerSource::system(), QWidget* parent = nullptr);

  const QString& message() const { return message_; }

 private:
  QString message_;
};

// Shows `message` in the toast slot of the overlay host of `context`'s window; without `type`
// the kind follows from the wording. Without an overlay host nothing is shown.
void showAppToast(QWidget* context, const QString& message, std::optional<ToastType> type = std::nullopt,
                  TimerSource& timers = TimerSource::system());

struct AppSnackBarAction {
  QString label;
  std::function<void()> onPressed;
};

struct AppSnackBarArgs {
  std::optional<AppSnackBarAction> action;
  // Only selects the kind (the red, green or orange pair); the bar keeps the common surface.
  std::optional<AdaptiveColor> backgroundColor;
  std::optional<std::chrono::milliseconds> duration;  // 4 s when not given, 8 s for a lasting bar
  // A lasting bar, for a message to act on: not given, exactly when it has an action. It too leaves
  // by itself, only later.
  std::optional<bool> persist;
  std::optional<ToastType> type;
  TimerSource* timers = nullptr;  // null: Qt's timers
};

class AppSnackBar final : public AppToastCard {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLastingDuration{8000};

  AppSnackBar(QWidget* content, AppSnackBarArgs args, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  std::chrono::milliseconds duration() const { return duration_; }
  bool persist() const { return persist_; }

 private:
  QWidget* content_;
  std::chrono::milliseconds duration_;
  bool persist_;
};

// A snack bar around `content` (a text view is rebuilt in the common text style, its own font and
// colour kept where it set them; its text decides the kind when neither `type` nor a colour does).
AppSnackBar* appSnackBar(QWidget* content, AppSnackBarArgs args = {});
AppSnackBar* appSnackBar(const QString& text, AppSnackBarArgs args = {});

// Shows `bar` in the toast slot of `context`'s window, in place of the toast or bar shown there.
// Without an overlay host the bar is deleted.
void showAppSnackBar(QWidget* context, AppSnackBar* bar);

}  // namespace brivel
