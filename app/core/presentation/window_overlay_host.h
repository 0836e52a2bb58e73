// The overlay host of a window: a stack of modal layers, each a dimmed backdrop over the whole
// window holding one card (a sheet at the bottom or a dialog in the middle), and the toast slot
// above them. Esc and a click on the backdrop dismiss the top layer when it allows it; focus
// stays inside the top layer (Tab cycles through it) and returns to where it was when the
// layer ends.
#pragma once

#include <QList>
#include <QPointer>

#include "app/core/design/app_styles.h"
#include "app/core/presentation/overlay_host.h"

namespace brivel {

class OverlayLayer;

class WindowOverlayHost final : public OverlayHost {
  Q_OBJECT
 public:
  // Serves `window` (attached to it) and is destroyed with it; ending it dismisses every layer.
  explicit WindowOverlayHost(QWidget* window, AppOverlayStyle style = {});
  ~WindowOverlayHost() override;

  QCoro::Task<OverlayResult> showSheet(QWidget* content, SheetArgs args = {}) override;
  QCoro::Task<OverlayResult> showDialog(QWidget* content, DialogArgs args = {}) override;
  int layerCount() const override;

  void showToastWidget(QWidget* toast) override;
  QWidget* toastWidget() const override { return toast_; }
  void removeToastWidget(QWidget* toast) override;

  // The top layer (backdrop and card; "overlayLayer", its card "overlayCard"), null without one.
  QWidget* topLayer() const;

 protected:
  bool closeLayer(QWidget* content, OverlayResult result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class OverlayLayer;
  OverlayLayer* open(OverlayLayer* layer);
  OverlayLayer* top() const;
  void placeToast();
  void onFocusChanged(QWidget* old, QWidget* now);

  QWidget* window_;
  AppOverlayStyle style_;
  QList<QPointer<OverlayLayer>> layers_;
  QPointer<QWidget> toast_;
};

}  // namespace brivel
