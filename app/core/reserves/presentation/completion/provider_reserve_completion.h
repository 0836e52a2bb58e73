// The one way a provider completes a reserve of any kind: it refuses a second open of the same
// reserve, reads the reserve's rows, stops early for a completed or not-ready reserve, loads the
// venue's catalogue, creates the invoice draft, opens the completion form and cleans up whatever
// the outcome. Boarding stays and school enrolments enter through their own functions, on the
// boarding centre's side (companion_reserve_completion.h).
#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"

namespace brivel {

class Clock;
class FileChooser;
class HttpClient;
class ReserveDraftScope;
class TimerSource;

// What the flow runs on; the process's own pieces where left empty.
struct ReserveCompletionEnvironment {
  HttpClient* client = nullptr;                     // DioClient's
  std::function<ReserveDraftScope()> scope;         // the process's session and acting membership
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  FileChooser* chooser = nullptr;
};

struct ProviderReserveCompletionArgs {
  ReserveKind kind = ReserveKind::clinic;
  double onlineAmount = 0;  // the caller's fallbacks for what the reply lacks
  double basePrice = 0;
  qint64 reserveId = 0;
  qint64 venueId = 0;       // clinic, trainer, groomer, boarding centre or school
  std::optional<ReserveBoardingStay> boarding;
  std::optional<qint64> mode;
  QStringList petSizes;
};

// The environment's client, else DioClient's.
HttpClient& reserveCompletionClient(const ReserveCompletionEnvironment& environment);

// True when the reserve ended completed.
QCoro::Task<bool> showProviderReserveCompletion(QWidget* context, ProviderReserveCompletionArgs args,
                                                ReserveCompletionEnvironment environment = {});

}  // namespace brivel
