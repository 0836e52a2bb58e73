// The package sheet of the clinic, trainer and groomer as plain data: the rows a package is
// priced in (one per delivery mode, or one price and deposit for a role without modes), how a
// sheet opens on a package, and the submit that turns a filled form into a package or into the
// first error. The sheet only shows this state and feeds it typing; every rule lives here.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_records.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

// The sentences of the sheet and its tiles that differ per role.
struct RolePackageTexts {
  QString nameHint;        // the name field's example
  QString noteHint;        // the note field's example
  QString prepayLabel;     // the prepayment field of a row
  QString venueTile;       // the money tile of what is paid at the place of service
  QString onlineOnlyLine;  // under the one price of an online-only package
  QString ownerLabel;      // the owner among the people a service is assigned to
};
const RolePackageTexts& rolePackageTexts(const RolePanelDescriptor& descriptor);

// The people a service may be assigned to: the signed-in owner first, then accepted, active staff.
QList<WizardPerson> peopleFrom(const RolePanelDescriptor& descriptor, const QJsonObject& currentUser, const QList<RoleStaff>& staff);

// The editable state of one mode's row; texts as typed, flags as the last submit left them.
struct RoleModeRow {
  const RoleMode* mode = nullptr;
  bool boarding = false;  // a training-boarding row: course fee, stay days, daily fee
  bool enabled = false;
  bool priceMissing = false;
  bool stayMissing = false;
  bool legacyStay = false;  // an existing boarding row without stay days
  QString priceText;        // the course fee of a boarding row
  QString prepayText;
  QString sessionsText;  // an at-home course of a boarding role
  QString dailyText;
  QString stayText;

  static constexpr int kMaxStayDays = 365;
  static constexpr int kMaxSessions = 1000;

  qint64 price() const;
  qint64 prepay() const;
  qint64 sessions() const;
  qint64 daily() const;
  qint64 stayDays() const;
  // Boarding: neither a course fee nor a daily fee; otherwise no price.
  bool missingPrice() const;
  // The total the prepayment is checked against: with every boarding day for a boarding row.
  qint64 depositCap() const;
  // The row as the package carries it; `onlyOnline` pays an online-only row in full.
  RolePackageRow toRow(const RolePanelDescriptor& descriptor, bool onlyOnline) const;

  // The row of `mode` when the sheet opens: its values from the edited package's row of that
  // mode (or the package itself when it has no rows), switched on as the package or the
  // profile's modes say.
  static RoleModeRow from(const RolePanelDescriptor& descriptor, const RoleMode& mode, const std::optional<RolePackage>& package,
                          const QList<int>& profileModes, const QList<const RoleMode*>& visible);
};

// The modes that get a row, in the role's order: those allowed (all when none is named) and any
// the edited package already has.
QList<const RoleMode*> visibleRoleModes(const RolePanelDescriptor& descriptor, const QList<int>& allowedModes,
                                        const std::optional<RolePackage>& package);

// Everything the sheet edits.
struct RolePackageForm {
  std::optional<RolePackage> package;  // the one edited; none for a new package
  double percent = 0;                  // the platform's share, for the minimum prepayment
  QString name;
  QString note;
  QStringList sizes;  // empty: every size
  std::optional<qint64> pictureId;
  std::optional<QString> pictureUrl;
  std::optional<QByteArray> pictureBytes;
  bool uploading = false;
  QList<RoleModeRow> rows;  // a role with modes
  QString priceText;        // a role without modes
  QString depositText;
  // Submit outcomes.
  std::optional<QString> error;
  bool nameMissing = false;
  bool modeMissing = false;
  bool priceMissing = false;  // a role without modes

  bool editing() const { return package.has_value(); }
  // The one row is online: one price, paid in full in the app.
  bool onlineOnly() const;
  qint64 price() const;    // a role without modes
  qint64 deposit() const;  // a role without modes
};

// The form a sheet opens with.
RolePackageForm rolePackageForm(const RolePanelDescriptor& descriptor, const QList<int>& allowedModes, double percent,
                                const std::optional<RolePackage>& package, const QList<int>& profileModes);

struct RolePackageSubmit {
  RolePackageForm form;  // with the flags and the error of this submit
  std::optional<RolePackage> package;
};

inline const QString kRolePackageBadSizes = QStringLiteral("اندازهٔ قبلی معتبر نیست؛ سایز مجاز یا «همه» را انتخاب کنید.");
inline const QString kRolePackageWaitUpload = QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود.");
inline const QString kRolePackageNoMode = QStringLiteral("حداقل یک شیوه را انتخاب کنید.");
inline const QString kRolePackageNameTooLong = QStringLiteral("نام بسته حداکثر ۲۰۰ نویسه است.");
inline const QString kRolePackageBoardingPrice =
    QStringLiteral("در پانسیون آموزشی دست‌کم یکی از «هزینه‌ی دوره» یا «هزینه‌ی پانسیون روزانه» باید بیشتر از صفر باشد.");
inline const QString kRolePackageStayDays = QStringLiteral("تعداد روز پانسیون را وارد کنید (۱ تا ۳۶۵ روز).");

// Checks the form in order and stops at the first failure; on success the package, priced by its
// cheapest row (the earlier on a tie).
RolePackageSubmit submitRolePackage(const RolePanelDescriptor& descriptor, RolePackageForm input);

}  // namespace brivel
