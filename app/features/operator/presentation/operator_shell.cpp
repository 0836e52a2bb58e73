/*
 * Gives the shared provider shell what makes it the operator's: navigation entries, fixed texts
 * and a source for the identity in the chrome. The descriptor carries callbacks, so the lists and
 * the identity model are made when they are asked for. The model starts its one read on
 * construction and emits changed() when an answer arrives.
 */
#include "app/features/operator/presentation/operator_shell.h"

#include <QPointer>

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/features/operator/data/operator_repository.h"

namespace brivel {

namespace {

const QString kHome = QStringLiteral("/operator");

// The centre shown in the chrome: the placeholder until the one read answers; a failed read
// keeps it and tells no one.
class OperatorShellIdentity : public ProviderIdentityModel {
 public:
  OperatorShellIdentity(HttpClient& client, QObject* parent)
      : ProviderIdentityModel(parent), repository_(std::make_shared<OperatorRepository>(client)) {
    load();
  }
  CompanionIdentity identity() const override { return identity_; }

 private:
  QCoro::Task<void> load() {
    QPointer<OperatorShellIdentity> self(this);
    // Holds the repository for the length of the read, as the model and its own pointer may go
    // while the coroutine is suspended.
    const std::shared_ptr<OperatorRepository> repository = repository_;
    std::optional<CompanionIdentity> found;
    try {
      found = co_await repository->loadIdentity();
    } catch (...) {
    }
    if (!self || !found) co_return;
    // Stored before the signal, so a slot that calls identity() gets the new value.
    identity_ = *found;
    Q_EMIT changed();
  }

  std::shared_ptr<OperatorRepository> repository_;
  CompanionIdentity identity_ = OperatorRepository::placeholderIdentity();
};

}  // namespace

const QList<CompanionNavItem>& operatorNavItems() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد"), AppIcon::dashboard, kHome},
      {QStringLiteral("رزروها"), AppIcon::calendar, QStringLiteral("/operator/reserves")},
      {QStringLiteral("پرونده‌های پزشکی پت"), AppIcon::paw, QStringLiteral("/operator/records")},
      {QStringLiteral("مشاوره آنلاین"), AppIcon::headset, QStringLiteral("/operator/consultations")},
      {QStringLiteral("حساب من"), AppIcon::user, QStringLiteral("/operator/account")},
  };
  return items;
}

const QList<CompanionNavItem>& operatorMobileNavItems() {
  static const QList<CompanionNavItem> items = [] {
    const QStringList labels{QStringLiteral("داشبورد"), QStringLiteral("رزروها"), QStringLiteral("پرونده‌ها"), QStringLiteral("مشاوره"),
                             QStringLiteral("حساب")};
    QList<CompanionNavItem> shorter = operatorNavItems();
    // Labels pair with entries by index: entry 2 keeps its icon and "/operator/records" and takes
    // labels.at(2). A sixth entry in operatorNavItems() needs a sixth label here, or at(5) runs
    // past the end.
    for (qsizetype i = 0; i < shorter.size(); ++i) shorter[i].label = labels.at(i);
    return shorter;
  }();
  return items;
}

ProviderShellDescriptor operatorShellDescriptor(HttpClient* client) {
  ProviderShellDescriptor d;
  d.home = kHome;
  d.client = client;
  d.roleLabel = QStringLiteral("اپراتور کلینیک");
  d.roleBadge = QStringLiteral("میز کار اپراتور");
  d.sidebarWidth = 235;
  d.footLabel = QStringLiteral("تغییر نقش کاربری");
  d.footRoute = QStringLiteral("/profiles");
  d.defaultUserName = QStringLiteral("اپراتور کلینیک");
  d.identityBarEverywhere = true;
  d.sidebarItems = [] { return operatorNavItems(); };
  d.mobileItems = [] { return operatorMobileNavItems(); };
  // The dashboard entry only on "/operator" itself, in both bars.
  d.bottomExactRoutes = {kHome};
  // The choice of client waits until the model is made, so with a null client the application's
  // one is not touched while the descriptor is being built.
  d.identity = [client](QObject* parent) -> ProviderIdentityModel* {
    return new OperatorShellIdentity(client ? *client : DioClient::instance().httpClient(), parent);
  };
  return d;
}

}  // namespace brivel
