// The yes-or-no question before an action that cannot be undone, shown through the overlay host
// of the window. True only when the confirm button was pressed; "انصراف", Esc, a click outside
// and the window going away all give false.
//
//   ConfirmArgs ask{.title = ..., .message = ..., .confirmLabel = ...};
//   if (!co_await confirmAppAction(this, ask)) co_return;
//
// Name the args first: g++ 12 destroys a braced temporary inside a co_await expression twice.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

namespace brivel {

struct ConfirmArgs {
  QString title;
  QString message;
  QString confirmLabel;
  // A red confirm button; otherwise the normal filled one.
  bool destructive = true;
};

// The dialog's content ("appConfirmDialog"; buttons "confirmCancel" and "confirmAccept").
class AppConfirmDialog : public QWidget {
  Q_OBJECT
 public:
  explicit AppConfirmDialog(const ConfirmArgs& args, QWidget* parent = nullptr);
};

// Without an overlay host nothing is asked and the answer is false.
QCoro::Task<bool> confirmAppAction(QWidget* context, const ConfirmArgs& args);

}  // namespace brivel
