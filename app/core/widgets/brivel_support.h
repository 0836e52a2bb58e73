// Reaching the platform's support by telephone: the call itself, the top bar's call button and
// the support page. The number is a build setting; users neither see it stored nor change it.
#pragma once

#include <QString>
#include <QWidget>

namespace brivel {

class UrlOpener;

// The support line, digits only, in its national format.
QString brivelSupportNumber();

// Hands "tel:<number>" to the desktop. When that fails and `context` is still on screen, the
// error toast "امکان برقراری تماس نبود." tells the user; it never throws.
void callBrivelSupport(QWidget* context);
void callBrivelSupport(QWidget* context, UrlOpener& opener);

class BrivelSupportCallButton : public QWidget {
  Q_OBJECT
 public:
  explicit BrivelSupportCallButton(QWidget* parent = nullptr);
};

class SupportPage : public QWidget {
  Q_OBJECT
 public:
  explicit SupportPage(QWidget* parent = nullptr);
};

}  // namespace brivel
