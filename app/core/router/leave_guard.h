// Input not saved yet is not lost by leaving: a page that holds such input registers a guard, and
// the router asks it before any navigation that takes the page away (the sidebar, the top bar's
// menu, back, Escape and the mouse's back button all go through the router).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <vector>

class QWidget;

namespace brivel {

class LeaveGuards {
 public:
  // Answers whether the page may go: true when nothing is unsaved or the user agreed.
  using Ask = std::function<QCoro::Task<bool>()>;

  // One guard per owner, replaced by a second call; it goes with its owner.
  void set(QObject* owner, Ask ask);
  // The user agreed to leave everything (signing out): no guard asks again.
  void clearAll() { guards_.clear(); }
  bool isEmpty() const;
  // Asks every live guard in turn; false at the first that refuses.
  QCoro::Task<bool> mayLeave();

 private:
  struct Guard {
    QPointer<QObject> owner;
    Ask ask;
  };
  void prune();
  std::vector<Guard> guards_;
};

inline const QString kLeaveUnsavedTitle = QStringLiteral("خروج بدون ذخیره");
inline const QString kLeaveUnsavedText = QStringLiteral("تغییراتی که ذخیره نکرده‌اید از بین می‌رود. از این صفحه خارج می‌شوید؟");
inline const QString kLeaveUnsavedConfirm = QStringLiteral("خروج");

// Registers `page` with `guards`, the app's router's when null (when there is one): while `unsaved`
// says so, leaving asks first with the sentence above. The guard goes with the page.
void guardUnsavedInput(QWidget* page, std::function<bool()> unsaved, LeaveGuards* guards = nullptr);

}  // namespace brivel
