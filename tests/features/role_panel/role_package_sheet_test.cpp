// The package sheet of the three roles driven offscreen, its picture upload over real HTTP (under
// every network fault), and the wizard's small views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPlainTextEdit>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/core/network/api_failure.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/prepay.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_package_sheet.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::json;
using test::runTask;
using test::waitUntil;

const QString kRequired = QStringLiteral("این فیلد اجباری است");

// Makes a small picture in memory. The same colour gives the same bytes, so a test can call it
// again to compare, and another colour tells two pictures apart.
QByteArray png(QColor color = Qt::red) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer has to be open for writing before the image is saved into it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The assertion leaves only this helper, not the test that called it.
void type(AppTextField* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  // As typed: an edit through the editor (keyClicks knows no Persian keys).
  field->lineEdit()->selectAll();
  // Inserting replaces the selected text, so a second call for the same field does not add to the
  // first.
  field->lineEdit()->insert(text);
}

// Looks from the newest entry back and passes over those that are gone or are no AppToast. An old
// toast can thus still be found, so a test that expects none has to clear the list first.
QString toastText(const test::RecordingOverlayHost& host) {
  for (qsizetype i = host.toasts.size() - 1; i >= 0; --i)
    if (auto* toast = qobject_cast<AppToast*>(host.toasts.at(i).data())) return toast->message();
  return {};
}

class RolePackageSheetTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The picture goes to the stand-in's file host, never to the configured one.
    qputenv("BRIVEL_FILE_BASE_URL", backend().fileUrl().toString().toUtf8());
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(720, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(&window_);
  }
  void TearDown() override {
    host_.reset();
    // The variable belongs to the whole process, so it is taken away again before other tests run.
    qunsetenv("BRIVEL_FILE_BASE_URL");
    DioClientFixture::TearDown();
  }

  // Opens the sheet as a child of the window, with a minimum prepayment of 10 percent unless told
  // otherwise. The tests delete the sheet themselves.
  RolePackageSheet* open(const RolePanelDescriptor& d, QList<int> allowed, std::optional<RolePackage> package = std::nullopt,
                         QList<int> profile = {}, double percent = 10) {
    auto* sheet = new RolePackageSheet(d, std::move(allowed), percent, std::move(package), std::move(profile), RoleRepository::create(d, http()),
                                       QStringLiteral("خدمت نمونه"), &window_);
    sheet->resize(window_.size());
    // The window and the sheet are really shown, because clicks and the keyboard focus need
    // visible widgets.
    window_.show();
    sheet->show();
    return sheet;
  }

  // Counts by the end of the path, whatever stands before it, so an upload sent a second time is
  // counted as well.
  int uploads() const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.path.endsWith(QLatin1String("/PictureUpload"))) ++n;
    return n;
  }

  // Declared before host_, which was given its address, so it is destroyed after it.
  QWidget window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

// Opens the sheet for each role and compares which rows have an editor and which of them are on.
// The two forms without editors, the online one and the groomer's, follow after the table.
TEST_F(RolePackageSheetTest, RowsShownAndSwitchedPerRole) {
  const struct {
    const char* name;
    const RolePanelDescriptor* d;
    QList<int> allowed;
    QList<int> profile;
    QList<int> rows;  // editors shown
    QList<int> on;
  } cases[] = {
      {"clinic, in person and at home, profile off", &clinicPanel(), {38, 39}, {}, {38, 39}, {38}},
      {"trainer, profile at home", &coachPanel(), {38, 39}, {39}, {38, 39}, {39}},
      {"trainer, every mode", &coachPanel(), {}, {38, 37}, {38, 39, 37}, {38, 37}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RolePackageSheet* sheet = open(*c.d, c.allowed, std::nullopt, c.profile);
    QList<int> shown;
    QList<int> on;
    // A mode that is not shown has no editor, so asking for all three finds the ones that are.
    for (int mode : {37, 38, 39})
      if (RoleModeEditor* editor = sheet->editor(mode)) {
        shown.append(mode);
        if (editor->enabledSwitch()->value()) on.append(mode);
        // A row that is switched off hides its price field.
        EXPECT_EQ(editor->priceField()->isVisibleTo(sheet), editor->row().enabled);
      }
    std::sort(shown.begin(), shown.end());
    // The loop collects the modes by number, so both lists are sorted and only the set is
    // compared. The order of the rows is not checked here.
    QList<int> want = c.rows;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want);
    std::sort(on.begin(), on.end());
    QList<int> wantOn = c.on;
    std::sort(wantOn.begin(), wantOn.end());
    EXPECT_EQ(on, wantOn);
    // With rows on the sheet the prices stand in them, and there is no single price field.
    EXPECT_EQ(sheet->priceField(), nullptr);
    delete sheet;
  }
  // Online only: one price field, no switch and no prepayment.
  RolePackageSheet* online = open(clinicPanel(), {37});
  // The form still has its one row for 37, but the sheet shows it as a plain price field instead
  // of an editor.
  EXPECT_EQ(online->editor(37), nullptr);
  ASSERT_NE(online->priceField(), nullptr);
  EXPECT_EQ(online->depositField(), nullptr);
  delete online;
  // The groomer: one price and a deposit.
  RolePackageSheet* groomer = open(groomerPanel(), {});
  EXPECT_NE(groomer->priceField(), nullptr);
  EXPECT_NE(groomer->depositField(), nullptr);
  EXPECT_EQ(groomer->editor(38), nullptr);
  EXPECT_EQ(groomer->title(), "بسته‌ی جدید");
  delete groomer;
}

