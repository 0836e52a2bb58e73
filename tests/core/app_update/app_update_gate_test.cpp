// The update gate against the stand-in file host: when the card shows and whether it can be put
// away, installing in the app, what a failure offers, and when checks run.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/core/app_update/data/app_update_repository.h"
#include "app/core/app_update/presentation/app_update_card.h"
#include "app/core/app_update/presentation/app_update_gate.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_toast.h"
#include "backend/routes/app_update_routes.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_process_launcher.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using backend::DevRelease;

// Expected after a file fails verification. It asks for another try later and says nothing of the
// browser, while kDownloadFailed points to the browser button. The tests compare whole strings, so
// a new wording in the app has to be copied here.
const QString kUnverified = QStringLiteral("نصب خودکار این نسخه ممکن نیست چون فایل آن تأیید نشد؛ کمی بعد دوباره تلاش کنید.");
const QString kDownloadFailed = QStringLiteral(
    "دانلود و نصب خودکار انجام نشد. اتصال اینترنت را بررسی کنید؛ می\u200cتوانید با دکمه\u200cی پایین از مرورگر هم دانلود کنید.");

class AppUpdateGateTest : public test::BackendFixture {
 protected:
  void SetUp() override {
    test::BackendFixture::SetUp();
    // A fatal failure in SetUp() keeps the test body from running, so no test downloads into a
    // folder that was never created.
    ASSERT_TRUE(folder.isValid());
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    host = std::make_unique<test::RecordingOverlayHost>(window.get());
    // A test that needs an unreadable version resets this before makeGate(), which copies the
    // value.
    installed = InstalledAppVersion::parse(backend::devInstalledVersion(), QString::number(backend::devInstalledBuild()));
  }
  void TearDown() override {
    // The gate goes first, while the overlay host, the window, the clock and the launcher it was
    // given still exist. A test may already have deleted it; the QPointer is then null and
    // deleting null does nothing.
    delete gate.data();
    host.reset();
    window.reset();
  }

  // Builds a gate over a fresh page. The parent owns the gate, so a second call leaves the earlier
  // gate alive unless the test deletes it first, as the table of unverifiable files does.
  AppUpdateGate* makeGate(bool loopbackHttp = true, QWidget* parent = nullptr) {
    AppUpdateRepositoryOptions repository;
    repository.fileBaseUrl = backend().fileUrl();
    repository.keySource = &backend::devUpdatePublicKey;
    repository.clock = &clock;
    AppUpdateGateOptions options;
    options.repository = std::make_shared<AppUpdateRepository>(repository);
    // Copied here, so a later change to `installed` does not reach a gate already made. The lambda
    // is a coroutine and its capture lives in the closure, not in the coroutine's frame, so the
    // stored function has to outlive each task it starts.
    const std::optional<InstalledAppVersion> version = installed;
    options.installedVersion = [version]() -> QCoro::Task<std::optional<InstalledAppVersion>> { co_return version; };
    // The same clock stamps the repository's requests, so one advance() moves the retry timers and
    // the request times together.
    options.timers = &clock;
    options.installer.download.folder = folder.path();
    options.installer.download.allowLoopbackHttp = loopbackHttp;
    options.installer.launcher = &launcher;
    options.installer.signerThumbprints = QStringList();
    options.openUrl = [this](const QUrl& url) {
      // Recorded before the result is returned, so `opened` counts failed attempts too.
      opened << url;
      return openSucceeds;
    };
    // The tests pass the application state in through setApplicationState(); real focus changes on
    // the machine must not add checks of their own to the counted requests.
    options.followApplicationState = false;
    page = new QWidget;
    gate = new AppUpdateGate(page, options, parent ? parent : window.get());
    // No layout holds the gate in the fixture's window, so it gets its size by hand.
    gate->resize(window->size());
    return gate;
  }

