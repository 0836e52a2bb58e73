/*
 * Checks the filter that keeps the services offered by one provider role. JSON arrays are turned
 * into item lists, filtered, and reduced to their ids, so that each expectation is a short list of
 * numbers in the original order. Whether the list holds any role information at all decides if it
 * is filtered or returned whole.
 */
#include "app/core/utils/role_filter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace brivel {
namespace {

QList<QJsonObject> items(const char* json) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(json)).array()) {
    out.append(v.toObject());
  }
  return out;
}

// An item without a numeric id would show up as 0.
QList<int> ids(const QList<QJsonObject>& list) {
  QList<int> out;
  for (const QJsonObject& o : list) out.append(o.value(QStringLiteral("id")).toInt());
  return out;
}

TEST(RoleFilter, AListWithoutRoleFieldsIsReturnedWholeForEveryRole) {
  const auto list = items(R"([{"id": 1, "name": "a"}, {"id": 2, "isGrooming": true}])");
  for (const char* role : {"Clinic", "Coach", "Groomer"}) {
    EXPECT_EQ(ids(filterAssistancesByRole(list, QLatin1String(role))), QList<int>({1, 2})) << role;
  }
}

TEST(RoleFilter, ItemsAreKeptByTheirRoleNamesInAnyOfTheirForms) {
  const auto list = items(R"([
    {"id": 1, "providerRole": "Clinic"},
    {"id": 2, "providerRoles": [{"name": "Coach"}, {"enum": "GROOMER"}]},
    {"id": 3, "providerRoleName": " کلینیک "},
    {"id": 4, "providerRoleId": 2},
    {"id": 5, "isGrooming": true},
    {"id": 6, "providerRoleLabel": "  ", "isGrooming": "true"},
    {"id": 7, "providerRoleEnum": "3"},
    {"id": 8, "providerRole": {"label": "آرایشگاه", "id": 3}},
    {"id": 9, "providerRoles": ["مربی", 4]}
  ])");
  struct Case {
    const char* role;
    bool groomingCounts;
    // Items 4 and 7 hold only numbers for a role and are kept by no case. Item 6 has a blank
    // label, so it counts as nameless and comes in with item 5 only when grooming counts.
    QList<int> kept;
  } const cases[] = {
      {"Clinic", false, {1, 3}},
      {"coach", false, {2, 9}},
      {"Groomer", false, {2, 8}},
      // Items without role names count as grooming services when they say so.
      {"Groomer", true, {2, 5, 6, 8}},
      {"pansion", false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(filterAssistancesByRole(list, QLatin1String(c.role), c.groomingCounts)), c.kept)
        << c.role << (c.groomingCounts ? " with grooming" : "");
  }
}

TEST(RoleFilter, ARoleIdAloneIsRoleInformationButMatchesNothing) {
  // Item 1 makes the list one with role information, so item 2, which has none, is dropped as
  // well.
  const auto list = items(R"([{"id": 1, "providerRoleId": 2}, {"id": 2}])");
  EXPECT_TRUE(filterAssistancesByRole(list, QStringLiteral("Clinic")).isEmpty());
}

}  // namespace
}  // namespace brivel
