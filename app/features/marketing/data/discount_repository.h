// The store's discounts on the back end: the groups, the list, and the writes (create, switch,
// delete), each sent once and settled by reading the list back when its answer is lost. The
// targets a discount can pick (the store's categories, brands and products) are built from the
// store's own items, with a product look-up for items that name no category.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "app/features/marketing/data/models/discount.h"
#include "app/features/marketing/data/models/discount_group.h"

namespace brivel {

class HttpClient;
class WriteDoubts;

struct DiscountTarget {
  qint64 id = 0;
  QString name;
  // Equal by id alone.
  bool operator==(const DiscountTarget& other) const { return id == other.id; }
};

struct DiscountTargets {
  QList<DiscountTarget> products;
  QList<DiscountTarget> categories;
  QList<DiscountTarget> brands;
};

struct DiscountSku {
  qint64 id = 0;
  QString label;
  bool operator==(const DiscountSku&) const = default;
};

// The merge of the target lists over rows already fetched; no requests.
class DiscountTargetMerge {
 public:
  static constexpr int kMaxDetails = 40;

  // The store items, in the order read.
  void addStoreItems(const QList<QJsonObject>& items);
  // The products whose items name no category, without repeats, at most kMaxDetails.
  QList<qint64> detailIds() const;
  // The look-ups' answers in the order of detailIds (an empty object for a failed one); they
  // replace what the items said.
  void addDetails(const QList<QJsonObject>& details);
  bool lacksCategoryNames() const;
  // Names for the categories still without one.
  void addCategoryNames(const QHash<qint64, QString>& names);
  // Each list sorted by name in code-unit order; unnamed categories are left out.
  DiscountTargets result() const;

  // A category map of one object and a second one, by the rule of the item readers.
  static QList<QPair<qint64, std::optional<QString>>> categoriesOf(const QJsonObject& primary, const QJsonObject& secondary);

 private:
  void setCategory(qint64 id, const std::optional<QString>& name, bool replace);

  QHash<qint64, DiscountTarget> products_;
  QList<qint64> categoryOrder_;
  QHash<qint64, std::optional<QString>> categories_;
  QHash<qint64, DiscountTarget> brands_;
  QList<qint64> lacking_;
};

class DiscountRepository {
 public:
  static inline const QString kDiscountPath = QStringLiteral("/api/Seller/Discount");
  static inline const QString kGroupPath = QStringLiteral("/api/Seller/DiscountGroup");
  static inline const QString kFailed = QStringLiteral("عملیات ناموفق بود.");
  static constexpr int kPageSize = 100;
  static constexpr int kItemPages = 4;
  static constexpr int kItemPageSize = 200;

  // `client` must outlive the repository and every call it started.
  explicit DiscountRepository(HttpClient& client) : client_(client) {}

  // A reply that says "isSuccess" false fails with the server's first message.
  QCoro::Task<QList<DiscountGroup>> getGroups();
  QCoro::Task<QList<Discount>> getDiscounts(bool availableOnly);

  // After a lost answer the list is read back: a discount the draft describes whose id is not in
  // `known` counts as stored, and the next try of the same draft reads before it sends.
  QCoro::Task<void> createDiscount(DiscountDraft draft, QSet<qint64> known = {}, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> setActive(qint64 id, bool active, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> deleteDiscount(qint64 id, WriteDoubts* doubts = nullptr);

  QCoro::Task<DiscountTargets> loadTargets();
  QCoro::Task<QList<DiscountSku>> loadSkus(qint64 productId);

  // The rows of a list reply: "data" as a list, or its "list" or "items", else the body's own.
  static QList<QJsonObject> collectListMaps(const QJsonValue& body);
  // Throws ApiException when "isSuccess" is false: the first "messages" entry's "item1", else
  // "item2", else kFailed.
  static void throwIfFailed(const QJsonValue& body);
  // The doubt key of a create, from what the draft describes.
  static QString createKey(const DiscountDraft& draft);

 private:
  QCoro::Task<QList<QJsonObject>> storeItems();
  QCoro::Task<QJsonObject> productDetails(qint64 id);
  QCoro::Task<QHash<qint64, QString>> categoryNames();

  HttpClient& client_;
};

}  // namespace brivel
