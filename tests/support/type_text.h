// Types text into a widget one key event at a time. QTest::keyClicks aborts the test program
// on Persian text, so every test types through this.
#pragma once

#include <QString>

class QWidget;

namespace brivel::test {

void typeText(QWidget* target, const QString& text);

}  // namespace brivel::test
