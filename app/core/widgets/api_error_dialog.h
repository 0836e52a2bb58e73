// The full diagnostic report of a failed request, for support: the report of the failure (an
// ApiFailure as it is, any other error as ApiFailure::local), selectable, with "کپی گزارش" that
// puts exactly that text on the clipboard. After a copy, while the calling view is still shown,
// the success toast "گزارش خطا کپی شد." follows. The task ends when the dialog is closed.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <concepts>
#include <exception>

#include "app/core/network/api_failure.h"

class QTextEdit;

namespace brivel {

// The dialog's content ("apiErrorDialog"; the report "apiErrorReport", buttons "apiErrorClose"
// and "apiErrorCopy").
class ApiErrorDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kReportMaxWidth = 620;
  static constexpr int kReportMaxHeight = 420;

  ApiErrorDialog(QString report, const QString& title, QWidget* parent = nullptr);

  const QString& report() const { return report_; }
  QTextEdit* reportView() const { return view_; }

 private:
  QString report_;
  QTextEdit* view_;
};

// The failure `error` stands for: itself when it is an ApiFailure, else ApiFailure::local.
ApiFailure apiFailureOf(std::exception_ptr error);

QCoro::Task<void> showApiErrorDialog(QWidget* context, std::exception_ptr error, const QString& title);
QCoro::Task<void> showApiErrorDialog(QWidget* context, const ApiFailure& failure, const QString& title);
template <typename E>
  requires std::derived_from<E, std::exception> && (!std::derived_from<E, ApiFailure>)
QCoro::Task<void> showApiErrorDialog(QWidget* context, const E& error, const QString& title) {
  return showApiErrorDialog(context, std::make_exception_ptr(error), title);
}

}  // namespace brivel