// Follows one groomer's sheet through two refusals to a package that passes, without losing what
// was typed on the way.
TEST_F(RolePackageSheetTest, SubmitMarksFieldsAndKeepsWhatWasTyped) {
  RolePackageSheet* sheet = open(groomerPanel(), {});
  QSignalSpy submitted(sheet, &RolePackageSheet::submitted);
  sheet->submit();
  EXPECT_EQ(sheet->nameField()->errorText(), kRequired);
  EXPECT_EQ(sheet->priceField()->errorText(), kRequired);
  // Empty fields are marked one by one; the message of the sheet itself stays unset.
  EXPECT_FALSE(sheet->errorText());
  type(sheet->nameField(), QStringLiteral("ب"));
  EXPECT_EQ(sheet->nameField()->errorText(), QString()) << "typing clears only its own mark";
  EXPECT_EQ(sheet->priceField()->errorText(), kRequired);
  type(sheet->priceField(), QStringLiteral("400000"));
  // The field groups the digits while they are typed.
  EXPECT_EQ(sheet->priceField()->text(), "400,000");
  // With no deposit typed, the whole 400,000 is paid online and 0 is left for the venue.
  EXPECT_EQ(sheet->payTiles()->onlineText(), AppMoneyTile::amountText(faNumber(400000), QStringLiteral("تومان")));
  EXPECT_EQ(sheet->payTiles()->venueText(), AppMoneyTile::amountText(faNumber(0), QStringLiteral("تومان")));
  type(sheet->depositField(), QStringLiteral("30000"));
  // The least deposit is 10 percent of 400,000, so 40,000. The field already says so while typing,
  // before any submit.
  EXPECT_EQ(sheet->depositField()->errorText(), prepayError(30000, 400000, 10));
  sheet->submit();
  EXPECT_EQ(sheet->errorText(), prepayError(30000, 400000, 10)) << "a deposit under the minimum is refused";
  EXPECT_EQ(submitted.count(), 0);
  EXPECT_EQ(sheet->nameField()->text(), "ب");
  // Exactly the minimum, which is allowed.
  type(sheet->depositField(), QStringLiteral("40000"));
  sheet->submit();
  ASSERT_EQ(submitted.count(), 1);
  // The spy keeps the signal's argument as a QVariant, from which the package is taken back.
  const RolePackage p = submitted.first().first().value<RolePackage>();
  EXPECT_EQ(p.price, 400000);
  EXPECT_EQ(p.prePaymentPrice, 40000);
  delete sheet;
}

