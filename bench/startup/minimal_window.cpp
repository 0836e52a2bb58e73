// The yardstick for start-up: the smallest Qt Widgets window showing one Persian label in the
// application's typeface.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "app/core/design/app_fonts.h"
#include "channel/startup_trace.h"

namespace {
class TracedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (!seen_) brivel::traceStartup("first-frame");
    seen_ = true;
  }

 private:
  bool seen_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  brivel::traceStartup("main");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QApplication::setFont(QFont(brivel::loadAppFonts(), 11));
  TracedLabel label(QStringLiteral("پنل ارائه‌دهندگان بریول"));
  label.setAlignment(Qt::AlignCenter);
  label.setWindowTitle(QStringLiteral("Brivel Provider"));
  label.resize(1280, 720);
  label.show();
  return app.exec();
}
