// Renders every toast kind, a snack bar, the hints and both dialogs in the light and the dark
// appearance, and checks that each surface takes the colour of the appearance shown. With
// BRIVEL_RENDER_DIR set the pictures are written there as PNG, to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "app/core/design/app_fonts.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_toast.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;

// Gives fixed answers in place of the real desktop's settings. It reports light in both runs, so
// the Dark run gets its appearance only from the mode that SetUp sets.
class StillDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return true; }
  bool animationsDisabled() override { return false; }
};

// The parameter is the appearance: true for light, false for dark. Theme mode, palette, style
// sheet, font and motion clock are shared by the whole process, so SetUp sets each of them again
// before a test and nothing may rely on what the test before it left behind.
class OverlaysRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    QFont font(loadAppFonts());
    font.setPixelSize(AppTextStyles::size13.pixelSize);
    QApplication::setFont(font);
    light_ = GetParam();
    runTask(controller_.setMode(light_ ? ThemeMode::Light : ThemeMode::Dark));
    // The query is static although the mode was set on this test's controller. A mismatch ends
    // SetUp here and the test body is not run, so no colour is compared against the wrong
    // appearance.
    ASSERT_EQ(ThemeController::isLight(), light_);
    const AppTheme theme = AppTheme::build(light_);
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
  }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  std::unique_ptr<QWidget> window(QSize size) {
    auto w = std::make_unique<QWidget>();
    w->setAutoFillBackground(true);
    w->resize(size);
    return w;
  }

  // Returns what the window looks like once it is exposed and its pending events, layout among
  // them, have run. The exposure check is an EXPECT because a fatal ASSERT cannot be used in a
  // function that returns a value.
  QImage shot(QWidget& w, const QString& name) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    const QImage image = w.grab().toImage();
    const QString dir = qEnvironmentVariable("BRIVEL_RENDER_DIR");
    if (!dir.isEmpty()) {
      QDir().mkpath(dir);
      // The appearance is part of the name, so the two runs do not overwrite each other: "confirm"
      // becomes confirm-light.png and confirm-dark.png.
      image.save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, light_ ? QStringLiteral("light") : QStringLiteral("dark"))));
    }
    return image;
  }

  // The colour inside `part` a few pixels from its left edge, half way down.
  static QColor inside(const QImage& image, const QWidget* part, const QWidget* window) {
    // `window` has to be an ancestor of `part` for mapTo to work. A grabbed image counts device
    // pixels, so the point is scaled: at a ratio of 2, (22, 40) in the window is read at (44, 80).
    const QPoint at = part->mapTo(window, QPoint(6, part->height() / 2));
    return image.pixelColor(at * image.devicePixelRatio());
  }

  // Declared before the controller that is given it, so it is built first and destroyed last.
  StillDesktop desktop_;
  ThemeController controller_{nullptr, desktop_};
  bool light_ = false;
};

TEST_P(OverlaysRenderTest, ToastsSnackBarAndHintsTakeTheAppearanceShown) {
  auto w = window({600, 860});
  auto* column = new QVBoxLayout(w.get());
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  QList<AppToast*> toasts;
  // By their wording these infer success, error, warning, info and error again, so each kind is
  // drawn once and a long text is drawn as well.
  for (const QString& message : {QStringLiteral("با موفقیت ذخیره شد."), QStringLiteral("ثبت انجام نشد."), QStringLiteral("لطفاً عنوان سابقه بالینی را وارد کنید."),
                                 QStringLiteral("در حال بارگذاری"), QStringLiteral("دریافت لیست دلایل لغو با خطا مواجه شد. لطفاً اتصال اینترنت را بررسی و دوباره تلاش کنید.")}) {
    // Made without a parent; adding it to the column hands it to the window, which deletes it.
    toasts.append(new AppToast(message, inferToastType(message)));
    column->addWidget(toasts.last());
  }
  AppSnackBarArgs undo;
  // The callback can stay empty because nothing presses the button here.
  undo.action = AppSnackBarAction{QStringLiteral("بازگردانی"), {}};
  AppSnackBar* bar = appSnackBar(QStringLiteral("سفارش حذف شد."), undo);
  column->addWidget(bar);
  const QString hintText = QStringLiteral("ساعت کاری هر روز را جدا وارد کنید؛ روزهایی که خالی بمانند در تقویم نوبت بسته نشان داده می\u200cشوند و مشتری نمی\u200cتواند آن روز را انتخاب کند.");
  QList<AppHint*> hints;
  for (AppHintTone tone : {AppHintTone::warning, AppHintTone::info, AppHintTone::error, AppHintTone::success}) {
    hints.append(new AppHint(hintText, tone));
    column->addWidget(hints.last());
  }
  column->addStretch();
  const QImage image = shot(*w, QStringLiteral("toasts"));

  // Every kind is held to the same raised surface: the kind must not tint the card itself.
  for (const AppToast* toast : toasts) EXPECT_EQ(inside(image, toast, w.get()), AppColors::surfaceRaised.resolved());
  EXPECT_EQ(inside(image, bar, w.get()), AppColors::surfaceRaised.resolved());
  for (const AppHint* hint : hints) {
    // The tone at 8 % over the window's background.
    const QColor tone = AppHint::colorOf(hint->tone()).resolved();
    const QColor back = AppColors::background.resolved();
    const QColor got = inside(image, hint, w.get());
    // With a background of 255 and a tone of 55 the blend is 255 - 200 * 0.08 = 239, and 237 to
    // 241 passes. The margin of 2 leaves room for rounding in 8-bit channels.
    EXPECT_NEAR(got.red(), back.red() + (tone.red() - back.red()) * 0.08, 2);
    EXPECT_NEAR(got.green(), back.green() + (tone.green() - back.green()) * 0.08, 2);
    EXPECT_NEAR(got.blue(), back.blue() + (tone.blue() - back.blue()) * 0.08, 2);
  }
}

