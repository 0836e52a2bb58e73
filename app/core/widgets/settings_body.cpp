/*
 * Hands the sections and the reload action to AppPage, with the frame rules of a settings page
 * fixed here.
 */
#include "app/core/widgets/settings_body.h"

namespace brivel {

SettingsBody::SettingsBody(QList<QWidget*> children, RefreshAction onRefresh, QWidget* parent)
    : AppPage(std::move(children), AppPageArgs{.onRefresh = std::move(onRefresh)},
              FrameRules{.followsChrome = false, .bottomPadding = kBottomPadding, .revealedBlocks = -1}, parent) {
  setObjectName(QStringLiteral("settingsBody"));
}

}  // namespace brivel
