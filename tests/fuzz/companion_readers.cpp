// The service centre's readers on any answer: the list reader and its paid filter, every module's
// item builder, the reservation comments, the finance rows and income, and the settings record
// with its request body.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_finance_rows.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_panel_items.h"
#include "app/features/companion/domain/companion_settings_data.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void readCompanionRows(const QJsonValue& body) {
  const CompanionRawCollection rows = companion_json::collection(body);
  // A total never falls below the rows read, also after the paid filter.
  if (rows.total < rows.items.size()) std::abort();
  const CompanionRawCollection kept = rows.where([](const QJsonObject& row) { return row.size() % 2 == 0; });
  if (kept.total < kept.items.size() || kept.items.size() > rows.items.size()) std::abort();
  for (const QJsonObject& row : rows.items) {
    for (const CompanionModule module : {CompanionModule::reserves, CompanionModule::services, CompanionModule::packages,
                                         CompanionModule::team, CompanionModule::comments, CompanionModule::pansions}) {
      const CompanionPanelItem item = companion_items::toItem(module, row);
      if (item.rating < 0 || item.rating > 5) std::abort();
    }
    const CompanionPanelItem comment = companion_items::toReserveCommentItem(row);
    for (const CompanionCommentRate& rate : comment.rates)
      if (rate.rate < 0 || rate.rate > 5) std::abort();
    (void)companion_finance::toFinanceTransaction(row);
    // The body keeps no object or list of the record but the location it writes itself.
    const QJsonObject body = CompanionSettingsData::fromJson(row, 1).toJson();
    for (auto it = body.begin(); it != body.end(); ++it)
      if ((it.value().isObject() && it.key() != QLatin1String("location")) || it.value().isArray()) std::abort();
  }
  (void)companion_items::dailyReserveActivity(rows.items, QDate(2026, 12, 17));
  const QJsonObject report = companion_json::unwrapMap(body);
  (void)companion_finance::centreIncome(report);
  try {
    companion_json::ensureSuccess(body);
  } catch (const StateError&) {
    // A refusal is the reader's answer.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readCompanionRows(value);
  return 0;
}
