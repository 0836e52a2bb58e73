#include "app/brivel_provider_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "app/core/design/app_fonts.h"
#include "app/core/router/app_router.h"
#include "app/core/router/app_routes.h"
#include "app/core/router/router_view.h"

namespace brivel {

void prepareApplication() {
  installAppRoutes();
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QFont font(loadAppFonts());
  font.setPointSizeF(11);
  QApplication::setFont(font);
}

BrivelProviderApp::BrivelProviderApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brivelProviderApp"));
  setLayoutDirection(Qt::RightToLeft);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The router is the process's: a root view built again shows the same location.
  layout->addWidget(new RouterView(AppRouter::router(), this));
}

void BrivelProviderApp::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  if (qEnvironmentVariableIntValue("BRIVEL_TRACE_STARTUP") == 1) {
    std::fprintf(stderr, "brivel-startup: first-frame\n");
    std::fflush(stderr);
  }
  // Let the paint finish before anyone reacts (the host shows the window, tools grab it).
  QTimer::singleShot(0, this, &BrivelProviderApp::firstFramePainted);
}

}  // namespace brivel
