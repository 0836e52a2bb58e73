/*
 * Runs pickImages against two choosers: a scripted one that returns prepared paths, and the real
 * Qt file dialog. The PickImages fixture installs its scripted chooser as the shared instance and
 * takes it away after each test. The dialog test installs nothing, so it depends on that reset to
 * reach the real dialog.
 */
#include "app/core/platform/file_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>

#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// Answers every dialog with the files a test set, and remembers what it was asked for.
class ScriptedChooser final : public FileChooser {
 public:
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup types, bool multiple) override {
    ++opened;
    asked = types;
    askedMultiple = multiple;
    // Finishes without suspending and hands out a copy, so the same answer serves later calls too.
    // Until a test sets it, the answer is empty, as after a cancel.
    co_return answer;
  }
  QStringList answer;
  FileTypeGroup asked;
  bool askedMultiple = false;
  int opened = 0;
};

class PickImages : public ::testing::Test {
 protected:
  void SetUp() override { FileChooser::setInstance(&chooser); }
  // The instance points at a member of this fixture, so it has to be cleared before the fixture is
  // destroyed.
  void TearDown() override { FileChooser::setInstance(nullptr); }
  ScriptedChooser chooser;
};

TEST_F(PickImages, OffersPictureFilesAndKeepsTheFirstMaxChosen) {
  chooser.answer = {QStringLiteral("/a.png"), QStringLiteral("/b.jpg"), QStringLiteral("/c.webp")};
  EXPECT_EQ(test::runTask(pickImages(nullptr, false, 2)), (QStringList{QStringLiteral("/a.png"), QStringLiteral("/b.jpg")}));
  EXPECT_EQ(chooser.asked.label, QStringLiteral("تصویر محصول"));
  EXPECT_EQ(chooser.asked.extensions, (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}));
  EXPECT_TRUE(chooser.askedMultiple);
}

TEST_F(PickImages, NothingForACancelledDialogOrAMaxOfZero) {
  EXPECT_TRUE(test::runTask(pickImages(nullptr, false, 5)).isEmpty());
  EXPECT_EQ(chooser.opened, 1);
  chooser.answer = {QStringLiteral("/a.png")};
  // With a file ready to be returned, an empty result can only come from the max; opened staying
  // at 1 proves the chooser was not reached.
  EXPECT_TRUE(test::runTask(pickImages(nullptr, false, 0)).isEmpty());
  EXPECT_TRUE(test::runTask(pickImages(nullptr, true, -3)).isEmpty());
  EXPECT_EQ(chooser.opened, 1) << "no dialog opens for a max below 1";
}

// The system's dialog itself: a chosen file never came back, as the dialog deleted itself on close.
TEST(FileDialogChooser, GivesTheChosenFileAndNothingForACancel) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("card.jpg"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not really a picture");
  file.close();
  QWidget page;
  const auto openDialog = [] {
    QFileDialog* shown = nullptr;
    test::waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) shown = d;
      return shown != nullptr;
    });
    return shown;
  };

  for (const bool accept : {true, false}) {
    // Started but not awaited yet: runTask here would block before the test could answer the
    // dialog.
    QCoro::Task<QStringList> picking = pickImages(&page, false, 1);
    // Becomes null when the dialog is destroyed, which the end of the loop waits for.
    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setOptions(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(path);
    // As the Open and Cancel buttons do (QFileDialog hides accept() behind QDialog's).
    QDialog* asDialog = dialog;
    if (accept) asDialog->accept();
    else asDialog->reject();
    EXPECT_EQ(test::runTask(std::move(picking)), accept ? QStringList{path} : QStringList()) << accept;
    EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); })) << "the dialog goes once it has answered";
  }
}

}  // namespace
}  // namespace brivel
