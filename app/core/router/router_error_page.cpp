/*
 * Builds the page for a location the router could not open, choosing its object name and text by
 * whether the error is a redirect loop. Every other error value gets the not-found text.
 */
#include "app/core/router/router_error_page.h"

#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/utils/bidi.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"

namespace brivel {

RouterErrorPage::RouterErrorPage(RouterError error, const QString& location, AppRouter* router, QWidget* parent)
    : QWidget(parent), error_(error) {
  const bool loop = error == RouterError::RedirectLoop;
  setObjectName(loop ? QStringLiteral("routerRedirectLoopPage") : QStringLiteral("routerNotFoundPage"));
  auto* home = new AppButton(QStringLiteral("بازگشت به صفحه\u200cی اصلی"), AppButtonVariant::secondary);
  home->setObjectName(QStringLiteral("routerErrorHome"));
  // The router is looked up on the press, not at construction. The lambda holds a bare pointer, so
  // a router passed in must outlive the page.
  connect(home, &AppButton::pressed, this, [router] { (router ? *router : AppRouter::router()).go(QStringLiteral("/profiles")); });
  state_ = new AppEmptyState(AppIcon::alertCircle,
                             loop ? QStringLiteral("این صفحه باز نشد: نشانی آن پیاپی به نشانی دیگری فرستاده شد.")
                                  : QStringLiteral("صفحه پیدا نشد."),
                             isolate(location), home, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(state_);
}

// Reads the text back from the widget, so no second copy has to be kept in step.
QString RouterErrorPage::message() const { return state_->title(); }

}  // namespace brivel
