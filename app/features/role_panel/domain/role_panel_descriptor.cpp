/*
 * Builds one constant description per role, which the package form and the profile reader consult
 * instead of testing the role. named() derives the identity and JSON keys from the noun, then each
 * make function adds the modes, sentences and switches of its role. Whatever a make function
 * leaves alone keeps the header's default, so an empty key or a false switch means the role lacks
 * that feature. Other code stores pointers to these objects and to their modes, so they are built
 * once and handed out by reference.
 */
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {
namespace {

// This and the next two builders pair each key with its wire id in one place, so lookups by key
// and by id agree. The values are positional and must follow the field order of RoleMode.
RoleMode online(QString label, QString description, QString chip) {
  return {RoleModeKey::online, kModeOnline, std::move(label), std::move(description), std::move(chip)};
}
RoleMode inPerson(QString label, QString description, QString chip) {
  return {RoleModeKey::inPerson, kModeInPerson, std::move(label), std::move(description), std::move(chip)};
}
RoleMode atHome(QString label, QString description, QString chip) {
  return {RoleModeKey::atHome, kModeAtHome, std::move(label), std::move(description), std::move(chip)};
}

// The keys every role names after its noun.
RolePanelDescriptor named(RolePanelRole role, const QString& noun, ReserveKind reserveKind, CollaborationKind inviteKind) {
  // "Clinic" becomes "clinic", giving "/clinic" and "clinicServicePackageId". Every letter is
  // lowered, so this suits only one-word nouns: an inner capital would be lost from the keys. The
  // conversion ignores the system locale, which keeps the keys the same on every device.
  const QString lower = noun.toLower();
  RolePanelDescriptor d;
  d.role = role;
  d.noun = noun;
  // The label follows the invite kind, not the noun, so callers must pass the kind that matches
  // the role.
  d.label = collaborationLabel(inviteKind);
  d.root = QLatin1Char('/') + lower;
  d.reserveKind = reserveKind;
  d.inviteKind = inviteKind;
  d.ownerKey = lower + QStringLiteral("Id");
  d.serviceKey = lower + QStringLiteral("ServiceId");
  d.packageKey = lower + QStringLiteral("ServicePackageId");
  d.inviteNameKey = lower + QStringLiteral("Name");
  d.invitePhoneKey = lower + QStringLiteral("Phone");
  return d;
}

RolePanelDescriptor makeClinic() {
  RolePanelDescriptor d = named(RolePanelRole::clinic, QStringLiteral("Clinic"), ReserveKind::clinic, CollaborationKind::clinic);
  // The chat keys are set per role and not in named(), because the groomer leaves them empty.
  d.messageTypeKey = QStringLiteral("clinicReserveMessageTypeId");
  d.messageTypeObjectKey = QStringLiteral("clinicReserveMessageType");
  d.inVenueKey = QStringLiteral("serviceInPerson");
  d.onlineKey = QStringLiteral("serviceOnline");
  // This order is also the order of the rows in the package form, and the first visible mode is
  // its fallback when in-person is not visible.
  d.modes = {online(QStringLiteral("آنلاین"), QStringLiteral("ویزیت و مشاوره‌ی آنلاین (چت و تماس)"), QStringLiteral("آنلاین")),
             inPerson(QStringLiteral("در مرکز"), QStringLiteral("مراجعه‌ی مشتری به کلینیک"), QStringLiteral("در مرکز")),
             atHome(QStringLiteral("در محل"), QStringLiteral("در محل مشتری"), QStringLiteral("در محل"))};
  // Ten strings matched by position to the fields of RolePanelTexts. Swapping two still compiles
  // and merely shows the wrong sentence. The fifth ends in a space because another note follows
  // it.
  d.texts = {QStringLiteral("کلینیک من"),
             QStringLiteral("این حساب هنوز اجازه‌ی ورود به پنل کلینیک را ندارد؛ با پشتیبانی بریول تماس بگیرید."),
             QStringLiteral("دریافت اطلاعات کلینیک انجام نشد."),
             QStringLiteral("کلینیک برای این حساب پیدا نشد"),
             QStringLiteral("اگر پروفایل کلینیک تازه دارید، از صفحه‌ی انتخاب نقش، منوی سه‌نقطه، «ثبت کلینیک / پروفایل جدید» را بزنید. "),
             QStringLiteral("تنظیمات کلینیک"),
             QStringLiteral("مشخصات کلینیک"),
             QStringLiteral("نام، نشانی، تصاویر و فعال‌سازی کلینیک"),
             QStringLiteral("مدیریت کلینیک"),
             QStringLiteral("وقتی کلینیک شما را به‌عنوان همکار دعوت کند، اینجا می‌بینید.")};
  d.onlineConsultation = true;
  d.chat = true;
  d.liveDeadlineBanner = true;
  d.prescriptions = true;
  d.linkedTrip = true;
  // Makes RoleProfile::fromJson read the type ids, which it skips for the other roles.
  d.centreTypes = true;
  d.urgentOnlineFirst = true;
  return d;
}

RolePanelDescriptor makeCoach() {
  RolePanelDescriptor d = named(RolePanelRole::coach, QStringLiteral("Coach"), ReserveKind::coach, CollaborationKind::coach);
  d.messageTypeKey = QStringLiteral("coachReserveMessageTypeId");
  d.messageTypeObjectKey = QStringLiteral("coachReserveMessageType");
  d.inVenueKey = QStringLiteral("serviceInPerson");
  d.onlineKey = QStringLiteral("serviceOnline");
  // The in-person mode is the boarding course here: together with trainingBoarding, id 38 makes
  // RoleModeRow::from mark the row as boarding.
  d.modes = {inPerson(QStringLiteral("پانسیون آموزشی"), QStringLiteral("دوره‌ی آموزش با اقامت پت در مرکز مربی"), QStringLiteral("پانسیون")),
             atHome(QStringLiteral("آموزش در محل"), QStringLiteral("جلسه‌های آموزش در محل مشتری"), QStringLiteral("در محل")),
             online(QStringLiteral("مشاوره‌ی آنلاین"), QStringLiteral("مشاوره‌ی آنلاین با چت و تماس"), QStringLiteral("آنلاین"))};
  d.texts = {QStringLiteral("مربی من"),
             QStringLiteral("این حساب هنوز اجازه‌ی ورود به پنل مربی را ندارد؛ با پشتیبانی بریول تماس بگیرید."),
             QStringLiteral("دریافت اطلاعات مربی انجام نشد."),
             QStringLiteral("مربی برای این حساب پیدا نشد"),
             QStringLiteral("اگر پروفایل مربی تازه دارید، از صفحه‌ی انتخاب نقش، منوی سه‌نقطه، «ثبت مربی / پروفایل جدید» را بزنید. "),
             QStringLiteral("تنظیمات مربی"),
             QStringLiteral("مشخصات مربی"),
             QStringLiteral("نام، نشانی، تصاویر و فعال‌سازی پروفایل مربی"),
             QStringLiteral("مدیریت مربی"),
             QStringLiteral("وقتی مربی شما را به‌عنوان همکار دعوت کند، اینجا می‌بینید.")};
  d.onlineConsultation = true;
  d.chat = true;
  d.liveDeadlineBanner = true;
  // Switches on session counts, stay days and daily fees in the package form, and the boarding
  // capacity in the profile.
  d.trainingBoarding = true;
  d.urgentOnlineFirst = true;
  return d;
}

RolePanelDescriptor makeGroomer() {
  RolePanelDescriptor d = named(RolePanelRole::groomer, QStringLiteral("Groomer"), ReserveKind::groomer, CollaborationKind::groomer);
  // Neither modes nor an online key are set. The package form therefore uses a single price and
  // deposit, and the profile reader skips the online flag.
  d.inVenueKey = QStringLiteral("serviceInSalon");
  d.texts = {QStringLiteral("آرایشگاه من"),
             QStringLiteral("این حساب هنوز اجازه‌ی ورود به پنل آرایشگاه را ندارد؛ با پشتیبانی بریول تماس بگیرید."),
             QStringLiteral("دریافت اطلاعات آرایشگاه انجام نشد."),
             QStringLiteral("آرایشگاهی برای این حساب پیدا نشد"),
             QStringLiteral("اگر شعبه‌ی تازه دارید، از صفحه‌ی انتخاب نقش، منوی سه‌نقطه، «ثبت آرایشگاه / شعبه‌ی جدید» را بزنید. "),
             QStringLiteral("تنظیمات آرایشگاه"),
             QStringLiteral("مشخصات آرایشگاه"),
             QStringLiteral("نام، نشانی، گالری و فعال‌سازی"),
             QStringLiteral("مدیریت آرایشگاه"),
             QStringLiteral("وقتی آرایشگاهی شما را به‌عنوان همکار دعوت کند، اینجا می‌بینید.")};
  d.portfolio = true;
  d.pickupFlag = true;
  return d;
}

}  // namespace

// The pointer refers to the descriptor's own list and lives as long as the descriptor. For the
// groomer the result is null for every id.
const RoleMode* RolePanelDescriptor::modeOf(int id) const {
  for (const RoleMode& mode : modes)
    if (mode.id == id) return &mode;
  return nullptr;
}

const RoleMode* RolePanelDescriptor::modeOf(RoleModeKey key) const {
  for (const RoleMode& mode : modes)
    if (mode.key == key) return &mode;
  return nullptr;
}

const RolePanelDescriptor& clinicPanel() {
  // Built on the first call, which avoids depending on initialisation order between source files,
  // and thread-safe by the language rules. The address never changes, so stored descriptor
  // pointers stay valid.
  static const RolePanelDescriptor d = makeClinic();
  return d;
}

const RolePanelDescriptor& coachPanel() {
  static const RolePanelDescriptor d = makeCoach();
  return d;
}

const RolePanelDescriptor& groomerPanel() {
  static const RolePanelDescriptor d = makeGroomer();
  return d;
}

QList<const RolePanelDescriptor*> rolePanels() { return {&clinicPanel(), &coachPanel(), &groomerPanel()}; }

const RolePanelDescriptor& rolePanel(RolePanelRole role) {
  switch (role) {
    case RolePanelRole::coach: return coachPanel();
    case RolePanelRole::groomer: return groomerPanel();
    // Clinic shares the return after the switch, which also covers a value outside the enum.
    // Without a default label, a compiler can warn when a new role is not handled.
    case RolePanelRole::clinic: break;
  }
  return clinicPanel();
}

}  // namespace brivel
