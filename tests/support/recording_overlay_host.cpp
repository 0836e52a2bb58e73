/*
 * Keeps a list of open layers, each pairing a content widget with the completion its caller
 * awaits. Showing a sheet or dialog adds an entry there and a lasting record in shown; answer and
 * dismissTop both end the last entry through closeLayer. Toasts take a separate path with a single
 * current widget.
 */
#include "tests/support/recording_overlay_host.h"

#include <algorithm>

namespace brivel::test {

RecordingOverlayHost::RecordingOverlayHost(QWidget* window) : stage_(std::make_unique<QWidget>()) {
  stage_->setObjectName(QStringLiteral("recordingOverlayStage"));
  if (window != nullptr) attach(window, this);
}

RecordingOverlayHost::~RecordingOverlayHost() {
  // The list is emptied before any content dies, so code run by a deletion finds no open layers
  // here.
  const auto open = open_;
  open_.clear();
  // Deleting the contents ends their awaiting callers with nothing, on the next turn.
  for (const auto& layer : open) {
    if (layer.content) unregisterContent(layer.content);
    delete layer.content.data();
  }
}

QCoro::Task<OverlayResult> RecordingOverlayHost::showSheet(QWidget* content, SheetArgs args) {
  return record(Kind::Sheet, content, args, {});
}

QCoro::Task<OverlayResult> RecordingOverlayHost::showDialog(QWidget* content, DialogArgs args) {
  return record(Kind::Dialog, content, {}, args);
}

QCoro::Task<OverlayResult> RecordingOverlayHost::record(Kind kind, QWidget* content, SheetArgs sheet, DialogArgs dialog) {
  content->setParent(stage_.get());
  auto* completion = new OverlayCompletion(content);
  registerContent(content);
  shown.append(Shown{kind, content, sheet, dialog});
  open_.append(Open{content, completion});
  // This is no coroutine itself, so the recording above is done by the time the call returns,
  // before the caller awaits.
  return awaitCompletion(completion);
}

bool RecordingOverlayHost::closeLayer(QWidget* content, OverlayResult result) {
  const auto it = std::find_if(open_.begin(), open_.end(), [content](const Open& o) { return o.content == content; });
  if (it == open_.end()) return false;
  // Copied because erase invalidates the iterator. The entry is gone before finish, so closing the
  // same content again returns false.
  const Open layer = *it;
  open_.erase(it);
  unregisterContent(content);
  if (layer.completion) layer.completion->finish(std::move(result));
  if (layer.content) layer.content->deleteLater();
  return true;
}

bool RecordingOverlayHost::answer(QVariant value) {
  QWidget* content = topContent();
  return content != nullptr && closeLayer(content, std::move(value));
}

bool RecordingOverlayHost::dismissTop() {
  QWidget* content = topContent();
  return content != nullptr && closeLayer(content, std::nullopt);
}

QWidget* RecordingOverlayHost::topContent() const { return open_.isEmpty() ? nullptr : open_.last().content.data(); }

void RecordingOverlayHost::showToastWidget(QWidget* toast) {
  // Showing the current toast again must not delete it; it only gains another entry in toasts.
  if (toast_ && toast_ != toast) {
    toast_->hide();
    toast_->deleteLater();
  }
  toast->setParent(stage_.get());
  toast_ = toast;
  toasts.append(toast);
}

void RecordingOverlayHost::removeToastWidget(QWidget* toast) {
  // A late removal of an already replaced toast changes nothing.
  if (toast == nullptr || toast_ != toast) return;
  toast_ = nullptr;
  toast->deleteLater();
}

}  // namespace brivel::test
