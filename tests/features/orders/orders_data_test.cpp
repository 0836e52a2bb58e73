/*
 * Exercises how order JSON becomes order, address, shipment and tracking objects, then how the
 * repository sends orders and writes to an in-process back end. The reader tests parse literal
 * JSON and compare single fields, with no server. The fixture tests sign in, run coroutine tasks
 * to their end and compare the result with the back end's own store and request log, so a reported
 * success is checked against what was really kept. Write tests inject a fault before the call and
 * share a WriteDoubts object between attempts when the outcome of the first one matters.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/orders/data/models/product_order.h"
#include "app/features/orders/data/product_order_repository.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that does not parse gives a null document, whose object is empty, so broken JSON behaves
// here exactly like "{}". The envelope test relies on this when it passes "not json".
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
ProductOrder order(const QByteArray& json) { return ProductOrder::parseJson(object(json)); }

TEST(ProductOrderReaders, AnEmptyOrderTakesTheDefaults) {
  const ProductOrder o = order("{}");
  EXPECT_TRUE(o.id.isEmpty());
  EXPECT_TRUE(o.orderCode.isEmpty());
  // 19 and 15 are the fallbacks for state and status. In the later tables an expected 19 or 15 can
  // therefore mean that the JSON value was absent or unreadable, not that it was taken from the
  // input.
  EXPECT_EQ(o.state, 19);
  EXPECT_EQ(o.status, 15);
  EXPECT_EQ(o.displayState(), ProductOrderState::pending);
  EXPECT_EQ(o.price, 0);
  EXPECT_FALSE(o.isPaid);
  EXPECT_FALSE(o.customerName);
  EXPECT_TRUE(o.items.isEmpty());
  EXPECT_TRUE(o.shares.isEmpty());
}

// State and status are read apart and then merged by displayState(): a state of 21 shows as
// cancelled whatever the status is, otherwise the status decides. The last row has stateId 21 and
// status 16 and is shown as cancelled, not processing.
TEST(ProductOrderReaders, StateAndStatus) {
  struct Case {
    const char* json;
    int state;
    int status;
    ProductOrderState shown;
  };
  // A known label beats the id beside it: the first row has id 19 but its label gives 21. An
  // unknown label falls back to the id. Numbers may come as text, but only as whole numbers: "16"
  // is read, while "16.0" and 16.5 leave the default 15. statusId goes before status, so 18 wins
  // over 16. A code such as 42 is kept in the field as it is and only shown as pending.
  const Case cases[] = {
      {R"({"productOrderState":{"label":"ProductOrderState_Canceled"},"productOrderStateId":19})", 21, 15, ProductOrderState::cancelled},
      {R"({"productOrderState":{"label":"Nope"},"productOrderStateId":19,"status":17})", 19, 17, ProductOrderState::shipped},
      {R"({"productOrderStatus":{"label":"ProductOrderStatus_Proccess"},"productOrderStatusId":15})", 19, 16, ProductOrderState::processing},
      {R"({"status":"16"})", 19, 16, ProductOrderState::processing},
      {R"({"status":"16.0"})", 19, 15, ProductOrderState::pending},
      {R"({"status":16.5})", 19, 15, ProductOrderState::pending},
      {R"({"statusId":18,"status":16})", 19, 18, ProductOrderState::delivered},
      {R"({"status":42})", 19, 42, ProductOrderState::pending},
      {R"({"stateId":"21","status":16})", 21, 16, ProductOrderState::cancelled},
  };
  for (const Case& c : cases) {
    const ProductOrder o = order(c.json);
    EXPECT_EQ(o.state, c.state) << c.json;
    EXPECT_EQ(o.status, c.status) << c.json;
    EXPECT_EQ(o.displayState(), c.shown) << c.json;
  }
}

TEST(ProductOrderReaders, CustomerNameAndBuyerSearch) {
  // Builds a name whose UTF-8 bytes were wrongly read as Latin-1: each Persian letter is two bytes
  // and so turns into two characters. The reader has to take the characters back to bytes and
  // decode them again to get the name.
  const QByteArray garbled = QString::fromUtf8("مریم احمدی").toUtf8();
  const QString latin1 = QString::fromLatin1(garbled);
  const QByteArray garbledJson = QJsonDocument(QJsonObject{{"user", QJsonObject{{"fullName", latin1}}}}).toJson();
  struct Case {
    QByteArray json;
    // An empty optional means that no buyer was found. That differs from an empty string, which
    // the comparison below would not accept in its place.
    std::optional<QString> name;
  };
  // A candidate name is cleaned first: runs of spaces shrink to one and the word null is dropped
  // in either case, so a name with null in the middle keeps its two other words. What is left as a
  // dash, braces or brackets is no name, and the search goes on, for example from a user called
  // "-" to the receiver of the address. Key case does not matter here, and a name given as an
  // object yields its non-empty text.
  const Case cases[] = {
      {R"({"user":{"fullName":"  سارا   موسوی "}})", QStringLiteral("سارا موسوی")},
      {garbledJson, QStringLiteral("مریم احمدی")},
      // Characters above U+00FF: not Latin-1 bytes, left as they are.
      {R"({"user":{"fullName":"Ø علی"}})", QStringLiteral("Ø علی")},
      {R"({"user":{"fullName":"null"}})", std::nullopt},
      {R"({"user":{"fullName":"NULL null"}})", std::nullopt},
      {R"({"user":{"fullName":"-"}})", std::nullopt},
      {R"({"user":{"fullName":"{}"}})", std::nullopt},
      {R"({"user":{"fullName":"[ x ]"}})", std::nullopt},
      {R"({"user":{"fullName":"علی null رحیمی"}})", QStringLiteral("علی رحیمی")},
      {R"({"user":{"firstName":"نیما","lastName":"کرمی"}})", QStringLiteral("نیما کرمی")},
      {R"({"buyerName":"مهدی فرهادی"})", QStringLiteral("مهدی فرهادی")},
      {R"({"user":{"fullName":"-"},"address":{"receiverFirstName":"پریسا","receiverLastName":"نادری"}})", QStringLiteral("پریسا نادری")},
      {R"({"User":{"FullName":"لیلا بهرامی"}})", QStringLiteral("لیلا بهرامی")},
      {R"({"user":{"fullName":{"fa":"نام","name":""}}})", QStringLiteral("نام")},
      // Found five maps down; six is too deep; a "product" or "store" key is never searched; a
      // name without a way to reach the person is no buyer.
      {R"({"m":{"a":{"b":{"c":{"p":{"fullName":"یاسمن","mobile":"0912"}}}}}})", QStringLiteral("یاسمن")},
      {R"({"m":{"a":{"b":{"c":{"d":{"p":{"fullName":"دور","mobile":"0912"}}}}}}})", std::nullopt},
      {R"({"productInfo":{"o":{"fullName":"تامین","mobile":"0912"}}})", std::nullopt},
      {R"({"MyStore":{"o":{"fullName":"تامین","mobile":"0912"}}})", std::nullopt},
      {R"({"m":{"fullName":"بی‌تلفن"}})", std::nullopt},
      {R"({"list":[{"x":{"fullName":"در فهرست","email":"a@b.c"}}]})", QStringLiteral("در فهرست")},
      {R"({"productOrderStores":[{"productOrder":{"buyer":{"displayName":"از سهم"}}}]})", QStringLiteral("از سهم")},
  };
  for (const Case& c : cases) EXPECT_EQ(order(c.json).customerName, c.name) << c.json.constData();
}

TEST(ProductOrderReaders, ContactAmountsAndLines) {
  // One order that makes most fallbacks work at once: a numeric id, a price as text, no user
  // object, a line with a nested product, a line with almost nothing and a list entry that is not
  // an object.
  const ProductOrder o = order(R"({"id":77,"basePrice":"120000","discountPrice":20000,"isPaid":true,
      "address":{"addressValue":"تهران","city":{"name":"تهران"},"postalCode":"123","mobile":"0935"},
      "items":[{"id":"5","productItem":{"product":{"name":"غذا","brand":{"name":"برند"}},"varietyItem":{"name":"۲ کیلو"},"varietyItem2":{"name":"مرغ"}},"price":1000,"count":3},
               {"id":6,"productName":"  ","price":"500"},
               "not a line"]})");
  EXPECT_EQ(o.id, QStringLiteral("77"));
  // No code is given, so the id is used as the code too.
  EXPECT_EQ(o.orderCode, QStringLiteral("77"));
  // The price is the base less the discount, 120000 - 20000 = 100000, although the first is text
  // and the second a number. The lines do not enter into it: they add up to 3500.
  EXPECT_EQ(o.price, 100000);
  EXPECT_TRUE(o.isPaid);
  // There is no user in this order, so the mobile comes from the address.
  EXPECT_EQ(o.customerMobile, QStringLiteral("0935"));
  EXPECT_EQ(o.cityName, QStringLiteral("تهران"));
  // The plain string in the list is skipped, which leaves two lines. The size is asserted because
  // the next checks index into the list.
  ASSERT_EQ(o.items.size(), 2);
  // Unit price times count, 1000 * 3. The second line has no count and takes 1, so its total is
  // its price, 500.
  EXPECT_EQ(o.items[0].totalPrice, 3000);
  // The names of both variety items are joined with a Persian comma, in the order of the two keys.
  EXPECT_EQ(o.items[0].variety, QStringLiteral("۲ کیلو، مرغ"));
  EXPECT_EQ(o.items[0].brandName, QStringLiteral("برند"));
  // A name of blanks counts as missing and gets the general label for a shop product.
  EXPECT_EQ(o.items[1].name, QStringLiteral("محصول فروشگاه"));
  EXPECT_EQ(o.items[1].count, 1);
  EXPECT_EQ(o.items[1].totalPrice, 500);
  // "isPaid" in capitals is not the exact key.
  EXPECT_FALSE(order(R"({"IsPaid":true})").isPaid);
  // Empty own lines: the stores' lines in store order, and one share per store.
  const ProductOrder stores = order(R"({"items":[],"ProductOrderStores":[{"id":1,"productOrderItems":[{"id":10}]},{"id":2,"productOrderItems":[{"id":20},{"id":21}]},7]})");
  ASSERT_EQ(stores.items.size(), 3);
  EXPECT_EQ(stores.items[2].id, 21);
  EXPECT_EQ(stores.shares.size(), 2);
}

// Without an address object the address comes from the order's own text and point, as the
// address reader takes them; other keys of the order are no address.
TEST(ProductOrderReaders, AddressFromTheOrderItself) {
  const char* cases[] = {R"({"addressText":"تهران، ولیعصر"})",
                         R"({"address":"تهران"})",
                         R"({"userAddress":" شیراز "})",
                         R"({"location":{"x":51.4,"y":35.7}})",
                         R"({"latitude":35.7,"longitude":51.4})",
                         R"({"lat":"35.7","lng":51.4})",
                         R"({"lat":35.7,"long":51.4})",
                         R"({"Address":"تهران","Lat":35.7,"Lng":51.4,"city":{"name":"تهران"}})",
                         R"({"address":{"addressValue":"قم"},"lat":35.7,"lng":51.4})",
                         "{}"};
  // Agreement between the two readers would also hold if both found nothing in every case.
  // Counting the cases that give a text and those that give a point rules that out.
  int withText = 0;
  int withPoint = 0;
  for (const char* json : cases) {
    const QJsonObject root = object(json);
    // When the address is plain text or absent, toObject() gives an empty object, so the address
    // reader gets an empty record and has only the order itself to go by.
    const QJsonObject record = root.value(QLatin1String("address")).toObject();
    const BrivelAddressInfo expected = BrivelAddressInfo::parse(record, root);
    const BrivelAddressInfo read = ProductOrder::parseJson(root).addressInfo;
    EXPECT_EQ(read.fullText(), expected.fullText()) << json;
    EXPECT_EQ(read.isEmpty(), expected.isEmpty()) << json;
    // Asserted, not just expected: were only one side to have a point, the block below would
    // dereference an empty one.
    ASSERT_EQ(read.hasPoint(), expected.hasPoint()) << json;
    if (read.hasPoint()) {
      EXPECT_EQ(read.point()->lat(), expected.point()->lat()) << json;
      ++withPoint;
    }
    if (!read.address().isEmpty()) ++withText;
  }
  EXPECT_EQ(withText, 4);
  EXPECT_EQ(withPoint, 5);
}

TEST(ProductOrderReaders, ReceiptNotesAndDelivery) {
  struct Case {
    const char* json;
    std::optional<OrderReceipt> receipt;
  };
  // Status 18 means received even when userReceived says false. At 17 an explicit userReceived
  // answer decides, and "TRUE" as text counts. Without that answer canConfirmDelivery decides:
  // false gives no receipt at 17, true gives awaiting even at 16. With neither key, 17 awaits the
  // buyer and 16 has no receipt at all.
  const Case receipts[] = {
      {R"({"status":18,"userReceived":false})", OrderReceipt::received},
      {R"({"status":17,"userReceived":"TRUE"})", OrderReceipt::received},
      {R"({"status":17,"userReceived":false})", OrderReceipt::notReceived},
      {R"({"status":17,"canConfirmDelivery":false})", std::nullopt},
      {R"({"status":16,"CanConfirmDelivery":true})", OrderReceipt::awaiting},
      {R"({"status":17})", OrderReceipt::awaiting},
      {R"({"status":16})", std::nullopt},
  };
  for (const Case& c : receipts) EXPECT_EQ(order(c.json).receipt(), c.receipt) << c.json;

  struct Note {
    const char* json;
    std::optional<QString> note;
  };
  const Note notes[] = {
      {R"({"adminDescription":"Seller did not confirm; ready deadline"})",
       QStringLiteral("فروشگاه در مهلت تعیین\u200cشده سفارش میاره را نپذیرفت؛ درخواست لغو خودکار ثبت شد و بریول آن را بررسی و مبلغ را به مشتری برمی\u200cگرداند.")},
      {R"({"adminDescription":"Not ready in time"})", QStringLiteral("فروشگاه در مهلت، آماده بودن بسته را اعلام نکرد؛ سفارش در پیگیری بریول است.")},
      {R"({"adminDescription":"Courier canceled the trip"})", QStringLiteral("پیک میاره سفر را لغو کرد؛ سفارش در پیگیری بریول است.")},
      {R"({"adminDescription":"  Paid late  "})", QStringLiteral("پیام سیستم: Paid late")},
      {R"({"adminDescription":"did not confirm ولی فارسی"})", std::nullopt},
      {R"({"adminDescription":"   "})", std::nullopt},
  };
  for (const Note& n : notes) EXPECT_EQ(order(n.json).systemNote(), n.note) << n.json;

  // Three shares that each carry different marks. The order answers yes to express, post or
  // courier as soon as one share does: the first share gives express and post, the second the
  // courier.
  const ProductOrder shares = order(R"({"stores":[{"id":3,"shippingIsExpress":true,"delivery":{"deliveryType":{"label":"DeliveryType_Post"}}},
      {"id":4,"shippingProvider":4},{"id":5,"shipment":{"provider":"4","status":"InTransit "}}]})");
  EXPECT_TRUE(shares.isExpress());
  EXPECT_TRUE(shares.isPost());
  EXPECT_TRUE(shares.isMiare());
  // A provider named only inside the shipment does not make the share a courier share; the second
  // share has the same number at its own level and does count.
  EXPECT_FALSE(shares.shares[2].isMiare);
  // The status word is turned into its code, and the trailing blank in "InTransit " does not
  // prevent the match.
  EXPECT_EQ(shares.shares[2].shipmentStatusCode, 4);
  EXPECT_EQ(shares.shares[2].shipmentStatusLabel, QStringLiteral("در مسیر مشتری"));
  // A number passes through as the code even when there is no label for it, so a code can be
  // present while the label is empty.
  EXPECT_EQ(order_json::shipmentStatusCode(QJsonValue(5)), 5);
  EXPECT_FALSE(order_json::shipmentStatusLabel(QJsonValue(5)));
}

TEST(ProductOrderReaders, CopyWithKeepsWhatIsNotGiven) {
  const ProductOrder o = order(R"({"id":"1","adminDescription":"a","trackingCode":"t","status":16})");
  // The first argument is given as an empty optional, which means "not given", so the old text
  // stays. Only the second one changes anything.
  const ProductOrder c = o.copyWith(std::nullopt, QStringLiteral("2025"));
  EXPECT_EQ(c.adminDescription, QStringLiteral("a"));
  EXPECT_EQ(c.trackingCode, QStringLiteral("t"));
  EXPECT_EQ(c.status, 16);
  EXPECT_EQ(c.cancelRequestDate, QStringLiteral("2025"));
}

TEST(AwaitingShipmentReaders, ListAndDeadline) {
  // Of the seven entries two remain. An entry needs status 8 or 9 and an id other than 0, under
  // either of the two id keys; statuses 7 and 10, a missing status, the zero id and the plain
  // string are dropped without an error.
  const QList<AwaitingShipment> list = AwaitingShipment::parseList(object(R"({"data":{"list":[
      {"productOrderStoreId":1,"status":8,"sellerConfirmDeadlineUtc":"2025-03-10T10:00:00Z"},
      {"id":2,"status":9,"isExpress":true,"readyDeadlineUtc":"2025-03-10T11:00:00Z"},
      {"id":3,"status":7},{"id":4,"status":10},{"id":5},{"id":0,"status":8},"x"]}})"));
  ASSERT_EQ(list.size(), 2);
  // Status 8 waits for the seller's confirmation and status 9 for the package to be ready, so each
  // takes its deadline from its own key. The trailing Z makes the time UTC, and the expected value
  // is built in UTC to match.
  EXPECT_EQ(list[0].deadline(), QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(list[1].deadline(), QDateTime(QDate(2025, 3, 10), QTime(11, 0), Qt::UTC));
}

// The share a store tracks, and its courier status.
TEST(ProductOrderCourier, ShareIdsAndTracking) {
  // Both shares go by courier but say so differently: the first by its provider number, the second
  // by its delivery label. Each has its own shipment status, so a mixed-up share would show in the
  // numbers.
  const QByteArray two = R"({"id":"1","isPaid":true,"productOrderStores":[
      {"id":11,"storeId":501,"shippingProvider":4,"shipment":{"status":3}},
      {"id":12,"storeId":502,"delivery":{"deliveryType":{"label":"DeliveryType_Miare"}},"shipment":{"status":4}}]})";
  const ProductOrder both = order(two);
  // miareShareId() takes the first courier share, whichever store it belongs to.
  // miareTrackingShareId() is stricter: it needs a paid order and a share that is clearly the
  // asking store's, and gives nothing when it would have to choose.
  EXPECT_EQ(both.miareShareId(), 11);
  EXPECT_EQ(both.miareTrackingShareId(502), 12);
  EXPECT_EQ(both.miareShipmentStatus(502), 4);
  EXPECT_EQ(both.miareTrackingShareId(503), std::nullopt);  // no share of that store
  EXPECT_EQ(both.miareTrackingShareId(std::nullopt), std::nullopt);  // two candidates
  EXPECT_EQ(both.miareTrackingShareId(0), std::nullopt);
  // The share matches in store and provider, but the order is unpaid, so there is nothing to
  // track. The next check has a paid order whose provider is not the courier.
  EXPECT_EQ(order(R"({"id":"1","isPaid":false,"productOrderStores":[{"id":11,"storeId":501,"shippingProvider":4}]})").miareTrackingShareId(501),
            std::nullopt);
  EXPECT_EQ(order(R"({"id":"1","isPaid":true,"productOrderStores":[{"id":11,"storeId":501,"shippingProvider":2}]})").miareTrackingShareId(501),
            std::nullopt);
  // Without shares: the first line's share, when the order itself goes by courier.
  const ProductOrder flat = order(R"({"id":"1","isPaid":true,"deliveryType":{"label":"DeliveryType_Miare"},
      "items":[{"id":5,"productOrderStoreId":77}]})");
  EXPECT_TRUE(flat.isMiare());
  EXPECT_EQ(flat.miareShareId(), 77);
  EXPECT_EQ(flat.miareTrackingShareId(std::nullopt), 77);
  EXPECT_EQ(flat.miareShipmentStatus(std::nullopt), std::nullopt);  // no share carries a status
  // No courier share with an id: the first share with one.
  EXPECT_EQ(order(R"({"productOrderStores":[{"id":0,"shippingProvider":4},{"id":21},{"id":22,"shippingProvider":4}]})").miareShareId(), 22);
  // An id of 0 counts as no id, so the first share is passed over and 21 is taken, though it is no
  // courier share.
  EXPECT_EQ(order(R"({"productOrderStores":[{"id":0},{"id":21}]})").miareShareId(), 21);
  EXPECT_EQ(order(R"({"items":[{"id":1}]})").miareShareId(), std::nullopt);
}

TEST(ShipmentTracking, ReadsTheReply) {
  // Numbers arrive partly as text and partly as numbers, and both have to give the same result.
  // The "x" among the steps is dropped, so the pickup step moves up to index 1.
  const ShipmentTracking live = ShipmentTracking::fromJson(object(R"({"status":"3","pollSeconds":5,"headline":"پیک در راه فروشگاه است","isLive":true,
      "steps":[{"key":"assigned","title":"پیک تعیین شد","done":true,"atUtc":"2025-03-10T10:00:00Z"},"x",{"key":"pickup","current":true}],
      "courier":{"name":" علی ","phone":"0912","canCall":true,"hasLocation":true,"latitude":"35.70","longitude":51.40,"locationStale":true,
                 "locationAgeSeconds":"95","distanceKm":"0.8"},
      "store":{"latitude":35.72,"longitude":51.41},"plannedPickupUtc":"2025-03-10T10:30:00Z"})"));
  EXPECT_EQ(live.status, 3);
  EXPECT_EQ(live.pollSeconds, 10);  // clamped
  EXPECT_TRUE(live.isLive);
  EXPECT_FALSE(live.isFinal);
  ASSERT_EQ(live.steps.size(), 2);
  EXPECT_TRUE(live.steps[1].current);
  ASSERT_TRUE(live.courier);
  EXPECT_EQ(live.courier->name, QStringLiteral("علی"));
  EXPECT_TRUE(live.courier->canCall);
  EXPECT_TRUE(live.courier->locationStale);
  EXPECT_EQ(live.courier->locationAgeSeconds, 95);
  EXPECT_EQ(live.courier->distanceKm, 0.8);
  ASSERT_TRUE(live.courier->location);
  EXPECT_DOUBLE_EQ(live.courier->location->lat(), 35.70);
  EXPECT_TRUE(live.store);
  EXPECT_TRUE(live.plannedPickupUtc.isValid());
  struct Case {
    const char* json;
    int poll;
    bool final;
    bool live;
    bool courier;
  };
  // The polling interval is 15 seconds when absent and is held between 10 and 60, so 90 becomes
  // 60. Statuses 5, 6 and 7 are final by themselves, and isFinal can end an earlier status. Being
  // final overrules isLive and removes the courier; so does not being live, as the last row shows
  // with status 4. "true" as text is accepted for isLive.
  const Case cases[] = {
      {R"({})", 15, false, false, false},
      {R"({"pollSeconds":90,"status":2,"isLive":true})", 60, false, true, false},
      {R"({"status":5,"isLive":true,"courier":{"name":"x"}})", 15, true, false, false},
      {R"({"status":6})", 15, true, false, false},
      {R"({"status":7})", 15, true, false, false},
      {R"({"status":3,"isFinal":true,"courier":{"name":"x"}})", 15, true, false, false},
      {R"({"status":3,"isLive":"true","courier":{"phone":" ","canCall":true,"hasLocation":true,"latitude":0,"longitude":0}})", 15, false, false, true},
      {R"({"status":4,"courier":{"name":"x"}})", 15, false, false, false},
  };
  for (const Case& c : cases) {
    // Adds the JSON of the current row to each failure message in this pass, since the line number
    // is the same for the whole table.
    SCOPED_TRACE(c.json);
    const ShipmentTracking t = ShipmentTracking::fromJson(object(c.json));
    EXPECT_EQ(t.pollSeconds, c.poll);
    EXPECT_EQ(t.isFinal, c.final);
    EXPECT_EQ(t.isLive, c.live);
    EXPECT_EQ(t.courier.has_value(), c.courier);
    if (t.courier) {
      // The reply claims canCall, yet the phone is blank, and without a number the claim is not
      // kept.
      EXPECT_FALSE(t.courier->canCall);  // no phone
      EXPECT_FALSE(t.courier->location);  // 0, 0 is no point
    }
  }
  // The envelope: a refusal's text, a fallback, an empty data.
  auto refusal = [](const QByteArray& json) {
    // Only ApiException is caught, so another kind of exception fails the test. If nothing is
    // thrown the lambda returns an empty string, which matches none of the expected texts.
    try {
      ProductOrderRepository::trackingOf(object(json));
    } catch (const ApiException& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(refusal(R"({"isSuccess":false,"messages":[{"item1":"دسترسی به این سفارش ندارید."}]})"), QStringLiteral("دسترسی به این سفارش ندارید."));
  EXPECT_EQ(refusal(R"({"isSuccess":false})"), QStringLiteral("ردیابی در دسترس نیست."));
  EXPECT_EQ(refusal(R"({"isSuccess":true,"data":{}})"), QStringLiteral("اطلاعات ردیابی یافت نشد."));
  // Broken text becomes an empty object, and a reply without isSuccess is treated as refused, not
  // as one with empty data. orderOf() below is more lenient and reads an order from a reply that
  // has no such flag.
  EXPECT_EQ(refusal("not json"), QStringLiteral("ردیابی در دسترس نیست."));
  EXPECT_EQ(ProductOrderRepository::trackingOf(object(R"({"isSuccess":true,"data":{"status":4}})")).status, 4);
}

TEST(ProductOrderPageReader, PaidOrdersAndTotals) {
  struct Case {
    int paid;
    int unpaid;
    int serverTotal;
    qint64 total;
  };
  // The unpaid orders on the page are taken off the server's total: 25 - 3 = 22. In the second
  // case 2 - 4 would be negative and gives 0. In the third nothing is unpaid and the total stays
  // 10.
  for (const Case& c : {Case{7, 3, 25, 22}, Case{0, 4, 2, 0}, Case{10, 0, 10, 10}}) {
    QJsonArray list;
    for (int i = 0; i < c.paid + c.unpaid; ++i) list.append(QJsonObject{{"id", i + 1}, {"isPaid", i < c.paid}});
    const ProductOrderListResponse page =
        ProductOrderRepository::paidPage(QJsonObject{{"data", QJsonObject{{"list", list}, {"totalCount", c.serverTotal}}}});
    EXPECT_EQ(page.orders.size(), c.paid);
    EXPECT_EQ(page.totalCount, c.total);
    // Counts the rows before the unpaid ones are removed, so it can be larger than the list of
    // orders; the first case fetches 10 and keeps 7.
    EXPECT_EQ(page.fetchedCount, c.paid + c.unpaid);
    EXPECT_EQ(page.serverTotal, c.serverTotal);
  }
  // A reply that is not an object, such as the text of a web page, gives an empty page and does
  // not throw.
  EXPECT_TRUE(ProductOrderRepository::paidPage(QJsonValue(QStringLiteral("html"))).orders.isEmpty());
}

TEST(ProductOrderEnvelope, RefusalsAndOneOrder) {
  struct Case {
    const char* json;
    std::optional<QString> thrown;
  };
  // The first entry of messages goes before message. If that entry is an object without item1, the
  // general text is used even though message is there; if it is not an object, message is used
  // after all. Then come the errors. Only a real boolean false is a refusal: "false" as text does
  // not throw.
  const Case cases[] = {
      {R"({"isSuccess":false,"message":"m","messages":[{"item1":"اول"}]})", QStringLiteral("اول")},
      {R"({"isSuccess":false,"message":"m","messages":[{"x":1}]})", ProductOrderRepository::kFailed},
      {R"({"isSuccess":false,"message":"پیام","messages":["a"]})", QStringLiteral("پیام")},
      {R"({"isSuccess":false,"errors":[{"message":"از خطا"}]})", QStringLiteral("از خطا")},
      {R"({"isSuccess":"false"})", std::nullopt},
      {R"({"isSuccess":true})", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<QString> thrown;
    try {
      ProductOrderRepository::throwIfFailed(object(c.json));
    } catch (const ApiException& e) {
      thrown = e.message();
    }
    EXPECT_EQ(thrown, c.thrown) << c.json;
  }
  // A refusal or an answer without an order id gives no order; the nesting is data, then item.
  EXPECT_FALSE(ProductOrderRepository::orderOf(object(R"({"isSuccess":false,"message":"x"})")));
  // There is an item but no id in it, so no order results, although the status alone could have
  // been read.
  EXPECT_FALSE(ProductOrderRepository::orderOf(object(R"({"isSuccess":true,"data":{"item":{"status":16}}})")));
  // Both levels have an id, and the inner item wins.
  EXPECT_EQ(ProductOrderRepository::orderOf(object(R"({"data":{"item":{"id":"a"},"id":"b"}})"))->id, QStringLiteral("a"));
  EXPECT_EQ(ProductOrderRepository::orderOf(object(R"({"data":{"id":"b"}})"))->id, QStringLiteral("b"));
  EXPECT_EQ(ProductOrderRepository::orderOf(object(R"({"id":"c"})"))->id, QStringLiteral("c"));
  // A notification's id never steps out of its segment.
  EXPECT_EQ(ProductOrderRepository::orderPath(QStringLiteral("../Shipment/Awaiting?x=1#y")),
            QStringLiteral("/api/Seller/ProductOrder/..%2FShipment%2FAwaiting%3Fx%3D1%23y"));
  // Escaping turns a slash into %2F but leaves dots alone, so a segment of just ".." would still
  // move up a level. It gets no path at all, as does a blank id.
  EXPECT_FALSE(ProductOrderRepository::orderPath(QStringLiteral("..")));
  EXPECT_FALSE(ProductOrderRepository::orderPath(QStringLiteral("  ")));
}

TEST(ProductOrderQuery, KeysInOrder) {
  using Q = QueryItems;
  // The items are compared as a list, so their order counts too. A search text of blanks sends no
  // Q.
  EXPECT_EQ(ProductOrderRepository::ordersQuery(1, 10, {.query = QStringLiteral("   ")}), (Q{{"PageIndex", "1"}, {"PageSize", "10"}}));
  // Cancelled is a state, not a status, so it goes out under a different key from the other
  // filters, such as shipped below.
  EXPECT_EQ(ProductOrderRepository::ordersQuery(1, 10, {.state = ProductOrderState::cancelled}),
            (Q{{"PageIndex", "1"}, {"PageSize", "10"}, {"ProductOrderStateEnum", "21"}}));
  // The search text is trimmed before it is sent, and the three filters can be combined in one
  // request.
  EXPECT_EQ(ProductOrderRepository::ordersQuery(2, 10, {.query = QStringLiteral(" BR "), .state = ProductOrderState::shipped, .receipt = OrderReceipt::notReceived}),
            (Q{{"PageIndex", "2"}, {"PageSize", "10"}, {"Q", "BR"}, {"ProductOrderStatusEnum", "17"}, {"userDelivery", "3"}}));
}

// Looks at the back end directly, through its request log and its store. Checks made this way do
// not depend on what the repository reports about its own calls.
class ProductOrderRepositoryTest : public test::DioClientFixture {
 protected:
  ProductOrderRepository repository() { return ProductOrderRepository(http()); }
  // Counts logged requests with exactly this method and path; requests to read back or to renew
  // the session have other paths or methods and are not included.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // The record is dereferenced without a check, so the id must be one that the store holds.
  QJsonObject stored(qint64 id) const { return backend().store().byId(QStringLiteral("product_orders"), id)->value("order").toObject(); }
  ProductOrder storedOrder(qint64 id) const { return ProductOrder::parseJson(stored(id)); }
  // Runs the task to its end and returns what it threw, or null when it succeeded; the task's
  // result is dropped. EXPECT_FALSE(failureOf(...)) therefore means "it worked". It catches every
  // exception type, so tests that care about the reason compare errorText() as well.
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
};

TEST_F(ProductOrderRepositoryTest, ListsFiltersAndOneOrder) {
  signInAs(QStringLiteral("seller"));
  ProductOrderRepository repo = repository();
  const ProductOrderListResponse first = test::runTask(repo.getOrders(1, 10));
  EXPECT_EQ(first.fetchedCount, 10);
  EXPECT_EQ(first.orders.size(), 7);  // three of the newest ten are unpaid
  // The client only sees this page, so it can only take off the unpaid orders found here; those on
  // later pages still count in the total.
  EXPECT_EQ(first.totalCount, first.serverTotal - 3);
  for (const ProductOrderPtr& o : first.orders) EXPECT_TRUE(o->isPaid);
  // Every seeded shape reads an id and a code.
  const ProductOrderListResponse all = test::runTask(repo.getOrders(1, 100));
  EXPECT_GE(all.fetchedCount, 25);
  for (const ProductOrderPtr& o : all.orders) EXPECT_FALSE(o->orderCode.isEmpty());

  // The server applies the filter and the client works out the state by itself, so each order
  // checks that both sides mean the same by a state. The page must not be empty, or the inner loop
  // would check nothing.
  for (const ProductOrderState state : allProductOrderStates()) {
    const ProductOrderListResponse page = test::runTask(repo.getOrders(1, 100, {.state = state}));
    EXPECT_FALSE(page.orders.isEmpty()) << int(state);
    for (const ProductOrderPtr& o : page.orders) EXPECT_EQ(o->displayState(), state) << o->id.toStdString();
  }
  for (const OrderReceipt receipt : allOrderReceipts()) {
    const ProductOrderListResponse page = test::runTask(repo.getOrders(1, 100, {.receipt = receipt}));
    EXPECT_FALSE(page.orders.isEmpty()) << int(receipt);
    for (const ProductOrderPtr& o : page.orders) EXPECT_EQ(o->receipt(), receipt) << o->id.toStdString();
  }
  // "Q" over the code, the buyer wherever it sits and the tracking code.
  for (const char* q : {"BR-9015", "یاسمن", "PX-44021"}) {
    const ProductOrderListResponse page = test::runTask(repo.getOrders(1, 10, {.query = QString::fromUtf8(q)}));
    EXPECT_EQ(page.orders.size(), 1) << q;
  }

  EXPECT_EQ(test::runTask(repo.getOrder(QStringLiteral("BR-9012")))->shares.size(), 2);
  // The bare number finds the same order as its code does.
  EXPECT_EQ(test::runTask(repo.getOrder(QStringLiteral("9012")))->orderCode, QStringLiteral("BR-9012"));
  // Unknown, and a refusal: no order of defaults. Another store's order is unknown here.
  EXPECT_FALSE(test::runTask(repo.getOrder(QStringLiteral("nope"))));
  EXPECT_FALSE(test::runTask(repo.getOrder(QStringLiteral("9501"))));
  // The segment is escaped: a "/" does not reach another endpoint.
  backend().clearRequestLog();
  const std::exception_ptr escaped = failureOf(repo.getOrder(QStringLiteral("9012/../../Shipment/Awaiting")));
  EXPECT_TRUE(escaped);  // no such order: a 404 of the one-order route
  // The failure alone does not tell which route answered; the log, cleared just before, shows that
  // the awaiting list was not asked.
  EXPECT_EQ(count("GET", ProductOrderRepository::kAwaitingPath), 0);
}

TEST_F(ProductOrderRepositoryTest, TheShellBadgeCountsPaidNewOrders) {
  signInAs(QStringLiteral("seller"));
  // The starting count is taken from the back end, so the test does not depend on how many new
  // orders are seeded.
  const int seeded = test::runTask(pendingOrderCount(http()));
  EXPECT_GT(seeded, 0);
  const be::LoggedRequest sent = backend().requestLog().last();
  EXPECT_EQ(sent.query, (QList<QPair<QString, QString>>{{"PageIndex", "1"}, {"PageSize", "50"}, {"ProductOrderStatusEnum", "15"}}));
  QString error;
  // An order added without details counts as a paid new one. The one after it is explicitly unpaid
  // and is also stored, but the count rises by one, not two.
  ASSERT_TRUE(be::addProductOrder(backend().state(), QJsonObject{{"account", "seller"}}, &error)) << error.toStdString();
  ASSERT_TRUE(be::addProductOrder(backend().state(), QJsonObject{{"account", "seller"}, {"order", QJsonObject{{"isPaid", false}}}}, &error));
  EXPECT_EQ(test::runTask(pendingOrderCount(http())), seeded + 1);
}

// One row of the write table. The method and path must be exactly those that run sends, because
// the fault is attached to them and the requests are counted by them; a mismatch would leave the
// fault unused.
struct OrderWrite {
  const char* name;
  QString method;
  QString path;
  qint64 order;
  std::function<QCoro::Task<void>(ProductOrderRepository&, WriteDoubts*)> run;
  // Decides from the stored order whether the write took effect. It must be false for the seeded
  // order, or a write that failed would look as if it had been stored.
  std::function<bool(const ProductOrder&)> stored;
};

// Every write under every fault: it reaches the server once (twice only when the client renews
// the session), success is told only when the server holds it, and after an answer lost once
// stored, sending it again stores nothing more.
TEST_F(ProductOrderRepositoryTest, EveryWriteUnderEveryFault) {
  // The texts are passed with blanks around them and checked without, so the rows for the note and
  // the tracking code also cover trimming.
  const QList<OrderWrite> writes{
      {"status", "PUT", ProductOrderRepository::kStatusPath, 9001,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.changeOrderStatus(QStringLiteral("9001"), 16, d); },
       [](const ProductOrder& o) { return o.status == 16; }},
      {"note", "PUT", ProductOrderRepository::kDescriptionPath, 9001,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.saveSellerDescription(QStringLiteral("  بسته آماده است "), QStringLiteral("9001"), d); },
       [](const ProductOrder& o) { return o.adminDescription == QStringLiteral("بسته آماده است"); }},
      {"tracking", "PUT", ProductOrderRepository::kTrackingPath, 9028,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.saveTrackingCode(QStringLiteral("9028"), QStringLiteral(" PX-1 "), d); },
       [](const ProductOrder& o) { return o.trackingCode == QStringLiteral("PX-1"); }},
      {"adjust", "PUT", ProductOrderRepository::kAdjustPath, 9029,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.adjustItem(3, 92901, QStringLiteral("موجودی کم است"), QStringLiteral("9029"), d); },
       [](const ProductOrder& o) { return o.items[0].count == 3 && o.items[0].edited; }},
      {"cancel request", "POST", ProductOrderRepository::kCancelRequestPath, 9012,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.requestCancellation(QStringLiteral("9012"), QStringLiteral("موجود نیست"), d); },
       [](const ProductOrder& o) { return o.cancelRequestDate.has_value(); }},
      {"cancel", "POST", ProductOrderRepository::kCancelPath, 9001,
       [](ProductOrderRepository& r, WriteDoubts* d) { return r.cancelOrder(QStringLiteral("9001"), QStringLiteral("موجود نیست"), d); },
       [](const ProductOrder& o) { return o.displayState() == ProductOrderState::cancelled; }},
  };
  for (const OrderWrite& w : writes) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Each pass starts from the seeded data; otherwise a write stored in an earlier pass would
      // make the next one look stored, and its fault and log entries would carry over.
      backend().reset();
      signInAs(QStringLiteral("seller"));
      // This fault concerns someone acting for a provider, so a membership has to be entered
      // first. The other faults run as the seller itself.
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      ProductOrderRepository repo = repository();
      test::addWriteFault(backend(), fault, w.method, w.path);
      // Fresh for each pass, because it carries an unsettled write from one attempt to the next.
      WriteDoubts doubts;
      const std::exception_ptr failure = failureOf(w.run(repo, &doubts));
      // Read from the store and not through the client, so neither the fault nor the repository
      // can colour the answer.
      const bool held = w.stored(storedOrder(w.order));
      // Two faults still end well: when the answer is lost after storing, the client can find the
      // write in place, and after a renewed session it sends the write again. With the other
      // faults the call must fail and nothing may be stored.
      const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(!failure, succeeds) << errorText(failure).toStdString();
      EXPECT_EQ(held, succeeds);
      EXPECT_EQ(count(w.method.toUtf8(), w.path), fault == test::WriteFault::Renewal ? 2 : 1);
      if (fault == test::WriteFault::ActingForbidden) {
        EXPECT_EQ(errorText(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      }
      // Also runs in passes that entered no membership. The checks above are EXPECTs, which do not
      // leave the test, so a failed one cannot skip this and let the membership leak into the next
      // pass.
      acting_.exit();
    }
  }
}

// The courier actions under every fault: one arrival, the awaiting list read back decides.
TEST_F(ProductOrderRepositoryTest, CourierActionsUnderEveryFault) {
  struct Action {
    // Serves both as the last part of the request path and to choose which repository method is
    // called.
    const char* kind;
    qint64 share;
    qint64 after;  // the stored status once it arrived
  };
  // Confirming moves share 7401 to status 9, which is still in the awaiting list; reporting 7405
  // ready moves it to 2, which is not. A read-back thus has to look for a changed status in one
  // case and a missing entry in the other.
  for (const Action& a : {Action{"Confirm", 7401, 9}, Action{"Ready", 7405, 2}}) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(a.kind) + " fault " + std::to_string(int(fault)));
      backend().reset();
      signInAs(QStringLiteral("seller"));
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      ProductOrderRepository repo = repository();
      const QString path = ProductOrderRepository::kShipmentPath + QLatin1String(a.kind);
      test::addWriteFault(backend(), fault, QStringLiteral("POST"), path);
      WriteDoubts doubts;
      const std::exception_ptr failure = QLatin1String(a.kind) == QLatin1String("Ready") ? failureOf(repo.readyShipment(a.share, &doubts))
                                                                                       : failureOf(repo.confirmShipment(a.share, &doubts));
      const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(!failure, succeeds) << errorText(failure).toStdString();
      const qint64 stored = backend().store().byId(QStringLiteral("miare_shipments"), a.share)->value("status").toInteger();
      // Compared as two booleans, so it fails both when a successful call left no trace and when a
      // failed one changed the share.
      EXPECT_EQ(stored == a.after, succeeds);
      EXPECT_EQ(count("POST", path), fault == test::WriteFault::Renewal ? 2 : 1);
      acting_.exit();
    }
  }
  // A second report of a share already reported: refused with the text the screens keep quiet.
  backend().reset();
  signInAs(QStringLiteral("seller"));
  ProductOrderRepository repo = repository();
  test::runTask(repo.readyShipment(7405));
  EXPECT_TRUE(errorText(failureOf(repo.readyShipment(7405))).contains(ProductOrderRepository::kNotPreparing));
  // Only this store's shares wait, sorted as the server sends them, each with status 8 or 9.
  const QList<AwaitingShipment> waiting = test::runTask(repo.getAwaitingShipments());
  // Share 7405 was reported ready just above and no longer waits, so it is not among these six.
  // Without that earlier call the number would differ.
  EXPECT_EQ(waiting.size(), 6);
  for (const AwaitingShipment& s : waiting) EXPECT_NE(s.productOrderStoreId, 7408);
}

// The stand-in's moving share follows the back-end clock from a request to the delivery.
TEST_F(ProductOrderRepositoryTest, TrackingFollowsTheBackEndClock) {
  signInAs(QStringLiteral("seller"));
  ProductOrderRepository repo = repository();
  ShipmentTracking t = test::runTask(repo.getShipmentTracking(7452));
  EXPECT_EQ(t.status, 2);
  EXPECT_FALSE(t.courier);
  // The clock steps add up: status 2 at the start, 3 after 90 seconds, still with a courier after
  // 210, 4 after 330 and 5 after 390. Moving or dropping one step shifts the ones that follow.
  backend().advanceClock(std::chrono::seconds(90));
  t = test::runTask(repo.getShipmentTracking(7452));
  EXPECT_EQ(t.status, 3);
  ASSERT_TRUE(t.courier);
  ASSERT_TRUE(t.courier->location);
  // Copied, because t is replaced by the next reply and the old position is needed to show that
  // the courier moved.
  const BrivelMapPoint first = *t.courier->location;
  EXPECT_FALSE(t.courier->locationStale);
  backend().advanceClock(std::chrono::seconds(120));
  t = test::runTask(repo.getShipmentTracking(7452));
  ASSERT_TRUE(t.courier && t.courier->location);
  EXPECT_TRUE(t.courier->location->movedFrom(first));
  // The same share had a fresh position 120 seconds earlier, so staleness is judged anew for each
  // reply.
  EXPECT_TRUE(t.courier->locationStale);
  backend().advanceClock(std::chrono::seconds(120));
  EXPECT_EQ(test::runTask(repo.getShipmentTracking(7452)).status, 4);
  backend().advanceClock(std::chrono::seconds(60));
  t = test::runTask(repo.getShipmentTracking(7452));
  EXPECT_EQ(t.status, 5);
  EXPECT_TRUE(t.isFinal);
  EXPECT_TRUE(test::runTask(repo.getShipmentTracking(7456)).isFinal);
  EXPECT_TRUE(errorText(failureOf(repo.getShipmentTracking(9999))).contains(QStringLiteral("دسترسی")));
  // An unknown share is refused with a text about access, while this one gets the general text
  // that tracking is not available.
  EXPECT_EQ(errorText(failureOf(repo.getShipmentTracking(7459))), QStringLiteral("ردیابی در دسترس نیست."));
  EXPECT_EQ(backend().requestLog().last().query, (QList<QPair<QString, QString>>{{"productOrderStoreId", "7459"}}));
}

TEST_F(ProductOrderRepositoryTest, AnUnknownWriteIsReadBackBeforeItIsSentAgain) {
  signInAs(QStringLiteral("seller"));
  ProductOrderRepository repo = repository();
  // Two faults together: the request is stored but its answer is lost, and the read-back that
  // would settle it gets a 503. Only then is the outcome truly unknown to the client.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("POST"), ProductOrderRepository::kCancelRequestPath);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/ProductOrder/9012"), 503, QJsonObject{{"isSuccess", false}}));
  // Must be the same object for both presses. It is how the second one knows that an earlier
  // request is unsettled and has to be looked up first.
  WriteDoubts doubts;
  EXPECT_EQ(errorText(failureOf(repo.requestCancellation(QStringLiteral("9012"), QStringLiteral("x"), &doubts))), kWriteOutcomeUnknown);
  // The second press finds it stored: nothing is sent, and the server's "already asked" never shows.
  EXPECT_FALSE(failureOf(repo.requestCancellation(QStringLiteral("9012"), QStringLiteral("x"), &doubts)));
  // One request over both presses: the first stored it, the second only read.
  EXPECT_EQ(count("POST", ProductOrderRepository::kCancelRequestPath), 1);
}

// A member whose role only views orders cannot change one.
TEST_F(ProductOrderRepositoryTest, AViewOnlyMemberCannotChangeOrders) {
  signInAs(QStringLiteral("multi"));
  ProductOrderRepository repo = repository();
  // Both memberships in this test have the same scope, so the scope cannot explain why one is
  // refused and the other is not.
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 241}, {"providerUserId", 9007}, {"scopes", QJsonArray{"Store"}}}));
  EXPECT_TRUE(failureOf(repo.changeOrderStatus(QStringLiteral("9501"), 16)));
  EXPECT_TRUE(failureOf(repo.adjustItem(0, 95011, QStringLiteral("x"), QStringLiteral("9501"))));
  // The refusals must also leave no trace: the order still has status 15.
  EXPECT_EQ(storedOrder(9501).status, 15);
  acting_.exit();
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
  // The same user and the same order as above, now under the other membership, so the earlier
  // refusal came from the role and not from the order.
  EXPECT_FALSE(failureOf(repo.changeOrderStatus(QStringLiteral("9501"), 16)));
  acting_.exit();
}

TEST_F(ProductOrderRepositoryTest, TheServerRefusesWhatTheSheetWouldNotOffer) {
  signInAs(QStringLiteral("seller"));
  ProductOrderRepository repo = repository();
  // A post order without a tracking code cannot be shipped; a two-store order is not cancelled by one store.
  EXPECT_EQ(errorText(failureOf(repo.changeOrderStatus(QStringLiteral("9028"), 17))), QStringLiteral("برای ارسال پستی ابتدا کد رهگیری را ثبت کنید."));
  EXPECT_TRUE(failureOf(repo.cancelOrder(QStringLiteral("9012"), QStringLiteral("x"))));
  // The same line accepts a count of 3 in the write table above, so it is the count of 5 that is
  // refused here, not the line.
  EXPECT_TRUE(failureOf(repo.adjustItem(5, 92901, QStringLiteral("x"), QStringLiteral("9029"))));
  // Removing a line marks it deleted.
  test::runTask(repo.adjustItem(0, 92903, QStringLiteral("ناموجود"), QStringLiteral("9029")));
  // The line keeps its place in the list, at index 2, and is only marked. Code that adds up or
  // counts lines has to look at this mark.
  EXPECT_TRUE(storedOrder(9029).items[2].deleted);
}

}  // namespace
}  // namespace brivel
