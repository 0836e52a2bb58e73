/*
 * Finds the overlay host for a widget and carries a layer's result to the coroutine awaiting it.
 * Two process-wide maps, one keyed by window and one by layer content, are searched upwards from a
 * widget through its parents. close() and dismiss() pass the content they find to its host's
 * closeLayer(), with a value or with nothing. OverlayCompletion::end() records the result once,
 * signals it and resumes the waiting coroutine.
 */
#include "app/core/presentation/overlay_host.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>

namespace brivel {

namespace {

QHash<const QWidget*, QPointer<OverlayHost>>& windows() {
  static QHash<const QWidget*, QPointer<OverlayHost>> map;
  return map;
}

QHash<const QWidget*, QPointer<OverlayHost>>& contents() {
  static QHash<const QWidget*, QPointer<OverlayHost>> map;
  return map;
}

}  // namespace

OverlayCompletion::~OverlayCompletion() { end(std::nullopt, true); }

void OverlayCompletion::finish(OverlayResult result) { end(std::move(result), false); }

void OverlayCompletion::end(OverlayResult result, bool later) {
  if (finished_) return;
  // Set before the signal goes out, so a slot that finishes or destroys something in turn cannot
  // end the layer twice.
  finished_ = true;
  result_ = result;
  Q_EMIT finished(result.has_value(), result.value_or(QVariant()));
  if (!waiting_) return;
  const std::coroutine_handle<> waiting = std::exchange(waiting_, {});
  // The result goes into the awaiter before the resume, because await_resume() reads it from there
  // and the completion may be gone by then.
  std::exchange(awaiter_, nullptr)->result_ = std::move(result);
  if (later && QCoreApplication::instance() != nullptr) {
    QMetaObject::invokeMethod(qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  } else {
    waiting.resume();
  }
}

bool OverlayCompletion::Awaiter::await_ready() {
  // A completion that is already destroyed does not suspend the caller, which gets an empty
  // result.
  if (completion_.isNull()) return true;
  if (!completion_->isFinished()) return false;
  result_ = completion_->result();
  return true;
}

void OverlayCompletion::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
  completion_->waiting_ = waiting;
  completion_->awaiter_ = this;
}

OverlayHost::OverlayHost(QObject* parent) : QObject(parent) {}

OverlayHost::~OverlayHost() {
  // Drops this host's entries along with those whose host is already gone, so no later search
  // meets them.
  windows().removeIf([this](const auto& it) { return it.value().isNull() || it.value() == this; });
  contents().removeIf([this](const auto& it) { return it.value().isNull() || it.value() == this; });
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const auto it = windows().constFind(w);
    if (it != windows().constEnd() && !it.value().isNull()) return it.value();
  }
  return nullptr;
}

void OverlayHost::attach(QWidget* window, OverlayHost* host) {
  windows().insert(window, host);
  // A destroyed window must leave the map, since a new widget could be given the same address.
  QObject::connect(window, &QObject::destroyed, [window] { windows().remove(window); });
}

bool OverlayHost::close(QWidget* inside, QVariant value) {
  for (QWidget* w = inside; w != nullptr; w = w->parentWidget()) {
    // The nearest registered ancestor wins, so a widget in a nested layer ends the inner one.
    const auto it = contents().constFind(w);
    if (it != contents().constEnd() && !it.value().isNull()) return it.value()->closeLayer(w, std::move(value));
  }
  return false;
}

bool OverlayHost::dismiss(QWidget* inside) {
  for (QWidget* w = inside; w != nullptr; w = w->parentWidget()) {
    const auto it = contents().constFind(w);
    if (it != contents().constEnd() && !it.value().isNull()) return it.value()->closeLayer(w, std::nullopt);
  }
  return false;
}

void OverlayHost::registerContent(QWidget* content) {
  contents().insert(content, this);
  connect(content, &QObject::destroyed, this, [content] { contents().remove(content); });
}

void OverlayHost::unregisterContent(QWidget* content) { contents().remove(content); }

QCoro::Task<OverlayResult> OverlayHost::awaitCompletion(QPointer<OverlayCompletion> completion) {
  OverlayCompletion::Awaiter ending(completion.data());
  co_return co_await ending;
}

}  // namespace brivel
