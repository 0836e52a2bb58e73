/*
 * Draws the signed-in user's panels, invitations and account actions, and leads into the chosen
 * panel. The view model holds the state: its changed signal runs rebuild(), which drops the
 * current body and builds a loading, error or content view from the new data. Clicks go the other
 * way, straight to the view model or through a coroutine here that asks, waits and then calls it;
 * retry() is the common way to load the data again. A coroutine that waits keeps a QPointer to the
 * page and tests it before using the page again, because the page can be deleted meanwhile.
 */
#include "app/features/auth/presentation/pages/role_selection_page.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QNetworkReply>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/app_update/presentation/app_update_gate.h"
#include "app/core/app_update/presentation/windows_autostart_dialog.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/data/collaboration_repository.h"
#include "app/features/auth/presentation/widgets/change_password_sheet.h"
#include "app/features/auth/presentation/widgets/collaboration_invite_card.h"
#include "app/features/auth/presentation/widgets/request_wizard_sheet.h"
#include "app/features/auth/presentation/widgets/role_activity_card.h"
#include "app/features/auth/presentation/widgets/role_tile.h"
#include "app/features/provider_team/presentation/provider_staff_section.h"

namespace brivel {

namespace {

// The side margin of both the greeting row and the card column; sharing it keeps their edges in
// line.
constexpr int kSide = 20;

const QString kSignOut = QStringLiteral("خروج از حساب کاربری");
// Used when a button is built during a sign-out and when signOut() relabels the existing ones, so
// both paths show the same text.
const QString kSigningOut = QStringLiteral("در حال خروج...");

// The greeting's avatar: the user's picture, or a user icon on a tint, with a light running
// around its border and a glow that pulses every 2600 ms.
class GlowAvatar : public QWidget {
 public:
  static constexpr int kSize = 48;
  static constexpr int kPulseMs = 2600;

