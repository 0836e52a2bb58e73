#include "app/core/router/router_error_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/router/app_router.h"

namespace brivel {

RouterErrorPage::RouterErrorPage(RouterError error, const QString& location, QWidget* parent) : QWidget(parent), error_(error) {
  const bool loop = error == RouterError::RedirectLoop;
  setObjectName(loop ? QStringLiteral("routerRedirectLoopPage") : QStringLiteral("routerNotFoundPage"));

  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  auto* message = new QLabel(loop ? QStringLiteral("این صفحه باز نشد: نشانی آن پیاپی به نشانی دیگری فرستاده شد.")
                                  : QStringLiteral("صفحه پیدا نشد."),
                             this);
  message->setObjectName(QStringLiteral("routerErrorMessage"));
  message->setTextFormat(Qt::PlainText);
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  layout->addWidget(message);

  // The location is Latin text; it reads left to right inside the page.
  auto* where = new QLabel(location, this);
  where->setObjectName(QStringLiteral("routerErrorLocation"));
  where->setTextFormat(Qt::PlainText);
  where->setAlignment(Qt::AlignCenter);
  where->setLayoutDirection(Qt::LeftToRight);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);
  layout->addStretch(1);
}

}  // namespace brivel
