#include "backend/store.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace brivel::backend {
namespace {

QJsonObject row(const QJsonValue& id, const QString& name) { return {{"id", id}, {"name", name}}; }

QString nameOf(const Store& store, qint64 id) {
  const auto found = store.byId(QStringLiteral("c"), id);
  return found ? found->value("name").toString() : QStringLiteral("-");
}

// A look-up by id goes through an index; every change must keep it answering as a scan from the
// front would: the first object of that id, text ids read as numbers, none once removed.
TEST(Store, ALookUpByIdFollowsEveryChange) {
  Store store;
  store.replace("c", {row(1, "a"), row("2", "b"), row(2, "b-later"), QJsonObject{{"name", "no id"}}});
  EXPECT_EQ(nameOf(store, 1), "a");
  EXPECT_EQ(nameOf(store, 2), "b");
  EXPECT_EQ(nameOf(store, 0), "no id");
  EXPECT_EQ(nameOf(store, 9), "-");
  EXPECT_FALSE(store.byId("other", 1));

  const QJsonObject added = store.insert("c", QJsonObject{{"name", "new"}});
  EXPECT_EQ(Store::idOf(added), 3);
  EXPECT_EQ(nameOf(store, 3), "new");
  store.insert("c", row(1, "second one"));
  EXPECT_EQ(nameOf(store, 1), "a");

  ASSERT_TRUE(store.update("c", 1, QJsonObject{{"name", "a2"}}));
  EXPECT_EQ(nameOf(store, 1), "a2");
  ASSERT_TRUE(store.update("c", 3, QJsonObject{{"id", 7}}));
  EXPECT_EQ(nameOf(store, 3), "-");
  EXPECT_EQ(nameOf(store, 7), "new");

  ASSERT_TRUE(store.remove("c", 2));
  EXPECT_EQ(nameOf(store, 2), "-");
  EXPECT_EQ(nameOf(store, 1), "a2");
  ASSERT_TRUE(store.remove("c", 1));
  EXPECT_EQ(nameOf(store, 1), "-");
  EXPECT_EQ(nameOf(store, 7), "new");

  store.clear();
  EXPECT_EQ(nameOf(store, 7), "-");
  store.insert("c", row(5, "after clear"));
  EXPECT_EQ(nameOf(store, 5), "after clear");
}

}  // namespace
}  // namespace brivel::backend
