// The portfolio page and its post sheet offscreen over the stand-in back end.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "app/features/groomer/presentation/groomer_portfolio_page.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Encodes an 8 by 8 green image in memory, so the sheet is handed real PNG bytes with no file on
// disk.
QByteArray png() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The overlay host is built on window_ and dropped in TearDown, while that window still exists.
// Pages opened by a test sit in the same window, so the host can catch the sheets they raise.
class GroomerPortfolioPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // Set once the base SetUp has run, because the address comes from backend(). TearDown unsets
    // it so that later tests in this process do not inherit it.
    qputenv("BRIVEL_FILE_BASE_URL", backend().fileUrl().toString().toUtf8());
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(900, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(&window_);
  }
  void TearDown() override {
    host_.reset();
    qunsetenv("BRIVEL_FILE_BASE_URL");
    DioClientFixture::TearDown();
  }
  QWidget window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(GroomerPortfolioPageTest, APostWithABeforeAndAfterPicture) {
  signInAs(QStringLiteral("groomer"));
  const auto portfolio = GroomerPortfolioRepository::create(http());
  const auto role = RoleRepository::create(groomerPanel(), http());
  auto* page = new GroomerPortfolioPage(portfolio, role, 1, &window_);
  window_.show();
  ASSERT_TRUE(waitUntil([page] { return page->posts().has_value(); }));
  EXPECT_EQ(page->posts()->size(), 205);

  // The task starts at once and is held rather than waited for: it stays pending while the sheet
  // is open, and waiting here would block the steps that fill the sheet.
  QCoro::Task<void> editing = page->edit(std::nullopt);
  QWidget* top = host_->topContent();
  ASSERT_NE(top, nullptr);
  auto* sheet = top->findChild<PortfolioPostSheet*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(waitUntil([sheet] { return !sheet->optionsLoading(); }));
  // 2001 characters is one over the limit, so with no picture added yet the sheet breaks two rules
  // at once. The error then shows which rule is checked first.
  sheet->captionField()->setText(QString(2001, QChar(0x0628)));
  EXPECT_FALSE(runTask(sheet->save()));
  EXPECT_EQ(sheet->errorText(), PortfolioPostSheet::kNoPicture) << "the missing pictures first";
  runTask(sheet->usePicture(png(), QStringLiteral("before.png")));
  runTask(sheet->usePicture(png(), QStringLiteral("after.png")));
  ASSERT_EQ(sheet->pictures().size(), 2);
  sheet->setKind(0, PortfolioPicture::kBefore);
  sheet->setKind(1, PortfolioPicture::kAfter);
  EXPECT_FALSE(runTask(sheet->save()));
  EXPECT_EQ(sheet->errorText(), PortfolioPostSheet::kCaptionTooLong);
  // Two spaces and 2000 letters make 2002 characters, yet the save passes and the stored caption
  // has 2000. Outer spaces are therefore dropped before the length is judged.
  sheet->captionField()->setText(QStringLiteral("  ") + QString(2000, QChar(0x0628)));
  ASSERT_TRUE(runTask(sheet->save()));
  // Once the save has succeeded the pending edit can run to its end. The page is checked after
  // that, and its list grows from 205 to 206 with the new post last.
  runTask(std::move(editing));
  ASSERT_TRUE(waitUntil([page] { return page->posts() && page->posts()->size() == 206; }));
  const PortfolioPost& added = page->posts()->last();
  ASSERT_EQ(added.pictures.size(), 2);
  EXPECT_EQ(added.pictures.at(0).kind, PortfolioPicture::kBefore);
  EXPECT_EQ(added.pictures.at(1).kind, PortfolioPicture::kAfter);
  EXPECT_EQ(added.caption.size(), 2000);
  // The cards' pictures are read by the process's picture manager: none is left in flight.
  EXPECT_TRUE(waitUntil([page] {
    for (const RoleThumb* thumb : page->findChildren<RoleThumb*>())
      if (thumb->loading()) return false;
    return true;
  }, std::chrono::seconds(20)));
  // Deleted by hand while the host and back end are still up. Left to its parent, the page would
  // live until window_ is destroyed, which comes after TearDown.
  delete page;
}

TEST_F(GroomerPortfolioPageTest, TenPicturesFillTheSheet) {
  signInAs(QStringLiteral("groomer"));
  const auto portfolio = GroomerPortfolioRepository::create(http());
  const auto role = RoleRepository::create(groomerPanel(), http());
  // The third seeded post already holds ten pictures, so the sheet opens at its limit without any
  // upload.
  PortfolioPost ten = runTask(portfolio->loadPosts(1)).at(2);
  ASSERT_EQ(ten.pictures.size(), 10);
  PortfolioPostSheet sheet(portfolio, role, 1, ten);
  ASSERT_TRUE(waitUntil([&sheet] { return !sheet.optionsLoading(); }));
  EXPECT_FALSE(sheet.addButton()->isEnabled());
  EXPECT_EQ(sheet.addButton()->label(), "به سقف ۱۰ تصویر رسیدید");
  // Going from ten pictures to nine must open the add button again, so the limit follows the
  // current count and not the one the sheet opened with.
  sheet.removePicture(0);
  EXPECT_TRUE(sheet.addButton()->isEnabled());
}

}  // namespace
}  // namespace brivel
