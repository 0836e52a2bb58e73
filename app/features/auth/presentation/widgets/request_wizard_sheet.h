// Asking for a new panel from the hub: the card that starts it, the two-step sheet in which the
// user picks the kind (and, for a service centre, the services), and the hub's handler that opens
// the request page or, for a provider, the chosen service's own profile wizard.
//
//   auto* card = new NewRequestCard;
//   connect(card, &NewRequestCard::tapped, this, [this] { newRequest(); });
//   ...
//   if (co_await runNewRequest(this, data.availableKinds(), data.isProvider)) reload();
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/auth/domain/application_request.h"

class QStackedWidget;

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppRouter;

AppIcon requestKindIcon(RequestKind kind);

// The hub's card "ثبت درخواست پنل" ("newRequestCard"); it only reports taps.
class NewRequestCard : public AppCard {
  Q_OBJECT
 public:
  explicit NewRequestCard(QWidget* parent = nullptr);
};

// The sheet's content ("requestWizard"). It closes its layer with choiceToVariant(choice).
class RequestWizardSheet : public QWidget {
  Q_OBJECT
 public:
  // `kinds` as offered (offeredRequestKinds already applied).
  RequestWizardSheet(QList<RequestKind> kinds, bool isProvider, QWidget* parent = nullptr);

  int step() const { return step_; }
  QStringList chosenServices() const { return orderedServices(QStringList(chosen_.begin(), chosen_.end())); }
  // Acts as a tap on the card of `kind` (step 1) or the chip of `service` (step 2).
  void tapKind(RequestKind kind);
  void tapService(const QString& service);
  void showKinds();
  AppButton* continueButton() const { return continue_; }  // null for a provider
  AppButton* backButton() const { return back_; }
  QList<AppCard*> kindCards() const { return kindCards_; }
  QList<AppChoiceChip*> serviceChips() const { return chips_; }

  static QVariant choiceToVariant(const RequestChoice& choice);
  static std::optional<RequestChoice> choiceFromVariant(const QVariant& value);

 private:
  QWidget* buildKinds(const QList<RequestKind>& kinds);
  QWidget* buildServices();
  void finish(const RequestChoice& choice);
  void refreshServices();

  bool isProvider_;
  int step_ = 1;
  QSet<QString> chosen_;
  QStackedWidget* steps_ = nullptr;
  QList<AppCard*> kindCards_;
  QList<AppChoiceChip*> chips_;
  AppButton* continue_ = nullptr;
  AppButton* back_ = nullptr;
};

// Opens the sheet over `context`'s window; nothing when it is dismissed or there is no host.
QCoro::Task<std::optional<RequestChoice>> showRequestWizard(QWidget* context, QList<RequestKind> kinds, bool isProvider);
// The same with the kinds by name ("driver", "store", "companion"); unknown names are skipped.
QCoro::Task<std::optional<RequestChoice>> showRequestWizard(QWidget* context, QStringList kindNames, bool isProvider);

// The hub's new-request handler: the wizard, then the request page or the provider's service
// wizard, awaited. True when the hub should reload (a request was sent or a profile saved);
// after a saved boarding centre it goes to "/pansion" itself and answers false.
QCoro::Task<bool> runNewRequest(QWidget* context, QList<RequestKind> available, bool isProvider, AppRouter* router = nullptr);
QCoro::Task<bool> runNewRequest(QWidget* context, QStringList availableNames, bool isProvider, AppRouter* router = nullptr);

}  // namespace brivel
