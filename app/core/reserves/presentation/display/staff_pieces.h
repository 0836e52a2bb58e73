// What the clinic, trainer and groomer panels share for their staff: the roles sheet (the first
// picked role is the main one, at most ten), a staff member's card in its four states, and the
// picker of the member responsible for a reserve.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppSearchField;
class AppText;

struct StaffRoleOption {
  qint64 id = 0;
  QString name;
  bool operator==(const StaffRoleOption&) const = default;
};

using StaffRolesLoader = std::function<QCoro::Task<QList<StaffRoleOption>>()>;

// The sheet's content (public for tests and the test page); the sheet closes with the picked ids.
class StaffExpertiseSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxRoles = 10;
  static inline const QString kLoadFailed = QStringLiteral("دریافت فهرست نقش\u200cها انجام نشد.");
  StaffExpertiseSheet(QString title, StaffRolesLoader load, QList<qint64> initialIds, QWidget* parent = nullptr);

  QList<qint64> picked() const { return picked_; }
  QString subtitle() const;
  std::optional<QString> error() const { return error_; }
  bool isLoaded() const { return options_.has_value(); }
  AppButton* submitButton() const { return submit_; }
  // The ids of the rows shown for the current search.
  QList<qint64> visibleIds() const;
  void toggle(qint64 id);
  void makeMain(qint64 id);
  void search(const QString& text);
  void submit();

 private:
  void start();
  void refresh();

  StaffRolesLoader load_;
  QList<qint64> picked_;
  std::optional<QList<StaffRoleOption>> options_;
  std::optional<QString> error_;
  QString query_;
  AppText* subtitle_;
  QWidget* body_;
  QVBoxLayout* list_;
  AppButton* submit_;
};

// None when the sheet was dismissed.
QCoro::Task<std::optional<QList<qint64>>> showStaffExpertiseSheet(QWidget* context, StaffRolesLoader load, QList<qint64> initialIds,
                                                                  QString title);

struct StaffCardArgs {
  QString name;
  QString mobile;
  std::optional<QString> pictureUrl;
  QString roles;
  std::optional<bool> accepted;  // none: the invitation awaits an answer
  bool active = false;
  std::optional<QDateTime> invitedAt;
  std::function<void()> onRoles;
  std::function<void(bool)> onActiveChanged;
  std::function<void()> onRemove;
  std::function<void()> onReinvite;  // none: no button
};

class StaffCard : public QWidget {
  Q_OBJECT
 public:
  explicit StaffCard(StaffCardArgs args, QWidget* parent = nullptr);
  QString statusLabel() const { return status_; }
  bool hasSwitch() const { return hasSwitch_; }

 private:
  QString status_;
  bool hasSwitch_ = false;
};

struct StaffAssignee {
  QString name;
  qint64 userId = 0;
  bool operator==(const StaffAssignee&) const = default;
};

// The outcome of the picker: `userId` none means the responsible member is removed.
struct AssigneeChoice {
  std::optional<qint64> userId;
};

QCoro::Task<std::optional<AssigneeChoice>> pickAssignee(QWidget* context, QList<StaffAssignee> staff, qint64 currentUserId);

}  // namespace brivel
