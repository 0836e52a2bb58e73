// The one way a page shows where its load stands: a centred spinner or a skeleton while the first
// load runs, the failure's sentence with a retry after it failed, the page's own empty state, or
// its content (usually an AppPage).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QStackedLayout;

namespace brivel {

class AppEmptyState;

enum class PageState { loading, error, empty, content };

class AppPageStates : public QWidget {
  Q_OBJECT
 public:
  enum class Loading { spinner, skeleton };

  // Starts in the loading state with the spinner.
  explicit AppPageStates(Loading loading = Loading::spinner, QWidget* parent = nullptr);

  void showLoading(Loading look = Loading::spinner);
  // The alert icon, errorText(error) and a retry button that runs `onRetry`.
  void showError(std::exception_ptr error, std::function<void()> onRetry,
                 const QString& retryLabel = QStringLiteral("تلاش مجدد"));
  // Takes `empty`.
  void showEmpty(AppEmptyState* empty);
  // Takes `content`; showing the content already shown keeps it.
  void showContent(QWidget* content);

  PageState state() const { return state_; }
  QWidget* current() const { return current_; }

 Q_SIGNALS:
  void stateChanged(PageState state);

 private:
  void replace(QWidget* next, PageState state);

  QStackedLayout* stack_;
  QPointer<QWidget> current_;
  PageState state_ = PageState::loading;
};

}  // namespace brivel