  // The animation has to exist before the first applyPulse(), which reads its t(). That first call
  // gives the glow a colour and a radius before any animation value arrives.
  GlowAvatar(const std::optional<QString>& picture, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    glow_ = new QGraphicsDropShadowEffect(this);
    glow_->setOffset(0, 0);
    setGraphicsEffect(glow_);
    pulse_ = new MotionAnimation(kPulseMs, this);
    pulse_->setRepeating(true);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { applyPulse(); });
    applyPulse();
    pulse_->play();
    if (picture) {
      QNetworkReply* reply = sharedNetworkAccessManager()->get(QNetworkRequest(QUrl(*picture)));
      QPointer<GlowAvatar> self(this);
      // The reply itself is the context object, not the avatar, so the handler still runs and
      // frees the reply when a rebuild has deleted the avatar. The QPointer then keeps the picture
      // from being stored in a dead widget. A failed download or undecodable data leaves the user
      // icon in place.
      connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
        if (self && !image.isNull()) {
          self->picture_ = image;
          self->update();
        }
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 2 px beam is centred on the outline and reaches 1 px beyond it; the 1.5 px inset keeps
    // it inside the 48 px widget and leaves a circle of 45 px.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::brand.withOpacity(0.14).resolved());
    p.drawEllipse(circle);
    if (!picture_.isNull()) {
      QPainterPath clip;
      clip.addEllipse(circle);
      p.save();
      p.setClipPath(clip);
      // Expanding covers the whole circle and keeps the proportions: a 400x200 picture becomes
      // 90x45, is centred on x = 24 and so spans -21 to 69, and the clip cuts off both sides.
      const QSize scaled = picture_.size().scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(circle.center().x() - scaled.width() / 2.0, circle.center().y() - scaled.height() / 2.0, scaled.width(), scaled.height()),
                  picture_);
      p.restore();
    } else {
      // The 24 px icon at offset 12 is centred only because kSize is 48 (12 + 24 + 12); a new size
      // needs a new rectangle.
      paintAppIcon(p, AppIcon::user, QRectF(12, 12, 24, 24), AppColors::brand.resolved());
    }
    // The beam: a bright arc that turns with the pulse.
    QConicalGradient sweep(circle.center(), -360.0 * pulse_->t());
    QColor bright = AppColors::brand.resolved();
    QColor clear = bright;
    clear.setAlpha(0);
    sweep.setColorAt(0, bright);
    // The light fades out over 0.18 of the turn, about 65 degrees, on the side the beam has just
    // left, so it looks like a tail.
    sweep.setColorAt(0.18, clear);
    sweep.setColorAt(1, clear);
    p.setPen(QPen(QBrush(sweep), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    p.setPen(QPen(AppColors::brand.withOpacity(0.35).resolved(), 1));
    p.drawEllipse(circle);
  }

 private:
  // Sets the glow for the current moment. x swings between 0.25 and 0.65, so the opacity runs from
  // 0.20 to 0.52 and the blur from 20 to 23.2; at t = 0.25 they are at their highest. A full sine
  // ends where it began, so the repeat shows no jump. The update() is needed for the beam as well,
  // since paintEvent() reads the same t().
  void applyPulse() {
    const qreal x = 0.45 + 0.2 * std::sin(2 * M_PI * pulse_->t());
    QColor color = AppColors::brand.resolved();
    color.setAlphaF(0.8 * x);
    glow_->setColor(color);
    glow_->setBlurRadius(18 + 8 * x);
    update();
  }

  QGraphicsDropShadowEffect* glow_;
  MotionAnimation* pulse_;
  QImage picture_;
};

// A tinted box with an icon, a title and lines (the load warning and the staff note).
QWidget* notice(AppIcon icon, AdaptiveColor color, const QString& title, const QStringList& lines, QWidget* extra = nullptr) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(icon, 36, color, {}, body), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(AppSpacing::xs);
  column->addWidget(new AppText(title, AppTextStyles::size14.c(color), 2, body));
  for (const QString& line : lines) column->addWidget(new AppText(line, AppTextStyles::size12.c(AppColors::textSecondary), 0, body));
  if (extra) column->addWidget(extra, 0, Qt::AlignLeading);
  // Adding the column to the row also gives its widgets their parent, which is how an extra widget
  // made without one becomes owned by body.
  row->addLayout(column, 1);
  AppCardArgs args;
  args.shadow = false;
  args.borderColor = color.withOpacity(0.45);
  args.style.fill = color.withOpacity(0.08);
  return new AppCard(body, args);
}

QWidget* sectionLabel(const QString& text) { return new AppText(text, AppTextStyles::size13.c(AppColors::textSecondary), 1); }

}  // namespace

// deps_ is copied from the parameter that viewModel_ then moves from, so deps_ must be initialised
// first. Members are initialised in the order the class declares them, not in the order of this
// list.
RoleSelectionPage::RoleSelectionPage(RoleSelectionDeps deps, QWidget* parent)
    : QWidget(parent), deps_(deps), viewModel_(new RoleSelectionViewModel(std::move(deps), this)) {
  setObjectName(QStringLiteral("RoleSelectionPage"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  // The signals are connected before retry() below, so a change reported while that call is still
  // running already reaches rebuild().
  connect(viewModel_, &RoleSelectionViewModel::changed, this, &RoleSelectionPage::rebuild);
  connect(viewModel_, &RoleSelectionViewModel::signOutProblem, this, [this](const QString& text) { showAppToast(this, text, ToastType::error); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &RoleSelectionPage::onApplicationState);
  if (deps_.inbox) {
    // The badges and the activity card follow the inbox.
    connect(deps_.inbox, &NotificationInboxViewModel::changed, this, [this] {
      if (viewModel_->status() == RoleSelectionViewModel::Status::ready && grid_)
        grid_->updateSummaries([this](const RoleChoice& c) { return deps_.inbox->summaryFor(*c.audience); });
    });
    deps_.inbox->start();  // not awaited
  }
  // The returned task is dropped on purpose: the coroutine goes on by itself, and the panels load
  // without waiting for it.
  prepareNotifications();
  viewModel_->retry();
}

// The view model is a child of the page, so Qt deletes it only after this destructor's body and
// the page's own members are gone. dispose() is called here, while the page is still whole.
RoleSelectionPage::~RoleSelectionPage() { viewModel_->dispose(); }

RoleTileGrid* RoleSelectionPage::grid() const { return grid_; }

void RoleSelectionPage::onApplicationState(Qt::ApplicationState state) {
  // Coming back to the application reloads the data, but not for a page that is hidden, and not
  // during a sign-out, where a new load would run alongside it.
  if (state == Qt::ApplicationActive && isVisible() && !viewModel_->isSigningOut()) viewModel_->retry();
}

QCoro::Task<void> RoleSelectionPage::prepareNotifications() {
  QPointer<RoleSelectionPage> self(this);
  const std::optional<QString> warning = co_await viewModel_->prepareNotifications();
  // The page is tested first because it may have closed during the wait; no warning means there is
  // nothing to show.
  if (!self || !warning) co_return;
  AppSnackBarArgs args;
  args.type = ToastType::warning;
  args.duration = std::chrono::seconds(8);
  args.persist = false;
  // The action runs this whole coroutine again, so another failure brings up a new snack bar with
  // its own retry. It can be pressed after the page is gone, hence the check.
  args.action = AppSnackBarAction{QStringLiteral("تلاش مجدد"), [self] {
                                    if (self) self->prepareNotifications();
                                  }};
  showAppSnackBar(this, appSnackBar(*warning, args));
}

// Replaces the whole body on each change, so whatever the old widgets held, such as the scroll
// position, starts afresh. Pointers to widgets inside the body must not be relied on across this
// call.
void RoleSelectionPage::rebuild() {
  if (body_) {
    // Out of the layout at once: a deferred delete may wait for an outer event loop.
    body_->hide();
    root_->removeWidget(body_);
    // The rebuild may have been set off by a button inside this body, and deleting a sender while
    // its signal is still being handled would crash; deleteLater() waits until control is back in
    // the event loop.
    body_->deleteLater();
  }
  // Emptied before building, because the build functions append their own sign-out button and
  // signOut() should reach just the ones on screen.
  signOutButtons_.clear();
  switch (viewModel_->status()) {
    case RoleSelectionViewModel::Status::loading: body_ = buildLoading(); break;
    case RoleSelectionViewModel::Status::failed: body_ = buildError(); break;
    case RoleSelectionViewModel::Status::ready: body_ = buildContent(); break;
  }
  root_->addWidget(body_);
}

QWidget* RoleSelectionPage::buildLoading() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("roleSelectionLoading"));
  auto* layout = new QVBoxLayout(box);
  layout->addStretch();
  layout->addWidget(new AppSpinner(32, 3, AppColors::brand, box), 0, Qt::AlignCenter);
  layout->addStretch();
  return box;
}

// Offers a sign-out next to the retry, so an account whose panels can't be loaded is not stuck on
// this view.
QWidget* RoleSelectionPage::buildError() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("roleLoadError"));
  auto* outer = new QVBoxLayout(box);
  auto* body = new QWidget;
  body->setFixedWidth(320);
  auto* column = new QVBoxLayout(body);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppIconView(AppIcon::alert, 40, AppColors::danger, body), 0, Qt::AlignHCenter);
  auto* title = new AppText(QStringLiteral("دریافت خدمات حساب ناموفق بود"), AppTextStyles::size16.c(AppColors::textPrimary), 2, body);
  column->addWidget(title, 0, Qt::AlignHCenter);
  // The failed status can come without a stored failure; then the title stands alone.
  if (viewModel_->failure()) {
    auto* text = new AppText(errorText(viewModel_->failure()), AppTextStyles::size13.c(AppColors::textSecondary), 0, body);
    text->setObjectName(QStringLiteral("roleLoadErrorText"));
    column->addWidget(text, 0, Qt::AlignHCenter);
  }
  auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium, body);
  retry->setObjectName(QStringLiteral("roleRetry"));
  retry->setIcon(AppIcon::refresh);
  retry->setExpand(true);
  connect(retry, &AppButton::pressed, viewModel_, &RoleSelectionViewModel::retry);
  column->addWidget(retry);
  // A red text button.
  AppButtonStyle redText = AppButtonStyle::of(AppButtonVariant::tertiary);
  redText.content = AppColors::danger;
  auto* out = new AppButton(viewModel_->isSigningOut() ? kSigningOut : QStringLiteral("خروج از حساب"), redText, body);
  out->setObjectName(QStringLiteral("roleErrorSignOut"));
  out->setIcon(AppIcon::logout);
  out->setExpand(true);
  // Read at build time because a rebuild can happen in the middle of a sign-out, and the new
  // button must start out disabled.
  out->setEnabled(!viewModel_->isSigningOut());
  connect(out, &AppButton::pressed, this, [this] { signOut(); });
  signOutButtons_.append(out);
  column->addWidget(out);
  AppCardArgs args;
  outer->addStretch();
  outer->addWidget(new AppCard(body, args, box), 0, Qt::AlignCenter);
  outer->addStretch();
  return box;
}

