// The workspace a reserve opens in: its header, quick actions and three sections (appointment,
// people, billing), two columns from 900 wide, one under another below. showReserveWorkspace
// picks the container by the window's width: a full-window dialog from 900, else a sheet 94 %
// of the window high.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_icon.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;

struct ReserveQuickAction {
  QString label;
  std::function<void()> onPressed;  // none: the button is disabled
  std::optional<AppIcon> icon;
  bool primary = false;
  bool destructive = false;
  bool loading = false;
};

struct ReserveWorkspaceArgs {
  QWidget* header = nullptr;
  QWidget* summary = nullptr;
  QList<QWidget*> appointment;
  QList<QWidget*> people;
  QList<QWidget*> billing;
  QList<ReserveQuickAction> actions;
};

class ReserveWorkspace : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kAppointment = QStringLiteral("نوبت و خدمات رزروشده");
  static inline const QString kPeople = QStringLiteral("صاحب پت و پت\u200cهای رزرو");
  static inline const QString kBilling = QStringLiteral("صورتحساب و پرداخت");

  explicit ReserveWorkspace(ReserveWorkspaceArgs args, QWidget* parent = nullptr);

  bool isWide() const { return wide_; }
  QList<AppButton*> actionButtons() const { return buttons_; }
  QWidget* section(int index) const { return sections_.value(index); }
  QScrollArea* scrollArea() const { return scroll_; }

  QSize sizeHint() const override { return {1280, 4000}; }  // as much as its container gives

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool wide);

  QList<AppButton*> buttons_;
  QList<QWidget*> sections_;
  QScrollArea* scroll_;
  QWidget* body_;
  QWidget* summary_;
  bool wide_ = false;
  bool arranged_ = false;
};

// `builder` makes the workspace's content; the result is what it closes with (none when
// dismissed).
QCoro::Task<OverlayResult> showReserveWorkspace(QWidget* context, std::function<QWidget*()> builder);

// How showReserveWorkspace opens at a window width: a dialog filling the window from 900, else a
// sheet of 94 % of its height.
struct ReserveWorkspaceContainer {
  bool dialog = false;
  DialogArgs dialogArgs;
  SheetArgs sheetArgs;
};
ReserveWorkspaceContainer reserveWorkspaceContainer(int windowWidth);

}  // namespace brivel
