// The discounts page's state: the list and the groups, a group filter over what is loaded, and
// the changes (switch, delete, create, re-create), each ending in a loaded state with a message to
// show once. Loads are numbered; only the newest one lands.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include "app/core/network/settled_write.h"
#include "app/features/marketing/data/discount_repository.h"

namespace brivel {

struct DiscountsState {
  struct Initial {
    bool operator==(const Initial&) const = default;
  };
  struct Loading {
    std::optional<qint64> groupFilter;
    bool operator==(const Loading&) const = default;
  };
  struct Loaded {
    // Shared, so equal states compare the very same discounts.
    std::shared_ptr<const QList<Discount>> discounts;
    QList<DiscountGroup> groups;
    std::optional<qint64> groupFilter;
    bool busy = false;
    std::optional<QString> toast;
    std::optional<QString> warning;
    bool operator==(const Loaded& other) const;
    // The discounts the filter shows, in the order received.
    QList<Discount> visible() const;
  };
  struct Error {
    QString message;
    bool operator==(const Error&) const = default;
  };
  std::variant<Initial, Loading, Loaded, Error> value;

  bool operator==(const DiscountsState&) const = default;
  const Loaded* loaded() const { return std::get_if<Loaded>(&value); }
  bool isLoading() const { return std::holds_alternative<Loading>(value) || std::holds_alternative<Initial>(value); }
  QString toString() const;
};

class DiscountsCubit : public QObject {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت تخفیف\u200cها ناموفق بود.");

  explicit DiscountsCubit(std::shared_ptr<DiscountRepository> repository, QObject* parent = nullptr);

  const DiscountsState& state() const { return state_; }
  bool availableOnly() const { return availableOnly_; }
  std::optional<qint64> groupFilter() const { return groupFilter_; }
  const std::shared_ptr<DiscountRepository>& repository() const { return repository_; }

  QCoro::Task<void> load(std::optional<qint64> groupId = std::nullopt, bool keepFilter = false, std::optional<bool> availableOnly = std::nullopt);
  void setFilter(std::optional<qint64> groupId);
  QCoro::Task<void> setAvailableOnly(bool flag);

  QCoro::Task<bool> toggleActive(Discount discount);
  QCoro::Task<bool> remove(qint64 id);
  QCoro::Task<bool> create(DiscountDraft draft);
  // Creates the new one, then deletes the old one; once the create is stored the change answers
  // true, and a failed delete is the warning (the old discount stays listed to delete).
  QCoro::Task<bool> replace(Discount discount, DiscountDraft draft);

 Q_SIGNALS:
  void changed(const DiscountsState& state);

 private:
  void emitState(DiscountsState state);
  QSet<qint64> knownIds() const;
  // Runs `action`; once it is stored the list is read again.
  QCoro::Task<bool> mutate(std::function<QCoro::Task<std::optional<QString>>()> action, QString failureText, QString successText);

  std::shared_ptr<DiscountRepository> repository_;
  DiscountsState state_;
  std::optional<qint64> groupFilter_;
  bool availableOnly_ = true;
  quint64 loads_ = 0;
  WriteDoubts doubts_;
};

}  // namespace brivel
