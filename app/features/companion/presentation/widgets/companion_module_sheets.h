// The module page's sheets: a package's and a team member's details, a comment's details (with
// the rates of a reservation comment fetched as it opens) and the answer sheet of a comment on the
// centre. None sends a request but the rates read the page hands over.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "app/features/companion/domain/companion_panel_data.h"

class QBoxLayout;
class QVBoxLayout;

namespace brivel {

class AppSegmented;
class AppTextField;

using CompanionRatesLoader = std::function<QCoro::Task<QList<CompanionCommentRate>>()>;

// A title row with a close button that dismisses the sheet.
QWidget* companionSheetHeader(const QString& title, QWidget* parent = nullptr);
// Asks the overlay holding `inside` to size its sheet again: the overlay measures a sheet when
// the widget it serves lays out, so one that grew after an answer arrived stayed cut off.
void companionRefitSheet(QWidget* inside);

// The framed content of the two detail sheets; the actions close the sheet first.
QWidget* companionPackageDetailsSheet(const CompanionPanelItem& item, std::function<void()> onEdit, std::function<void()> onDelete);
QWidget* companionTeamDetailsSheet(const CompanionPanelItem& item, std::function<void()> onEdit, std::function<void()> onDelete);

// The member's two tiles: side by side from 500 px, else stacked.
class CompanionTeamTiles : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSideBySide = 500;
  CompanionTeamTiles(QWidget* first, QWidget* second, QWidget* parent = nullptr);
  bool isSideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool sideBySide_ = false;
  QBoxLayout* layout_;
};

class CompanionCommentDetailsSheet : public QWidget {
  Q_OBJECT
 public:
  // `rates`: the reservation comment's rates to fetch now; `onAnswer`: only comments on the centre.
  CompanionCommentDetailsSheet(CompanionPanelItem item, CompanionRatesLoader rates, std::function<void()> onAnswer, QWidget* parent = nullptr);
  bool isLoadingRates() const { return loadingRates_; }
  static QWidget* framed(CompanionCommentDetailsSheet* sheet);

 Q_SIGNALS:
  void ratesShown();

 private:
  QCoro::Task<void> loadRates(CompanionRatesLoader rates);

  QVBoxLayout* ratesSlot_;
  bool loadingRates_ = false;
};

class CompanionCommentAnswerSheet : public QWidget {
  Q_OBJECT
 public:
  explicit CompanionCommentAnswerSheet(CompanionPanelItem item, QWidget* parent = nullptr);

  AppTextField* answerField() const { return answer_; }
  AppSegmented* statusControl() const { return status_; }
  int statusId() const { return statusId_; }
  void setStatusId(int statusId);
  // The status and the trimmed answer to save, or none (with the reason under the field) when
  // neither changed.
  std::optional<std::pair<int, QString>> submit();
  static QWidget* framed(CompanionCommentAnswerSheet* sheet);
  // The sheet, awaited: the status and answer chosen, or none when it was dismissed. `typed` is
  // what was chosen before a save that failed: the sheet opens with it.
  static QCoro::Task<std::optional<std::pair<int, QString>>> open(QWidget* context, CompanionPanelItem item,
                                                                  std::optional<std::pair<int, QString>> typed = std::nullopt);

 private:
  CompanionPanelItem item_;
  int statusId_;
  AppTextField* answer_;
  AppSegmented* status_;
};

}  // namespace brivel