QWidget* RoleSelectionPage::buildGreeting() {
  const RoleSelectionData& d = viewModel_->data();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("roleGreeting"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kSide, AppSpacing::lg, kSide, AppSpacing::md);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(new GlowAvatar(d.userImageUrl, row));
  auto* text = new QVBoxLayout;
  text->setSpacing(AppSpacing::xxs);
  auto* hello = new QHBoxLayout;
  hello->setSpacing(0);
  hello->addWidget(new AppText(QStringLiteral("سلام،"), AppTextStyles::size16.c(AppColors::brand), 1, row));
  // The row has no spacing, so the gaps are part of the text: a name gets a space before it, and
  // with an empty name only the single space before the welcome words remains.
  auto* name = new AppText((d.userName.isEmpty() ? QString() : QStringLiteral(" ") + d.userName) + QStringLiteral(" خوش آمدید"),
                           AppTextStyles::size16.c(AppColors::textPrimary), 1, row);
  name->setObjectName(QStringLiteral("roleGreetingName"));
  hello->addWidget(name, 1);
  text->addLayout(hello);
  QString status = QStringLiteral("خدمات خود را انتخاب کنید");
  // The order matters. Load errors come first, since an empty panel list may then just mean that a
  // source failed, and telling the user they have no panels would be misleading. Invitations are
  // named only when there are no panels; with both, the default line stays.
  if (!d.sourceErrors.isEmpty()) status = QStringLiteral("بارگذاری بعضی پنل\u200cها انجام نشد");
  else if (!d.invites.isEmpty() && d.choices.isEmpty()) status = QStringLiteral("درخواست\u200cهای همکاری شما منتظر پاسخ است");
  else if (d.choices.isEmpty()) status = QStringLiteral("هنوز پنلی ندارید؛ یکی از درخواست\u200cها را ثبت کنید");
  auto* statusText = new AppText(status, AppTextStyles::size12.c(AppColors::textSecondary), 1, row);
  statusText->setObjectName(QStringLiteral("roleGreetingStatus"));
  text->addWidget(statusText);
  layout->addLayout(text, 1);
  auto* more = new AppOverflowMenu(menuActions(), {}, row);
  more->setObjectName(QStringLiteral("roleMenu"));
  // The theme entry names the other theme.
  connect(&ThemeController::instance(), &ThemeController::changed, more, [this, more] { more->setActions(menuActions()); });
  auto* coach = new tour::Coach(3, tour::CoachTip{QStringLiteral("منوی گزینه\u200cها"),
                                                  QStringLiteral("درخواست پنل تازه، ثبت پانسیون، تماس با پشتیبانی، دیدن دوباره\u200cی آموزش و خروج از حساب اینجاست.")},
                                more, row);
  menuButton_ = more;
  layout->addWidget(coach, 0, Qt::AlignTop);
  return row;
}

