/*
 * Builds the sign-in page and keeps the step it shows in line with the state of its cubit. A
 * step's signals go to the cubit or change the page's own fields; each published state comes back
 * through onState(), which does the one-time reactions and then lets redraw() choose the step by a
 * string key. A step is rebuilt when that key changes, so loading and errors leave the current one
 * and its input in place. Typed texts are held by the page and handed to new steps, because a step
 * is thrown away when it is replaced. The widget tree has to stand before the first applyWidth()
 * and redraw(), which use it unchecked.
 */
#include "app/features/auth/presentation/pages/login_page.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

#include "app/core/app_update/domain/installed_app_version.h"
#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/app_animated_background.h"
#include "app/core/motion/blur_text.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/motion/word_rotate.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/brivel_logo.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/presentation/widgets/forgot_password_step.h"
#include "app/features/auth/presentation/widgets/login_steps.h"

namespace brivel {
namespace {

// The brand panel keeps one dark look in both themes; its colours are the dark values of the
// theme's own pairs.
const AdaptiveColor kPanelGround = AdaptiveColor::fixed(AppColors::background.darkRgba());
const AdaptiveColor kPanelText = AdaptiveColor::fixed(AppColors::textPrimary.darkRgba());
const AdaptiveColor kPanelOrange = AdaptiveColor::fixed(AppColors::orange.darkRgba());
const AdaptiveColor kPanelBlue = AdaptiveColor::fixed(AppColors::brand.darkRgba());
const AdaptiveColor kPanelViolet = AdaptiveColor::fixed(AppColors::violet.darkRgba());

// The texts the page shows at once, in their styles: built from here and handed to the start,
// which measures them ahead (LoginPage::firstTexts()).
struct FirstTexts {
  // The line height is changed on a local copy, so the shared size24 style stays as it is for
  // other users.
  AppTextSample sentence{[] {
                           AppTextStyle headline = AppTextStyles::size24.c(kPanelText);
                           headline.lineHeight = 1.6;
                           return headline;
                         }(),
                         QStringLiteral("همه\u200cی خدمات بریول، در یک میز کار حرفه\u200cای")};
  // Alpha 179 of 255 is about 70 percent, which sets the lead back behind the coloured kind that
  // follows it.
  AppTextSample lead{AppTextStyles::size14.c(kPanelText.withAlpha(179)), QStringLiteral("پنل همکاران برای")};
  AppTextStyle kindsStyle = AppTextStyles::size14.c(kPanelOrange);
  QStringList kinds{QStringLiteral("فروشگاه\u200cها"), QStringLiteral("کلینیک\u200cها"), QStringLiteral("نمایندگی\u200cها"),
                    QStringLiteral("رانندگان پتولان")};
  AppTextSample title{AppTextStyles::size20.c(AppColors::textPrimary), QStringLiteral("ورود به بریول همکار")};
  AppTextSample lede{AppTextStyles::size13.c(AppColors::textSecondary), QStringLiteral("برای ادامه با شماره موبایل خود وارد شوید.")};
  AppTextSample version{AppTextStyles::size11.c(AppColors::textMuted),
                        QStringLiteral("پنل ارائهدهندگان بریول  ·  نسخه ") + InstalledAppVersion::builtIn().version()};
  AppTextSample credit{AppTextStyles::size11.c(AppColors::textMuted.withAlpha(179)), QStringLiteral("ساخته‌شده برای همکاران بریول")};
};

// The brand card of wide windows: galaxy and aurora backdrops under the logo, the sentence that
// comes in word by word, and the rotating panel kinds.
class LoginBrandPanel final : public QWidget {
 public:
  // The layers nest from the outside in: the panel holds galaxy_, galaxy_ holds the aurora, and
  // the aurora holds the content with the logo and texts. The content starts without a parent and
  // gets its place when it is handed to the aurora, before any text is made in it.
  LoginBrandPanel(const FirstTexts& texts, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brand-panel"));
    // Paints every pixel of its rounded shape: the sign-in backdrop's frames leave it alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The backdrops first, so the texts are made inside their final parents (see LoginPage).
    auto* content = new QWidget;
    auto* aurora = new AppAnimatedBackground(AppMotionBackgroundKind::aurora, {kPanelBlue, kPanelOrange, kPanelViolet}, content);
    galaxy_ = new AppAnimatedBackground(AppMotionBackgroundKind::galaxy, {kPanelBlue, kPanelOrange}, aurora, this);
    auto* fill = new QVBoxLayout(this);
    // One pixel is left free on each side, so the border drawn by paintEvent() is not covered by
    // the backdrop.
    fill->setContentsMargins(1, 1, 1, 1);
    fill->addWidget(galaxy_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(0);
    column->addStretch(1);
    auto* brandLogo = new BrivelLogo(56, true, content);
    brandLogo->setObjectName(QStringLiteral("login-logo"));
    column->addWidget(brandLogo, 0, Qt::AlignLeading);
    column->addSpacing(40);
    auto* sentence = new BlurText(texts.sentence.text, texts.sentence.style, content);
    sentence->setObjectName(QStringLiteral("brand-sentence"));
    column->addWidget(sentence);
    column->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* lead = new AppText(texts.lead.text, texts.lead.style, 1, content);
    // A fixed width keeps the lead at its own text width, so the rotating kind stands right behind
    // it and the trailing stretch takes the rest of the row.
    lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(lead);
    // With the row's spacing at zero, this gap is one space of the lead's font, so lead and kind
    // read as one sentence.
    row->addSpacing(QFontMetrics(AppTextStyles::size14.font()).horizontalAdvance(QLatin1Char(' ')));
    auto* kinds = new WordRotate(texts.kinds, texts.kindsStyle, std::chrono::milliseconds(2400), content);
    kinds->setObjectName(QStringLiteral("brand-kinds"));
    kinds->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(kinds);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
  }

 protected:
  // Qt lets a widget's layout handle a resize before the widget's own handler runs, so galaxy_
  // already has its new size here and its rect can be used for the mask.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The backdrops end at the card's rounded edge.
    QPainterPath path;
    path.addRoundedRect(QRectF(galaxy_->rect()), AppRadius::xl, AppRadius::xl);
    galaxy_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    QPainterPath own;
    own.addRoundedRect(QRectF(rect()), AppRadius::xl, AppRadius::xl);
    // The panel claims to paint all its pixels, yet paintEvent() leaves the corners outside the
    // rounded shape untouched. The mask takes those corners out of the widget, so they show what
    // lies behind it.
    setMask(QRegion(own.toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::border.resolved(), 1));
    painter.setBrush(kPanelGround.resolved());
    // The half pixel inset puts the centre of the one pixel pen on pixel centres; on the bare rect
    // half of the line would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::xl, AppRadius::xl);
  }

