/*
 * Builds a page's loading and error widgets, takes its empty and content widgets ready made, and
 * keeps just one of them in a stacked layout. Each show method pairs a widget with a state and
 * hands both to replace(), which swaps the widget first and then reports the state if it changed.
 * A widget that gets replaced is deleted, so the caller must not show it again.
 */
#include "app/core/widgets/app_page_states.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

QWidget* centredSpinner() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("pageLoading"));
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
  return box;
}

}  // namespace

AppPageStates::AppPageStates(Loading loading, QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("appPageStates"));
  showLoading(loading);
}

void AppPageStates::showLoading(Loading look) {
  replace(look == Loading::spinner ? centredSpinner() : new AppSkeletonList(5), PageState::loading);
}

void AppPageStates::showError(std::exception_ptr error, std::function<void()> onRetry, const QString& retryLabel) {
  replace(AppEmptyState::forError(error, std::move(onRetry), retryLabel), PageState::error);
}

void AppPageStates::showEmpty(AppEmptyState* empty) { replace(empty, PageState::empty); }

void AppPageStates::showContent(QWidget* content) { replace(content, PageState::content); }

// Widget and state are compared separately: a second showError() swaps the widget without a
// signal. The signal comes last, so listeners already find the new widget in current().
void AppPageStates::replace(QWidget* next, PageState state) {
  QWidget* previous = current_;
  if (next != previous) {
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    current_ = next;
    // Null on the first call, and also when the shown widget was destroyed elsewhere, since
    // current_ is a QPointer.
    if (previous) {
      stack_->removeWidget(previous);
      // Later: the retry button that asked for this change may still be on the call stack.
      previous->hide();
      previous->deleteLater();
    }
  }
  if (state != state_) {
    state_ = state;
    Q_EMIT stateChanged(state_);
  }
}

}  // namespace brivel
