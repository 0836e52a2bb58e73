/*
 * Shows one of four views for the session's state. render() runs once on construction and again at
 * every changed signal, tests the profile first, then the error, then the loaded flag, and hands
 * the replacement widget to show(), which retires the previous one. view_, bodyId_ and errorShown_
 * record what is on screen, so a signal that leads to the same view returns early and leaves the
 * widgets alone.
 */
#include "app/features/role_panel/presentation/role_gate.h"

#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"

namespace brivel {

RoleGate::RoleGate(RolePanelSession& session, Builder builder, QWidget* parent)
    : QWidget(parent), session_(&session), builder_(std::move(builder)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("roleGate"));
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&session, &RolePanelSession::changed, this, &RoleGate::render);
  // The spinner, error and no-profile branches all see a different view and build theirs. The body
  // branch is not misled when a profile is already there, because it also requires shown_, which
  // is still null.
  view_ = View::body;  // anything but what render() shows first
  render();
}

void RoleGate::show(View view, QWidget* widget) {
  if (shown_) {
    layout_->removeWidget(shown_);
    // Gone from the screen now, not when the deferred delete runs.
    shown_->hide();
    // Deferred, because the change may arrive while a button inside the old widget, such as the
    // retry, is still emitting its pressed signal.
    shown_->deleteLater();
  }
  view_ = view;
  shown_ = widget;
  layout_->addWidget(widget, 1);
}

void RoleGate::openProfiles() {
  RouterView* view = nullptr;
  // The nearest RouterView above the gate supplies the router; without one, the app-wide router is
  // used.
  for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
  (view ? view->router() : AppRouter::router()).go(QStringLiteral("/profiles"));
}

void RoleGate::render() {
  if (!session_) return;
  const RolePanelSession& s = *session_;
  if (const std::optional<RoleProfile>& profile = s.profile()) {
    // The same profile keeps its page; another one starts it afresh.
    if (view_ == View::body && bodyId_ == profile->id && shown_) return;
    bodyId_ = profile->id;
    QWidget* body = builder_ ? builder_(*profile) : new QWidget;
    show(View::body, body);
    return;
  }
  bodyId_.reset();
  if (const std::optional<QString>& error = s.error()) {
    // The same sentence keeps the retry button in place; a different one rebuilds the view.
    if (view_ == View::error && errorShown_ == *error) return;
    errorShown_ = *error;
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("roleGateRetry"));
    connect(retry, &AppButton::pressed, this, [this] {
      if (session_) session_->load(true);
    });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("roleGateError"));
    show(View::error, failed);
    return;
  }
  if (!s.loaded()) {
    if (view_ == View::spinner) return;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("roleGateSpinner"));
    auto* column = new QVBoxLayout(holder);
    column->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
    show(View::spinner, holder);
    return;
  }
  // Reached only when the session has loaded with neither a profile nor an error.
  if (view_ == View::noProfile) return;
  auto* back = new AppButton(QStringLiteral("بازگشت به انتخاب نقش"), AppButtonVariant::secondary, AppButtonSize::medium);
  back->setObjectName(QStringLiteral("roleGateBack"));
  connect(back, &AppButton::pressed, this, &RoleGate::openProfiles);
  const RolePanelTexts& texts = s.descriptor().texts;
  auto* empty = new AppEmptyState(AppIcon::store, texts.notFoundTitle, texts.notFoundHint + s.lookupInfo(), back);
  empty->setObjectName(QStringLiteral("roleGateNoProfile"));
  show(View::noProfile, empty);
}

}  // namespace brivel
