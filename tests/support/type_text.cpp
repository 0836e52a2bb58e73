/*
 * Turns text into synthetic key events, sending a press and then a release for each UTF-16 unit
 * straight to the target, without the event queue.
 */
#include "tests/support/type_text.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace brivel::test {

void typeText(QWidget* target, const QString& text) {
  for (const QChar ch : text) {
    const QString one(ch);
    // ASCII letters and digits get their Qt key code, so 'a' gives 65; a Persian letter gives 0
    // and is carried by the text alone.
    const int key = ch.isLetterOrNumber() && ch.unicode() < 0x80 ? ch.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
}

}  // namespace brivel::test