  // Returns once the check has finished, so status and layers can be read on the next line without
  // waiting.
  void check() { test::runTask(gate->check()); }
  // Null when no layer is up or the top one holds something else.
  AppUpdateCard* card() const { return qobject_cast<AppUpdateCard*>(host->topContent()); }
  // Finds a part by its object name, so the names used in the tests must match those the card
  // sets. The result is null without a card, and most callers dereference it directly; they need a
  // card on top.
  template <typename T>
  T* part(const char* name) const {
    return card() ? card()->findChild<T*>(QLatin1String(name)) : nullptr;
  }
  // Starts the button's action and does not wait for its end; follow it with waitIdle() when a
  // download is expected. A fatal assertion here leaves only this helper, and the calling test
  // goes on.
  void press() {
    ASSERT_NE(part<QPushButton>("updateButton"), nullptr);
    part<QPushButton>("updateButton")->click();
  }
  // Can follow press() directly: the gate is already busy when the click returns, as the slow
  // download test asserts, so this does not end before the work has begun.
  void waitIdle() { ASSERT_TRUE(test::waitUntil([this] { return !gate->isBusy(); })); }
  int requestsEndingWith(const QString& suffix) const {
    int n = 0;
    // Adds a bool, so each matching entry counts as one. Requests answered with an injected 503
    // are in the log as well and count like the others.
    for (const auto& entry : backend().requestLog()) n += entry.path.endsWith(suffix, Qt::CaseInsensitive);
    return n;
  }
  // The signature's path ends in ".sig" and so is not counted; one check that reaches the host
  // adds exactly one here.
  int manifestRequests() const { return requestsEndingWith(QStringLiteral("app-version.json")); }
  int installerRequests() const { return requestsEndingWith(QStringLiteral(".exe")); }
  // A toast may be gone by the time it is read; its guarded pointer is then null and so is the
  // result.
  AppToast* lastToast() const { return host->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host->toasts.last().data()); }
  static backend::FaultRule failing(const QString& path, int times = 1) {
    // The rule is used up after `times` matching requests, and the host then answers normally.
    // With 2, the first two requests fail and the third succeeds.
    backend::FaultRule rule;
    rule.path = path;
    rule.status = 503;
    rule.times = times;
    return rule;
  }

  QTemporaryDir folder;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<test::RecordingOverlayHost> host;
  // The gate keeps pointers to this clock and to the launcher. Both are destroyed with the
  // fixture, after TearDown() has deleted the gate.
  test::ManualClock clock;
  test::FakeProcessLauncher launcher;
  std::optional<InstalledAppVersion> installed;
  QList<QUrl> opened;
  bool openSucceeds = true;
  // Guarded, because the gate may delete its page when setChild() replaces it.
  QPointer<QWidget> page;
  // Owned by its parent widget; the guard turns null however the gate is deleted.
  QPointer<AppUpdateGate> gate;
};

