// The discount-code readers on any JSON: one code, a list page and the scope options. They never
// fail, and what they keep obeys its rules: counts are whole, the fixed option comes first and
// only once, every other option has a type; the reader over the bytes reads as over Qt's values.
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/utils/json_bytes.h"
#include "app/features/rebates/data/venue_rebate_repository.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void checkCode(const VenueRebate& r) {
  if (r.start && r.startText.trimmed().isEmpty()) std::abort();
  if (r.end && r.endText.trimmed().isEmpty()) std::abort();
  if (r.canManage() != (r.siteFundedPercent.value_or(0) == 0)) std::abort();
  (void)r.effectiveProviderPercent();
}

void readOne(const QJsonValue& body) {
  if (body.isObject()) checkCode(VenueRebate::fromJson(body.toObject()));
  const VenueRebatePage page = VenueRebatePage::fromJson(body);
  for (const VenueRebate& r : page.codes) checkCode(r);
  const QList<RebateScopeOption> options = rebateScopeOptions(body);
  if (options.isEmpty() || !options.first().wholeCentre) std::abort();
  for (qsizetype i = 1; i < options.size(); ++i)
    if (options[i].wholeCentre || !options[i].scopeType) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

// The readers over the bytes read every code and page as over Qt's values.
void readBytesAlike(const QJsonArray& values, const QByteArray& bytes) {
  fuzz::forEachValuePair(values, bytes, [](const QJsonValue& value, const JsonBytesValue& mine) {
    if (value.isObject() && !(VenueRebate::fromJson(value.toObject()) == VenueRebate::fromJson(mine.toObject()))) std::abort();
    const VenueRebatePage theirs = VenueRebatePage::fromJson(value);
    const VenueRebatePage page = VenueRebatePage::fromJson(mine);
    if (page.codes != theirs.codes || page.totalCount != theirs.totalCount) std::abort();
  });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readOne(value);
  readBytesAlike(*values, bytes);
  return 0;
}