TEST_F(RolePackageSheetTest, TrainerRowsBoardingAndTheNoModeLine) {
  // A stored boarding course with a fee of 0 and 30 days of 50,000, which makes 1,500,000 in all.
  const RolePackage stored = RolePackage::fromJson(coachPanel(), json(R"({"id": 98111, "name": "دوره", "price": 0,
      "types": [{"mode": 38, "price": 0, "prePaymentPrice": 0, "stayDays": 30, "dailyPrice": 50000}]})"));
  RolePackageSheet* sheet = open(coachPanel(), {38, 39}, stored);
  EXPECT_EQ(sheet->title(), "ویرایش بسته");
  RoleModeEditor* boarding = sheet->editor(38);
  ASSERT_NE(boarding, nullptr);
  EXPECT_EQ(boarding->boardingTotalText(), AppMoneyTile::amountText(faNumber(1500000), QStringLiteral("تومان")));
  // The prepayment is 0, so the amount paid online is the full 1,500,000.
  EXPECT_EQ(boarding->boardingOnlineText(), AppMoneyTile::amountText(faNumber(1500000), QStringLiteral("تومان")));
  // The days are stored, so the hint for old packages without days stays away.
  EXPECT_FALSE(boarding->showsLegacyHint());
  // 2,000,000 is above the total of 1,500,000, which brings both the hint and the field's own
  // error. The 500,000 typed next is below the total and clears the hint.
  type(boarding->prepayField(), QStringLiteral("2000000"));
  EXPECT_TRUE(boarding->showsOverDepositHint());
  EXPECT_FALSE(boarding->prepayField()->errorText().isEmpty());
  type(boarding->prepayField(), QStringLiteral("500000"));
  EXPECT_FALSE(boarding->showsOverDepositHint());

  // Both rows off: the line under the rows and the sheet's message; a switch clears both.
  QTest::mouseClick(boarding->enabledSwitch(), Qt::LeftButton);
  // The stored package has only mode 38, so this was the one row that was on.
  EXPECT_FALSE(boarding->row().enabled);
  sheet->submit();
  EXPECT_TRUE(sheet->showsModeMissing());
  EXPECT_EQ(sheet->errorText(), kRolePackageNoMode);
  QTest::mouseClick(sheet->editor(39)->enabledSwitch(), Qt::LeftButton);
  EXPECT_FALSE(sheet->showsModeMissing());
  EXPECT_FALSE(sheet->errorText());
  // Row 39 is on now but has no price yet, so this submit gets past the missing mode and marks
  // that field.
  sheet->submit();
  EXPECT_EQ(sheet->editor(39)->priceField()->errorText(), kRequired);
  type(sheet->editor(39)->priceField(), QStringLiteral("1200000"));
  EXPECT_EQ(sheet->editor(39)->priceField()->errorText(), QString());
  EXPECT_TRUE(sheet->editor(39)->payTiles()->isVisibleTo(sheet));
  delete sheet;

  // A legacy boarding package shows the no-days hint.
  RolePackageSheet* legacy = open(coachPanel(), {38, 39}, RolePackage::fromJson(coachPanel(), json(R"({"id": 3, "name": "قدیمی", "price": 900000})")));
  // The package has a price but no rows of its own, so both modes are switched on and the boarding
  // row has no days.
  EXPECT_TRUE(legacy->editor(38)->showsLegacyHint());
  delete legacy;
}

