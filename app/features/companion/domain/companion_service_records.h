// The centre's services as the services page, the details sheet and the service wizard carry
// them: a service, its packages with their pictures and per-mode prices, the centre's week, the
// option lists of the editors; and the pure rules over them (readers of the back end's rows,
// request bodies in the server's key order, the list's groups and filters, the wizard's checks).
// Nothing here sends a request.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/core/utils/ordered_json.h"

namespace brivel {

// Delivery modes of a service or package.
inline constexpr int kCompanionModeOnline = 37;
inline constexpr int kCompanionModeCentre = 38;
inline constexpr int kCompanionModeHome = 39;

// Price and prepayment of a package in one delivery mode; a package's "types" entry.
struct CompanionPackageModePrice {
  int companionAssistanceTypeId = 0;
  double price = 0;
  double prePaymentPrice = 0;

  friend bool operator==(const CompanionPackageModePrice&, const CompanionPackageModePrice&) = default;
};

struct CompanionServiceDraft {
  int id = 0;
  int assistanceId = 0;
  int companionTypeId = 0;
  bool active = true;
  bool approved = false;  // read only: sent back as read
  bool isSinglePackage = false;
  QList<int> codeIds;

  friend bool operator==(const CompanionServiceDraft&, const CompanionServiceDraft&) = default;
};

struct CompanionServiceItem {
  int id = 0;
  int assistanceId = 0;
  int companionTypeId = 0;
  QString name;
  QString summary;
  QString description;
  QString companionTypeName;
  std::optional<QString> pictureUrl;
  bool active = false;
  bool approved = false;
  bool isSinglePackage = false;
  QList<int> codeIds;
  int groupId = 0;
  QString groupName;
  int groupPriority = 0;

  CompanionServiceItem copyWith(bool newActive) const {
    CompanionServiceItem copy = *this;
    copy.active = newActive;
    return copy;
  }
  friend bool operator==(const CompanionServiceItem&, const CompanionServiceItem&) = default;
};

struct CompanionServicesResult {
  QList<CompanionServiceItem> items;
  int total = 0;
};

// One picture of a package. id > 0: a saved link; 0: uploaded here, not linked yet; -1: the
// package's own cover that the server does not list among its pictures.
struct CompanionPackageImageDraft {
  int id = 0;
  int pictureId = 0;
  std::optional<QString> url;
  QByteArray bytes;

  friend bool operator==(const CompanionPackageImageDraft&, const CompanionPackageImageDraft&) = default;
};

struct CompanionServicePackageDraft {
  int id = 0;
  QString name;
  QString petSize;
  QString description;
  double price = 0;
  double prePaymentPrice = 0;
  bool active = true;
  std::optional<int> primaryPictureId;
  std::optional<QString> primaryImageUrl;
  QByteArray primaryImageBytes;
  QList<CompanionPackageImageDraft> images;
  QList<CompanionPackageModePrice> types;

  // The cover fields from the first picture, each falling back to the package's own value; the
  // package's own values when it has no picture.
  CompanionServicePackageDraft withCoverFromImages() const;
  // No picture left: the cover fields are emptied.
  CompanionServicePackageDraft withImages(QList<CompanionPackageImageDraft> pictures) const;
  // The URL the cards show: the first picture's, else the package's own.
  std::optional<QString> coverUrl() const;

  friend bool operator==(const CompanionServicePackageDraft&, const CompanionServicePackageDraft&) = default;
};

struct CompanionScheduleDay {
  int weekDayId = 0;
  QString label;
  int number = 0;
  int timeId = 0;
  QString startTime;
  QString endTime;
  bool active = false;

  CompanionScheduleDay copyWith(std::optional<QString> start, std::optional<QString> end, std::optional<bool> open) const {
    CompanionScheduleDay copy = *this;
    if (start) copy.startTime = *start;
    if (end) copy.endTime = *end;
    if (open) copy.active = *open;
    return copy;
  }
  friend bool operator==(const CompanionScheduleDay&, const CompanionScheduleDay&) = default;
};

// The option lists of the centre's editors; a list the module does not need stays empty.
struct CompanionEditorLookups {
  QList<CompanionLookupOption> assistances;
  QList<CompanionLookupOption> companionTypes;
  QList<CompanionLookupOption> expertises;
  QList<CompanionLookupOption> states;
  QList<CompanionLookupOption> cities;
  QList<CompanionLookupOption> packageServices;

  friend bool operator==(const CompanionEditorLookups&, const CompanionEditorLookups&) = default;
};

// The services page's filter chips, in the order shown.
enum class CompanionServiceFilter { all, active, inactive, approved, pending, single, multiple, online, center, home };

// One group box of the services page.
struct CompanionServiceGroupBox {
  int id = 0;
  QString name;
  int priority = 0;
  int count = 0;

