// The centre's service readers on any answer: service rows with their groups, drafts, package rows
// and their pictures, the week, the look-ups, and the request bodies written back from what was read.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cstdlib>

#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_service_records.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;
namespace cs = companion_services;

namespace {

// What the service bodies write is JSON whatever the values.
void serviceBodyParses(const QByteArray& body) {
  QJsonParseError error{};
  // A failed parse gives a null document, which is not an object, so this one test catches both
  // broken JSON and an array at the top level.
  if (!QJsonDocument::fromJson(body, &error).isObject()) std::abort();
}

// The same rows go to every reader in turn, as services, packages, pictures, days and look-ups, so
// each one also meets records shaped for another.
void readServiceRows(const QJsonValue& body) {
  const QList<QJsonObject> rows = companion_json::collection(body).items;
  const QHash<int, QJsonObject> groups = cs::assistanceGroups(body);
  QList<CompanionServiceItem> items;
  for (const QJsonObject& row : rows) {
    items.append(cs::serviceItem(row, groups));
    const CompanionServiceDraft draft = cs::serviceDraft(row);
    for (const int code : draft.codeIds)
      if (code < 1) std::abort();
    serviceBodyParses(cs::serviceBody(draft, 301));
    CompanionServicePackageDraft package = cs::packageRow(row);
    for (const CompanionPackageModePrice& type : package.types)
      if (type.companionAssistanceTypeId < 1) std::abort();
    QList<CompanionPackageImageDraft> images;
    // Every row is tried as a picture for every package, so the work grows with the square of the
    // rows: 10 rows make 100 calls.
    for (const QJsonObject& picture : rows)
      if (const auto image = cs::packagePictureRow(picture)) {
        if (image->pictureId < 1) std::abort();
        images.append(*image);
      }
    const QList<CompanionPackageImageDraft> ordered = cs::orderPackageImages(images, package.primaryPictureId, package.primaryImageUrl);
    // With a primary picture set, the ordered list may not be empty, and the primary comes first
    // if it is among the images. Primary 5 with images 3 and 5 must put 5 first; with images 3 and
    // 4 any first entry passes.
    if (package.primaryPictureId && (ordered.isEmpty() || (ordered.first().pictureId != *package.primaryPictureId &&
                                                           std::any_of(images.begin(), images.end(), [&](const auto& i) { return i.pictureId == *package.primaryPictureId; }))))
      std::abort();
    try {
      serviceBodyParses(cs::packageBody(7, package.withImages(ordered)));
    } catch (const StateError&) {
      // Sizes of an unknown code are refused before anything is written.
    }
  }
  for (const CompanionServiceGroupBox& box : cs::serviceGroupBoxes(items))
    if (box.id < 1 || box.count < 1) std::abort();
  const QList<CompanionScheduleDay> week = cs::scheduleDays(rows, rows);
  // Compares neighbours from the second day on, so a week of none or one passes. Equal numbers are
  // allowed: 1, 1, 3 passes and 3, 1 aborts.
  for (qsizetype i = 1; i < week.size(); ++i)
    if (week[i - 1].number > week[i].number) std::abort();
  serviceBodyParses(cs::scheduleBody(week, 301));
  for (const CompanionLookupOption& option : cs::lookupOptions(rows, {"name", "title"}))
    if (option.id < 1 || option.label.isEmpty()) std::abort();
  QSet<int> seen;
  for (const CompanionLookupOption& option : cs::packageServiceOptions(rows)) {
    if (option.id < 1 || seen.contains(option.id)) std::abort();
    seen.insert(option.id);
  }
  // An id may not repeat within one list but may stand in both, so the set is emptied between
  // them.
  seen.clear();
  for (const CompanionLookupOption& option : cs::allowedCompanionTypes(rows, 301)) {
    if (option.id < 1 || seen.contains(option.id)) std::abort();
    seen.insert(option.id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readServiceRows(value);
  return 0;
}
