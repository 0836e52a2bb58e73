/*
 * Turns a profile into the sentences and rows its page shows. Three builders write the texts that
 * name the role, one set per role, and roleProfilePageTexts picks a set by the descriptor's role.
 * The other functions read a RoleProfile, or a plain id, count or name, and return finished
 * Persian text or lists of it. Nothing here changes the profile, and an empty string or a missing
 * row means there is nothing to show. The wizard's centre type table supplies the type labels.
 */
#include "app/features/role_panel/domain/role_profile_page.h"

#include "app/core/utils/json_read.h"
#include "app/features/role_panel/domain/role_profile_wizard.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

namespace {

// Also the starting point of the trainer's set, so a changed sentence here can reach that page
// too. The "%1" in resubmitMessage stays in the text and has to be filled in before it is shown.
RoleProfilePageTexts clinicProfileTexts() {
  RoleProfilePageTexts t;
  t.noticeLine = QStringLiteral("مشخصات شما در حال بررسی است. بعد از تأیید می\u200cتوانید کلینیک را فعال کنید.");
  t.switcherLabel = QStringLiteral("کلینیک فعال در این پنل");
  t.switcherTitle = QStringLiteral("انتخاب کلینیک");
  t.infoSubtitle = QStringLiteral("نام، شماره\u200cی تماس و معرفی کلینیک");
  t.gallerySubtitle = QStringLiteral("عکس کلینیک، کلاس و محیط؛ مشتری قبل از رزرو آن\u200cها را می\u200cبیند");
  t.pictureDeleteMessage = QStringLiteral("این تصویر از گالری کلینیک حذف می\u200cشود.");
  t.deleteLabel = QStringLiteral("حذف کلینیک");
  t.resubmitMessage = QStringLiteral("با تغییر %1، کلینیک تا تأیید دوباره\u200cی مدیر بریول برای مشتری نمایش داده نمی\u200cشود.");
  t.logoCropTitle = QStringLiteral("برش لوگوی کلینیک");
  t.bannerCropTitle = QStringLiteral("برش بنر کلینیک");
  t.incompleteToast = QStringLiteral("تصویر بارگذاری شد؛ برای ذخیره، اطلاعات ناقص کلینیک (شهر، موقعیت) را کامل و ثبت کنید.");
  t.zonesHeader = QStringLiteral("محدوده\u200cی خدمت در محل مشتری");
  t.zonesIntro = QStringLiteral(
      "اگر به منزل مشتری می\u200cروید، شهرهایی را که خدمت می\u200cدهید اضافه کنید؛ برای هر شهر می\u200cتوانید فقط چند محله را انتخاب کنید. اگر شهری "
      "ثبت نکنید، فقط شهر خودتان پوشش داده می\u200cشود.");
  return t;
}

RoleProfilePageTexts coachProfileTexts() {
  // Starts as a copy of the clinic's texts and keeps its zonesHeader, zonesIntro and
  // zonesAtHomeHint, which do not name the role. A new field that names the clinic must be
  // overwritten below, or the trainer reads the clinic's word.
  RoleProfilePageTexts t = clinicProfileTexts();
  t.noticeLine = QStringLiteral("مشخصات شما در حال بررسی است. بعد از تأیید می\u200cتوانید مربی را فعال کنید.");
  t.switcherLabel = QStringLiteral("مربی فعال در این پنل");
  t.switcherTitle = QStringLiteral("انتخاب مربی");
  t.infoSubtitle = QStringLiteral("نام، شماره\u200cی تماس و معرفی مربی");
  t.gallerySubtitle = QStringLiteral("عکس مربی، کلاس و محیط؛ مشتری قبل از رزرو آن\u200cها را می\u200cبیند");
  t.pictureDeleteMessage = QStringLiteral("این تصویر از گالری مربی حذف می\u200cشود.");
  t.deleteLabel = QStringLiteral("حذف مربی");
  t.resubmitMessage = QStringLiteral("با تغییر %1، مربی تا تأیید دوباره\u200cی مدیر بریول برای مشتری نمایش داده نمی\u200cشود.");
  t.logoCropTitle = QStringLiteral("برش لوگوی مربی");
  t.bannerCropTitle = QStringLiteral("برش بنر مربی");
  t.incompleteToast = QStringLiteral("تصویر بارگذاری شد؛ برای ذخیره، اطلاعات ناقص مربی (شهر، موقعیت) را کامل و ثبت کنید.");
  return t;
}

RoleProfilePageTexts groomerProfileTexts() {
  // Starts blank, not from the clinic: a field left out here stays empty instead of showing
  // another role's wording.
  RoleProfilePageTexts t;
  t.noticeLine = QStringLiteral("مشخصات شما در حال بررسی است. بعد از تأیید می\u200cتوانید آرایشگاه را فعال کنید.");
  t.switcherLabel = QStringLiteral("آرایشگاه فعال در این پنل");
  t.switcherTitle = QStringLiteral("انتخاب آرایشگاه");
  t.infoSubtitle = QStringLiteral("نام، شماره\u200cی تماس و معرفی آرایشگاه");
  t.gallerySubtitle = QStringLiteral("عکس نمونه‌کار و محیط؛ مشتری قبل از رزرو آن\u200cها را می\u200cبیند");
  t.pictureDeleteMessage = QStringLiteral("این تصویر از گالری آرایشگاه حذف می\u200cشود.");
  t.deleteLabel = QStringLiteral("حذف آرایشگاه");
  t.resubmitMessage = QStringLiteral("با تغییر %1، آرایشگاه تا تأیید دوباره\u200cی مدیر بریول برای مشتری نمایش داده نمی\u200cشود.");
  t.logoCropTitle = QStringLiteral("برش لوگوی آرایشگاه");
  t.bannerCropTitle = QStringLiteral("برش بنر آرایشگاه");
  t.incompleteToast = QStringLiteral("تصویر بارگذاری شد؛ برای ذخیره، اطلاعات ناقص آرایشگاه (شهر، موقعیت) را کامل و ثبت کنید.");
  t.zonesHeader = QStringLiteral("محدوده\u200cی سرویس در منزل");
  t.zonesIntro = QStringLiteral("اگر به منزل مشتری می\u200cروید، شهرهایی را که سرویس می\u200cدهید اضافه کنید؛ برای هر شهر می\u200cتوانید فقط چند محله را انتخاب کنید.");
  t.zonesAtHomeHint = false;
  return t;
}

// The chip of one offered mode, in the role's words.
QString modeChip(const RoleProfile& p, RoleModeKey key) {
  // A profile without a descriptor gets the clinic's wording.
  const RolePanelRole role = p.descriptor ? p.descriptor->role : RolePanelRole::clinic;
  switch (key) {
    case RoleModeKey::online: return QStringLiteral("آنلاین");
    case RoleModeKey::atHome: return role == RolePanelRole::groomer ? QStringLiteral("در منزل مشتری") : QStringLiteral("در محل مشتری");
    // The venue has a different name in each role, so this key leaves the switch and is worded by
    // the next one.
    case RoleModeKey::inPerson: break;
  }
  switch (role) {
    case RolePanelRole::coach: {
      QString chip = QStringLiteral("پانسیون آموزشی (در مرکز)");
      // A capacity of 0 means no limit and adds nothing to the chip; 6 adds " · ۶ پت مقیم".
      if (p.boardingCapacity >= 1) chip += QStringLiteral(" · ") + faNumber(double(p.boardingCapacity)) + QStringLiteral(" پت مقیم");
      return chip;
    }
    case RolePanelRole::groomer: return QStringLiteral("در آرایشگاه");
    case RolePanelRole::clinic: break;
  }
  return QStringLiteral("در مرکز");
}

}  // namespace

