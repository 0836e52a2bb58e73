// The profile and service-zone pages of the clinic, trainer and groomer panels without widgets:
// every sentence that names the role (stored whole per role) and the rows a profile shows.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"

namespace brivel {

inline constexpr int kRoleGalleryLimit = 30;

struct RoleProfilePageTexts {
  QString noticeLine;            // under "در انتظار تأیید مدیر بریول"
  QString switcherLabel;         // "کلینیک فعال در این پنل"
  QString switcherTitle;         // the picker's title and the field's placeholder
  QString infoSubtitle;          // of "اطلاعات و تماس"
  QString gallerySubtitle;       // before " (<n> از ۳۰)"
  QString pictureDeleteMessage;  // "این تصویر از گالری … حذف می‌شود."
  QString deleteLabel;           // the button, the dialog's title and its confirm
  QString resubmitMessage;       // "%1": what changes
  QString logoCropTitle;
  QString bannerCropTitle;
  QString incompleteToast;       // a picture kept for the wizard
  // The zones page.
  QString zonesHeader;
  QString zonesIntro;
  bool zonesAtHomeHint = true;   // the hint while the at-home mode is off
};

const RoleProfilePageTexts& roleProfilePageTexts(const RolePanelDescriptor& descriptor);

// The chips of "روش خدمت و امکانات": the offered modes in the role's order (a trainer's
// boarding with its capacity from 1), then parking, waiting room and camera.
QStringList roleProfileChips(const RoleProfile& profile);

// A clinic's centre types as labels joined by "، ", "#<id>" for an id the table does not know.
QString roleCentreTypesText(const QList<qint64>& typeIds);

struct RoleTextRow {
  QString label;
  QString value;
};
// The raw record's founding year, licence, Instagram and website, each only when its text is
// neither empty nor "null".
QList<RoleTextRow> roleProfileLinkRows(const RoleProfile& profile);

// "<avg> از ۵ · <n> امتیاز"; empty without ratings.
QString roleRatingText(const RoleProfile& profile);
// The gallery's subtitle with its count.
QString roleGallerySubtitle(const RolePanelDescriptor& descriptor, int count);
// "«<name>» از بریول و سایت حذف می‌شود. …".
QString roleProfileDeleteMessage(const QString& name);
// The commission row's value ("۱۳ درصد"); empty when there is none to show.
QString roleCommissionText(const RoleProfile& profile);

}  // namespace brivel
