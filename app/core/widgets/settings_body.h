// The scrolling body of a settings page: its sections 12 px apart, every one sliding in, and the
// page's reload as pull-to-refresh. It has no maximum width and takes nothing from the shell's
// chrome.
#pragma once

#include "app/core/widgets/app_page.h"

namespace brivel {

class SettingsBody : public AppPage {
  Q_OBJECT
 public:
  static constexpr int kBottomPadding = 32;

  SettingsBody(QList<QWidget*> children, RefreshAction onRefresh, QWidget* parent = nullptr);
};

}  // namespace brivel