// Walks through the sheet with the Tab key, collects each widget that takes the focus, then
// switches a row on with the space bar.
TEST_F(RolePackageSheetTest, TheKeyboardReachesEveryRowAndSwitchesIt) {
  RolePackageSheet* sheet = open(clinicPanel(), {38, 39});
  // A widget gets the keyboard focus only in the active window, so the window is made active
  // before the walk begins.
  QApplication::setActiveWindow(&window_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  sheet->nameField()->lineEdit()->setFocus();
  QList<QWidget*> reached;
  // Ends when the focus returns to a widget already visited. The limit of 60 stops a walk that
  // never closes its circle.
  for (int i = 0; i < 60 && !reached.contains(QApplication::focusWidget()); ++i) {
    reached.append(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // With no modes in the profile, row 38 starts switched on and row 39 off.
  RoleModeEditor* venue = sheet->editor(38);
  RoleModeEditor* home = sheet->editor(39);
  EXPECT_TRUE(reached.contains(venue->enabledSwitch()));
  EXPECT_TRUE(reached.contains(venue->priceField()->lineEdit()));
  EXPECT_TRUE(reached.contains(venue->prepayField()->lineEdit()));
  EXPECT_TRUE(reached.contains(home->enabledSwitch()));
  // The note field may have a many-line editor or a plain one, so the test looks for whichever it
  // has. The cast gives both sides of the choice a common type.
  EXPECT_TRUE(reached.contains(sheet->noteField()->textEdit() ? static_cast<QWidget*>(sheet->noteField()->textEdit()) : sheet->noteField()->editor()));
  EXPECT_FALSE(reached.contains(home->priceField()->lineEdit())) << "a row that is off has no fields to reach";
  home->enabledSwitch()->setFocus();
  QTest::keyClick(home->enabledSwitch(), Qt::Key_Space);
  EXPECT_TRUE(home->row().enabled);
  EXPECT_TRUE(home->priceField()->isVisibleTo(sheet));
  delete sheet;
}

TEST_F(RolePackageSheetTest, AnInvalidStoredSizeIsRefusedUntilPickedAgain) {
  const RolePackage stored = RolePackage::fromJson(groomerPanel(), json(R"({"id": 98212, "name": "قدیمی", "price": 300000, "petSize": "XXL"})"));
  RolePackageSheet* sheet = open(groomerPanel(), {}, stored);
  // The hint is there as soon as the sheet opens, before any submit.
  EXPECT_TRUE(sheet->sizeSelector()->showsInvalidHint());
  QSignalSpy submitted(sheet, &RolePackageSheet::submitted);
  sheet->submit();
  EXPECT_EQ(sheet->errorText(), kRolePackageBadSizes);
  // The tap replaces the invalid size instead of adding to it: the package below carries "S"
  // alone.
  sheet->sizeSelector()->tap(QStringLiteral("S"));
  EXPECT_FALSE(sheet->sizeSelector()->showsInvalidHint()) << "one tap fixed the choice";
  EXPECT_FALSE(sheet->errorText());
  sheet->submit();
  ASSERT_EQ(submitted.count(), 1);
  EXPECT_EQ(submitted.first().first().value<RolePackage>().petSizes, "S");
  delete sheet;
}

// Takes one sheet through a slow upload, a failed one, the removal of the picture and an upload
// that outlives the sheet. The order matters, since the failed upload has to fall back on the
// picture of the first.
TEST_F(RolePackageSheetTest, PictureUploadAndItsFailures) {
  signInAs(QStringLiteral("groomer"));
  RolePackageSheet* sheet = open(groomerPanel(), {});
  type(sheet->nameField(), QStringLiteral("شست‌وشو"));
  type(sheet->priceField(), QStringLiteral("400000"));

  // A slow upload: the box spins and ignores taps, submit waits.
  be::FaultRule slow{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 400, .afterServe = true};
  backend().addFault(slow);
  // The task runs up to its first wait at once, so the form is already uploading on the next line.
  // The task is kept and finished further down.
  QCoro::Task<void> upload = sheet->usePicture(png(), QStringLiteral("a.png"));
  ASSERT_TRUE(sheet->form().uploading);
  EXPECT_TRUE(sheet->imageBox()->showsSpinner());
  EXPECT_FALSE(sheet->imageBox()->removeButton()->isVisibleTo(sheet->imageBox()));
  QSignalSpy picks(sheet->imageBox(), &RolePackageImageBox::pickRequested);
  QTest::mouseClick(sheet->imageBox(), Qt::LeftButton);
  EXPECT_EQ(picks.count(), 0);
  QSignalSpy submitted(sheet, &RolePackageSheet::submitted);
  sheet->submit();
  // While the upload runs, a form that is otherwise complete is refused too, since its picture has
  // no id yet.
  EXPECT_EQ(sheet->errorText(), kRolePackageWaitUpload);
  runTask(std::move(upload));
  ASSERT_TRUE(sheet->form().pictureId);
  // Kept to show that the failed upload below leaves this id in place.
  const qint64 first = *sheet->form().pictureId;
  EXPECT_TRUE(sheet->imageBox()->showsPicture());
  // The click and the submit during the upload sent nothing more.
  EXPECT_EQ(uploads(), 1);

  // A failed upload brings the earlier picture back.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"), 503, QJsonObject{{"isSuccess", false}}));
  // Blue, so that its bytes differ from those of the red picture already stored.
  runTask(sheet->usePicture(png(Qt::blue), QStringLiteral("b.png")));
  EXPECT_EQ(sheet->form().pictureId, first);
  // Only the beginning is compared, because the toast may go on with the reason.
  EXPECT_TRUE(toastText(*host_).startsWith(RolePackageSheet::kUploadFailed));
  sheet->submit();
  // A count of 1 also shows that the submit during the upload gave no package.
  ASSERT_EQ(submitted.count(), 1);
  const RolePackage p = submitted.first().first().value<RolePackage>();
  EXPECT_EQ(p.pictureId, first);
  EXPECT_EQ(p.pictureBytes, png()) << "the picture that was stored, not the one that failed";

  // Removing the picture leaves the package without one.
  QTest::mouseClick(sheet->imageBox()->removeButton(), Qt::LeftButton);
  EXPECT_FALSE(sheet->form().pictureId);
  EXPECT_FALSE(sheet->imageBox()->showsPicture());

  // The sheet closed while the upload runs: the end changes nothing.
  backend().addFault(slow);
  // A QPointer turns null when its object is deleted, so it shows that the sheet is really gone.
  QPointer<RolePackageSheet> gone(sheet);
  QCoro::Task<void> late = sheet->usePicture(png(), QStringLiteral("c.png"));
  delete sheet;
  // The rest of the upload runs after the sheet was deleted. What counts is that it comes to an
  // end without touching the sheet.
  runTask(std::move(late));
  EXPECT_FALSE(gone);
}

TEST_F(RolePackageSheetTest, AnUploadUnderEveryWriteFaultTellsTheTruth) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("groomer"));
    RolePackageSheet* sheet = open(groomerPanel(), {});
    type(sheet->nameField(), QStringLiteral("بسته‌ی من"));
    type(sheet->priceField(), QStringLiteral("250000"));
    // The log and the toasts are cleared just before the upload, so the checks below see nothing
    // from signing in or opening the sheet.
    backend().clearRequestLog();
    host_->toasts.clear();
    // Added last, so that signing in and opening the sheet do not meet the fault.
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"));
    runTask(sheet->usePicture(png(), QStringLiteral("p.png")));
    // Only after a renewal is the upload repeated and its id received. With StoredThenLost the
    // reply is lost and the id with it, so the form stays without a picture.
    const bool renewed = fault == test::WriteFault::Renewal;
    EXPECT_EQ(uploads(), renewed ? 2 : 1) << "a sent picture is never sent to another host";
    EXPECT_EQ(sheet->form().pictureId.has_value(), renewed);
    EXPECT_EQ(toastText(*host_).isEmpty(), renewed) << "a picture without its id is never said to be stored";
    if (fault == test::WriteFault::NoAnswer || fault == test::WriteFault::StoredThenLost) {
      EXPECT_TRUE(toastText(*host_).endsWith(kPictureUploadUnknown)) << "the outcome is not known, and the toast says so";
    }
    // The mark has to go after a failure as well, or each later submit would be told to wait for
    // the upload.
    EXPECT_FALSE(sheet->form().uploading);
    EXPECT_EQ(sheet->nameField()->text(), "بسته‌ی من");
    EXPECT_EQ(sheet->priceField()->text(), "250,000");
    delete sheet;
  }
}