 private:
  AppAnimatedBackground* galaxy_;
};

// The caller makes stepHost and narrowLogo and keeps its pointers to them; adding them to this
// layout makes them children of the panel. Steps can therefore be swapped later inside stepHost
// without touching the title above or the version below.
QWidget* formPanel(const FirstTexts& texts, QWidget* stepHost, QWidget* narrowLogo, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("form-panel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(narrowLogo, 0, Qt::AlignLeading);
  column->addSpacing(24);
  auto* title = new AppText(texts.title.text, texts.title.style, 1, panel);
  title->setObjectName(QStringLiteral("login-title"));
  column->addWidget(title);
  column->addSpacing(4);
  column->addWidget(new AppText(texts.lede.text, texts.lede.style, 0, panel));
  column->addSpacing(24);
  column->addWidget(stepHost);
  column->addSpacing(32);
  auto* version = new AppText(texts.version.text, texts.version.style, 1, panel);
  version->setObjectName(QStringLiteral("loginVersion"));
  version->setAlignment(Qt::AlignHCenter);
  column->addWidget(version, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* credit = new AppText(texts.credit.text, texts.credit.style, 1, panel);
  credit->setAlignment(Qt::AlignHCenter);
  // The joiner inside "ساخته‌شده" is measured a little short; leave the line room.
  credit->setMinimumWidth(credit->sizeHint().width() + AppSpacing::sm);
  column->addWidget(credit, 0, Qt::AlignHCenter);
  return panel;
}

}  // namespace

// The transport and timers are read from options_, since the parameter has been moved from by
// then. Either may be left null, and the application's shared client or the system timers are used
// instead. A transport that is passed in is held as a plain pointer, so it must outlive the page.
LoginPage::LoginPage(LoginPageOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      transport_(options_.transport ? options_.transport : &DioClient::instance().httpClient()),
      timers_(options_.timers ? options_.timers : &TimerSource::system()) {
  setObjectName(QStringLiteral("login-page"));
  if (!options_.navigate) options_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  cubit_ = new AuthCubit(std::make_shared<AuthApi>(*transport_), options_.services, this);
  connect(cubit_, &AuthCubit::stateChanged, this, &LoginPage::onState);

  // One animation serves every step change: its ticks act on whichever step and effect are current
  // at that moment, not on the ones it was started for.
  stepChange_ = new MotionAnimation(kStepChangeMs, this);
  connect(stepChange_, &QVariantAnimation::valueChanged, this, [this] {
    // Taking the effect off a widget deletes it, and so does deleting the step, so a tick has to
    // check both before using them.
    if (!stepEffect_ || !step_) return;
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(stepChange_->t());
    stepEffect_->setOpacity(eased);
    // The step slides in from the left while it fades in. For a step 400 wide the shift starts at
    // -16; at half time the eased value is 0.875, so the opacity is 0.875 and the shift is -2.
    stepEffect_->setShift(QPointF(-0.04 * step_->width() * (1 - eased), 0));
  });
  connect(stepChange_, &QAbstractAnimation::finished, this, [this] {
    // At rest the step paints directly (a graphics effect loses the right-to-left direction).
    if (step_ && step_->graphicsEffect() == stepEffect_) step_->setGraphicsEffect(nullptr);
  });

  // Built from the top down: a filled widget tree moved under a new parent is styled again
  // widget by widget (the application's style sheet), which made up most of the page's cost.
  auto* content = new QWidget;
  auto* backdrop = new AppAnimatedBackground(AppMotionBackgroundKind::mesh, {AppColors::brand, AppColors::orange}, content, this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(backdrop);
  auto* halves = new QHBoxLayout(content);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(0);

  // Form side: scrollable, the column centred.
  scroll_ = new QScrollArea(content);
  scroll_->setObjectName(QStringLiteral("login-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The column's ground grows with the viewport, which gives the stretches around the form room to
  // centre it; when the form is taller than the viewport, the area scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The backdrop shows through: the application's sheet clears the scroll area and its viewport,
  // and the column's ground is left unfilled. A sheet of the area's own did that before, and made
  // every widget of the form match its rules when styled (a tenth of the page's build).
  auto* centre = new QWidget;
  scroll_->setWidget(centre);
  // This has to come after setWidget(), because QScrollArea turns the background filling of its
  // widget on when it takes it.
  centre->setAutoFillBackground(false);
  auto* vertical = new QVBoxLayout(centre);
  vertical->setContentsMargins(0, 0, 0, 0);
  vertical->addStretch(1);
  auto* horizontal = new QHBoxLayout;
  horizontal->addStretch(1);
  column_ = new QWidget(centre);
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(24, 24, 24, 24);
  stepHost_ = new QWidget(column_);
  stepHost_->setObjectName(QStringLiteral("step-host"));
  auto* hostLayout = new QVBoxLayout(stepHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  narrowLogo_ = new BrivelLogo(48, false, column_);
  // The brand panel's logo has the same object name. applyWidth() shows one of the two at a time,
  // so a search by name has to look at visibility as well.
  narrowLogo_->setObjectName(QStringLiteral("login-logo"));
  const FirstTexts texts;
  columnLayout->addWidget(formPanel(texts, stepHost_, narrowLogo_, column_));
  // The factor of 100 against 1 on each side gives the column nearly the whole row until it
  // reaches its maximum width. In a row of 900 with a maximum of 468, the remaining 432 is split
  // into about 216 on each side.
  horizontal->addWidget(column_, 100);
  horizontal->addStretch(1);
  vertical->addLayout(horizontal);
  vertical->addStretch(1);
  halves->addWidget(scroll_, 1);

  brandSide_ = new QWidget(content);
  auto* brandLayout = new QVBoxLayout(brandSide_);
  brandLayout->setContentsMargins(16, 16, 16, 16);
  brandLayout->addWidget(new LoginBrandPanel(texts, brandSide_));
  halves->addWidget(brandSide_, 1);

  // Both calls come last: applyWidth() needs brandSide_, narrowLogo_ and column_, and redraw()
  // puts the first step into stepHost_.
  applyWidth();
  redraw();
}

// As a child of the page the cubit is deleted by the base class destructor, after the page's own
// members are gone. Closing it here happens while they still exist.
LoginPage::~LoginPage() { cubit_->close(); }

QList<AppTextStyle> LoginPage::firstTextStyles() {
  return {AppTextStyles::size20, AppTextStyles::size13, AppTextStyles::size11,
          AppTextStyles::size14, AppTextStyles::size12, AppTextStyles::size24};
}

// The kinds are joined into one sample, so a single measurement covers the glyphs of all of them
// although they are shown one at a time.
QList<AppTextSample> LoginPage::firstTexts() {
  const FirstTexts texts;
  // As they are drawn: digits in their Persian forms.
  QList<AppTextSample> samples{texts.title, texts.lede, texts.version, texts.credit, texts.sentence, texts.lead,
                               {texts.kindsStyle, texts.kinds.join(QLatin1Char(' '))}};
  for (AppTextSample& sample : samples) sample.text = displayDigits(sample.text);
  return samples;
}

// Gives the effect only while the current step carries it, so the result is null at rest and for
// the very first step, which is placed without animation.
MotionEffect* LoginPage::stepEffect() const {
  return step_ && stepEffect_ && step_->graphicsEffect() == stepEffect_.data() ? stepEffect_.data() : nullptr;
}

void LoginPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

void LoginPage::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // A start-up milestone for the start-up benchmark, which starts the real program.
  if (!painted_ && qEnvironmentVariableIntValue("BRIVEL_TRACE_STARTUP") == 1) {
    std::fprintf(stderr, "brivel-startup: sign-in-painted\n");
    std::fflush(stderr);
  }
  painted_ = true;
}

// The first step is placed in the constructor, while the page is not visible and placeStep()
// leaves the focus alone. It gets the focus here, as does the current step whenever the page is
// shown again.
void LoginPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (step_ && step_->focusTarget()) step_->focusTarget()->setFocus();
}

void LoginPage::applyWidth() {
  wide_ = width() >= kWideFromWidth;
  brandSide_->setVisible(wide_);
  narrowLogo_->setVisible(!wide_);
  // The 48 makes up for the column's margins of 24 on each side, so the form itself gets at most
  // 420 in a wide window (468 in all) and 440 in a narrow one (488 in all).
  column_->setMaximumWidth((wide_ ? 420 : 440) + 48);
}

// The reactions run before redraw(), and the order matters for the code: codeText_ must be empty
// before createStep() hands it to a new code step.
void LoginPage::onState(const AuthState& state) {
  state.whenOrNothing([this](const auth_state::Authenticated&) { options_.navigate(QStringLiteral("/profiles")); },
                      [this](const auth_state::Error& error) { showAppToast(this, error.message, ToastType::error, *timers_); },
                      [this](const auth_state::NeedOtp&) {
                        codeText_.clear();
                        // When a code is asked for again from the code step, the key stays "otp"
                        // and the step is kept, so its field has to be emptied in place.
                        if (auto* otp = qobject_cast<LoginOtpStep*>(step_.data())) otp->clearCode();
                      });
  redraw();
}

// Loading and Error do not replace lastStep_, so the key stays that of the step the user is on. A
// rejected password, for instance, goes through Loading with the password step busy and ends in
// Error with the same step free again, its text untouched.
void LoginPage::redraw() {
  const AuthState& published = cubit_->state();
  const bool busy = published.is<auth_state::Loading>();
  if (!busy && !published.is<auth_state::Error>()) lastStep_ = published;
  const QString key = lastStep_.maybeWhen([] { return QStringLiteral("mobile"); },
                                          [this](const auth_state::NeedPassword&) { return recovering_ ? QStringLiteral("forgot") : QStringLiteral("password"); },
                                          [](const auth_state::NeedOtp&) { return QStringLiteral("otp"); },
                                          [](const auth_state::Locked&) { return QStringLiteral("locked"); },
                                          [](const auth_state::Authenticated&) { return QStringLiteral("authenticated"); });
  // A null step_ forces a new step even for an unchanged key, so setBusy() below has a step to
  // work on.
  if (key != stepKey_ || !step_) {
    // stepKey_ is empty only before the first step, which therefore appears at once without the
    // slide.
    const bool animate = !stepKey_.isEmpty();
    stepKey_ = key;
    placeStep(createStep(key, lastStep_), animate);
  }
  step_->setBusy(busy);
}

// Each step is built inside the step host: one moved there afterwards is styled a second time.
LoginStep* LoginPage::createStep(const QString& key, const AuthState& stepState) {
  if (key == QLatin1String("password")) {
    auto* step = new LoginPasswordStep(stepState.mobile(), passwordText_, stepHost_);
    // The page keeps what is typed, so going to the recovery and back builds a new password step
    // with the text still in it.
    connect(step, &LoginPasswordStep::passwordChanged, this, [this](const QString& text) { passwordText_ = text; });
    connect(step, &LoginPasswordStep::changeNumber, cubit_, &AuthCubit::reset);
    connect(step, &LoginPasswordStep::useCode, this, [this] { cubit_->requestOtp(); });
    connect(step, &LoginPasswordStep::forgot, this, [this] {
      // Recovery is no state of the cubit: the flag makes redraw() read the same NeedPassword
      // state as "forgot" instead of "password", and the changed key swaps the step.
      recovering_ = true;
      redraw();
    });
    connect(step, &LoginPasswordStep::submitted, this, [this](const QString& password) { cubit_->submitPassword(password); });
    return step;
  }
  if (key == QLatin1String("forgot")) {
    // The recovery step runs this callback when it has tokens, which can be after the page and its
    // cubit are gone. The guarded pointer is null then, and the tokens are dropped.
    QPointer<AuthCubit> cubit(cubit_);
    auto done = [cubit](AuthTokens tokens) -> QCoro::Task<void> {
      if (cubit) co_await cubit->loginWithTokens(std::move(tokens));
    };
    auto* step = new ForgotPasswordStep(stepState.mobile(), std::make_shared<AuthApi>(*transport_), done, *timers_, stepHost_);
    connect(step, &ForgotPasswordStep::leave, this, [this] {
      recovering_ = false;
      redraw();
    });
    return step;
  }
  if (key == QLatin1String("otp")) {
    auto* step = new LoginOtpStep(stepState.mobile(), codeText_, cubit_->codeLength(), *timers_, stepHost_);
    connect(step, &LoginOtpStep::codeChanged, this, [this](const QString& code) { codeText_ = code; });
    connect(step, &LoginOtpStep::changeNumber, cubit_, &AuthCubit::reset);
    connect(step, &LoginOtpStep::resend, this, [this] { cubit_->resendOtp(); });
    connect(step, &LoginOtpStep::submitted, this, [this](const QString& code) { cubit_->submitOtp(code); });
    return step;
  }
  if (key == QLatin1String("locked")) {
    auto* step = new LoginLockedNotice(stepHost_);
    connect(step, &LoginLockedNotice::back, cubit_, &AuthCubit::reset);
    return step;
  }
  if (key == QLatin1String("authenticated")) {
    // After sign-in there is nothing left to ask, but redraw() still calls setBusy() on the
    // current step, so an empty one stands in.
    struct Placeholder final : LoginStep {
      explicit Placeholder(QWidget* parent) : LoginStep(parent) { setObjectName(QStringLiteral("authenticated")); }
      void setBusy(bool busy) override { busy_ = busy; }
    };
    return new Placeholder(stepHost_);
  }
  // Reached for "mobile" and for any key not handled above, so a step is returned in every case.
  auto* step = new LoginMobileStep(mobileText_, stepHost_);
  connect(step, &LoginMobileStep::mobileChanged, this, [this](const QString& text) { mobileText_ = text; });
  connect(step, &LoginMobileStep::submitted, this, [this](const QString& text) { cubit_->submitMobile(text); });
  return step;
}

// Expects a step already built inside stepHost_. From here on it is the current step, owned by the
// host through Qt's parent link.
void LoginPage::placeStep(LoginStep* step, bool animate) {
  if (step_) {
    // The old step may be the sender of the signal that brought us here.
    step_->hide();
    // Deletion waits for the event loop, so the old step can finish its signal. It was hidden
    // first because a hidden widget takes no room in the layout, and the two steps never share the
    // host.
    step_->deleteLater();
  }
  step_ = step;
  stepHost_->layout()->addWidget(step);
  if (animate) {
    stepEffect_ = new MotionEffect(step);
    // Opacity and shift are set before show(), so the step is not seen at full strength before the
    // first tick. The shift uses the host's width because the new step has not been laid out yet.
    stepEffect_->setOpacity(0);
    stepEffect_->setShift(QPointF(-0.04 * stepHost_->width(), 0));
    step->setGraphicsEffect(stepEffect_);
    stepChange_->play();
  }
  step->show();
  if (isVisible() && step->focusTarget()) step->focusTarget()->setFocus();
}

}  // namespace brivel
