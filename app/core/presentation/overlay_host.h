// The one place where sheets, dialogs and toasts appear. Features never open top-level windows:
// they ask the overlay host of their window, and await what the user chose.
//
//   auto* host = OverlayHost::of(this);
//   const OverlayResult chosen = co_await host->showDialog(new MyDialogContent);
//   // inside the content: OverlayHost::close(this, true);
//
// A layer ends with a value when its content closes it with one, and with nothing when it is
// dismissed (Esc, a click on the dimmed backdrop, the window going away). The host owns the
// content from the moment it is shown and deletes it after the layer ends.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <optional>

namespace brivel {

using OverlayResult = std::optional<QVariant>;

struct SheetArgs {
  // Esc and a click on the backdrop close it with nothing.
  bool dismissible = true;
  // Of the window's height; 0: the content's own height, at most maxHeightFraction.
  qreal heightFraction = 0;
  qreal maxHeightFraction = 0.9;
  int maxWidth = 640;
  // The window stays visible around the sheet, undimmed, but takes no input while it is up.
  bool transparentBackdrop = false;
  // Asked before Esc or a click on the backdrop dismisses the sheet (a sheet with unsaved input
  // asks its user); the sheet stays when it answers false. A close by code is never asked.
  std::function<QCoro::Task<bool>()> mayDismiss;
};

struct DialogArgs {
  bool dismissible = true;
  int maxWidth = 480;
  int maxHeight = 680;
};

// Ends one layer, exactly once: with a result when the layer closes, with nothing when it is
// destroyed first. One coroutine may await it; it resumes at once when the layer closes, and on
// the next turn of the event loop when the layer is destroyed (so it never runs inside a
// window's destructor).
class OverlayCompletion : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~OverlayCompletion() override;

  void finish(OverlayResult result);
  bool isFinished() const { return finished_; }
  const OverlayResult& result() const { return result_; }

  class Awaiter {
   public:
    explicit Awaiter(OverlayCompletion* completion) : completion_(completion) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> waiting);
    OverlayResult await_resume() { return std::move(result_); }

   private:
    friend class OverlayCompletion;
    QPointer<OverlayCompletion> completion_;
    OverlayResult result_;
  };

 Q_SIGNALS:
  void finished(bool chosen, QVariant value);

 private:
  void end(OverlayResult result, bool later);

  bool finished_ = false;
  OverlayResult result_;
  std::coroutine_handle<> waiting_;
  Awaiter* awaiter_ = nullptr;
};

class OverlayHost : public QObject {
  Q_OBJECT
 public:
  explicit OverlayHost(QObject* parent = nullptr);
  ~OverlayHost() override;

  // The host serving the window that holds `widget`; null when none.
  static OverlayHost* of(const QWidget* widget);
  // Makes `host` serve `window` and everything inside it (until the host is destroyed).
  static void attach(QWidget* window, OverlayHost* host);

  // A sheet rising from the bottom of the window above a dimmed backdrop.
  virtual QCoro::Task<OverlayResult> showSheet(QWidget* content, SheetArgs args = {}) = 0;
  // A dialog centred in the window above a dimmed backdrop.
  virtual QCoro::Task<OverlayResult> showDialog(QWidget* content, DialogArgs args = {}) = 0;
  // Open sheets and dialogs.
  virtual int layerCount() const = 0;

  // Ends the layer whose content is `inside` or holds it; false when no layer does.
  static bool close(QWidget* inside, QVariant value);
  static bool dismiss(QWidget* inside);

  // The toast slot, above every layer, at most one toast at a time. The host takes `toast`
  // over, removes the current one at once and places the new one at the bottom of the window.
  virtual void showToastWidget(QWidget* toast) = 0;
  virtual QWidget* toastWidget() const = 0;
  // Removes `toast` when it is the current one; harmless otherwise.
  virtual void removeToastWidget(QWidget* toast) = 0;

 protected:
  // Ends the layer of `content` with `result`; false when `content` is not one of this host's.
  virtual bool closeLayer(QWidget* content, OverlayResult result) = 0;
  // `content` can now be closed through close()/dismiss().
  void registerContent(QWidget* content);
  void unregisterContent(QWidget* content);
  // Resumes with the result `completion` ends with.
  static QCoro::Task<OverlayResult> awaitCompletion(QPointer<OverlayCompletion> completion);
};

}  // namespace brivel
