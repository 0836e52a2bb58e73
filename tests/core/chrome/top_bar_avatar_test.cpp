// The top bar's avatar fetches the account's picture over real HTTP from the stand-in file host.
#include <QBuffer>
#include <QImage>

#include <utility>

#include "app/core/platform/activity.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

class TopBarAvatarTest : public test::BackendFixture {
 protected:
  static QByteArray png(QColor colour) {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

  struct Shown {
    bool picture = false;
    QColor centre;
  };
  // What the avatar of a bar made for `url` shows once its request (if any) is over.
  static Shown avatarFor(const QString& url) {
    BrivelMobileTopBar bar(QStringLiteral("مریم"), QStringLiteral("کلینیک"), url);
    bar.resize(400, 72);
    bar.show();
    QWidget* avatar = bar.findChild<QWidget*>(QStringLiteral("topBarAvatar"));
    EXPECT_NE(avatar, nullptr);
    if (!avatar) return {};
    EXPECT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
    return {avatar->property("hasPicture").toBool(),
            avatar->grab().toImage().pixelColor(avatar->width() / 2, avatar->height() / 2)};
  }
};

TEST_F(TopBarAvatarTest, ShowsThePictureCroppedToTheCircleOrTheInitialWithoutOne) {
  backend().files().put(QStringLiteral("avatars/1002.png"), png(QColor(200, 30, 40)), "image/png");
  const Shown shown = avatarFor(file(QStringLiteral("/StaticFile/avatars/1002.png")).toString());
  EXPECT_TRUE(shown.picture);
  EXPECT_EQ(shown.centre, QColor(200, 30, 40)) << "the wide picture covers the circle";

  // A missing picture, a text that is no web address and no address at all keep the initial.
  const int requestsBefore = int(backend().requestLog().size());
  for (const QString& url : {file(QStringLiteral("/StaticFile/avatars/none.png")).toString(),
                             QStringLiteral("file:///etc/hostname"), QStringLiteral("javascript:alert(1)"), QString()})
    EXPECT_FALSE(avatarFor(url).picture) << url.toStdString();
  EXPECT_EQ(int(backend().requestLog().size()), requestsBefore + 1) << "only the web address was asked for";
}

// The initial took one code unit or pair, cutting a letter off its vowel mark.
TEST(TopBarAvatar, InitialIsTheNamesFirstGraphemeWhole) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("مریم"), QStringLiteral("م")},
      {QString::fromUtf16(u"\u0645\u064E\u0631\u06CC\u0645"), QString::fromUtf16(u"\u0645\u064E")},  // with its vowel mark
      {QString::fromUtf16(u"\U0001F436 پت"), QString::fromUtf16(u"\U0001F436")},                       // beyond 16 bits
      {QString(), QString()},
  };
  for (const auto& [name, initial] : cases) {
    BrivelMobileTopBar bar(name, QStringLiteral("کلینیک"));
    EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("topBarAvatar"))->property("initial").toString(), initial)
        << name.toStdString();
  }
}

}  // namespace
}  // namespace brivel
