// The provider's work queue of paid online consultations: the running sessions and those waiting
// to be started as cards, with the actions the back end allows on each (start, assign, pet file,
// enter, complete). Starting or entering leads into the consultation room. It reloads every 20 s
// while the application is in front, lays out as one column and leaves scrolling to its host.
//
// Only the newest load applies: a poll that was asked before an action and answers after it is
// dropped, so the cards never fall back to the state before the action.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class Clock;
class CompanionConsultationRepository;
class HttpClient;
class Timer;
class TimerSource;

// What the list is built on; every unset member is the process's own.
struct ConsultationSessionsListDeps {
  HttpClient* http = nullptr;  // DioClient's
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  // Puts the room on top and completes when it is closed (the router's push by default).
  std::function<QCoro::Task<void>(QString location, QVariant extra)> push;
  // A trainer sees no medical file (none by default: the host panel knows).
  std::function<bool()> isTrainer;
};

class ConsultationSessionsList : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollInterval{20};
  static inline const QString kEmpty = QStringLiteral("فعلاً مشاوره\u200cی پرداخت\u200cشده\u200cای در صف نیست.");

  ConsultationSessionsList(std::optional<QString> title = std::nullopt, bool hideWhenEmpty = false, bool onlyEnterable = false,
                           QWidget* parent = nullptr, ConsultationSessionsListDeps deps = {});
  ~ConsultationSessionsList() override;

  // --- What the list shows (for its host and tests) -----------------------------------------
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<ConsultationSessionRow>& sessions() const { return sessions_; }
  // The two groups as shown: status and (for running ones) the enterable filter, oldest first.
  QList<ConsultationSessionRow> runningGroup() const;
  QList<ConsultationSessionRow> waitingGroup() const;
  bool polling() const;

  // Card texts, each computed as the card builds them.
  static QString groupTitle(const QString& title, qsizetype count);
  static QString remainingLine(std::optional<std::chrono::milliseconds> remaining);
  static QString deadlineText(std::optional<std::chrono::milliseconds> left);
  static QString subtitleOf(const ConsultationSessionRow& row, bool titleIsPackage);

  // Reloads now (silently keeps what is shown when it fails and sessions are held).
  QCoro::Task<void> reload(bool silent = true);

 Q_SIGNALS:
  // After every applied load and every marker change.
  void changed();

 private:
  QCoro::Task<void> load(bool silent);
  void startPolling();
  void stopPolling();
  void rebuild();
  QWidget* sessionCard(const ConsultationSessionRow& row, QWidget* parent);
  QWidget* groupHeader(const QString& title, qsizetype count, QWidget* parent);
  QCoro::Task<void> start(ConsultationSessionRow row);
  QCoro::Task<void> enter(ConsultationSessionRow row);
  QCoro::Task<void> complete(ConsultationSessionRow row);
  QCoro::Task<void> assign(ConsultationSessionRow row);
  QCoro::Task<void> showPetFile(ConsultationSessionRow row);
  CompanionConsultationRepository& repository();

  std::optional<QString> title_;
  bool hideWhenEmpty_;
  bool onlyEnterable_;
  ConsultationSessionsListDeps deps_;
  const Clock& clock_;
  std::shared_ptr<CompanionConsultationRepository> repository_;
  QList<ConsultationSessionRow> sessions_;
  bool loading_ = true;
  std::optional<QString> error_;
  quint64 generation_ = 0;
  Timer* poll_ = nullptr;
  std::optional<qint64> starting_;
  std::optional<qint64> assigning_;
  std::optional<qint64> completing_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
};

// The assign sheet's content ("consultationAssignSheet"): the row's agents and "no assignment";
// it closes with the chosen user id, -1 for none.
class ConsultationAssignSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kNobody = -1;
  explicit ConsultationAssignSheet(const ConsultationSessionRow& row, QWidget* parent = nullptr);

  std::optional<qint64> choice() const { return choice_; }
  void choose(qint64 userId);
  AppButton* submitButton() const { return submit_; }

 private:
  void refresh();

  ConsultationSessionRow row_;
  std::optional<qint64> choice_;
  AppButton* submit_;
  QList<QPair<qint64, QWidget*>> options_;
};

}  // namespace brivel
