// The attendance sheet of one course session: the paid enrolments' roster, each pet marked
// present or absent (a mark switches but is never taken back), "همه حاضر", and one save of the
// marked pets. Shown in a ReserveSheetFrame through the overlay host.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/companion/domain/school_teaching_data.h"

class QVBoxLayout;

namespace brivel {

class HttpClient;

inline constexpr int kSchoolNoteMaxLength = 500;

class SchoolAttendanceSheet : public QWidget {
  Q_OBJECT
 public:
  SchoolAttendanceSheet(CompanionSchoolCourse course, SchoolSession session, HttpClient& client, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  void mark(qint64 reserveId, bool present);
  void markAll();
  // The note dialog for one pet; a confirmed text (at most 500 characters, blank too) becomes its
  // note as typed.
  QCoro::Task<void> editNote(qint64 reserveId);
  QString note(qint64 reserveId) const { return notes_.value(reserveId); }
  // After a save: the pets marked present now, in roster order, for the progress sheet.
  QList<SchoolRosterEntry> presentPets() const;
  bool canScore() const { return saved_ && !presentPets().isEmpty(); }
  // The progress sheet over this one; waits until it closes.
  QCoro::Task<void> scoreSession();

  const std::optional<QList<SchoolRosterEntry>>& roster() const { return roster_; }
  std::optional<bool> presence(qint64 reserveId) const { return presence_.value(reserveId); }
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  void render();

  CompanionSchoolCourse course_;
  SchoolSession session_;
  HttpClient& client_;
  std::optional<QList<SchoolRosterEntry>> roster_;
  QHash<qint64, std::optional<bool>> presence_;
  QHash<qint64, QString> notes_;
  // An attendance save whose outcome is unknown: the next save reads the roster first.
  WriteDoubts doubts_;
  bool saving_ = false;
  bool saved_ = false;
  std::optional<QString> error_;
  QVBoxLayout* body_;
};

// The sheet's frame title's subtitle: weekday, Jalali date, " • " and the start as received.
QString schoolAttendanceSubtitle(const SchoolSession& session);

// Shows the sheet for the session; completes when it closes.
QCoro::Task<void> showSchoolAttendanceSheet(QWidget* context, CompanionSchoolCourse course, SchoolSession session, HttpClient& client);

}  // namespace brivel