// Covers the two ways out of showRolePackageSheet(): a submit that passes gives the package,
// closing the overlay gives nothing.
TEST_F(RolePackageSheetTest, TheSheetOpensAndGivesItsPackage) {
  QCoro::Task<std::optional<RolePackage>> shown =
      showRolePackageSheet(&window_, clinicPanel(), {37}, 0, std::nullopt, {}, RoleRepository::create(clinicPanel(), http()), QString());
  // The call above has already put the sheet on the overlay before anyone waits for its task, so
  // the test can fill it in first.
  auto* sheet = qobject_cast<RolePackageSheet*>(host_->topContent());
  ASSERT_NE(sheet, nullptr);
  type(sheet->nameField(), QStringLiteral("مشاوره"));
  type(sheet->priceField(), QStringLiteral("200000"));
  sheet->submit();
  const std::optional<RolePackage> p = runTask(std::move(shown));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->types.first().prePaymentPrice, 200000) << "online only: paid in full";

  QCoro::Task<std::optional<RolePackage>> closed =
      showRolePackageSheet(&window_, groomerPanel(), {}, 0, std::nullopt, {}, RoleRepository::create(groomerPanel(), http()), QString());
  // Closing from outside has to finish the task too, or the wait below would not end.
  ASSERT_TRUE(host_->dismissTop());
  EXPECT_FALSE(runTask(std::move(closed)));
}

// --- The small views ------------------------------------------------------------------------

class RoleWizardPartsTest : public ::testing::Test {};

