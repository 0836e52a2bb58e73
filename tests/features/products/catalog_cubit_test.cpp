/*
 * Drives CatalogCubit through a real ProductRepository against the fixture's back end and checks
 * it from two sides: the states it shows and the requests it sends. A test runs the cubit's
 * coroutines to their end with runTask(), then reads state() or counts entries in the request log.
 * The log keeps growing through a test, so it is cleared just before the step whose requests are
 * counted. The later tests overlap two tasks or put faults on the back end, to see that late and
 * failed answers leave the right state behind.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/cubit/catalog_cubit.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

class CatalogCubitTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
    cubit_ = std::make_unique<CatalogCubit>(std::make_shared<ProductRepository>(http()));
    // Connected before any load, so the loading state is caught too. Each entry is the state as it
    // was at that signal, which state() alone could no longer tell afterwards.
    QObject::connect(cubit_.get(), &CatalogCubit::changed, [this] { states_ << cubit_->state(); });
  }
  // Both method and path must match, because the items path is used for reading with GET and for
  // storing with POST.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  std::unique_ptr<CatalogCubit> cubit_;
  QList<CatalogState> states_;
};

TEST_F(CatalogCubitTest, LoadsPagesMergesAndMarksTheStoresProducts) {
  test::runTask(cubit_->load());
  // One load gives exactly two signals, loading and then loaded. It is an ASSERT because the next
  // line indexes the list.
  ASSERT_EQ(states_.size(), 2);
  EXPECT_EQ(states_[0].kind, CatalogState::Kind::loading);
  const CatalogState& loaded = cubit_->state();
  EXPECT_EQ(loaded.kind, CatalogState::Kind::loaded);
  EXPECT_EQ(loaded.products.size(), 40);
  EXPECT_EQ(loaded.totalCount, 300);
  EXPECT_TRUE(loaded.hasMore);
  EXPECT_EQ(cubit_->brands().size(), 12);
  // The store's first 40 catalogue products are its own; a blank code is keyed by id.
  EXPECT_TRUE(loaded.addedCodes.contains(QStringLiteral("product:3001")));
  EXPECT_TRUE(loaded.addedCodes.contains(QStringLiteral("BR-3002")));
  // A shared code marks both products that carry it.
  EXPECT_TRUE(loaded.addedCodes.contains(QStringLiteral("BR-SHARED")));
  // A page holds 40 products, so seven more reach the total: 40 + 6 × 40 = 280, and the last page
  // brings the remaining 20.
  for (int i = 1; i < 8; ++i) test::runTask(cubit_->loadMore());
  EXPECT_EQ(cubit_->state().products.size(), 300);
  EXPECT_FALSE(cubit_->state().hasMore);
  backend().clearRequestLog();
  test::runTask(cubit_->loadMore());
  // With nothing more to load, loadMore() must return without a request.
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 0);
  // Codes and choices are read once per holder.
  test::runTask(cubit_->search(QStringLiteral("  خاک ")));
  EXPECT_EQ(cubit_->query(), QStringLiteral("خاک"));
  EXPECT_EQ(count("GET", ProductRepository::kItemsPath), 0);
  // Tied to the order of the query's parameters: the search text is the third, after two others.
  // The entry is the last in the log because this search read no codes again.
  EXPECT_EQ(backend().requestLog().last().query.value(2), (QPair<QString, QString>{"Q", "خاک"}));
}

TEST_F(CatalogCubitTest, FiltersReloadOnlyOnChangeAndNamesComeFromTheTree) {
  test::runTask(cubit_->load());
  backend().clearRequestLog();
  // No filter is set and newest is already the sort, so neither call changes anything and neither
  // may reload.
  test::runTask(cubit_->clearFilters());
  test::runTask(cubit_->selectSort(CatalogSort::newest));
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 0);
  test::runTask(cubit_->selectBrand(5));
  test::runTask(cubit_->selectBrand(5));
  test::runTask(cubit_->selectCategory(211));
  // Three selections but two reads: choosing brand 5 a second time changes nothing.
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 2);
  EXPECT_EQ(cubit_->activeFilterCount(), 2);
  EXPECT_EQ(cubit_->selectedCategoryName(), QStringLiteral("غذای خشک گربه"));
  // An id that is not in the tree has no name, and the caller gets nullopt instead of an empty
  // text.
  EXPECT_EQ(CatalogCubit::optionName(cubit_->categories(), 4242), std::nullopt);
  // A sort alone makes the clear button do something.
  test::runTask(cubit_->clearFilters());
  test::runTask(cubit_->selectSort(CatalogSort::cheapest));
  backend().clearRequestLog();
  test::runTask(cubit_->clearFilters());
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 1);
  EXPECT_EQ(cubit_->sort(), CatalogSort::newest);
  for (CatalogSort sort : kCatalogSorts) EXPECT_GT(catalogSortBy(sort), 0);
}

TEST_F(CatalogCubitTest, OnlyTheNewestLoadAndItsPagesReachTheState) {
  test::runTask(cubit_->load());
  // A further page asked for, then a newer search: the page's answer is dropped.
  QCoro::Task<void> more = cubit_->loadMore();
  // A QCoro task starts running when it is called, not when it is awaited, so the page request and
  // this search are both under way before either is waited for.
  QCoro::Task<void> newer = cubit_->search(QStringLiteral("خاک"));
  test::runTask(std::move(more));
  test::runTask(std::move(newer));
  // Had the dropped page been merged after all, products without the searched word would be in the
  // list.
  for (const Product& p : cubit_->state().products) EXPECT_TRUE(p.name.contains(QStringLiteral("خاک"))) << p.name.toStdString();
  // Two searches at once: only the second answer shows.
  QCoro::Task<void> first = cubit_->search(QStringLiteral("قلاده"));
  QCoro::Task<void> second = cubit_->search(QStringLiteral("شامپو"));
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  for (const Product& p : cubit_->state().products) EXPECT_TRUE(p.name.contains(QStringLiteral("شامپو")));
  // A failed first load is the error state; over a shown list it is a message.
  CatalogCubit fresh(std::make_shared<ProductRepository>(http()));
  // The fault sits on the items path because a new holder reads the store's codes in its first
  // load, and a failure there fails the whole load. cubit_ has read its codes already, so the next
  // fault has to go on the catalogue path to reach it.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductRepository::kItemsPath, 503, QJsonObject{{"isSuccess", false}}));
  test::runTask(fresh.load());
  EXPECT_EQ(fresh.state().kind, CatalogState::Kind::error);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductRepository::kCatalogPath, 503, QJsonObject{{"isSuccess", false}}));
  test::runTask(cubit_->load());
  // The shown list survives the failed reload; the message stands beside it, and the refreshing
  // flag must fall or the page would seem busy for good.
  EXPECT_EQ(cubit_->state().kind, CatalogState::Kind::loaded);
  EXPECT_TRUE(cubit_->state().errorMessage);
  EXPECT_FALSE(cubit_->state().isRefreshing);
}

// An add under every fault: one arrival, the badge only when stored, an old failure not told
// again when the next add starts and ends, and after a stored answer that was lost, adding
// again updates the stored rows.
TEST_F(CatalogCubitTest, AddingUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Rows stored under the previous fault would change which products count as added, so each
    // round starts from the seed and signs in after the reset.
    backend().reset();
    signInAs(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    CatalogCubit cubit(std::make_shared<ProductRepository>(http()));
    test::runTask(cubit.search(QStringLiteral("مدل 100")));
    Product product;
    for (const Product& p : cubit.state().products)
      if (!cubit.state().addedCodes.contains(productKey(p))) {
        product = p;
        break;
      }
    ASSERT_FALSE(cubit.state().addedCodes.contains(productKey(product)));
    QList<SellerProductItem> items = test::runTask(cubit.loadProductItems(product.id));
    for (SellerProductItem& item : items) {
      // Price and quantity are filled in so that a refusal can come only from the fault, not from
      // the rows themselves.
      item.price = 99000;
      item.quantity = 2;
    }
    backend().clearRequestLog();
    // Put in place after the search and the loading of the rows, so the POST is the request it
    // meets.
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), ProductRepository::kItemsPath);
    const bool added = test::runTask(cubit.addItemsToStore(items, product));
    // Two faults end with the rows stored: in one the back end keeps them and the answer is lost,
    // in the other the request is sent again after a renewal. Both must count as added.
    const bool landed = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(added, landed);
    EXPECT_EQ(cubit.state().addedCodes.contains(productKey(product)), landed);
    // Holds after failures too; an id left in here would keep the product marked as being added.
    EXPECT_TRUE(cubit.state().addingIds.isEmpty());
    // Only the renewal may send the write twice. In every other case a lost or refused write is
    // not repeated unasked.
    EXPECT_EQ(count("POST", ProductRepository::kItemsPath), fault == test::WriteFault::Renewal ? 2 : 1);
    acting_.exit();
    if (!landed) {
      ASSERT_TRUE(cubit.state().errorMessage);
      QList<CatalogState> seen;
      // Records each state of the second add, since an old message that flashed up at its start
      // would not show in the final state.
      QObject::connect(&cubit, &CatalogCubit::changed, [&] { seen << cubit.state(); });
      EXPECT_TRUE(test::runTask(cubit.addItemsToStore(items, product)));
      for (const CatalogState& s : seen) EXPECT_FALSE(s.errorMessage);
    }
    if (fault == test::WriteFault::StoredThenLost) {
      const QList<SellerProductItem> stored = test::runTask(cubit.loadProductItems(product.id));
      // Positive ids mark rows the store already has, and sending them back is what makes the next
      // add an update. The row count checked below stays the same instead of doubling.
      for (const SellerProductItem& item : stored) EXPECT_GT(item.id, 0);
      EXPECT_TRUE(test::runTask(cubit.addItemsToStore(stored, product)));
      EXPECT_EQ(test::runTask(cubit.loadProductItems(product.id)).size(), items.size());
    }
  }
}

}  // namespace
}  // namespace brivel