TEST_F(AppUpdateGateTest, AnOptionalReleaseCanBePutAwayUntilAManualCheckOrAnotherRelease) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  makeGate();
  check();
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::available);
  // `shown` counts the layers ever shown and layerCount() those still up. Together they tell a
  // card that stayed from one that was closed and shown again.
  ASSERT_EQ(host->shown.size(), 1);
  EXPECT_TRUE(host->shown[0].dialog.dismissible);
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(part<QLabel>("updateTitle")->text(), QStringLiteral("نسخه جدید بریول آماده است"));
  EXPECT_TRUE(part<QLabel>("updateVersions")->text().contains(backend::devNewerVersion()));
  EXPECT_EQ(part<QLabel>("updateNotes")->text().count(QStringLiteral("• ")), 3);
  // isHidden() rather than isVisible(): a widget is visible only when its ancestors are shown, and
  // this test never shows the window.
  EXPECT_TRUE(part<QLabel>("updateForcedWarning")->isHidden());
  EXPECT_FALSE(part<QPushButton>("updateLater")->isHidden());
  EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("دانلود و بهروزرسانی"));

  part<QPushButton>("updateLater")->click();
  EXPECT_TRUE(gate->isDismissed());
  EXPECT_EQ(host->layerCount(), 0);
  // A periodic or resumed re-check of the same release keeps it put away.
  check();
  EXPECT_EQ(host->shown.size(), 1);
  // So does a new page stack under the gate (the root view's rebuild on a theme flip).
  gate->setChild(new QWidget);
  // Both outcomes are accepted, an old page deleted at once or one kept hidden until later.
  EXPECT_TRUE(page.isNull() || page->isHidden());
  check();
  EXPECT_TRUE(gate->isDismissed());
  EXPECT_EQ(host->shown.size(), 1);
  // checkForUpdates() looks for the gate above the page it is given, so the replaced page can no
  // longer serve.
  page = gate->child();

  // The release is the same one that was put away; only the manual request brings its card back,
  // where the two plain checks before it did not.
  test::runTask(AppUpdateGate::checkForUpdates(page));
  EXPECT_EQ(host->layerCount(), 1);
  // A tap on the dimmed window puts it away as well.
  host->dismissTop();
  EXPECT_TRUE(gate->isDismissed());
  EXPECT_EQ(host->layerCount(), 0);

  // Another digest is another release.
  backend::setDevRelease(backend().state(), DevRelease::WrongDigest);
  // The digest is compared with the file only when it is downloaded, so a release whose digest is
  // wrong is still offered by a check.
  check();
  EXPECT_FALSE(gate->isDismissed());
  EXPECT_EQ(host->layerCount(), 1);
}

TEST_F(AppUpdateGateTest, AReleaseAboveTheMinimumCannotBePutAway) {
  backend::setDevRelease(backend().state(), DevRelease::Forced);
  makeGate();
  check();
  EXPECT_TRUE(gate->viewModel()->forced());
  ASSERT_EQ(host->shown.size(), 1);
  // The layer's flag, the hidden button and the visible warning have to agree: the flag governs a
  // tap outside the card, the button the way out inside it.
  EXPECT_FALSE(host->shown[0].dialog.dismissible);
  EXPECT_TRUE(part<QPushButton>("updateLater")->isHidden());
  EXPECT_FALSE(part<QLabel>("updateForcedWarning")->isHidden());
  // Should the layer end anyway, the card comes straight back.
  host->dismissTop();
  EXPECT_FALSE(gate->isDismissed());
  EXPECT_EQ(host->layerCount(), 1);
}

TEST_F(AppUpdateGateTest, AVerifiedInstallerIsStartedSilentlyAndTheAppEnds) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  makeGate();
  check();
  press();
  // Waits for the quit and not for waitIdle(), because the gate stays in the installing stage
  // after a successful start.
  ASSERT_TRUE(test::waitUntil([this] { return launcher.quits == 1; }));
  ASSERT_EQ(launcher.calls.size(), 1);
  EXPECT_TRUE(launcher.calls[0].program.endsWith(QStringLiteral("BrivelProviderSetup.exe")));
  // The expected switches come from the installer class itself, so this shows that they are passed
  // on unchanged, not which ones they are.
  EXPECT_EQ(launcher.calls[0].arguments, WindowsUpdateInstaller::installerSwitches());
  EXPECT_EQ(gate->stage(), AppUpdateGate::Stage::installing);
  EXPECT_EQ(gate->buttonLabel(), QStringLiteral("در حال نصب و باز کردن دوباره..."));
  // Exactly one file: the installer has to remain for the started process, and no partial download
  // may lie beside it.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("BrivelProviderSetup.exe")});
}

