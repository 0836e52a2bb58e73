// The layout pieces the venues' wizards (boarding centre, school) build their steps from.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace brivel {

// A shadowless card with a 16 px margin and 12 px between its children (null ones skipped).
QWidget* wizardCard(QList<QWidget*> children);
// A step's or card's title (16 px) above its muted subtitle (none when empty).
QWidget* wizardTitle(const QString& title, const QString& subtitle);
QWidget* wizardSub(const QString& text);
// The children 12 px apart, then the free height.
QWidget* wizardColumn(QList<QWidget*> children);

}  // namespace brivel
