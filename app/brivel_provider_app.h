// The root view of the application: everything the user sees lives inside it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "app/core/design/text_style_preparation.h"

namespace brivel {

class AppUpdateGate;
class RouterView;

class BrivelProviderApp : public QWidget {
  Q_OBJECT
 public:
  explicit BrivelProviderApp(QWidget* parent = nullptr);

  // The router's page stack on screen; built again on every flip between light and dark.
  RouterView* routerView() const { return routerView_; }
  // Around the page stack for the life of the root view.
  AppUpdateGate* updateGate() const { return updateGate_; }

 Q_SIGNALS:
  // The first frame of the root view has been painted (once per process).
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPages();
  void watchFirstPage();
  void tellFirstFrame();
  void prepareFirstPageFonts();

  bool firstFrameSeen_ = false;
  // The window whose first expose is awaited, until it came.
  QPointer<QWindow> shownWindow_;
  // The first page the router shows, until it is painted (a start-up milestone).
  QPointer<QWidget> firstPage_;
  bool firstPageSeen_ = false;
  bool appliedLight_ = false;
  AppUpdateGate* updateGate_ = nullptr;
  RouterView* routerView_ = nullptr;
  // Until the first page is on screen.
  std::optional<AppTextStylePreparation> fontPreparation_;
};

// A tooltip shows after the pointer rested this long.
inline constexpr int kToolTipDelayMs = 400;

// Application-wide set-up shared by the library entry and the tools: direction, typeface, style.
void prepareApplication();

}  // namespace brivel
