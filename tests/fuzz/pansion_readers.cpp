// The boarding readers on any answer: the paged-list reader with its total, every reserve row with
// its status and both filter sets, comments, the finance report's centres, settlements, and the
// reply check.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/companion_school_settlement.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void readPansionAnswer(const QJsonValue& body) {
  const pansion_json::Collection rows = pansion_json::collection(body);
  for (const QJsonObject& row : rows.items) {
    const PansionReserveItem item = PansionReserveItem::fromJson(row);
    // A reserve is in exactly one of awaiting, cancelled, or the rest; the derived rules agree.
    if (item.awaitingOwner() && item.isCancel) std::abort();
    if (item.canCancel() && (!item.isReserved || item.isCancel || item.isComplete())) std::abort();
    if (item.statusTitle.isEmpty()) std::abort();
    if (pansionReserveMatches(PansionReserveFilter::cancelled, item) != item.isCancel) std::abort();
    if (pansionReserveMatches(PansionReserveFilter::paid, item) && !pansionReserveMatches(PansionReserveTab::confirmed, item)) std::abort();
    const PansionCommentItem comment = PansionCommentItem::fromJson(0, row);
    if (comment.filledStars() < 0 || comment.filledStars() > 5 || comment.userName.isEmpty()) std::abort();
    (void)PansionFinanceInfo::fromJson(row);
    const SchoolSettlement settlement = SchoolSettlement::fromJson(row);
    if (!settlement.cardLastFour.isEmpty() && settlement.cardLastFour.size() != 4) std::abort();
    (void)pansion_json::coordinate(row.value(QLatin1StringView("location")), "x");
  }
  try {
    pansion_json::ensureSuccess(body);
  } catch (const StateError&) {
    // A refusal is the reader's answer.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readPansionAnswer(value);
  return 0;
}
