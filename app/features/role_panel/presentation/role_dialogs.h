// The two small dialogs every reserve action of a clinic, trainer or groomer panel uses.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace brivel {

// True only when the confirm button was pressed; any other way out gives false.
QCoro::Task<bool> confirmRoleAction(QWidget* context, QString confirmLabel, QString message, QString title, bool destructive = false);
// The trimmed text; none when left. Blanks keep the dialog open with "این بخش را پر کنید.".
QCoro::Task<std::optional<QString>> askRoleText(QWidget* context, QString confirmLabel, QString hint, QString title, QString help = {},
                                                QString initial = {});

}  // namespace brivel
