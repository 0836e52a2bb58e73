// The centre editor's draft reader on any answer: every kind's draft from each row, its save body
// (always a JSON object, or the one refusal of the kinds that cannot be edited), and the team
// save's refusal reading.
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_entity_draft.h"
#include "app/features/companion/domain/companion_json.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;
namespace cd = companion_drafts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  const QJsonValue body = values->first();
  cd::teamSaveRefusal(body);
  QList<QJsonObject> rows = companion_json::collection(body).items;
  rows.append(companion_json::unwrapMap(body));
  for (const QJsonObject& row : rows) {
    for (const CompanionModule module : {CompanionModule::services, CompanionModule::packages, CompanionModule::team, CompanionModule::pansions,
                                         CompanionModule::comments}) {
      const CompanionEntityDraft draft = cd::entityDraft(module, row);
      for (const int id : draft.expertiseIds)
        if (id < 1) std::abort();
      if (draft.pictureId && *draft.pictureId < 1) std::abort();
      try {
        const QByteArray written = cd::entityBody(draft, 301, draft.userId > 0 ? std::nullopt : std::optional<int>(1201));
        if (!QJsonDocument::fromJson(written).isObject()) std::abort();
      } catch (const StateError&) {
        // A comment cannot be edited; a package of an unknown size code is refused before writing.
      }
    }
  }
  return 0;
}
