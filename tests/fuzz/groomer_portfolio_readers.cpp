// The groomer's portfolio readers on any answer: posts, their pictures and comments read from
// any object, and the rules that must hold whatever the row says.
#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>

#include "app/features/groomer/domain/groomer_portfolio.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Aborts when a parsed post breaks a rule. Optional ids are either absent or at least 1, so a zero
// or negative one must not survive parsing.
void readRow(const QJsonObject& row) {
  const PortfolioPost post = PortfolioPost::fromJson(row);
  if (post.petId && *post.petId < 1) std::abort();
  if (post.groomerServiceId && *post.groomerServiceId < 1) std::abort();
  if (post.hidden() != (!post.approved || !post.active)) std::abort();
  const QJsonObject body = post.toInput(1);
  // The id is written only when positive, so a post with id 0 must produce a body without that
  // key.
  if (body.contains(QStringLiteral("id")) != (post.id > 0)) std::abort();
  if (body.value(QStringLiteral("pictures")).toArray().size() != post.pictures.size()) std::abort();
  for (const PortfolioPicture& p : post.pictures) {
    // Changing the kind must leave the picture's id and address untouched.
    const PortfolioPicture other = p.withKind(PortfolioPicture::kAfter);
    if (other.pictureId != p.pictureId || other.url != p.url || other.kind != PortfolioPicture::kAfter) std::abort();
  }
  (void)PortfolioPicture::fromJson(row);
  (void)PortfolioComment::fromJson(row);
}

// Tries each object as a post, then descends through three wrapper keys and through lists. For
// {"data":{"items":[{}]}} readRow runs three times: on the outer object, the one under data and
// the empty one. A missing key yields an undefined value, which ends the descent.
void readValue(const QJsonValue& value) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    readRow(object);
    for (const QString& key : {QStringLiteral("data"), QStringLiteral("list"), QStringLiteral("items")}) readValue(object.value(key));
  } else if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) readValue(element);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::bytesOf(data, size));
  if (!values) return 0;
  for (const QJsonValue& value : *values) readValue(value);
  return 0;
}
