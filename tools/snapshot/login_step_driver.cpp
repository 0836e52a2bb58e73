/*
 * Moves the sign-in page to a named step by filling fields, emitting button signals and calling
 * the page's cubit. Apart from "mobile", every step submits the seed number first and lets the
 * page settle before going on, since later actions look up widgets of the step just reached. The
 * forgot steps share one path and stop at different points along it.
 */
#include "tools/snapshot/login_step_driver.h"

#include <QLineEdit>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/widgets/forgot_password_step.h"
#include "app/features/auth/presentation/widgets/otp_input.h"
#include "backend/dev_backend.h"

namespace brivel::snapshot {
namespace {

// The seller's number: a seed account every step works for.
const QString kMobile = QStringLiteral("09120000001");

// Emits the button's signal directly, so its handlers run even if the button is hidden or
// disabled. A name that is not found does nothing.
void press(QWidget* root, const char* name) {
  if (auto* button = root->findChild<AppButton*>(QLatin1String(name))) Q_EMIT button->pressed();
}

}  // namespace

// Serves as both the accepted set and the error text, so a new step needs an entry here as well as
// its branch in driveLoginStep().
QStringList loginStepNames() {
  return {QStringLiteral("mobile"),      QStringLiteral("password"),      QStringLiteral("password-wrong"), QStringLiteral("otp"),
          QStringLiteral("forgot"),      QStringLiteral("forgot-code"),   QStringLiteral("forgot-password"), QStringLiteral("locked")};
}

bool driveLoginStep(QWidget* root, backend::DevBackend& backend, const QString& step, const std::function<void()>& settle, QString* error) {
  if (!loginStepNames().contains(step)) {
    *error = QStringLiteral("--login-step is one of ") + loginStepNames().join(QStringLiteral(", "));
    return false;
  }
  auto* page = root->findChild<LoginPage*>();
  if (!page) {
    *error = QStringLiteral("--login-step needs the location /login");
    return false;
  }
  if (step == QLatin1String("mobile")) {
    // Fills in the number without submitting it, which keeps the page on its first step.
    page->findChild<AppTextField*>(QStringLiteral("mobile-field"))->setText(kMobile);
    return true;
  }
  if (step == QLatin1String("locked")) {
    const auto account = backend.store().first(QStringLiteral("accounts"), [](const QJsonObject& a) { return a.value(QStringLiteral("mobile")).toString() == kMobile; });
    // Sets the lock one hour (3600000 ms) ahead on the back end's clock. This must precede
    // submitMobile(), so that the account is already locked when the number is sent.
    backend.store().update(QStringLiteral("accounts"), backend::Store::idOf(*account), {{QStringLiteral("lockedUntilMs"), double(backend.nowMs() + 3600000)}});
  }
  page->cubit()->submitMobile(kMobile);
  settle();
  if (step == QLatin1String("password-wrong")) {
    page->findChild<AppTextField*>(QStringLiteral("password-field"))->setText(QStringLiteral("wrong-password"));
    press(page, "password-submit");
  } else if (step == QLatin1String("otp")) {
    page->cubit()->requestOtp();
    settle();
    // Two digits typed, so the filled and the active boxes show.
    if (auto* input = page->findChild<OtpInput*>()) {
      input->setText(QStringLiteral("48"));
      input->editor()->setFocus();
    }
  } else if (step.startsWith(QLatin1String("forgot"))) {
    press(page, "forgot-password");
    settle();
    auto* forgot = page->findChild<ForgotPasswordStep*>();
    if (forgot && step != QLatin1String("forgot")) {
      forgot->send();
      settle();
      if (step == QLatin1String("forgot-password")) {
        // The code is read from the back end's store, so this has to wait until send() has
        // settled.
        const QJsonObject code = backend.store().first(QStringLiteral("oneTimeCodes"), [](const QJsonObject& c) {
          return c.value(QStringLiteral("mobile")).toString() == kMobile;
        }).value_or(QJsonObject{});
        forgot->findChild<AppTextField*>(QStringLiteral("forgot-code"))->setText(code.value(QStringLiteral("code")).toString());
        // setText does not report an edit; the step reads its field through the change signal.
        Q_EMIT forgot->findChild<AppTextField*>(QStringLiteral("forgot-code"))->changed(code.value(QStringLiteral("code")).toString());
        forgot->verify();
      }
    }
  }
  // Covers whatever the last action started, such as a pressed button or verify().
  settle();
  return true;
}

}  // namespace brivel::snapshot