// Pins the fault where a file that failed verification was recommended for installing by hand.
TEST_F(AppUpdateGateTest, AFileThatCannotBeVerifiedIsNeverOfferedInTheBrowser) {
  // `loopbackHttp` goes to makeGate(). `downloads` tells when the refusal comes: true when the
  // file must be fetched before it can be judged, false when the address or the manifest already
  // rules it out.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool loopbackHttp;
    bool downloads;
  };
  const Case cases[] = {
      {"digest mismatch", [] { backend::setDevRelease(backend().state(), DevRelease::WrongDigest); }, true, true},
      {"truncated file", [] { backend::setDevRelease(backend().state(), DevRelease::Truncated); }, true, true},
      {"plain http address", [] { backend::setDevRelease(backend().state(), DevRelease::Newer); }, false, false},
      {"no digest in the manifest",
       [this] {
         // QJsonObject values are copies, so removing the digest changes only the innermost one.
         // Each level has to be inserted back into its parent, windows into platforms and
         // platforms into the manifest, or the published manifest would still carry it.
         QJsonObject manifest = QJsonDocument::fromJson(backend::devReleaseManifest(DevRelease::Newer, file().toString())).object();
         QJsonObject platforms = manifest.value(QStringLiteral("platforms")).toObject();
         QJsonObject windows = platforms.value(QStringLiteral("windows")).toObject();
         windows.remove(QStringLiteral("sha256"));
         platforms.insert(QStringLiteral("windows"), windows);
         manifest.insert(QStringLiteral("platforms"), platforms);
         backend().files().put(QLatin1String(backend::kDevManifestPath), QJsonDocument(manifest).toJson());
       },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's requests, so the counts below start at zero. It has to come
    // before arrange(), or it would wipe the release just set.
    backend().reset();
    opened.clear();
    // The previous gate must go before the next is made, or its card would still be in the window.
    delete gate.data();
    c.arrange();
    makeGate(c.loopbackHttp);
    check();
    ASSERT_NE(card(), nullptr);
    press();
    waitIdle();
    EXPECT_EQ(gate->errorText(), kUnverified);
    EXPECT_EQ(part<QLabel>("updateError")->text(), kUnverified);
    EXPECT_FALSE(gate->offersBrowser());
    EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("تلاش دوباره"));
    EXPECT_EQ(gate->stage(), AppUpdateGate::Stage::idle);
    EXPECT_EQ(installerRequests(), c.downloads ? 1 : 0);

    // The retry tries the file again; the browser is never handed an unverified file.
    press();
    waitIdle();
    EXPECT_TRUE(opened.isEmpty());
    // The total is now two for the cases that download: the retry fetches the whole file again and
    // does not reuse the rejected one.
    EXPECT_EQ(installerRequests(), c.downloads ? 2 : 0);
    EXPECT_EQ(gate->errorText(), kUnverified);
    EXPECT_TRUE(launcher.calls.isEmpty());
    // A rejected installer must not remain on disk, where it could still be run by hand.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
  }
}

