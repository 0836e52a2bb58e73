// The readers of reserve completion on any answer: the items snapshot, the catalogue rows of every
// kind, rows, pictures and the envelope, the invoice codes and the 429's retry time, the invoice
// analysis, suggestions, candidates and stored reference, the strict JSON readers, and the file
// check of a picked invoice.
//
// The first record is the body (JSON elements as a list) and also the bytes of a picked file; a
// second record is the "retry-after" header of a 429 carrying that body.
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/domain/reserve_invoice_models.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

const QDateTime kNow(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

void readFile(const QByteArray& bytes) {
  static const QStringList kKnown{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp"),
                                  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")};
  for (const QString& name : {QStringLiteral("invoice.png"), QStringLiteral("invoice.XLSX")}) {
    try {
      if (!kKnown.contains(ReserveCompletionRepository::fileType(bytes, name))) std::abort();
    } catch (const StateError&) {
      // A refused file is the check's answer.
    }
  }
}

void readStrict(const QJsonObject& o) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString key = it.key();
    try {
      (void)strictNumber(o, key);
    } catch (const JsonTypeError& e) {
      if (e.key() != key) std::abort();
    }
    try {
      (void)strictInteger(o, key);
      (void)strictRounded(o, key);
    } catch (const JsonTypeError&) {
    }
    try {
      (void)strictArray(o, key);
    } catch (const JsonTypeError&) {
    }
    try {
      (void)strictString(o, key);
    } catch (const JsonTypeError&) {
    }
    // Only an absent or null value has no text form.
    if (!jsonTextForm(it.value()) != it.value().isNull()) std::abort();
  }
}

void readInvoice(const QJsonObject& o) {
  for (const bool confirmed : {false, true}) {
    try {
      ReserveInvoiceAnalysis analysis = ReserveInvoiceAnalysis::fromJson(o, confirmed, QStringLiteral("IRR"));
      (void)analysis.rowsByPackage();
      (void)analysis.toFinancialJson();
      for (ReserveInvoiceSuggestion& row : analysis.items) {
        (void)row.toFinancialJson();
        if (!row.candidates.isEmpty()) row.choose(row.candidates.front());
      }
      try {
        analysis.validate();
      } catch (const StateError&) {
      }
    } catch (const StateError&) {
    }
    try {
      (void)ReserveInvoiceSuggestion::fromJson(o, confirmed, 0);
    } catch (const StateError&) {
    }
  }
  try {
    (void)ReserveInvoiceCandidate::fromJson(o);
  } catch (const StateError&) {
  }
  if (const auto reference = ReserveInvoiceReference::fromMetadata(o)) {
    if (reference->invoiceId < 1 || reference->contentSha256.size() != 64) std::abort();
  }
  (void)invoiceWarning(o.value(QStringLiteral("code")));
}

void readCompletion(const QJsonValue& value) {
  const QList<QJsonObject> rows = ReserveCompletionRepository::rows(value);
  (void)ReserveCompletionRepository::map(value);
  (void)ReserveCompletionRepository::picture(value);
  (void)invoiceCodeOf(value);
  (void)invoiceWarning(value);
  if (!invoiceJsonEqual(value, value)) std::abort();
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    try {
      const ReserveCompletionSnapshot snapshot = ReserveCompletionRepository::snapshotOf(o);
      (void)snapshot.basePrice();
      (void)snapshot.onlineAmount();
      (void)snapshot.completed();
    } catch (const StateError&) {
    }
    readStrict(o);
    readInvoice(o);
  }
  for (const ReserveKind kind : {ReserveKind::clinic, ReserveKind::coach, ReserveKind::groomer, ReserveKind::pansion,
                                 ReserveKind::school}) {
    for (const std::optional<qint64> mode : {std::optional<qint64>(), std::optional<qint64>(2)}) {
      try {
        (void)ReserveCompletionRepository::servicePackages(kind, rows, mode, {QStringLiteral("S"), QStringLiteral("L")});
      } catch (const StateError&) {
      }
    }
    try {
      (void)ReserveCompletionRepository::extraServices(kind, rows);
    } catch (const StateError&) {
    }
  }
}

void readReply(const QByteArray& body, const std::optional<QString>& retryAfter) {
  HttpResponse response;
  response.statusCode = retryAfter ? 429 : 200;
  response.rawBody = body;
  const QJsonDocument document = QJsonDocument::fromJson(body);
  response.data = document.isObject()   ? QJsonValue(document.object())
                  : document.isArray()  ? QJsonValue(document.array())
                  : body.isEmpty()      ? QJsonValue()
                                        : QJsonValue(QString::fromUtf8(body));
  if (retryAfter) response.headers.set(QStringLiteral("retry-after"), *retryAfter);
  try {
    (void)ReserveCompletionRepository::unwrap(response);
  } catch (const ApiFailure&) {
  }
  const std::optional<QDateTime> retry = invoiceRetryTime(response, kNow);
  // Only a 429 has a retry time, and it always has one.
  if (retry.has_value() != retryAfter.has_value() || (retry && !retry->isValid())) std::abort();
  (void)ReserveInvoiceFailure::fromResponse(response, kNow).fileChanged();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> parts = fuzz::records(data, size);
  const QByteArray body = parts.value(0);
  readFile(body);
  readReply(body, parts.size() > 1 ? std::optional<QString>(QString::fromUtf8(parts.at(1))) : std::nullopt);
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(body)) {
    for (const QJsonValue& value : *values) readCompletion(value);
  }
  return 0;
}