TEST_F(RoleWizardPartsTest, DurationGridSelection) {
  const struct {
    // The length in minutes; 0 means that none is chosen yet.
    int value;
    bool custom;
    std::optional<int> preset;
    bool customSelected;
    QString caption;
  } cases[] = {
      {60, true, std::nullopt, true, QStringLiteral("۱ ساعت")},
      {75, false, std::nullopt, true, QStringLiteral("۱ ساعت و ۱۵ دقیقه")},
      {0, false, std::nullopt, false, QStringLiteral("زمان دلخواه")},
      {90, false, 90, false, QStringLiteral("زمان دلخواه")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The flag goes before the value: 60 marked as custom selects the custom tile. 75 is no preset
    // and selects it without the flag, while 90 is a preset and leaves the custom tile with its
    // plain caption.
    DurationGrid grid(DurationGrid::kPresets, c.value, c.custom);
    EXPECT_EQ(grid.selectedPreset(), c.preset);
    EXPECT_EQ(grid.customSelected(), c.customSelected);
    EXPECT_EQ(grid.customCaption(), c.caption);
    // The presets and, as the last one, the tile for a custom length.
    EXPECT_EQ(grid.tiles().size(), 7);
  }
  EXPECT_EQ(DurationGrid::clockText(60), "۱:۰۰");
  // The minutes take two digits, so 65 reads as 1:05 and not 1:5.
  EXPECT_EQ(DurationGrid::clockText(65), "۱:۰۵");
  EXPECT_EQ(DurationGrid::presetCaption(120), "۲ ساعت");
  EXPECT_EQ(DurationGrid::presetCaption(90), "دقیقه");
  EXPECT_EQ(durationText(45), "۴۵ دقیقه");
  EXPECT_EQ(durationText(95), "۱ ساعت و ۳۵ دقیقه");
  DurationGrid grid(DurationGrid::kPresets, 0, false);
  QSignalSpy picked(&grid, &DurationGrid::picked);
  QSignalSpy custom(&grid, &DurationGrid::customTapped);
  // The tile at index 3 stands for 90 minutes. The last tile sends customTapped instead, so picked
  // is counted only once.
  Q_EMIT grid.tiles().at(3)->tapped();
  Q_EMIT grid.tiles().last()->tapped();
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.first().first().toInt(), 90);
  EXPECT_EQ(custom.count(), 1);
}

TEST_F(RoleWizardPartsTest, PersonCardAvatarAndThumbnail) {
  const WizardPerson nameless{5, QString(), QStringLiteral("پرسنل"), QString(), std::nullopt};
  EXPECT_EQ(PersonPickCard::nameText(nameless), "کاربر بریول");
  // Without a phone number the line is the role alone, with no dot after it.
  EXPECT_EQ(PersonPickCard::lineText(nameless), "پرسنل");
  EXPECT_EQ(PersonPickCard::lineText(WizardPerson{6, QStringLiteral("سارا"), QStringLiteral("مالک مربی"), QStringLiteral("0912"), std::nullopt}),
            "مالک مربی · 0912");
  EXPECT_EQ(PersonAvatar::initial(QString()), "؟");
  // Leading spaces are skipped; an empty name gives a question mark.
  EXPECT_EQ(PersonAvatar::initial(QStringLiteral("  سارا")), "س");
  // The letter and its accent are two code units, so taking only the first would lose the accent.
  EXPECT_EQ(PersonAvatar::initial(QStringLiteral("e\u0301va")), "e\u0301") << "a whole grapheme";
  PersonPickCard card(nameless, true);
  QSignalSpy tapped(&card, &PersonPickCard::tapped);
  // The signal comes from the inner card, and the outer one has to pass it on.
  Q_EMIT card.card()->tapped();
  EXPECT_EQ(tapped.count(), 1);

  // Bytes before an address; an address that cannot load gives the icon.
  EXPECT_EQ(RoleThumb(QStringLiteral("http://127.0.0.1:9/x.png"), png(), 40, AppIcon::box).shows(), RoleThumb::Shows::bytes);
  RoleThumb broken(QStringLiteral("http://127.0.0.1:9/x.png"), std::nullopt, 40, AppIcon::box);
  // The failure arrives later through the event loop, so the icon can be checked only once loading
  // has ended.
  ASSERT_TRUE(waitUntil([&broken] { return !broken.loading(); }));
  EXPECT_EQ(broken.shows(), RoleThumb::Shows::icon);
  EXPECT_EQ(RoleThumb(std::nullopt, std::nullopt, 40, AppIcon::box).shows(), RoleThumb::Shows::icon);
}

