// An overlay host for tests: it shows nothing, records every sheet, dialog and toast in call
// order, and lets the test answer or dismiss the open layers. Contents stay alive (parented to
// a hidden stage) until their layer ends, so tests can find their children by objectName.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/core/presentation/overlay_host.h"

namespace brivel::test {

class RecordingOverlayHost final : public OverlayHost {
  Q_OBJECT
 public:
  enum class Kind { Sheet, Dialog };
  struct Shown {
    Kind kind;
    QPointer<QWidget> content;  // null once the layer ended
    SheetArgs sheet;
    DialogArgs dialog;
  };

  // Serves `window` when one is given (OverlayHost::of finds it from inside).
  explicit RecordingOverlayHost(QWidget* window = nullptr);
  ~RecordingOverlayHost() override;

  QCoro::Task<OverlayResult> showSheet(QWidget* content, SheetArgs args = {}) override;
  QCoro::Task<OverlayResult> showDialog(QWidget* content, DialogArgs args = {}) override;
  int layerCount() const override { return int(open_.size()); }

  void showToastWidget(QWidget* toast) override;
  QWidget* toastWidget() const override { return toast_; }
  void removeToastWidget(QWidget* toast) override;

  // Ends the top open layer with `value` / with nothing; false without an open layer.
  bool answer(QVariant value);
  bool dismissTop();
  QWidget* topContent() const;

  // Every sheet and dialog, and every toast widget, in call order.
  QList<Shown> shown;
  QList<QPointer<QWidget>> toasts;

 protected:
  bool closeLayer(QWidget* content, OverlayResult result) override;

 private:
  struct Open {
    QPointer<QWidget> content;
    QPointer<OverlayCompletion> completion;
  };
  QCoro::Task<OverlayResult> record(Kind kind, QWidget* content, SheetArgs sheet, DialogArgs dialog);

  std::unique_ptr<QWidget> stage_;
  QList<Open> open_;
  QPointer<QWidget> toast_;
};

}  // namespace brivel::test
