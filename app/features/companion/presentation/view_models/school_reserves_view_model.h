// The state of "/school/reserves": the paid enrolments of the selected school, newest first, a
// status filter, further pages, the start of an in-person course and the completion.
//
// Every load carries the filter and the generation it started under: an answer for another
// filter, or one started before the latest filter change or reset, is dropped, so a merge that
// left before a chip was tapped never mixes other statuses into the list.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/data/companion_school_repository.h"

namespace brivel {

class SelectedSchool;

class SchoolReservesViewModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 20;
  static inline const QString kLoadFailed = QStringLiteral("دریافت ثبت\u200cنام\u200cهای مدرسه انجام نشد.");

  // What a completion does: completeSchoolReserve in the app, its own in tests.
  using Complete = std::function<QCoro::Task<bool>(CompanionSchoolReserve reserve)>;
  // A toast: the text and whether it tells a failure.
  using Toast = std::function<void(const QString& text, bool error)>;

  SchoolReservesViewModel(std::shared_ptr<CompanionSchoolRepository> repository, SelectedSchool& school, QObject* parent = nullptr);

  void setComplete(Complete complete) { complete_ = std::move(complete); }
  void setToast(Toast toast) { toast_ = std::move(toast); }

  // Page 1 for the current filter; a merge keeps the pages read earlier.
  QCoro::Task<void> load(bool reset = false);
  QCoro::Task<void> loadMore();
  // Another filter empties the list and reloads; the same one does nothing.
  QCoro::Task<void> setStatus(std::optional<SchoolReserveStatus> status);
  // Records the start (asked for before), tells the outcome, then reloads.
  QCoro::Task<void> start(CompanionSchoolReserve reserve);
  QCoro::Task<void> complete(CompanionSchoolReserve reserve);

  const QList<CompanionSchoolReserve>& items() const { return items_; }
  bool loading() const { return loading_; }
  bool loadingMore() const { return loadingMore_; }
  bool refreshing() const { return refreshing_; }
  const std::optional<QString>& error() const { return error_; }
  int page() const { return page_; }
  qint64 total() const { return total_; }
  qint64 allTotal() const { return allTotal_; }
  int hiddenUnpaid() const { return hiddenUnpaid_; }
  std::optional<SchoolReserveStatus> filter() const { return filter_; }
  bool isStarting(qint64 id) const { return starting_.contains(id); }
  std::shared_ptr<CompanionSchoolRepository> repository() const { return repository_; }

  // The list without repeated ids, the first of each kept, in order.
  static QList<CompanionSchoolReserve> dedupe(const QList<CompanionSchoolReserve>& list);

 Q_SIGNALS:
  void changed();

 private:
  std::optional<qint64> schoolId() const;
  void toast(const QString& text, bool error);

  std::shared_ptr<CompanionSchoolRepository> repository_;
  QPointer<SelectedSchool> school_;
  std::optional<int> shownSchool_;
  Complete complete_;
  Toast toast_;
  QList<CompanionSchoolReserve> items_;
  bool loading_ = true;
  bool loadingMore_ = false;
  bool refreshing_ = false;
  std::optional<QString> error_;
  int page_ = 1;
  qint64 total_ = 0;
  qint64 allTotal_ = 0;
  int hiddenUnpaid_ = 0;
  std::optional<SchoolReserveStatus> filter_;
  quint64 generation_ = 0;
  // Answers of loads started before this generation are stale.
  quint64 floor_ = 0;
  QSet<qint64> starting_;
};

}  // namespace brivel
