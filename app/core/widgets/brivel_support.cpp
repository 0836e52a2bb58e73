/*
 * Places a telephone call to the support line through the desktop's handler for tel addresses. The
 * call button and the support page both pass themselves as context to callBrivelSupport, which
 * builds the address, hands it to the opener, and shows a toast on that context if nothing opened.
 * The one-argument form uses the shared opener, the other takes one from the caller.
 */
#include "app/core/widgets/brivel_support.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/url_opener.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"

#ifndef BRIVEL_SUPPORT_PHONE
#define BRIVEL_SUPPORT_PHONE "02191300000"
#endif

namespace brivel {

// QStringLiteral needs a string literal, so an overriding BRIVEL_SUPPORT_PHONE must be defined
// with its quotes.
QString brivelSupportNumber() { return QStringLiteral(BRIVEL_SUPPORT_PHONE); }

void callBrivelSupport(QWidget* context) { callBrivelSupport(context, UrlOpener::instance()); }

void callBrivelSupport(QWidget* context, UrlOpener& opener) {
  QPointer<QWidget> page(context);
  bool opened = false;
  // An opener that throws counts as one that failed, so both end at the same toast.
  try {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(brivelSupportNumber());
    opened = url.isValid() && opener.openExternal(url);
  } catch (...) {
    opened = false;
  }
  // The guarded pointer is null if the page was destroyed while the opener ran, or if no context
  // was given; a hidden page gets no toast either. The failure then passes silently.
  if (opened || !page || !page->isVisible()) return;
  showAppToast(page, QStringLiteral("امکان برقراری تماس نبود."), ToastType::error);
}

BrivelSupportCallButton::BrivelSupportCallButton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("supportCallButton"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppIconButtonStyle style;
  style.iconSize = 22;
  style.size = 36;
  style.color = AppColors::textPrimary;
  auto* button = new AppIconButton(AppIcon::phone, QStringLiteral("تماس با پشتیبانی بریول"), style, this);
  button->setObjectName(QStringLiteral("supportCallIcon"));
  layout->addWidget(button);
  connect(button, &AppIconButton::pressed, this, [this] { callBrivelSupport(this); });
}

SupportPage::SupportPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("supportPage"));
  auto* call = new AppButton(QStringLiteral("تماس با پشتیبانی"), AppButtonVariant::primary, AppButtonSize::medium);
  call->setObjectName(QStringLiteral("supportCall"));
  connect(call, &AppButton::pressed, this, [this] { callBrivelSupport(this); });
  auto* state = new AppEmptyState(AppIcon::phone, QStringLiteral("پشتیبانی بریول"),
                                  QStringLiteral("برای هر سؤال یا مشکلی با شماره\u200cی ") + brivelSupportNumber() +
                                      QStringLiteral(" تماس بگیرید."),
                                  call, this);
  state->setObjectName(QStringLiteral("supportState"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state);
}

}  // namespace brivel