const RoleProfilePageTexts& roleProfilePageTexts(const RolePanelDescriptor& d) {
  // The first call builds the three sets, whichever role asks, and later calls reuse them. They
  // live until the program ends, so a caller may keep the returned reference.
  static const RoleProfilePageTexts clinic = clinicProfileTexts();
  static const RoleProfilePageTexts coach = coachProfileTexts();
  static const RoleProfilePageTexts groomer = groomerProfileTexts();
  switch (d.role) {
    case RolePanelRole::coach: return coach;
    case RolePanelRole::groomer: return groomer;
    case RolePanelRole::clinic: break;
  }
  return clinic;
}

QStringList roleProfileChips(const RoleProfile& p) {
  QStringList chips;
  // The groomer's packages carry no modes, yet its profile offers the salon and the home.
  static const QList<RoleModeKey> groomerModes{RoleModeKey::inPerson, RoleModeKey::atHome};
  QList<RoleModeKey> order;
  // The mode list decides both which chips can appear and their order. A profile without a
  // descriptor takes the groomer's pair as well, so its online mode gets no chip.
  if (p.descriptor && !p.descriptor->modes.isEmpty())
    for (const RoleMode& mode : p.descriptor->modes) order.append(mode.key);
  else
    order = groomerModes;
  for (RoleModeKey key : order) {
    // The last branch takes whatever is neither online nor inPerson, so a new mode key would read
    // serviceAtHome until it gets a branch of its own.
    const bool on = key == RoleModeKey::online ? p.serviceOnline : key == RoleModeKey::inPerson ? p.serviceInVenue : p.serviceAtHome;
    if (on) chips.append(modeChip(p, key));
  }
  if (p.hasParking) chips.append(QStringLiteral("پارکینگ"));
  if (p.hasWaitingRoom) chips.append(QStringLiteral("اتاق انتظار"));
  if (p.hasCamera) chips.append(QStringLiteral("دوربین"));
  return chips;
}