// Stacks the fixed greeting above a scroll area of cards. Which cards appear depends on the data
// at this moment; nothing here is updated later except the summaries on the tiles, the menu's
// actions and the sign-out buttons.
QWidget* RoleSelectionPage::buildContent() {
  const RoleSelectionData& d = viewModel_->data();
  auto* page = new QWidget;
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  pageLayout->addWidget(buildGreeting());

  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("roleScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* cards = new QWidget;
  cards->setObjectName(QStringLiteral("roleCards"));
  auto* column = new QVBoxLayout(cards);
  column->setContentsMargins(kSide, AppSpacing::sm, kSide, AppSpacing::xl);
  column->setSpacing(AppSpacing::md);

  if (!d.sourceErrors.isEmpty()) {
    QStringList lines;
    // One line per failed source, in the form "label: text".
    for (const auto& [label, text] : d.sourceErrors) lines.append(label + QStringLiteral(": ") + text);
    auto* reload = new AppButton(QStringLiteral("بارگذاری دوبارهٔ پنل\u200cها"), AppButtonVariant::primary, AppButtonSize::medium);
    reload->setObjectName(QStringLiteral("roleReloadPanels"));
    connect(reload, &AppButton::pressed, viewModel_, &RoleSelectionViewModel::retry);
    QWidget* box = notice(AppIcon::alert, AppColors::warning, QStringLiteral("بارگذاری بعضی پنل\u200cها انجام نشد"), lines, reload);
    box->setObjectName(QStringLiteral("roleSourceErrors"));
    column->addWidget(box);
  }
  if (deps_.inbox)
    column->addWidget(new RoleActivityCard(*deps_.inbox, deps_.dio->httpClient(),
                                           [self = QPointer<RoleSelectionPage>(this)](BrivelInboxNotification n) -> QCoro::Task<bool> {
                                             if (!self) co_return false;
                                             // The pointer is needed only up to this call;
                                             // openActivity() guards its own waits with a pointer
                                             // of its own.
                                             co_return co_await self->openActivity(n);
                                           }));
  // A sign-out redraws the page too; the section would ask for invitations with the session going.
  if (!viewModel_->isSigningOut() && !viewModel_->isSignedOut())
    column->addWidget(new ProviderStaffSection([self = QPointer<RoleSelectionPage>(this)] {
      if (self) self->viewModel_->retry();
    }, &deps_.dio->httpClient()));
  if (!d.invites.isEmpty()) {
    column->addWidget(sectionLabel(QStringLiteral("درخواست\u200cهای همکاری من")));
    for (const CollaborationInvite& invite : d.invites)
      column->addWidget(new CollaborationInviteCard(invite, [self = QPointer<RoleSelectionPage>(this)](CollaborationInvite i, bool accept) -> QCoro::Task<void> {
        if (self) co_await self->respond(i, accept);
      }));
    // This heading only separates the panels from the invitations above them, so it is left out
    // when there are no invitations.
    if (!d.choices.isEmpty()) column->addWidget(sectionLabel(QStringLiteral("پنل\u200cهای من")));
  }
  if (!d.choices.isEmpty()) {
    grid_ = new RoleTileGrid;
    connect(grid_, &RoleTileGrid::entered, this, [this](const RoleChoice& choice) { viewModel_->enter(choice); });
    NotificationInboxViewModel* inbox = deps_.inbox;
    // A missing inbox or a choice without an audience gives no summary instead of an empty one,
    // and the audience is read only after that test.
    grid_->setChoices(d.choices, [inbox](const RoleChoice& c) -> std::optional<NotificationRoleSummary> {
      if (!inbox || !c.audience) return std::nullopt;
      return inbox->summaryFor(*c.audience);
    });
    column->addWidget(new tour::Coach(1, tour::CoachTip{QStringLiteral("پنل\u200cهای شما"),
                                                        QStringLiteral("هر کارت یک نقش شماست (فروشگاه، نماینده، راننده و…). با لمس کارت وارد پنل همان نقش می\u200cشوید. "
                                                                       "عدد گوشه\u200cی کارت، رزرو یا سفارش تازه آن پنل است.")},
                                      grid_));
  }
  const bool staffDesk = d.hasRoute(QStringLiteral("/staff"));
  // Explains why a staff account sees no staff desk. It is held back when the workplace source
  // failed, because the missing panel then says nothing about the membership, and the warning box
  // above already covers it.
  if (d.isStaff && !d.hasSourceError(QStringLiteral("محل کار پرسنل")) && !staffDesk) {
    QWidget* box = notice(AppIcon::users, AppColors::info, QStringLiteral("شما پرسنل یک مرکز هستید"),
                          {QStringLiteral("پنل «اپراتور مراکز» فقط برای عضو پذیرفته\u200cشده\u200cی فعالِ کلینیک، مربی یا آرایشگاه نمایش داده می\u200cشود."),
                           QStringLiteral("اگر عضویت شما غیرفعال یا حذف شده، از مالک مرکز بخواهید دوباره فعالتان کند.")});
    box->setObjectName(QStringLiteral("roleStaffNote"));
    column->addWidget(box);
  }
  // Shown only when the empty list is certain, that is, with no failed source, and when there is
  // something to ask for. Users who have panels find the request in the menu instead, so this card
  // and the tile grid never appear together.
  if (d.choices.isEmpty() && d.sourceErrors.isEmpty() && (!d.availableKinds().isEmpty() || d.isProvider)) {
    auto* card = new NewRequestCard;
    connect(card, &AppCard::tapped, this, [this] { newRequest(); });
    column->addWidget(new tour::Coach(2, tour::CoachTip{QStringLiteral("درخواست پنل"),
                                                        QStringLiteral("هنوز پنلی ندارید؟ نوع فعالیتتان را انتخاب کنید و فرم را پر کنید. بعد از ارسال، درخواست «در حال بررسی» می\u200cشود "
                                                                       "و با تأیید مدیر بریول پنل برایتان باز می\u200cشود.")},
                                      card));
  }
  auto* out = new AppButton(viewModel_->isSigningOut() ? kSigningOut : kSignOut, AppButtonVariant::destructiveSecondary, AppButtonSize::small);
  out->setObjectName(QStringLiteral("roleSignOut"));
  out->setLoading(viewModel_->isSigningOut());
  out->setEnabled(!viewModel_->isSigningOut());
  connect(out, &AppButton::pressed, this, [this] { signOut(); });
  // Registered so that signOut() can relabel it at once, without waiting for a rebuild.
  signOutButtons_.append(out);
  column->addSpacing(AppSpacing::sm);
  column->addWidget(out, 0, Qt::AlignHCenter);
  // Takes up the spare height, so a short list stays at the top instead of spreading over the
  // window.
  column->addStretch();
  // Set after the layout is in place: a QScrollArea does not show a widget whose layout is added
  // later.
  scroll->setWidget(cards);
  pageLayout->addWidget(scroll, 1);
  return new tour::CoachHost(QStringLiteral("roles"), page, this);
}

// The single source of the menu: the widget's actions, the label list and triggerMenuEntry() all
// come from here, computed anew from the current data on each call. List order is display order.
QList<RoleSelectionPage::MenuEntry> RoleSelectionPage::menu() const {
  const RoleSelectionData& d = viewModel_->data();
  QList<MenuEntry> entries;
  // Building the list changes nothing, but the actions call non-const methods later. They hold a
  // bare pointer, so they must not be run after the page is gone.
  RoleSelectionPage* self = const_cast<RoleSelectionPage*>(this);
  if (!d.choices.isEmpty() && !d.availableKinds().isEmpty())
    entries.append({QStringLiteral("درخواست پنل جدید"), [self] { self->newRequest(); }});
  // The flag sends the user to "/pansion" after a successful save; the other wizards pass false
  // and reload this page instead.
  if (d.canCreatePansion) entries.append({QStringLiteral("ثبت پانسیون"), [self] { self->createThrough(QStringLiteral("/pansion/wizard"), true); }});
  if (d.hasGroomers || d.isProvider)
    entries.append({QStringLiteral("ثبت آرایشگاه / شعبه\u200cی جدید"), [self] { self->createThrough(QStringLiteral("/groomer/wizard"), false); }});
  if (d.hasCoaches || d.isProvider)
    entries.append({QStringLiteral("ثبت مربی / پروفایل جدید"), [self] { self->createThrough(QStringLiteral("/coach/wizard"), false); }});
  if (d.hasClinics || d.isProvider)
    entries.append({QStringLiteral("ثبت کلینیک / پروفایل جدید"), [self] { self->createThrough(QStringLiteral("/clinic/wizard"), false); }});
  if (d.hasSchools || d.isProvider)
    entries.append({QStringLiteral("ثبت مدرسه\u200cی جدید"), [self] { self->createThrough(QStringLiteral("/school/wizard"), false); }});
  bool team = false;
  // One of these routes is enough. An account whose only panel is "/staff" gets no team entry,
  // because that route is not in the list.
  for (const char* route : {"/dashboard", "/clinic", "/coach", "/groomer", "/school", "/pansion"}) team = team || d.hasRoute(QLatin1String(route));
  if (team) entries.append({QStringLiteral("ادمین\u200cها و نقش\u200cها"), [] { AppRouter::router().push(QStringLiteral("/provider-team")); }});
  entries.append({ThemeController::isLight() ? QStringLiteral("تغییر رنگ تم: حالت تاریک") : QStringLiteral("تغییر رنگ تم: حالت روشن"),
                  [] { ThemeController::instance().toggle(); }});
  entries.append({QStringLiteral("بررسی بهروزرسانی"), [self] { AppUpdateGate::checkForUpdates(self); }});
  entries.append({QStringLiteral("تماس با پشتیبانی"), [self] { callBrivelSupport(self); }});
  entries.append({QStringLiteral("اجرا با ویندوز"), [self] { showWindowsAutostartDialog(self); }});
  if (!d.mobile.isEmpty()) {
    // A copy for the action to keep: d refers to the view model's data, which a reload can change
    // before the entry is clicked.
    const QString mobile = d.mobile;
    entries.append({QStringLiteral("تغییر رمز عبور"), [self, mobile] { showChangePasswordSheet(self, mobile); }});
  }
  entries.append({QStringLiteral("دیدن دوباره\u200cی آموزش"), [self] { self->replayGuide(); }});
  entries.append({QStringLiteral("بارگذاری دوباره\u200cی خدمات"), [self] { self->viewModel_->retry(); }});
  // The last value marks the entry as dangerous, which menuActions() turns into the danger colour.
  entries.append({kSignOut, [self] { self->signOut(); }, true});
  return entries;
}

QStringList RoleSelectionPage::menuEntries() const {
  QStringList labels;
  for (const MenuEntry& e : menu()) labels.append(e.label);
  return labels;
}

// Finds the entry by its visible text and runs the first match; an unknown label does nothing. The
// theme entry's label changes with the theme, so the caller has to pass the current one.
void RoleSelectionPage::triggerMenuEntry(const QString& label) {
  for (const MenuEntry& e : menu())
    if (e.label == label) return e.action();
}

QList<AppMenuAction> RoleSelectionPage::menuActions() const {
  QList<AppMenuAction> actions;
  for (const MenuEntry& e : menu())
    actions.append(AppMenuAction{e.label, e.action, e.danger ? std::optional<AdaptiveColor>(AppColors::danger) : std::nullopt});
  return actions;
}

// The wizard path is taken by value, so the coroutine holds its own copy while the wizard is open.
QCoro::Task<void> RoleSelectionPage::createThrough(QString wizard, bool goToPansion) {
  QPointer<RoleSelectionPage> self(this);
  const QVariant saved = co_await AppRouter::router().push(wizard);
  // Only a real bool true counts as saved. The type test matters because toBool() would also
  // accept, for example, the integer 1; a wizard closed without a result gives an invalid value
  // and changes nothing.
  if (!self || saved.typeId() != QMetaType::Bool || !saved.toBool()) co_return;
  if (goToPansion) AppRouter::router().go(QStringLiteral("/pansion"));
  else self->viewModel_->retry();
}

QCoro::Task<void> RoleSelectionPage::newRequest() {
  QPointer<RoleSelectionPage> self(this);
  // Copied rather than referenced, since the request flow waits for the user and the view model
  // may load new data meanwhile.
  const RoleSelectionData d = viewModel_->data();
  const bool reload = co_await runNewRequest(this, d.availableKinds(), d.isProvider);
  if (self && reload) self->viewModel_->retry();
}

QCoro::Task<void> RoleSelectionPage::replayGuide() {
  tour::CoachStore::instance().reset();
  showAppToast(this, QStringLiteral("آموزش دوباره فعال شد؛ با ورود به هر صفحه نشان داده می\u200cشود."), ToastType::success);
  // Nothing is awaited here; this statement is what makes the function a coroutine and lets it
  // return a finished task.
  co_return;
}

// Asks first, then shows the sign-out on the buttons before the view model starts. A call during a
// running sign-out returns without a dialog.
QCoro::Task<void> RoleSelectionPage::signOut() {
  if (viewModel_->isSigningOut()) co_return;
  QPointer<RoleSelectionPage> self(this);
  ConfirmArgs ask;
  ask.title = QStringLiteral("خروج از حساب");
  ask.message = QStringLiteral("از حساب کاربری خارج می\u200cشوید و برای ورود دوباره کد یا رمز لازم است.");
  ask.confirmLabel = QStringLiteral("خروج");
  ask.destructive = true;
  const bool confirmed = co_await confirmAppAction(this, ask);
  if (!confirmed || !self) co_return;
  // The list is read after the dialog, so if a rebuild happened behind it, these are the new
  // buttons. Nothing here sets the label back; a later rebuild makes fresh buttons from
  // isSigningOut().
  for (const QPointer<AppButton>& b : self->signOutButtons_)
    if (b) {
      b->setLabel(kSigningOut);
      b->setEnabled(false);
    }
  co_await self->viewModel_->signOut();
}

// Leads from a notification to the panel that can show it. The result is true only when a panel
// was entered; no location, no matching panel, a dismissed picker or a closed page all give false.
QCoro::Task<bool> RoleSelectionPage::openActivity(BrivelInboxNotification notification) {
  QPointer<RoleSelectionPage> self(this);
  // A notification without a route is handled like one with an empty route.
  const std::optional<QString> location = AppRouter::notificationLocation(notification.route().value_or(QString()));
  if (!location) {
    showAppToast(this, QStringLiteral("برای پیگیری این خبر از کارت پنل مربوط وارد شوید."), ToastType::info);
    co_return false;
  }
  // A list of its own, kept in the coroutine, so the row numbers and the picker's reference to it
  // stay valid even if the panels are reloaded while the picker is open.
  const QList<RoleChoice> candidates = viewModel_->candidatesFor(*location);
  if (candidates.isEmpty()) {
    showAppToast(this, QStringLiteral("این خبر را از پنل مربوط در حساب خود پیگیری کنید."), ToastType::info);
    co_return false;
  }
  std::optional<RoleChoice> chosen;
  if (candidates.size() == 1) {
    chosen = candidates.first();
  } else {
    // The picker offers positions in candidates, not the choices themselves: with three panels the
    // rows are 0, 1 and 2, and picking 1 takes candidates[1].
    QList<int> rows;
    for (int i = 0; i < candidates.size(); ++i) rows.append(i);
    const auto picked = co_await showAppPicker<int>(
        this, rows, [&candidates](const int& i) { return candidates[i].kindLabel + QStringLiteral(" · ") + candidates[i].title; },
        QStringLiteral("انتخاب پنل برای پیگیری خبر"));
    // Both levels can be empty, the result and the value in it; either way chosen stays unset and
    // the method ends with false.
    if (picked && picked->value) chosen = candidates[*picked->value];
  }
  if (!chosen || !self) co_return false;
  self->viewModel_->enter(*chosen, location);
  co_return true;
}

QCoro::Task<void> RoleSelectionPage::respond(CollaborationInvite invite, bool accept) {
  QPointer<RoleSelectionPage> self(this);
  // Keeps the exception until after the page check, so success and failure share that check and
  // the reload at the end.
  std::exception_ptr failure;
  try {
    CollaborationRepository repository(deps_.dio->httpClient());
    co_await repository.respond(invite, accept);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    showAppToast(self, accept ? QStringLiteral("دعوت پذیرفته شد.") : QStringLiteral("دعوت رد شد."), ToastType::success);
  } else {
    QString text = QStringLiteral("پاسخ به دعوت انجام نشد.");
    // Thrown again just to sort it by type: an ApiFailure brings its own message, and anything
    // else keeps the general text above.
    try {
      std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
      text = api.message();
    } catch (...) {
    }
    showAppToast(self, text, ToastType::error);
  }
  // Runs after a failure too, so the invitations are loaded again whatever the answer led to.
  self->viewModel_->retry();
}

}  // namespace brivel
