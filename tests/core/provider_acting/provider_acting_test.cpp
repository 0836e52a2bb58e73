/*
 * Checks how a provider membership is read from loosely shaped JSON and how ProviderActing then
 * applies it. A JSON object goes through fromJson, and the result is either inspected directly or
 * handed to enter, after which the acting object decides which routes are allowed, which API paths
 * get a header value and when changed is emitted. Each acting test builds its own ProviderActing,
 * so no acting state carries over between tests. Entering again replaces the earlier membership,
 * and exit ends acting.
 */
#include "app/core/provider_acting/provider_acting.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

namespace brivel {
namespace {

ProviderMembership membership(const QJsonObject& json) { return ProviderMembership::fromJson(json); }

// Wraps each key as an object with a "key" member, another accepted shape beside the
// "permissionKey" objects and bare strings of the next test.
QJsonArray keys(std::initializer_list<const char*> list) {
  QJsonArray out;
  for (const char* k : list) out.append(QJsonObject{{QStringLiteral("key"), QLatin1String(k)}});
  return out;
}

TEST(ProviderMembership, ReadsTheBackEndsObjectTolerantly) {
  const ProviderMembership m = membership(QJsonObject{
      {QStringLiteral("id"), QStringLiteral("12")},
      {QStringLiteral("providerId"), 7.9},
      {QStringLiteral("providerName"), QStringLiteral(" null ")},
      {QStringLiteral("permissionKeys"), QJsonArray{QJsonObject{{QStringLiteral("permissionKey"), QStringLiteral("Clinic.Reserve.View")}},
                                                    QStringLiteral(" Store.Order.Manage "), QStringLiteral("null"), QJsonValue()}},
      {QStringLiteral("centers"), QJsonArray{QJsonObject{{QStringLiteral("id"), 0}}, QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}},
                                             QJsonObject{{QStringLiteral("scope"), QStringLiteral("Clinic")}, {QStringLiteral("id"), 12}},
                                             QStringLiteral("not an object")}},
      {QStringLiteral("StoreId"), 0},
  });
  EXPECT_EQ(m.providerUserId(), 12);
  // A fraction is cut, not rounded: 7.9 gives 7.
  EXPECT_EQ(m.providerId(), 7);
  // The text "null", once trimmed, counts as no name, so the name falls back to the provider id.
  EXPECT_EQ(m.providerName(), QStringLiteral("#7"));
  EXPECT_EQ(m.permissions(), (QSet<QString>{QStringLiteral("Clinic.Reserve.View"), QStringLiteral("Store.Order.Manage")}));
  // The part before the first dot is the scope: Clinic.Reserve.View gives Clinic.
  EXPECT_EQ(m.scopes(), (QSet<QString>{QStringLiteral("Clinic"), QStringLiteral("Store")})) << "scopes come from the permissions";
  // Id 0, id "x" and the bare string are dropped, which leaves the entry with id 12.
  ASSERT_EQ(m.centers().size(), 1);
  EXPECT_EQ(m.centers().first().label(), QStringLiteral("Clinic #12"));
  EXPECT_EQ(m.storeId(), std::nullopt);
}

// Numbers beyond an int read as missing (no undefined conversion, no wrapped id).
TEST(ProviderMembership, HugeNumbersReadAsMissing) {
  // 4294967297 is 2^32 + 1 and would wrap to the plausible id 1 in 32 bits; the string takes the
  // same limit through text parsing.
  for (const QJsonValue& huge : {QJsonValue(1e300), QJsonValue(-1e300), QJsonValue(4294967297.0), QJsonValue(QStringLiteral("99999999999"))}) {
    const ProviderMembership m = membership(QJsonObject{{QStringLiteral("providerUserId"), huge},
                                                        {QStringLiteral("providerId"), huge},
                                                        {QStringLiteral("storeId"), huge},
                                                        {QStringLiteral("centers"), QJsonArray{QJsonObject{{QStringLiteral("id"), huge}}}}});
    EXPECT_EQ(m.providerUserId(), 0);
    EXPECT_EQ(m.providerId(), 0);
    EXPECT_EQ(m.storeId(), std::nullopt);
    EXPECT_TRUE(m.centers().isEmpty());
  }
}

TEST(ProviderActing, AllowsOnlyTheLocationsTheRoleMayView) {
  ProviderActing acting;
  acting.enter(membership(QJsonObject{
      {QStringLiteral("providerId"), 7},
      {QStringLiteral("permissions"), keys({"Clinic.Reserve.View", "Clinic.Service.Manage", "Store.Product.View"})},
      {QStringLiteral("scopes"), QJsonArray{QStringLiteral("Clinic"), QStringLiteral("Store")}},
  }));
  struct Case {
    const char* location;
    bool allowed;
  };
  // Holding a scope is not enough: /clinic/finance is refused although Clinic is held, and /orders
  // is refused while /products/import passes on Store.Product.View. The mixed-case spellings make
  // sure that a change of case does not get a refused path through.
  for (const Case& c : {Case{"/clinic/reserves", true}, Case{"/clinic/chat", true}, Case{"/clinic/finance", false},
                        Case{"/clinic", true}, Case{"/clinic/more", true}, Case{"/clinic/services/wizard", true},
                        Case{"/coach", false}, Case{"/clinic-invites", true}, Case{"/provider-team", false},
                        Case{"/Provider-Team", false}, Case{"/CLINIC/FINANCE", false}, Case{"/products/import", true},
                        Case{"/orders", false}, Case{"/dashboard", true}, Case{"/support", true}, Case{"/profiles", true}})
    EXPECT_EQ(acting.allowsRoute(QLatin1String(c.location)), c.allowed) << c.location;
}

TEST(ProviderActing, HeaderOnlyForProviderAndSellerPathsWhileActing) {
  ProviderActing acting;
  EXPECT_EQ(acting.headerFor(QStringLiteral("/api/Provider/Clinic")), std::nullopt);
  // Id 0 counts as no provider, so entering alone does not yield a header.
  acting.enter(membership(QJsonObject{{QStringLiteral("providerId"), 0}}));
  EXPECT_EQ(acting.headerFor(QStringLiteral("/api/Provider/Clinic")), std::nullopt) << "no provider id";
  acting.enter(membership(QJsonObject{{QStringLiteral("providerId"), 9}}));
  EXPECT_EQ(acting.headerFor(QStringLiteral("/API/PROVIDER/Clinic")), QStringLiteral("9"));
  EXPECT_EQ(acting.headerFor(QStringLiteral("/api/seller/x")), QStringLiteral("9"));
  EXPECT_EQ(acting.headerFor(QStringLiteral("/api/EndUser/Profile")), std::nullopt);
}

TEST(ProviderActing, NotifiesOnEveryEnterAndOnARealExit) {
  ProviderActing acting;
  QSignalSpy changes(&acting, &ProviderActing::changed);
  // Leaving while not acting changes nothing, so it must stay silent.
  acting.exit();
  EXPECT_EQ(changes.count(), 0);
  const ProviderMembership m = membership(QJsonObject{{QStringLiteral("providerId"), 3}});
  acting.enter(m);
  // The same membership entered again still notifies, so two enters and one real exit make 3.
  acting.enter(m);
  acting.exit();
  EXPECT_EQ(changes.count(), 3);
  const QList<QString> items = {QStringLiteral("/clinic"), QStringLiteral("/coach")};
  // No longer acting, so the list comes back unfiltered, /coach included.
  EXPECT_EQ(acting.visible<QString>(items, [](const QString& s) { return s; }), items);
}

}  // namespace
}  // namespace brivel
