/*
 * Reads, checks and writes the discount codes of one venue. Bodies arrive either as Qt's JSON
 * values or through a reader over the raw bytes, and the templates here turn both into VenueRebate
 * records by the same rules. Listing appends page after page to one list. The three writes share
 * one path: write gives settledWrite a closure that sends and another that lists the codes again
 * and asks a predicate whether the change is there. A failed request and a body that says
 * isSuccess false both reach the caller as an ApiFailure.
 */
#include "app/features/rebates/data/venue_rebate_repository.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseRebateFailure(std::exception_ptr failure) {
  // Only HttpError is translated. Another exception type matches no handler and leaves this
  // function unchanged.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, VenueRebateRepository::kFailed);
  }
}

// Only a literal false counts as a refusal; a body that is no object, or has no isSuccess, passes.
void ensureSuccess(const HttpResponse& response) {
  if (response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false))
    throw ApiFailure::fromResponse(response, VenueRebateRepository::kFailed);
}

// The first key present and not null, camel case before Pascal case.
QJsonValue field(const QJsonObject& row, QLatin1StringView key) {
  // For scopeId this tries "scopeId" and then "ScopeId". If neither is there the result is
  // undefined. The key must not be empty, since its first letter is replaced.
  const QJsonValue v = row.value(key);
  if (!v.isUndefined() && !v.isNull()) return v;
  QString pascal = key.toString();
  pascal[0] = pascal[0].toUpper();
  return row.value(pascal);
}

// These readers serve Qt's values and the byte reader's (json_bytes.h) alike.
template <class V>
double number(const V& v) { return jsonNumberOrZero(v); }

template <class V>
qint64 whole(const V& v) {
  const double n = number(v);
  // Out of range reads as 0 like any other unusable value.
  if (!std::isfinite(n) || std::abs(n) > 9.0e15) return 0;
  // Drops the fraction: 12.9 becomes 12. The bound above stays below 2^53, where a double still
  // holds each integer exactly, and it keeps the cast within qint64.
  return qint64(n);
}

// Keeps a missing or null value apart from a real 0, which the plain reader would merge.
template <class V>
std::optional<double> optionalNumber(const V& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return number(v);
}

template <class V>
std::optional<qint64> optionalWhole(const V& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return whole(v);
}