// Pins the card that, grown by an error line under the overlay of a root view inside the window
// (the host's arrangement), was sized for unwrapped text and kept scrolling a line short; it
// showed in about one run of four.
TEST_F(AppUpdateGateTest, TheCardGrowsWithItsErrorLineUnderARootViewsOverlay) {
  backend::setDevRelease(backend().state(), DevRelease::WrongDigest);
  // As in the host: its window's content holds the root view in a layout, the gate deeper down.
  QWidget top;
  top.resize(900, 720);
  auto* content = new QVBoxLayout(&top);
  content->setContentsMargins(0, 0, 0, 0);
  auto* root = new QWidget;
  content->addWidget(root);
  // The gate lies under this root, so its card goes to this overlay and not to the fixture's
  // recording host. That is why the card is searched from `root` below and card() and press() are
  // not used.
  new WindowOverlayHost(root);
  auto* rootLayout = new QVBoxLayout(root);
  rootLayout->setContentsMargins(0, 0, 0, 0);
  auto* wrapper = new QWidget;
  rootLayout->addWidget(wrapper);
  auto* wrapperLayout = new QVBoxLayout(wrapper);
  wrapperLayout->setContentsMargins(0, 0, 0, 0);
  // Here the layout sets the gate's size and overrides the one makeGate() gave it.
  makeGate(true, wrapper);
  wrapperLayout->addWidget(gate);
  top.show();
  check();
  auto* shown = root->findChild<AppUpdateCard*>();
  ASSERT_NE(shown, nullptr);
  // The height taken next is the base of the comparison, so the first layout must have run.
  ASSERT_TRUE(test::waitUntil([&] { return shown->height() > 0; }));
  const int before = shown->height();
  shown->findChild<QPushButton*>(QStringLiteral("updateButton"))->click();
  waitIdle();
  // Without an error line nothing could grow, and the wait below would fail for the wrong reason.
  ASSERT_TRUE(gate->errorText().has_value());
  // Taller by the error line, and all of it in view without scrolling.
  EXPECT_TRUE(test::waitUntil([&] { return shown->height() > before && shown->verticalScrollBar()->maximum() == 0; }))
      << "height " << shown->height() << " (was " << before << "), scrolls by " << shown->verticalScrollBar()->maximum();
  // Deleted while its overlay host still exists; otherwise both would go down together with `top`
  // at the end of the test.
  delete gate.data();
}

TEST_F(AppUpdateGateTest, ANetworkFailureOffersTheDownloadInTheBrowser) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  // Only the installer fails. The manifest and its signature are served normally, so the card
  // comes up first.
  backend().addFault(failing(QStringLiteral("/StaticFile/releases/provider/*.exe")));
  makeGate();
  check();
  press();
  waitIdle();
  EXPECT_EQ(gate->errorText(), kDownloadFailed);
  EXPECT_TRUE(gate->offersBrowser());
  EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("دانلود از مرورگر"));

  openSucceeds = false;
  // The button now opens the browser in place of the download. That happens within the click, so
  // there is nothing to wait for.
  press();
  EXPECT_EQ(gate->errorText(), QStringLiteral("لینک دانلود باز نشد. اتصال اینترنت را بررسی و دوباره تلاش کنید."));
  EXPECT_TRUE(gate->offersBrowser());
  // The failed attempt is recorded too, which makes the next one `opened[1]`.
  ASSERT_EQ(opened.size(), 1);

  openSucceeds = true;
  press();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], gate->viewModel()->release()->url());
  // Handed over: an optional card goes away.
  EXPECT_TRUE(gate->isDismissed());
  EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(AppUpdateGateTest, AForcedCardStaysAfterTheBrowserHandOver) {
  backend::setDevRelease(backend().state(), DevRelease::Forced);
  backend().addFault(failing(QStringLiteral("/StaticFile/releases/provider/*.exe")));
  makeGate();
  check();
  press();
  waitIdle();
  // The first press used up the download failure; this one hands the address to the browser.
  press();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(host->layerCount(), 1);
  EXPECT_FALSE(gate->isDismissed());
}

TEST_F(AppUpdateGateTest, AnInstallerThatCannotStartSaysWhy) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  launcher.startFailure = QStringLiteral("برنامه نصب باز نشد. دوباره تلاش کنید.");
  makeGate();
  check();
  press();
  waitIdle();
  EXPECT_EQ(gate->errorText(), *launcher.startFailure);
  // The app may end only once the installer has started; otherwise the user would be left with
  // neither.
  EXPECT_EQ(launcher.quits, 0);
  EXPECT_EQ(gate->stage(), AppUpdateGate::Stage::idle);
  // The file had passed verification before the start failed, so the browser is offered here,
  // unlike for an unverifiable file.
  EXPECT_TRUE(gate->offersBrowser());
}

