// One school enrolment in a bottom sheet, and the enrolment card of the list. The sheet sends no
// request of its own: it reads the enrolment again when it opens and after a reschedule, and
// closes with "start" (the start confirmed) or "complete"; its opener acts on that.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"
#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/companion_school_reserve.h"

class QVBoxLayout;

namespace brivel {

class Clock;
class HttpClient;
struct ReservationCardArgs;

// The colour of an enrolment status, by its kind.
AdaptiveColor statusColor(SchoolReserveStatus status);

// The card of one enrolment (the kit's ReservationCard); `onStart` adds "دوره شروع شد".
ReservationCardArgs schoolReserveCardArgs(const CompanionSchoolReserve& reserve, std::function<void()> onTap, std::function<void()> onStart = {});

// "دوره شروع شد": true only when "ثبت شروع" was pressed.
QCoro::Task<bool> confirmSchoolStart(QWidget* context);

using SchoolReserveReload = std::function<QCoro::Task<std::optional<CompanionSchoolReserve>>()>;

struct SchoolReserveSheetArgs {
  CompanionSchoolReserve reserve;
  SchoolReserveReload reload;
  const Clock* clock = nullptr;  // the machine's when null; "now" is read in Tehran time
  ReserveCompletionEnvironment environment;  // the completion details and the reschedule
};

class SchoolReserveSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSideBySideWidth = 650;

  explicit SchoolReserveSheet(SchoolReserveSheetArgs args, QWidget* parent = nullptr);

  const CompanionSchoolReserve& reserve() const { return reserve_; }
  // Reads the enrolment again; a failed read keeps the one shown.
  QCoro::Task<void> refresh();
  // Whether the owner and invoice sections stand side by side.
  bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QCoro::Task<void> askStart();
  void placeSections();

  SchoolReserveSheetArgs args_;
  CompanionSchoolReserve reserve_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QPointer<QWidget> owner_;
  QPointer<QWidget> invoice_;
  QPointer<QWidget> pair_;
  bool sideBySide_ = false;
};

// Opens the sheet and, after it closes with "complete" or "start", awaits that action.
QCoro::Task<void> showSchoolReserveSheet(QWidget* context, SchoolReserveSheetArgs args, std::function<QCoro::Task<void>()> onComplete,
                                         std::function<QCoro::Task<void>()> onStart);

}  // namespace brivel
