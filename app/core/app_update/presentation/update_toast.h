// The short notes the update gate and the autostart dialog leave at the bottom of the window,
// in the overlay host's toast slot. Each goes after 4 s or when the next one arrives.
#pragma once

#include <QString>

class QWidget;

namespace brivel {

enum class UpdateToastKind { info, warning, error };

// Shown in the window of `context`; nothing when it has no overlay host.
void showUpdateToast(QWidget* context, const QString& text, UpdateToastKind kind);

}  // namespace brivel