TEST_F(AppUpdateGateTest, AFailedCheckIsRetriedEveryMinuteOnlyInTheForeground) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  // Two failures: one for the first check and one for the retry after a minute. The third request
  // succeeds.
  backend().addFault(failing(QStringLiteral("/StaticFile/releases/provider/app-version.json"), 2));
  makeGate();
  check();
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::failed);
  EXPECT_EQ(gate->viewModel()->errorText(),
            QStringLiteral("دریافت اطلاعات بهروزرسانی انجام نشد؛ اتصال را بررسی و دوباره تلاش کنید."));
  // A failed automatic check shows no card; its error is only kept in the view model.
  EXPECT_EQ(host->shown.size(), 0);

  // 59 seconds and then 1 more put the retry at exactly 60 seconds after the failure.
  clock.advance(std::chrono::seconds(59));
  EXPECT_EQ(manifestRequests(), 1);
  clock.advance(std::chrono::seconds(1));
  // The clock fires the retry at once, but its requests run over real HTTP, so the result needs a
  // wait.
  ASSERT_TRUE(test::waitUntil([this] { return !gate->viewModel()->isChecking(); }));
  EXPECT_EQ(manifestRequests(), 2);
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::failed);

  gate->setApplicationState(Qt::ApplicationInactive);
  // Three retry periods pass without a request while the app is in the background.
  clock.advance(std::chrono::seconds(180));
  EXPECT_EQ(manifestRequests(), 2);
  // Back in the foreground: a check at once.
  gate->setApplicationState(Qt::ApplicationActive);
  ASSERT_TRUE(test::waitUntil([this] { return gate->viewModel()->status() == AppUpdateStatus::available; }));
  EXPECT_EQ(manifestRequests(), 3);
  EXPECT_EQ(host->layerCount(), 1);
}

TEST_F(AppUpdateGateTest, AFailedRecheckKeepsTheOfferedCardAndIsNotRetried) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  makeGate();
  check();
  // Added after the first check, so only the second one meets it.
  backend().addFault(failing(QStringLiteral("/StaticFile/releases/provider/app-version.json")));
  check();
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::available);
  // The error is kept beside the offer; the status stays available and the same layer stays up.
  EXPECT_TRUE(gate->viewModel()->errorText().has_value());
  EXPECT_EQ(host->layerCount(), 1);
  EXPECT_EQ(host->shown.size(), 1);
  const int before = manifestRequests();
  // Two retry periods, in which a check with nothing to show would have been repeated.
  clock.advance(std::chrono::seconds(120));
  EXPECT_EQ(manifestRequests(), before);

  // A later check that finds nothing newer withdraws the offer.
  backend::setDevRelease(backend().state(), DevRelease::Current);
  check();
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::unavailable);
  EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(AppUpdateGateTest, ManualChecksReportWhatTheyFound) {
  // No release is set, so the fresh host has nothing newer to report.
  makeGate();
  test::runTask(AppUpdateGate::checkForUpdates(page));
  ASSERT_NE(lastToast(), nullptr);
  EXPECT_EQ(lastToast()->message(), QStringLiteral("نسخهٔ نصب\u200cشده ") + backend::devInstalledVersion() + QStringLiteral("، بیلد ") +
                                        QString::number(backend::devInstalledBuild()) +
                                        QStringLiteral(" است؛ نسخهٔ جدیدتری منتشر نشده است."));
  EXPECT_EQ(lastToast()->type(), ToastType::info);

  backend::setDevRelease(backend().state(), DevRelease::BadSignature);
  test::runTask(AppUpdateGate::checkForUpdates(page));
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::failed);
  ASSERT_NE(lastToast(), nullptr);
  EXPECT_EQ(lastToast()->message(), QStringLiteral("اطلاعات بهروزرسانی تأیید نشد؛ کمی بعد دوباره بررسی کنید."));
  EXPECT_EQ(lastToast()->type(), ToastType::warning);
  EXPECT_EQ(host->shown.size(), 0);

  // A page with no gate above it checks nothing.
  backend().clearRequestLog();
  auto* lonely = new QWidget;
  QWidget otherWindow;
  // Bound to the page's own window, so the warning is looked for there and not in the gate's
  // window.
  test::RecordingOverlayHost otherHost(&otherWindow);
  lonely->setParent(&otherWindow);
  test::runTask(AppUpdateGate::checkForUpdates(lonely));
  ASSERT_EQ(otherHost.toasts.size(), 1);
  auto* warning = qobject_cast<AppToast*>(otherHost.toasts[0].data());
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message(), QStringLiteral("بررسی بهروزرسانی در این صفحه در دسترس نیست."));
  EXPECT_EQ(warning->type(), ToastType::warning);
  EXPECT_EQ(manifestRequests(), 0);
}

