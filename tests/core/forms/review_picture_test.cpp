/*
 * Tests the picture in a review header against a file backend that runs with the test. Building
 * the header starts the fetch, so each test checks that loading has begun and then either waits
 * for it to end or deletes the header in the middle.
 */
#include <QBuffer>
#include <QImage>

#include "app/core/widgets/review_header.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

QByteArray pngOf(QColor color) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(color);
  QByteArray png;
  // The buffer writes straight into png, which is declared first and so outlives it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

class ReviewPictureTest : public test::BackendFixture {};

TEST_F(ReviewPictureTest, ShowsTheStoredPictureAndFallsBackToTheIconWhenItDoesNotLoad) {
  backend().files().put(QStringLiteral("pictures/centre.png"), pngOf(Qt::blue));
  struct Case {
    const char* name;
    QString path;
    bool picture;
  };
  const Case cases[] = {
      {"a stored picture", QStringLiteral("/StaticFile/pictures/centre.png"), true},
      {"a missing picture", QStringLiteral("/StaticFile/pictures/gone.png"), false},
  };
  for (const Case& c : cases) {
    ReviewHeaderArgs args;
    args.name = QStringLiteral("پانسیون مهر");
    args.imageUrl = file(c.path).toString();
    ReviewHeader header(args);
    EXPECT_TRUE(header.avatar()->isLoading()) << c.name;
    ASSERT_TRUE(test::waitUntil([&] { return !header.avatar()->isLoading(); })) << c.name;
    // Loading ends in both cases; a null picture is what marks the failed one.
    EXPECT_EQ(!header.avatar()->picture().isNull(), c.picture) << c.name;
    if (c.picture) {
      // PNG is lossless, so the colour can be compared exactly.
      EXPECT_EQ(header.avatar()->picture().pixelColor(0, 0), QColor(Qt::blue)) << c.name;
    }
  }
}

// Aborting the fetch in the destructor answers at once; the avatar must not touch itself then.
TEST_F(ReviewPictureTest, LeavingWhileThePictureLoadsEndsTheFetch) {
  backend().files().put(QStringLiteral("pictures/centre.png"), pngOf(Qt::blue));
  ReviewHeaderArgs args;
  args.imageUrl = file(QStringLiteral("/StaticFile/pictures/centre.png")).toString();
  auto* header = new ReviewHeader(args);
  // Without a fetch under way the delete below would prove nothing.
  ASSERT_TRUE(header->avatar()->isLoading());
  delete header;
  // Lets late events arrive; the test passes by not crashing.
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace brivel