QString roleCentreTypesText(const QList<qint64>& typeIds) {
  QStringList parts;
  for (qint64 id : typeIds) {
    // The "#<id>" text is the starting value and a match in the table replaces it: 42 and 99 give
    // "آزمایشگاه، #99".
    QString label = QStringLiteral("#") + QString::number(id);
    for (const RoleCentreType& type : roleCentreTypes())
      if (type.id == id) label = type.label;
    parts.append(label);
  }
  return parts.join(QStringLiteral("، "));
}

QList<RoleTextRow> roleProfileLinkRows(const RoleProfile& p) {
  // These values have no field in RoleProfile and are read from its raw record by key. The order
  // here is the order of the rows.
  static const QList<QPair<const char*, QString>> keys{{"establishedYear", QStringLiteral("سال تأسیس یا سابقه")},
                                                       {"licenseNumber", QStringLiteral("شماره\u200cی مجوز")},
                                                       {"instagramUrl", QStringLiteral("اینستاگرام")},
                                                       {"websiteUrl", QStringLiteral("وب‌سایت")}};
  QList<RoleTextRow> rows;
  for (const auto& [key, label] : keys) {
    const QString value = jsonText(p.raw.value(QLatin1String(key)));
    if (!value.isEmpty()) rows.append({label, value});
  }
  return rows;
}

QString roleRatingText(const RoleProfile& p) {
  // Without this check a profile nobody has rated would show its default average of 0 as if it
  // were a score.
  if (p.rateCount <= 0) return {};
  return faRate(p.rateAvg) + QStringLiteral(" از ۵ · ") + faNumber(double(p.rateCount)) + QStringLiteral(" امتیاز");
}

QString roleGallerySubtitle(const RolePanelDescriptor& d, int count) {
  // The limit is written into the sentence as "۳۰", so a change of kRoleGalleryLimit has to be
  // made here as well.
  return roleProfilePageTexts(d).gallerySubtitle + QStringLiteral(" (") + faNumber(double(count)) + QStringLiteral(" از ۳۰)");
}

QString roleProfileDeleteMessage(const QString& name) {
  return QStringLiteral("«") + name + QStringLiteral("» از بریول و سایت حذف می\u200cشود. رزروها و گزارش مالی آن پاک نمی\u200cشوند.");
}

QString roleCommissionText(const RoleProfile& p) {
  const double percent = p.commissionPercent();
  // Written as a negated "greater than" so that NaN also counts as no commission; "percent <= 0"
  // would let it through.
  if (!(percent > 0)) return {};
  return faNumber(percent) + QStringLiteral(" درصد");
}

}  // namespace brivel