TEST_F(AppUpdateGateTest, AnUnreadableInstalledVersionFailsTheCheckWithoutARequest) {
  // Has to precede makeGate(), which copies the value.
  installed.reset();
  makeGate();
  test::runTask(AppUpdateGate::checkForUpdates(page));
  EXPECT_EQ(gate->viewModel()->status(), AppUpdateStatus::failed);
  ASSERT_NE(lastToast(), nullptr);
  EXPECT_EQ(lastToast()->message(), QStringLiteral("خواندن نسخهٔ نصب\u200cشده انجام نشد؛ دوباره تلاش کنید."));
  // Without an installed version there is nothing to compare a release with, so the check ends
  // before the manifest is fetched.
  EXPECT_EQ(manifestRequests(), 0);
}

TEST_F(AppUpdateGateTest, DuringADownloadNoCheckStartsAndTheCardRedrawsOncePerPercent) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  makeGate();
  check();
  backend::FaultRule slow;
  slow.path = QStringLiteral("/StaticFile/releases/provider/*.exe");
  // Holds the installer back long enough for the busy state to be examined while the download is
  // under way.
  slow.delayMs = 400;
  backend().addFault(slow);
  press();
  ASSERT_TRUE(gate->isBusy());
  EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("در حال دانلود..."));
  EXPECT_FALSE(part<QPushButton>("updateButton")->isEnabled());

  const int checks = manifestRequests();
  // A manual check and a return to the foreground both start a check at other times; neither may
  // do so now.
  test::runTask(AppUpdateGate::checkForUpdates(page));
  gate->setApplicationState(Qt::ApplicationInactive);
  gate->setApplicationState(Qt::ApplicationActive);
  EXPECT_EQ(manifestRequests(), checks);

  const int before = card()->redraws();
  // Progress is fed in by hand, as real download steps cannot be timed. The values are 42.1, 42.5
  // and 42.9 percent and all are cut to 42, so one redraw is enough; rounding would reach 43 and
  // redraw again.
  for (double fraction : {0.421, 0.425, 0.429}) gate->onDownloadProgress(fraction);
  EXPECT_EQ(card()->redraws(), before + 1);
  EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("در حال دانلود ۴۲٪"));
  EXPECT_FALSE(part<QProgressBar>("updateProgress")->isHidden());
  // No fraction means that the share is unknown, and the label returns to its form without a
  // percentage.
  gate->onDownloadProgress(std::nullopt);
  EXPECT_EQ(part<QPushButton>("updateButton")->text(), QStringLiteral("در حال دانلود..."));

  // Lets the download end before the fixture takes the gate down.
  ASSERT_TRUE(test::waitUntil([this] { return launcher.quits == 1; }));
}

TEST_F(AppUpdateGateTest, TheFirstCheckRunsAfterTheFirstFrame) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  makeGate();
  EXPECT_EQ(manifestRequests(), 0);
  // Showing the window triggers the check; creating the gate does not. The other tests leave the
  // fixture's window unshown, so their counts contain only the checks they start.
  window->show();
  ASSERT_TRUE(test::waitUntil([this] { return host->layerCount() == 1; }));
  EXPECT_EQ(manifestRequests(), 1);
}

}  // namespace
}  // namespace brivel
