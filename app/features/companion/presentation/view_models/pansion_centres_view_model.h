// The boarding centres page's state: the loaded centres, the chosen filter, the last search, the
// centres whose switch or deletion runs, and the last failure. Only the newest of overlapping
// loads applies.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_centre_rules.h"

namespace brivel {

class CompanionPansionRepository;
class PansionCentreWrites;

class CompanionPansionsViewModel : public QObject {
  Q_OBJECT
 public:
  CompanionPansionsViewModel(std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                             QObject* parent = nullptr);
  ~CompanionPansionsViewModel() override;

  // Stores `query` when given, then reads the list; a failure keeps the previous list.
  QCoro::Task<void> load(std::optional<QString> query = std::nullopt);
  // False at once for a centre that is not approved. The answer is the switch's own result: a
  // reload that fails afterwards leaves its error in the banner and the list showing the change.
  QCoro::Task<bool> toggleActive(PansionItem item, bool active);
  QCoro::Task<bool> remove(PansionItem item);

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<PansionSearchResult>& result() const { return result_; }
  PansionFilter filter() const { return filter_; }
  void setFilter(PansionFilter filter);
  const QString& query() const { return query_; }
  bool isBusy(int id) const { return busy_.contains(id); }

  QList<PansionItem> filteredItems() const;
  // How many loaded centres match `filter`, whatever the chosen one.
  int count(PansionFilter filter) const;

  // A failure's text without the "Exception:" and "StateError:" words.
  static QString clean(std::exception_ptr error);

 Q_SIGNALS:
  void changed();

 private:
  // Reads the list for the stored query; applies it only when no newer load started meanwhile.
  // The failure, if any, of the load that applied.
  QCoro::Task<std::optional<QString>> reload();

  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
  bool loading_ = false;
  std::optional<QString> error_;
  std::optional<PansionSearchResult> result_;
  PansionFilter filter_ = PansionFilter::all;
  QString query_;
  QSet<int> busy_;
  quint64 generation_ = 0;
  int pendingLoads_ = 0;
};

}  // namespace brivel