// Each scene opens a dialog whose task stays unfinished while the picture is taken; the dialog is
// then dismissed and the task run to its end.
TEST_P(OverlaysRenderTest, DialogsTakeTheAppearanceShown) {
  struct Scene {
    const char* name;
    QSize size;
    std::function<QCoro::Task<void>(QWidget*)> open;
  };
  const QJsonObject body{
      {QStringLiteral("isSuccess"), false},
      {QStringLiteral("message"), QStringLiteral("ذخیره تنظیمات انجام نشد.")},
      {QStringLiteral("data"), QJsonObject{{QStringLiteral("mobile"), QStringLiteral("[redacted]")}, {QStringLiteral("centerId"), 42}}},
  };
  const ApiFailure failure(QStringLiteral("ذخیره تنظیمات انجام نشد."), QStringLiteral("PUT"), QStringLiteral("/api/Clinic/Settings?mobile=…"), 400,
                           ApiFailure::safeBody(body), QStringLiteral("badResponse"));
  const Scene scenes[] = {
      {"confirm", {800, 500},
       [](QWidget* w) -> QCoro::Task<void> {
         // A local of the coroutine, so it lives in the coroutine's frame until the dialog has
         // been answered.
         ConfirmArgs args;
         args.title = QStringLiteral("خروج از حساب");
         args.message = QStringLiteral("از حساب کاربری خارج می\u200cشوید و برای ورود دوباره کد یا رمز لازم است.");
         args.confirmLabel = QStringLiteral("خروج");
         co_await confirmAppAction(w, args);
       }},
      {"confirm-plain", {800, 500},
       [](QWidget* w) -> QCoro::Task<void> {
         ConfirmArgs args;
         args.title = QStringLiteral("ثبت نوبت");
         args.message = QStringLiteral("نوبت برای ساعت ۱۰:۳۰ ثبت شود؟");
         args.confirmLabel = QStringLiteral("ثبت");
         args.destructive = false;
         co_await confirmAppAction(w, args);
       }},
      {"error", {1000, 700}, [&failure](QWidget* w) { return showApiErrorDialog(w, failure, QStringLiteral("خطای ذخیره تنظیمات کلینیک")); }},
      {"error-narrow", {400, 800}, [&failure](QWidget* w) { return showApiErrorDialog(w, failure, QStringLiteral("خطای ذخیره تنظیمات کلینیک")); }},
  };
  for (const Scene& scene : scenes) {
    auto w = window(scene.size);
    // Has to exist before the scene opens, since the dialog's card is placed in this host's top
    // layer.
    auto* host = new WindowOverlayHost(w.get());
    w->show();
    // A QCoro task starts running when it is called, so the dialog is already up when this
    // returns.
    auto closed = scene.open(w.get());
    const QImage image = shot(*w, QString::fromLatin1(scene.name));
    const QWidget* card = w->findChild<QWidget*>(QStringLiteral("overlayCard"));
    ASSERT_NE(card, nullptr) << scene.name;
    EXPECT_EQ(inside(image, card, w.get()), AppColors::surface.resolved()) << scene.name;
    // The confirm scenes have no report panel, so its absence is not a failure.
    if (const QWidget* panel = w->findChild<QWidget*>(QStringLiteral("apiErrorReportPanel"))) {
      EXPECT_EQ(inside(image, panel, w.get()), AppColors::background.resolved()) << scene.name;
    }
    // dismiss takes a widget from inside the dialog, here the first item of the card's layout.
    OverlayHost::dismiss(host->topLayer()->findChild<QWidget*>(QStringLiteral("overlayCard"))->layout()->itemAt(0)->widget());
    // Finishes the coroutine before the window it was opened on is destroyed at the end of this
    // round.
    runTask(std::move(closed));
  }
}

// The report view keeps its colours in a style sheet, so a flip must reach it while it is open.
TEST_P(OverlaysRenderTest, AnOpenReportTakesTheNewColoursWhenTheThemeFlips) {
  auto w = window({1000, 700});
  new WindowOverlayHost(w.get());
  w->show();
  const ApiFailure failure(QStringLiteral("ناموفق"), QStringLiteral("GET"), QStringLiteral("/api/x"), 500, QStringLiteral("{}"));
  auto closed = showApiErrorDialog(w.get(), failure, QStringLiteral("خطا"));
  auto* view = w->findChild<QTextEdit*>(QStringLiteral("apiErrorReport"));
  ASSERT_NE(view, nullptr);
  // Style sheet colours reach a widget's palette when it is polished, so both readings of the
  // palette force that first.
  view->ensurePolished();
  EXPECT_EQ(view->palette().color(QPalette::Text), AppColors::textPrimary.resolved());

  // The same order as in SetUp: the mode first, then the palette and style sheet built for it.
  runTask(controller_.setMode(light_ ? ThemeMode::Dark : ThemeMode::Light));
  const AppTheme flipped = AppTheme::build(!light_);
  QApplication::setPalette(flipped.palette);
  qApp->setStyleSheet(flipped.styleSheet);
  view->ensurePolished();
  EXPECT_EQ(view->palette().color(QPalette::Text), AppColors::textPrimary.resolved());
  // Compares with the colour of the starting appearance. Without this the check above would also
  // pass if the flip had changed nothing.
  EXPECT_NE(AppColors::textPrimary.resolved(), light_ ? AppColors::textPrimary.light() : AppColors::textPrimary.dark());
  OverlayHost::dismiss(view);
  runTask(std::move(closed));
}

INSTANTIATE_TEST_SUITE_P(Appearances, OverlaysRenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Light") : std::string("Dark"); });

}  // namespace
}  // namespace brivel