// Numbers and booleans are accepted as text, so a code sent as 1250 reads as "1250". Seventeen
// significant digits are enough to tell any two doubles apart. Null, arrays and objects give an
// empty string.
template <class V>
QString text(const V& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

// Through the one date reader: no offset is Tehran wall-clock time as written, an offset is
// moved to Tehran; never the machine's zone, whose look-up (a file check per value) was most of
// a listing's read.
std::optional<QDateTime> date(const QString& t) {
  QDateTime d = parseTehranWallClock(t);
  if (!d.isValid()) return std::nullopt;
  return d;
}

QJsonValue nullable(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// Pads with zeros to the fixed width: 7 March 2025 gives 2025-03-07.
QString isoDay(const QDate& day) {
  return QStringLiteral("%1-%2-%3").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Unlike whole, an unusable value gives nullopt and not 0, so the caller can drop the row. Text is
// accepted too: " 12 " gives 12, while the text "3.7" gives nothing although the number 3.7 is cut
// to 3.
std::optional<qint64> scopeInteger(const QJsonValue& v) {
  if (v.isDouble()) {
    const double n = v.toDouble();
    if (!std::isfinite(n) || std::abs(n) > 9.0e15) return std::nullopt;
    return qint64(n);
  }
  if (v.isString()) {
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

}  // namespace

// The switch has no default, so a compiler with switch warnings points out a target added without
// a case. The empty return covers a value outside the enum.
QString rebatePathSegment(RebateTarget target) {
  switch (target) {
    case RebateTarget::coach: return QStringLiteral("Coach");
    case RebateTarget::clinic: return QStringLiteral("Clinic");
    case RebateTarget::groomer: return QStringLiteral("Groomer");
    case RebateTarget::pansion: return QStringLiteral("Pansion");
    case RebateTarget::school: return QStringLiteral("School");
  }
  return {};
}

QString rebateTargetLabel(RebateTarget target) {
  switch (target) {
    case RebateTarget::coach: return QStringLiteral("مربی");
    case RebateTarget::clinic: return QStringLiteral("کلینیک");
    case RebateTarget::groomer: return QStringLiteral("آرایشگاه");
    case RebateTarget::pansion: return QStringLiteral("پانسیون");
    case RebateTarget::school: return QStringLiteral("مدرسه");
  }
  return {};
}

RebateScopeOption RebateScopeOption::wholeCentreOption() { return RebateScopeOption{std::nullopt, std::nullopt, kWholeCentreScope, true}; }

// The whole-centre option comes first whatever the body holds, so the list is never empty. A row
// without a usable scopeType is skipped; one without a scopeId is kept with its id unset.
QList<RebateScopeOption> rebateScopeOptions(const QJsonValue& body) {
  QList<RebateScopeOption> options{RebateScopeOption::wholeCentreOption()};
  const QJsonValue data = body.isObject() ? body.toObject().value(QStringLiteral("data")) : QJsonValue();
  if (!data.isArray()) return options;
  for (const QJsonArray rows = data.toArray(); const QJsonValue& item : rows) {
    if (!item.isObject()) continue;
    const QJsonObject row = item.toObject();
    const std::optional<qint64> type = scopeInteger(field(row, QLatin1StringView("scopeType")));
    if (!type) continue;
    options.append(RebateScopeOption{type, scopeInteger(field(row, QLatin1StringView("scopeId"))), text(field(row, QLatin1StringView("name"))), false});
  }
  return options;
}

namespace {

// The code's keys, Pascal case then camel case, each group sorted: one pass over the row
// (jsonReadFields) instead of a search per key.
enum Field : std::size_t { f_active, f_codeValue, f_endDatetime, f_id, f_isPriceRebate, f_maxUsePerUser, f_minCartPrice, f_name, f_priceValue, f_providerFundedPercent, f_scopeId, f_scopeType, f_siteFundedPercent, f_startDatetime, f_useCount, f_usedCount, kFieldCount };
// The position is the link to Field: the Pascal name sits at f and the camel one at kFieldCount +
// f. With 16 fields, f_id is 3, so "Id" is entry 3 and "id" entry 19. A new field needs its
// enumerator and both names at the same sorted place, or the values that follow land in the wrong
// members.
constexpr std::array<QLatin1StringView, 2 * kFieldCount> kCodeKeys{
    QLatin1StringView("Active"),
    QLatin1StringView("CodeValue"),
    QLatin1StringView("EndDatetime"),
    QLatin1StringView("Id"),
    QLatin1StringView("IsPriceRebate"),
    QLatin1StringView("MaxUsePerUser"),
    QLatin1StringView("MinCartPrice"),
    QLatin1StringView("Name"),
    QLatin1StringView("PriceValue"),
    QLatin1StringView("ProviderFundedPercent"),
    QLatin1StringView("ScopeId"),
    QLatin1StringView("ScopeType"),
    QLatin1StringView("SiteFundedPercent"),
    QLatin1StringView("StartDatetime"),
    QLatin1StringView("UseCount"),
    QLatin1StringView("UsedCount"),
    QLatin1StringView("active"),
    QLatin1StringView("codeValue"),
    QLatin1StringView("endDatetime"),
    QLatin1StringView("id"),
    QLatin1StringView("isPriceRebate"),
    QLatin1StringView("maxUsePerUser"),
    QLatin1StringView("minCartPrice"),
    QLatin1StringView("name"),
    QLatin1StringView("priceValue"),
    QLatin1StringView("providerFundedPercent"),
    QLatin1StringView("scopeId"),
    QLatin1StringView("scopeType"),
    QLatin1StringView("siteFundedPercent"),
    QLatin1StringView("startDatetime"),
    QLatin1StringView("useCount"),
    QLatin1StringView("usedCount")};

}  // namespace

namespace {

// A validity date as sent and as read.
struct DateText {
  // Kept even when it cannot be read as a date, in which case `at` is empty.
  QString text;
  std::optional<QDateTime> at;
};
template <class V>
DateText dateTextOf(const V& value) {
  DateText out{text(value), std::nullopt};
  out.at = date(out.text);
  return out;
}

// A centre's codes mostly share their validity days: each text read once for a run of codes
// that send the same bytes.
struct SharedDates {
  // Two memos, because start and end texts alternate from row to row and a shared one would see
  // its run broken at each value.
  JsonBytesMemo<DateText> start, end;
};
// The memos are per thread, so parsing on several threads needs no lock. The member pointer picks
// which of the two is asked.
DateText sharedDate(JsonBytesMemo<DateText> SharedDates::*which, const JsonBytesValue& value) {
  thread_local SharedDates dates;
  return (dates.*which).get(value, [](const JsonBytesValue& v) { return dateTextOf(v); });
}
// The overload for Qt's values, which reads the date each time; readRebate calls the same name and
// the value type decides.
DateText sharedDate(JsonBytesMemo<DateText> SharedDates::*, const QJsonValue& value) { return dateTextOf(value); }

// Into a fresh record (the list's own element: a record made aside was moved in and dropped).
template <class O>
void readRebate(const O& row, VenueRebate& r) {
  using V = decltype(row.value(QLatin1StringView("")));
  // V is whatever value type the row hands out, so one body serves both readers.
  std::array<V, 2 * kFieldCount> v;
  jsonReadFields(row, std::span<const QLatin1StringView>(kCodeKeys), std::span<V>(v));
  // The camel-case key wins; the Pascal one stands in when it is missing or null.
  const auto at = [&v](Field f) -> const V& {
    // For f_name, which is 7, this looks at entry 23 and falls back to entry 7.
    const V& camel = v[kFieldCount + f];
    return camel.isUndefined() || camel.isNull() ? v[f] : camel;
  };
  r.id = whole(at(f_id));
  r.name = text(at(f_name));
  r.codeValue = text(at(f_codeValue));
  r.priceValue = number(at(f_priceValue));
  r.isPriceRebate = jsonExactlyTrue(at(f_isPriceRebate));
  r.minCartPrice = number(at(f_minCartPrice));
  DateText start = sharedDate(&SharedDates::start, at(f_startDatetime));
  DateText end = sharedDate(&SharedDates::end, at(f_endDatetime));
  r.startText = std::move(start.text);
  r.endText = std::move(end.text);
  r.start = std::move(start.at);
  r.end = std::move(end.at);
  r.active = jsonExactlyTrue(at(f_active));
  r.useCount = whole(at(f_useCount));
  r.usedCount = whole(at(f_usedCount));
  r.maxUsePerUser = whole(at(f_maxUsePerUser));
  // Left unset when missing or null, so an unknown share is not shown as 0 percent; the same goes
  // for the provider's share and the scope fields.
  r.siteFundedPercent = optionalNumber(at(f_siteFundedPercent));
  r.providerFundedPercent = optionalNumber(at(f_providerFundedPercent));
  r.scopeType = optionalWhole(at(f_scopeType));
  r.scopeId = optionalWhole(at(f_scopeId));
}

// The page's codes appended to `listing`. `wholeListing`: the page is one of a listing, whose
// room is made at its first page for all "totalCount" announces (a page of its own, or a page
// whose list moved onto the listing, cost a move of every code).
template <class V>
VenueRebatePage::Added addPage(QList<VenueRebate>& listing, const V& body, bool wholeListing) {
  VenueRebatePage::Added added;
  // The second arm is an empty object of the reader's own type, so a body that is no object simply
  // has no total and no list.
  const auto object = body.isObject() ? body.toObject() : decltype(body.toObject())();
  const auto total = object.value(QLatin1StringView("totalCount"));
  // Clamped before the cast, because converting a double outside qint64's range is undefined. A
  // total sent as text is treated as not sent.
  if (total.isDouble() && std::isfinite(total.toDouble())) added.totalCount = qint64(std::clamp(total.toDouble(), -1.0e15, 1.0e15));
  const auto list = object.value(QLatin1StringView("list"));
  if (!list.isArray()) return added;
  const auto rows = list.toArray();
  // Only at the first page: later pages grow the list as it grows (a reserve per page would move
  // every code at every page when no total is sent).
  if (listing.isEmpty()) {
    constexpr qint64 kMost = qint64(VenueRebateRepository::kMaxPages) * VenueRebateRepository::kPageSize;
    // The announced total only sizes the reservation and is bounded by what list can fetch at
    // most, so a huge figure cannot claim unlimited memory; a total of -1 reserves nothing beyond
    // this page's rows.
    const qint64 announced = wholeListing && added.totalCount ? std::clamp<qint64>(*added.totalCount, 0, kMost) : 0;
    listing.reserve(std::max<qsizetype>(rows.size(), qsizetype(announced)));
  }
  const qsizetype before = listing.size();
  // Each record is created in the list and filled in place. An item that is no object is skipped
  // and does not count in `codes`, which list uses to decide whether to go on.
  for (const auto& item : rows)
    if (item.isObject()) readRebate(item.toObject(), listing.emplaceBack());
  added.codes = listing.size() - before;
  return added;
}

template <class V>
VenueRebatePage pageOf(const V& body) {
  VenueRebatePage page;
  // With wholeListing false, room is made for this page's rows only, whatever total the body
  // announces.
  page.totalCount = addPage(page.codes, body, false).totalCount;
  return page;
}

}  // namespace

VenueRebate VenueRebate::fromJson(const QJsonObject& row) {
  VenueRebate r;
  readRebate(row, r);
  return r;
}
VenueRebate VenueRebate::fromJson(const JsonBytesObject& row) {
  VenueRebate r;
  readRebate(row, r);
  return r;
}
VenueRebatePage VenueRebatePage::fromJson(const QJsonValue& body) { return pageOf(body); }
VenueRebatePage VenueRebatePage::fromJson(const JsonBytesValue& body) { return pageOf(body); }

VenueRebatePage::Added VenueRebatePage::addTo(QList<VenueRebate>& listing, const QJsonValue& body) { return addPage(listing, body, true); }
VenueRebatePage::Added VenueRebatePage::addTo(QList<VenueRebate>& listing, const JsonBytesValue& body) { return addPage(listing, body, true); }

VenueRebatePage::Added VenueRebatePage::addTo(QList<VenueRebate>& listing, const HttpResponse& response) {
  // The client decoded the body already: only a body it read as an object is read again from its
  // bytes (the same texts are refused by both readers).
  if (response.data.isObject()) {
    // If the bytes cannot be parsed here, the already decoded value below is used instead.
    if (const std::optional<JsonBytesDocument> page = JsonBytesDocument::parse(response.rawBody)) return addTo(listing, page->root());
  }
  return addTo(listing, response.data);
}

// Returns the message of the first rule that fails, in the order below, or nullopt when the draft
// can be sent. Later rules lean on earlier ones: the per-customer limit is compared with a total
// already known to be at least 1.
std::optional<QString> VenueRebateDraft::validationError() const {
  if (name.trimmed().isEmpty()) return QStringLiteral("عنوان کد را بنویسید.");
  if (code.trimmed().isEmpty()) return QStringLiteral("کد تخفیف را بنویسید یا تولید کنید.");
  if (isPriceRebate) {
    if (priceValue < 1) return QStringLiteral("مبلغ تخفیف باید بیشتر از صفر باشد.");
    // A discount of 5000 needs a minimum of at least 6000. This applies to fixed amounts only; a
    // percentage has no such rule.
    if (minCartPrice < priceValue + 1000) return QStringLiteral("حداقل رزرو برای تخفیف مبلغی باید دست‌کم مبلغ تخفیف + ۱٬۰۰۰ تومان باشد.");
  } else if (priceValue < 1 || priceValue > 99) {
    return QStringLiteral("درصد تخفیف باید بین ۱ تا ۹۹ باشد.");
  }
  if (useCount < 1) return QStringLiteral("سقف کل استفاده حداقل ۱ است.");
  if (maxUsePerUser < 1 || maxUsePerUser > useCount) return QStringLiteral("سقف استفاده‌ی هر مشتری از ۱ تا سقف کل است.");
  // The same day for both is valid, since it runs from 00:00:00 to 23:59:59.
  if (end < start) return QStringLiteral("پایان اعتبار قبل از شروع است.");
  // The scope is a pair: no type means no id, types 3 and 4 refuse an id, and types 1, 2 and 5
  // require one. Another type passes with or without an id.
  if (!scopeType && scopeId) return QStringLiteral("هدف تخفیف نامعتبر است.");
  if (scopeType && (*scopeType == 3 || *scopeType == 4) && scopeId) return QStringLiteral("هدف مهد یا اقامت شناسه ندارد.");
  if (scopeType && (*scopeType == 1 || *scopeType == 2 || *scopeType == 5) && !scopeId) return QStringLiteral("هدف تخفیف را انتخاب کنید.");
  return std::nullopt;
}

QString rebateStartIso(const QDate& day) { return isoDay(day) + QStringLiteral("T00:00:00"); }
// The last day counts in full: 2025-03-07 becomes 2025-03-07T23:59:59. No offset is written,
// matching the reader above, which takes such a text as Tehran time.
QString rebateEndIso(const QDate& day) { return isoDay(day) + QStringLiteral("T23:59:59"); }

// Does not validate; create does that first. A code is sent as active, and an unset scope goes out
// as explicit nulls instead of being left out.
QByteArray VenueRebateDraft::toJson() const {
  return orderedJsonObject({orderedField("name", name.trimmed()), orderedField("codeValue", code.trimmed()), orderedField("priceValue", priceValue),
                            orderedField("isPriceRebate", isPriceRebate), orderedField("minCartPrice", minCartPrice),
                            orderedField("useCount", useCount), orderedField("maxUsePerUser", maxUsePerUser),
                            orderedField("startDatetime", rebateStartIso(start)), orderedField("endDatetime", rebateEndIso(end)),
                            orderedField("active", true), orderedField("scopeType", nullable(scopeType)), orderedField("scopeId", nullable(scopeId))});
}

QString VenueRebateRepository::basePath(RebateTarget target, qint64 centreId) {
  return QStringLiteral("/api/Provider/Rebate/") + rebatePathSegment(target) + QLatin1Char('/') + QString::number(centreId);
}

// Stops at a page that adds no code, when the announced total is reached, or after kMaxPages. With
// 45 codes and pages of 20, the pages add 20, 20 and 5, and the third ends the loop. If the page
// limit comes first, the codes read so far are returned without an error.
QCoro::Task<QList<VenueRebate>> VenueRebateRepository::list(RebateTarget target, qint64 centreId) {
  // Bound before the first wait, so the loop works on the client and its own locals instead of
  // going through the repository again.
  HttpClient& client = client_;
  const QString path = basePath(target, centreId);
  QList<VenueRebate> result;
  for (int pageIndex = 1; pageIndex <= kMaxPages; ++pageIndex) {
    const QueryItems query{{QStringLiteral("pageIndex"), QString::number(pageIndex)}, {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
      response = co_await client.get(path, query);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) raiseRebateFailure(failure);
    // A refused page fails the listing: read as empty it would pass for "no codes" or for the
    // whole list.
    ensureSuccess(*response);
    const VenueRebatePage::Added page = VenueRebatePage::addTo(result, *response);
    // Without a total the expected count is what is already held, so the listing ends after this
    // page.
    const qint64 expected = page.totalCount.value_or(result.size());
    if (page.codes == 0 || result.size() >= expected) break;
  }
  co_return result;
}

QCoro::Task<QList<RebateScopeOption>> VenueRebateRepository::scopeOptions(RebateTarget target, qint64 centreId) {
  HttpClient& client = client_;
  const QString path = basePath(target, centreId) + QStringLiteral("/ScopeOptions");
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await client.get(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseRebateFailure(failure);
  ensureSuccess(*response);
  co_return rebateScopeOptions(response->data);
}

// Shared by the three writes. `held` receives a complete new listing and says whether the change
// is in it; `key` names the write in the caller's `doubts`.
QCoro::Task<void> VenueRebateRepository::write(QString method, QString path, RequestBody body, QueryItems query,
                                               std::function<bool(const QList<VenueRebate>&)> held, RebateTarget target, qint64 centreId,
                                               QString key, WriteDoubts* doubts) {
  HttpClient& client = client_;
  // Captures copies and builds new options on each call, so calling it again sends the same
  // request. Only the client is held by reference and must outlive the write.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, method, path, body, query]() {
    HttpRequestOptions options;
    options.method = method;
    options.path = path;
    options.body = body;
    options.query = query;
    return client.fetch(std::move(options));
  };
  // Uses this repository through `this`, so it must live until the write has settled. The lambda
  // is a coroutine that reads `held` after its wait, so the function object has to outlive its
  // task as well.
  std::function<QCoro::Task<bool>()> holds = [this, target, centreId, held]() -> QCoro::Task<bool> {
    const QList<VenueRebate> codes = co_await list(target, centreId);
    co_return held(codes);
  };
  const SettledWriteDoubt doubt{doubts, key, {}};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), doubt);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseRebateFailure(failure);
  // settledWrite can return without a response; as it did not throw, that counts as done and there
  // is no body to check.
  if (response) ensureSuccess(*response);
}

QCoro::Task<void> VenueRebateRepository::create(RebateTarget target, qint64 centreId, VenueRebateDraft draft, WriteDoubts* doubts) {
  // Thrown before anything is sent. This being a coroutine, the error reaches the caller when the
  // task is awaited.
  if (const std::optional<QString> invalid = draft.validationError()) throw StateError(*invalid);
  const QString code = draft.code.trimmed();
  // A code value is the centre's own: one already held with the same value is this write.
  std::function<bool(const QList<VenueRebate>&)> held = [code](const QList<VenueRebate>& codes) {
    // Ignores case, so a stored "SPRING10" answers for a draft "spring10".
    return std::any_of(codes.cbegin(), codes.cend(), [&](const VenueRebate& r) { return r.codeValue.compare(code, Qt::CaseInsensitive) == 0; });
  };
  // Lowered to match that comparison: the same code typed in another case gives the same key.
  const QString key = QStringLiteral("create:") + QString::number(centreId) + QLatin1Char(':') + code.toLower();
  const RawBody body{draft.toJson(), QStringLiteral("application/json")};
  co_await write(QStringLiteral("POST"), basePath(target, centreId), body, {}, std::move(held), target, centreId, key, doubts);
}

QCoro::Task<void> VenueRebateRepository::remove(RebateTarget target, qint64 centreId, qint64 id, WriteDoubts* doubts) {
  // The delete holds when no listed code has the id, which an empty listing also satisfies.
  std::function<bool(const QList<VenueRebate>&)> held = [id](const QList<VenueRebate>& codes) {
    return std::none_of(codes.cbegin(), codes.cend(), [id](const VenueRebate& r) { return r.id == id; });
  };
  const QString path = basePath(target, centreId) + QLatin1Char('/') + QString::number(id);
  co_await write(QStringLiteral("DELETE"), path, {}, {}, std::move(held), target, centreId, QStringLiteral("delete:") + QString::number(id), doubts);
}

// Sends the wanted state as a query value with no body, so repeating the request asks for the same
// state and does not flip it.
QCoro::Task<void> VenueRebateRepository::setActive(RebateTarget target, qint64 centreId, qint64 id, bool active, WriteDoubts* doubts) {
  std::function<bool(const QList<VenueRebate>&)> held = [id, active](const QList<VenueRebate>& codes) {
    // A code missing from the listing counts as not changed, whichever state was asked for.
    return std::any_of(codes.cbegin(), codes.cend(), [&](const VenueRebate& r) { return r.id == id && r.active == active; });
  };
  const QString path = basePath(target, centreId) + QLatin1Char('/') + QString::number(id) + QStringLiteral("/Active");
  const QueryItems query{{QStringLiteral("active"), active ? QStringLiteral("true") : QStringLiteral("false")}};
  // The state is part of the key: active:12:on and active:12:off are separate writes, so a doubt
  // about switching on is not mistaken for one about switching off.
  const QString key = QStringLiteral("active:") + QString::number(id) + (active ? QStringLiteral(":on") : QStringLiteral(":off"));
  co_await write(QStringLiteral("PUT"), path, {}, query, std::move(held), target, centreId, key, doubts);
}

}  // namespace brivel