  // The name, or "گروه " and the id when it has none.
  QString label() const;
  friend bool operator==(const CompanionServiceGroupBox&, const CompanionServiceGroupBox&) = default;
};

namespace companion_services {

// --- Readers of the back end's rows ---
// One entry per object whose "companionAssistanceTypeId" is at least 1; anything but a list: none.
QList<CompanionPackageModePrice> packageTypes(const QJsonValue& value);
QJsonArray packageTypesBody(const QList<CompanionPackageModePrice>& types);
// The "id" of each object of "codes" that is above 0, in order.
QList<int> codeIds(const QJsonObject& row);
CompanionServiceDraft serviceDraft(const QJsonObject& row);
// Group id to the group's raw object ("list" of the reply); a later entry of an id wins.
QHash<int, QJsonObject> assistanceGroups(const QJsonValue& reply);
CompanionServiceItem serviceItem(const QJsonObject& row, const QHash<int, QJsonObject>& groups);
// The centre's allowed types: "typeId" else "type"."id", the first row of an id, rows of another
// centre left out.
QList<CompanionLookupOption> allowedCompanionTypes(const QList<QJsonObject>& rows, int companionId);
// "id" and the first usable text along `labelKeys`, else "مورد " and the id; ids below 1 dropped.
QList<CompanionLookupOption> lookupOptions(const QList<QJsonObject>& rows, const QList<QByteArray>& labelKeys);
// The centre's own services as package options: the label with its centre type, the mode ids as
// children, the first row of an id.
QList<CompanionLookupOption> packageServiceOptions(const QList<QJsonObject>& rows);
// A package row with everything but its pictures (the caller reads those).
CompanionServicePackageDraft packageRow(const QJsonObject& row);
// A package picture row: none for a picture id below 1. The URL is the picture object's own, or
// none (the caller looks the id up).
std::optional<CompanionPackageImageDraft> packagePictureRow(const QJsonObject& row);
// The package's pictures with the one of its own cover id first, or its own cover as the single
// picture (row id -1) when the server lists none.
QList<CompanionPackageImageDraft> orderPackageImages(QList<CompanionPackageImageDraft> images, std::optional<int> pictureId,
                                                     const std::optional<QString>& ownUrl);
// Each week day with its first time row, sorted by the day's number.
QList<CompanionScheduleDay> scheduleDays(const QList<QJsonObject>& weekDays, const QList<QJsonObject>& times);

// --- Request bodies, keys in the server's order ---
using ::brivel::OrderedJsonField;
using ::brivel::orderedField;
using ::brivel::orderedJsonArray;
using ::brivel::orderedJsonObject;
// Whole amounts as integers, others as they are.
QJsonValue amountJson(double amount);
// The "types" list as written: mode, price, prepayment, in that order.
QByteArray packageTypesJson(const QList<CompanionPackageModePrice>& types);
QByteArray serviceBody(const CompanionServiceDraft& draft, int companionId);
// Throws StateError for a package whose sizes hold an unknown code.
QByteArray packageBody(int serviceId, const CompanionServicePackageDraft& package);
QByteArray packagePictureBody(int packageId, int pictureId);
// Whether a package read back holds what `sent` stored: the same id and editable fields.
bool samePackageFields(const CompanionServicePackageDraft& stored, const CompanionServicePackageDraft& sent);
// Whether a week read back holds `sent`: each sent day open or closed with its hours.
bool sameSchedule(const QList<CompanionScheduleDay>& stored, const QList<CompanionScheduleDay>& sent);
QByteArray scheduleBody(const QList<CompanionScheduleDay>& days, int companionId);

// --- The services page ---
bool matchesServiceFilter(const CompanionServiceItem& item, CompanionServiceFilter filter);
QString serviceFilterLabel(CompanionServiceFilter filter);
QList<CompanionServiceFilter> serviceFilters();
// "در مرکز" (38) and "در محل کاربر" (39), in that order.
QStringList serviceModeLabels(const CompanionServiceItem& item);
// One box per group id above 0 (the last service of a group names it), by priority, ties in the
// order of first appearance.
QList<CompanionServiceGroupBox> serviceGroupBoxes(const QList<CompanionServiceItem>& items);
QList<CompanionServiceItem> inGroup(const QList<CompanionServiceItem>& items, int groupId);
// Markup tags become spaces, white space runs one space, trimmed.
QString plainText(const QString& text);

// --- Pricing and the editors ---
// "آنلاین", "در مرکز", "در محل کاربر", else "حالت " and the id.
QString companionModeLabel(int id);
// The two priced modes: 38 and 39.
const QList<CompanionLookupOption>& packageDeliveryModes();
// Which icon row of the keyword table a label takes; 0 for none (the default service icon).
int serviceIconRow(const QString& label);
// The options whose label holds the trimmed query, in order; a blank query keeps all.
QList<CompanionLookupOption> filterOptions(const QList<CompanionLookupOption>& options, const QString& query);

// --- The wizard ---
// The Jalali date of the nearest `number` week day (1 Saturday .. 7 Friday, clamped) from `now`.
QString nextPersianDate(int number, const QDateTime& now);
// Hours × 60 + minutes of "HH:MM"; unreadable parts count 0.
int minutesOf(const QString& text);
// Where the time picker opens for a stored time: 9:00 when the hour is unreadable.
QTime pickerStart(const QString& text);
// "HH:MM", two digits each.
QString timeText(const QTime& time);
// The toast that stops the timetable step, or none.
std::optional<QString> scheduleProblem(const QList<CompanionScheduleDay>& days);

}  // namespace companion_services
}  // namespace brivel
