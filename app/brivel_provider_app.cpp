#include "app/brivel_provider_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "app/core/design/app_fonts.h"

namespace brivel {

void prepareApplication() {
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
  layout->addStretch(1);
  auto* title = new QLabel(QStringLiteral("پنل ارائه‌دهندگان بریول"), this);
  title->setObjectName(QStringLiteral("rootTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont titleFont = title->font();
  titleFont.setPointSizeF(26);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);
  layout->addWidget(title);

  auto* subtitle = new QLabel(QStringLiteral("نسخهٔ ۱٫۰٫۰ — فروشگاه، درمانگاه، مربی، آرایشگر و رانندهٔ پت‌تاکسی در یک پنل"), this);
  subtitle->setObjectName(QStringLiteral("rootSubtitle"));
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addWidget(subtitle);
  layout->addStretch(1);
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
