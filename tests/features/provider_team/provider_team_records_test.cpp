/*
 * Feeds small JSON literals to the readers of the provider team's records and compares the fields
 * that come out. The helpers that find rows, collect permission keys, sort roles and write a
 * role's save body are called the same way, with plain values. No backend or signed-in account
 * takes part, so a result depends on its literal alone. The tables print the JSON of a failing
 * row.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/features/provider_team/data/provider_team_repository.h"

namespace brivel {
namespace {

QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// The document's top must be an array or an object, so the text is put into an array and taken out
// again. That lets a bare string be passed too.
QJsonValue value(const char* json) { return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first(); }

TEST(ProviderStaffMember, ReadsEveryAlternativeSpelling) {
  struct Case {
    const char* row;
    QString name, mobile, roleName;
    int roleId;
    std::optional<bool> accepted;
    bool active;
  };
  const Case cases[] = {
      {R"({"id":5,"fullName":"سارا","mobile":"0912","providerUserRoleId":3,"roleName":"مدیر","userAccept":true,"active":false})", "سارا", "0912",
       "مدیر", 3, true, false},
      // An empty full name: first and last name, no trailing space when the last is missing.
      {R"({"fullName":"","firstName":"علی","userMobile":"0935","role":{"id":8,"name":"حسابدار"}})", "علی", "0935", "حسابدار", 8, std::nullopt, true},
      {R"({"user":{"firstName":"مینا","lastName":"نوری","mobile":"0901"},"providerUserRole":{"id":2,"name":"x"},"accepted":false})", "مینا نوری",
       "0901", "x", 2, false, true},
      // A number is no answer: the invitation stays pending; "active" only false when it is false.
      {R"({"userFullName":"رضا","userAccept":1,"active":"false","providerUserRoleName":"ناظر"})", "رضا", "", "ناظر", 0, std::nullopt, true},
      {R"({"fullName":null,"firstName":null,"mobile":null,"user":{"mobile":"0911"}})", "", "0911", "", 0, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const ProviderStaffMember m = ProviderStaffMember::fromJson(object(c.row));
    EXPECT_EQ(m.name, c.name) << c.row;
    EXPECT_EQ(m.mobile, c.mobile) << c.row;
    EXPECT_EQ(m.roleName, c.roleName) << c.row;
    EXPECT_EQ(m.roleId, c.roleId) << c.row;
    EXPECT_EQ(m.accepted, c.accepted) << c.row;
    EXPECT_EQ(m.active, c.active) << c.row;
  }
}

TEST(ProviderRole, ReadsKeysFromTextsOrObjectsAndTheFlags) {
  // An id sent as text still becomes 7, and the name loses its outer spaces. Of the five
  // permission entries the empty text and the null drop out and the repeated key counts once,
  // which leaves two.
  const ProviderRole role = ProviderRole::fromJson(object(
      R"({"id":"7","name":" مدیر ","permissions":[{"permissionKey":"Clinic.Reserve.View"},"",null,{"key":"Store.x"},"Clinic.Reserve.View"],
          "userCount":2,"isTemplate":"true","scope":"Clinic","priority":3})"));
  EXPECT_EQ(role.id, 7);
  EXPECT_EQ(role.name, QStringLiteral("مدیر"));
  // Not matched against the pattern here, and each key once.
  EXPECT_EQ(role.permissionKeys, (QStringList{"Clinic.Reserve.View", "Store.x"}));
  EXPECT_EQ(role.userCount, 2);
  EXPECT_FALSE(role.isTemplate) << "only the boolean true makes a template";
  EXPECT_EQ(role.priority, 3);
  EXPECT_TRUE(ProviderRole::fromJson(object(R"({"isTemplate":true,"permissionKeys":{"items":["A.B.View"]}})")).isTemplate);
  EXPECT_EQ(ProviderRole::fromJson(object(R"({"permissionKeys":{"items":["A.B.View"]}})")).permissionKeys, QStringList{"A.B.View"});
}

TEST(ProviderInvite, NamesAnUnnamedProvider) {
  const ProviderInvite invite = ProviderInvite::fromJson(object(R"({"providerUserId":9,"providerUserRoleName":"ناظر"})"));
  EXPECT_EQ(invite.id, 9);
  EXPECT_EQ(invite.providerName, QStringLiteral("یک ارائه\u200cدهنده"));
  EXPECT_EQ(invite.roleName, QStringLiteral("ناظر"));
}

TEST(ProviderTeamRows, TakesTheListOrItsFirstListEntry) {
  EXPECT_EQ(providerTeamRows(value(R"([1,2])")).size(), 2);
  // The text under "list" is passed over because it is no array, and "items" is taken before
  // "data": one row, not two.
  EXPECT_EQ(providerTeamRows(value(R"({"list":"x","items":[1],"data":[1,2]})")).size(), 1);
  EXPECT_EQ(providerTeamRows(value(R"({"data":[1,2,3]})")).size(), 3);
  EXPECT_TRUE(providerTeamRows(value(R"({"data":{"items":[1]}})")).isEmpty()) << "one level only";
  EXPECT_TRUE(providerTeamRows(value(R"("text")")).isEmpty());
}

TEST(PermissionKeys, WalkFindsEveryMatchingTextOnce) {
  struct Case {
    const char* answer;
    QStringList keys;
  };
  // A text counts only as a whole, with three dotted parts and the action in its exact case. So
  // "Clinic.Reserve.manage" and the key with a trailing space drop out, and "Cl.In.Ic.View" has a
  // part too many.
  const Case cases[] = {
      {R"(["Clinic.Reserve.View","Store.Order.Manage"])", {"Clinic.Reserve.View", "Store.Order.Manage"}},
      {R"({"a":["Clinic.Reserve.View","Clinic.Reserve.manage"],"b":{"k":"Store.Order.Manage"}})", {"Clinic.Reserve.View", "Store.Order.Manage"}},
      {R"([{"group":"Clinic","modules":[{"keys":[{"key":"Clinic.Staff.Manage"},"Clinic.Staff.Manage"]}]},7,true,null])", {"Clinic.Staff.Manage"}},
      // Keys of objects are not looked at; areas and modules are ASCII letters only.
      {R"({"Clinic.Reserve.View":1,"x":["Clinic1.Reserve.View","Clinic.Reserve.View ","Cl.In.Ic.View","کلینیک.Reserve.View"]})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(permissionKeysIn(value(c.answer)), c.keys) << c.answer;
}

TEST(SortProviderRoles, TemplatesByScopeThenPriorityOthersInOrder) {
  const auto role = [](int id, bool isTemplate, const char* scope, int priority) {
    ProviderRole r;
    r.id = id;
    r.isTemplate = isTemplate;
    r.scope = QLatin1String(scope);
    r.priority = priority;
    return r;
  };
  const QList<ProviderRole> sorted = sortProviderRoles(
      {role(1, false, "", 0), role(2, true, "Clinic", 2), role(3, true, "Driver", 0), role(4, true, "Store", 5), role(5, false, "Store", 0),
       role(6, true, "Clinic", 1), role(7, true, "Clinic", 1), role(8, true, "Bus", 0)},
      scopeOrder());
  QList<int> ids;
  for (const ProviderRole& r : sorted) ids.append(r.id);
  // Scope goes before priority: role 4 leads with priority 5 because Store comes first. In Clinic,
  // 6 and 7 tie on priority 1 and keep their input order ahead of 2. Roles 1 and 5 are no
  // templates, so they close the list and the Store scope of 5 counts for nothing.
  EXPECT_EQ(ids, (QList<int>{4, 6, 7, 2, 3, 8, 1, 5}));
}

TEST(SaveRoleBody, IdFirstOnlyWhenKnownAndKeysSorted) {
  // The bytes are compared whole, so the order of the members matters; a QJsonObject would sort
  // them by name and put "description" first. Id 0 means a role not stored yet.
  EXPECT_EQ(ProviderTeamRepository::roleBody(0, QStringLiteral(" مدیر "), QStringLiteral(""), {"Store.Order.View", "Clinic.Reserve.View"}),
            QByteArray(R"({"name":"مدیر","description":"","permissionKeys":["Clinic.Reserve.View","Store.Order.View"]})"));
  EXPECT_EQ(ProviderTeamRepository::roleBody(7, QStringLiteral("a\"b"), QStringLiteral(" d "), {"B.B.View", "A.A.View", "B.B.View"}),
            QByteArray(R"({"id":7,"name":"a\"b","description":"d","permissionKeys":["A.A.View","B.B.View"]})"));
}

}  // namespace
}  // namespace brivel
