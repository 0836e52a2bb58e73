// The inventory bridge of the real host on X11: another process's window is listed, captured in
// its colour, captured page by page while it scrolls, and scanned. Needs an X server (xvfb-run).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/host/host_folder.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

TEST(InventoryBridgeOnX11, AnotherProgramsWindowIsListedCapturedPagedAndScanned) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";

  // Three steps of scrolling, then the "list" is at its end.
  QProcess stock;
  stock.start(QStringLiteral(BRIVEL_X_STOCK_WINDOW),
              {QStringLiteral("--title"), QStringLiteral("  Stock   list \t window "), QStringLiteral("--colour"),
               QStringLiteral("3366cc"), QStringLiteral("--stops"), QStringLiteral("3")});
  ASSERT_TRUE(stock.waitForStarted());
  QString announced;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        announced += QString::fromUtf8(stock.readAllStandardOutput());
        return announced.contains(QLatin1Char('\n'));
      },
      std::chrono::seconds(20)))
      << "the stock window did not appear";

  test::HostFolder folder(BRIVEL_PROBE_APP);
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("BRIVEL_PROBE_TARGET_TITLE"), QStringLiteral("Stock list window"));
  auto host = folder.start("inventory", {}, extra);
  const auto done = test::finish(*host);
  stock.kill();
  stock.waitForFinished();
  ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();

  EXPECT_EQ(done.probe(QStringLiteral("target")), QStringList{QStringLiteral("Stock list window|brivel_x_stock_window|closed")})
      << done.out.toStdString();
  EXPECT_EQ(done.probe(QStringLiteral("preview")), QStringList{QStringLiteral("300x200 #3366cc (300x200)")});
  // The band moves two steps, then one, then stays: three different pages.
  EXPECT_EQ(done.probe(QStringLiteral("frames-pages")), QStringList{QStringLiteral("3")});
  EXPECT_EQ(done.probe(QStringLiteral("frame")), QStringList(3, QStringLiteral("150x200 #3366cc")));
  EXPECT_EQ(done.probe(QStringLiteral("frames-error")), QStringList{QString()});
  EXPECT_EQ(done.probe(QStringLiteral("scan-error")),
            QStringList{QStringLiteral("امکان خواندن پنجرهٔ انتخابشده وجود ندارد.")});
}

}  // namespace
}  // namespace brivel