TEST_F(RoleWizardPartsTest, PictureBoxWhileUploading) {
  RolePackageImageBox box;
  box.resize(300, 180);
  // The third argument tells whether the picture has an id, the fourth whether an upload is
  // running.
  box.present(png(), std::nullopt, true, false);
  EXPECT_TRUE(box.showsPicture());
  EXPECT_TRUE(box.removeButton()->isVisibleTo(&box));
  box.present(png(), std::nullopt, false, true);
  EXPECT_TRUE(box.showsSpinner());
  // The picture cannot be removed while its upload is still running.
  EXPECT_FALSE(box.removeButton()->isVisibleTo(&box));
  QSignalSpy picks(&box, &RolePackageImageBox::pickRequested);
  QTest::mouseClick(&box, Qt::LeftButton);
  EXPECT_EQ(picks.count(), 0);
  // The key needs the focus on the box, otherwise a count of 0 would prove nothing about the
  // keyboard.
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Space);
  EXPECT_EQ(picks.count(), 0) << "nor by keyboard";
  box.present(std::nullopt, QStringLiteral("/p.png"), false, false);
  EXPECT_FALSE(box.removeButton()->isVisibleTo(&box)) << "an address without a picture id is no picture";
  QTest::mouseClick(&box, Qt::LeftButton);
  QTest::keyClick(&box, Qt::Key_Return);
  // One from the click and one from the Return key, now that no upload is running.
  EXPECT_EQ(picks.count(), 2);
}

// Checks the captions and amounts as texts made without a widget, then two signals on real tiles:
// a disabled catalogue tile stays silent, and the remove button of a package is passed on.
TEST_F(RoleWizardPartsTest, CatalogueAndPackageTiles) {
  EXPECT_EQ(RoleCatalogTile::captionOf(true, true), "فعلاً غیرفعال است");
  EXPECT_EQ(RoleCatalogTile::captionOf(true, false), "اضافه شده؛ افزودن بسته");
  // A service that has not been added gets no caption.
  EXPECT_EQ(RoleCatalogTile::captionOf(false, false), QString());
  RoleCatalogTile disabled(groomerPanel(), RoleCatalogItem{1, QStringLiteral("شست‌وشو"), std::nullopt, false}, false, false, true, true);
  QSignalSpy taps(&disabled, &RoleCatalogTile::tapped);
  // The inner card still sends its signal here; the tile has to hold it back because the service
  // is disabled.
  Q_EMIT disabled.card()->tapped();
  EXPECT_EQ(taps.count(), 0);

  const RolePanelDescriptor& groomer = groomerPanel();
  // The line splits the price: 100,000 paid online and 400,000 − 100,000 = 300,000 at the venue.
  EXPECT_EQ(RolePackageTile::lineOf(groomer, RolePackage::fromJson(groomer, json(R"({"price": 400000, "prePaymentPrice": 100000, "petSizes": ["S"]})"))),
            petSizesLabel("S") + " · در بریول ۱۰۰٬۰۰۰ · در مرکز ۳۰۰٬۰۰۰");
  // Without a prepayment there is nothing to split, and the line says that the whole price is paid
  // online.
  EXPECT_EQ(RolePackageTile::lineOf(groomer, RolePackage::fromJson(groomer, json(R"({"price": 400000})"))), petSizesLabel("") + " · کل مبلغ در بریول");
  EXPECT_EQ(RolePackageTile::priceOf(groomer, RolePackage::fromJson(groomer, json(R"({"price": 400000})"))), "۴۰۰٬۰۰۰ تومان");
  // A fee of 0 with 30 days of 50,000: both texts below have to show 1,500,000.
  const RolePackage boarding = RolePackage::fromJson(coachPanel(), json(R"({"price": 0, "types": [{"mode": 38, "price": 0, "stayDays": 30, "dailyPrice": 50000}]})"));
  EXPECT_EQ(RolePackageTile::priceOf(coachPanel(), boarding), "از ۱٬۵۰۰٬۰۰۰ تومان") << "never «از ۰ تومان»";
  EXPECT_EQ(RolePackageTile::lineOf(coachPanel(), boarding), petSizesLabel("") + " · پانسیون آموزشی ۱٬۵۰۰٬۰۰۰") << "the course in full, not its fee";
  RolePackageTile tile(groomer, RolePackage::fromJson(groomer, json(R"({"name": "بسته", "price": 5})")), true);
  QSignalSpy removed(&tile, &RolePackageTile::removeRequested);
  Q_EMIT tile.removeButton()->pressed();
  EXPECT_EQ(removed.count(), 1);
}

}  // namespace
}  // namespace brivel
