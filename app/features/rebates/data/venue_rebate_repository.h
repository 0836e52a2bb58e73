// The discount codes a venue (clinic, trainer, groomer, boarding centre, school) publishes for its
// own services: the records read from the back end, a new code as typed with its rules and
// body, and the repository that lists, creates, switches and deletes the codes of one centre.
// The discount comes out of the centre's share, which is why a code the platform co-funds is
// only shown, never switched or deleted.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

class HttpClient;
class WriteDoubts;

enum class RebateTarget { coach, clinic, groomer, pansion, school };

// The kind's name in every endpoint ("Coach", "Clinic", ...).
QString rebatePathSegment(RebateTarget target);
// The singular Persian name of the kind, as the centre picker shows it.
QString rebateTargetLabel(RebateTarget target);

struct RebateScopeOption {
  std::optional<qint64> scopeType;  // none: the whole centre
  std::optional<qint64> scopeId;
  QString name;
  // The fixed first option of every list; told by this flag, not by where the value lives.
  bool wholeCentre = false;

  static RebateScopeOption wholeCentreOption();
  bool sameChoice(const RebateScopeOption& other) const {
    return wholeCentre == other.wholeCentre && scopeType == other.scopeType && scopeId == other.scopeId && name == other.name;
  }
};

inline const QString kWholeCentreScope = QStringLiteral("همه‌ی خدمات مرکز");

// The options of a scope-options answer: the fixed one first, then each element whose
// "scopeType" reads as an integer, in answer order.
QList<RebateScopeOption> rebateScopeOptions(const QJsonValue& body);

struct VenueRebate {
  qint64 id = 0;
  QString name;
  QString codeValue;
  double priceValue = 0;  // toman when isPriceRebate, else a percent
  bool isPriceRebate = false;
  double minCartPrice = 0;
  std::optional<QDateTime> start;
  std::optional<QDateTime> end;
  QString startText;  // as sent, for the Jalali line
  QString endText;
  bool active = false;
  qint64 useCount = 0;
  qint64 usedCount = 0;
  qint64 maxUsePerUser = 0;
  std::optional<double> siteFundedPercent;
  std::optional<double> providerFundedPercent;
  std::optional<qint64> scopeType;
  std::optional<qint64> scopeId;

  static VenueRebate fromJson(const QJsonObject& row);
  // The same code from the reply's bytes (json_bytes.h).
  static VenueRebate fromJson(const JsonBytesObject& row);
  // Codes the platform co-funds were made by its admins: shown, not managed.
  bool canManage() const { return siteFundedPercent.value_or(0) == 0; }
  double effectiveProviderPercent() const { return providerFundedPercent ? *providerFundedPercent : 100 - siteFundedPercent.value_or(0); }
  friend bool operator==(const VenueRebate&, const VenueRebate&) = default;
};

// One page of the list answer: its codes (non-object elements skipped) and its numeric
// "totalCount", none when it is not a number.
struct VenueRebatePage {
  QList<VenueRebate> codes;
  std::optional<qint64> totalCount;
  static VenueRebatePage fromJson(const QJsonValue& body);
  static VenueRebatePage fromJson(const JsonBytesValue& body);

  // A listing's next page read straight onto the codes read so far, the room for the whole
  // listing made at its first page (by "totalCount", fifty pages at most): the page's own count
  // of codes and its "totalCount".
  struct Added {
    qsizetype codes = 0;
    std::optional<qint64> totalCount;
  };
  static Added addTo(QList<VenueRebate>& listing, const QJsonValue& body);
  static Added addTo(QList<VenueRebate>& listing, const JsonBytesValue& body);
  // A reply's page, its codes read from the reply's bytes.
  static Added addTo(QList<VenueRebate>& listing, const HttpResponse& response);
};

struct VenueRebateDraft {
  QString name;  // as typed
  QString code;
  bool isPriceRebate = false;
  qint64 priceValue = 0;
  qint64 minCartPrice = 0;
  qint64 useCount = 0;
  qint64 maxUsePerUser = 0;
  QDate start;
  QDate end;
  std::optional<qint64> scopeType;
  std::optional<qint64> scopeId;

  // The first rule the draft breaks, as its message; none when it is valid.
  std::optional<QString> validationError() const;
  // The request body, keys in the documented order.
  QByteArray toJson() const;
};

// The time of day a code's validity starts and ends: the start at the beginning of its day, the
// end at its last second, so a one-day code is valid for that whole day.
QString rebateStartIso(const QDate& day);
QString rebateEndIso(const QDate& day);

class VenueRebateRepository {
 public:
  static constexpr int kPageSize = 100;
  static constexpr int kMaxPages = 50;
  static inline const QString kFailed = QStringLiteral("عملیات ناموفق بود.");

  // `client` must outlive the repository.
  explicit VenueRebateRepository(HttpClient& client) : client_(client) {}

  static QString basePath(RebateTarget target, qint64 centreId);

  QCoro::Task<QList<VenueRebate>> list(RebateTarget target, qint64 centreId);
  QCoro::Task<QList<RebateScopeOption>> scopeOptions(RebateTarget target, qint64 centreId);
  // Each write is sent once; when its answer is lost the codes are read back and what the server
  // holds decides. `doubts` keeps a write whose read-back failed too, so its next try reads first.
  QCoro::Task<void> create(RebateTarget target, qint64 centreId, VenueRebateDraft draft, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> remove(RebateTarget target, qint64 centreId, qint64 id, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> setActive(RebateTarget target, qint64 centreId, qint64 id, bool active, WriteDoubts* doubts = nullptr);

 private:
  QCoro::Task<void> write(QString method, QString path, RequestBody body, QueryItems query, std::function<bool(const QList<VenueRebate>&)> held,
                          RebateTarget target, qint64 centreId, QString key, WriteDoubts* doubts);

  HttpClient& client_;
};

}  // namespace brivel
