// The live camera is a module of its own, loaded the first time a camera is asked for: until then
// the program has no Qt Multimedia mapped, a missing module gives none, and the built module gives
// none on a machine without a video input.
#include "app/core/platform/shelf_camera.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace brivel {
namespace {

bool multimediaMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("libQt6Multimedia");
}

bool machineHasVideoDevice() { return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::Files | QDir::System).isEmpty(); }

TEST(ShelfCameraModule, IsLoadedAtTheFirstAskAndGivesNoneWithoutAModuleOrAVideoInput) {
  ASSERT_FALSE(multimediaMapped()) << "Qt Multimedia is mapped before any camera was asked for";

  QTemporaryDir empty;
  EXPECT_EQ(openShelfCamera(empty.filePath(QStringLiteral("brivel_shelf_camera"))), nullptr);
  // Not tried again, and still nothing of the multimedia stack.
  EXPECT_EQ(openShelfCamera(empty.filePath(QStringLiteral("brivel_shelf_camera"))), nullptr);
  EXPECT_FALSE(multimediaMapped());

  const QString built = QFileInfo(shelfCameraModulePath()).dir().filePath(QStringLiteral("libbrivel_shelf_camera.so"));
  ASSERT_TRUE(QFile::exists(built)) << "the module is not built beside the program: " << built.toStdString();
  for (int ask = 0; ask < 2; ++ask) {
    auto camera = openShelfCamera();
    EXPECT_TRUE(multimediaMapped()) << "the module did not load";
    if (!machineHasVideoDevice()) {
      EXPECT_EQ(camera, nullptr) << "ask " << ask;
    } else if (camera) {
      EXPECT_FALSE(camera->isActive()) << "a camera opens its device only on start";
    }
  }
}

TEST(ShelfCameraModule, ATestFactoryComesFirstUntilItIsTakenAway) {
  int made = 0;
  setShelfCameraFactory([&made]() -> std::unique_ptr<ShelfCamera> {
    ++made;
    return nullptr;
  });
  EXPECT_EQ(openShelfCamera(), nullptr);
  EXPECT_EQ(made, 1);
  setShelfCameraFactory(nullptr);
  openShelfCamera();
  EXPECT_EQ(made, 1);
}

TEST(ShelfCameraFlash, TheButtonGoesOffAutoTorchAndOffAgain) {
  const std::pair<CameraFlash, CameraFlash> steps[] = {
      {CameraFlash::off, CameraFlash::automatic},
      {CameraFlash::automatic, CameraFlash::torch},
      {CameraFlash::torch, CameraFlash::off},
      // A flash set to fire on every shot (not a step of the button) goes on as auto does.
      {CameraFlash::on, CameraFlash::torch},
  };
  for (const auto& [from, to] : steps) EXPECT_EQ(nextCameraFlash(from), to) << int(from);
}

}  // namespace
}  // namespace brivel
