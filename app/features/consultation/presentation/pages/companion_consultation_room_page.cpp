/*
 * Shows one consultation session to the provider as a chat, a phone panel or an in-app call, and
 * keeps it in step with its deadline. A window handed in opens the room at once; without one the
 * session is entered first, and a failure leaves an error screen. showState() builds the whole
 * screen anew from the page's own state, and the refresh methods then alter it in place. One timer
 * redraws the remaining time, another fetches chat messages. Requests to the repository are
 * coroutines that can outlast the page, so each holds the shared repository and checks a guarded
 * pointer before it touches the page again.
 */
#include "app/features/consultation/presentation/pages/companion_consultation_room_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/chat/chat_message_view.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/brivel_logo.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {

namespace {

// The picture's side stays below the bubble's greatest width, so a picture fits inside a bubble.
constexpr int kBubbleWidth = 320;
constexpr int kPictureWidth = 220;

// A chat picture comes from the customer as given: only web addresses are loaded.
std::optional<QString> roomPictureAddress(const std::optional<QString>& url) {
  // None means the message is shown without a picture. A relative address such as "/files/a.png"
  // has no scheme and is refused, as is one with another scheme ("file:", "data:") or with no
  // host.
  if (!url) return std::nullopt;
  const QUrl parsed(*url);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty()) return std::nullopt;
  return *url;
}

// Used when the caller gives no goBack. A room opened with no page beneath it cannot be popped, so
// it goes to the session list instead.
void roomDefaultBack() {
  AppRouter& router = AppRouter::router();
  if (router.canPop())
    router.pop();
  else
    router.go(CompanionConsultationRoomPage::kListLocation);
}

// The room's chat: the brand's strong colour for the provider's own messages (at the start side),
// the surface with a thin border for the customer's, over the backdrop.
ChatViewStyle roomChatStyle() {
  // The fill of the customer's bubbles is not set here and stays the style's own default.
  ChatViewStyle style;
  style.mineFill = AppColors::brandStrong;
  style.mineInk = AdaptiveColor::fixed(0xFFFFFFFF);
  style.mineTime = AdaptiveColor::fixed(0xB3FFFFFF);
  style.theirsTime = AppColors::textMuted;
  style.text = AppTextStyles::size13;
  style.radius = AppRadius::lg + 4;
  style.pictureSide = kPictureWidth;
  style.maxBubbleWidth = kBubbleWidth;
  // The list has to let its parent show through, as the backdrop is painted by the widget around
  // it.
  style.seeThrough = true;
  return style;
}

// Gives one item per message, in the same order. A message whose picture address is refused still
// gets its item, with its text alone.
QList<ChatItem> roomChatItems(const QList<ConsultationMessage>& messages) {
  QList<ChatItem> items;
  items.reserve(messages.size());
  for (const ConsultationMessage& m : messages) {
    ChatItem item;
    item.id = m.id;
    item.mine = m.isMine;
    item.text = m.content;
    item.time = m.createDate;
    if (const std::optional<QString> picture = roomPictureAddress(m.imageUrl)) item.pictures.append(*picture);
    items.append(item);
  }
  return items;
}

// The chat's fixed backdrop behind the (see-through) message list, so the messages move over it:
// the page colour with the logo for dark backgrounds repeated at a seventh of its size and 5 %
// opacity, in both appearances. The scaled tile is kept per device pixel ratio.
class ConsultationChatBackdrop : public QWidget {
 public:
  // The tile is the logo's size divided by this, so a larger value gives a smaller and denser
  // pattern.
  static constexpr qreal kTileScale = 7;
  static constexpr qreal kPatternOpacity = 0.05;

  explicit ConsultationChatBackdrop(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("chatBackdrop"));
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    // The colour is filled for the exposed part alone, while the pattern below is laid over the
    // whole widget: its phase then depends on the widget's size and not on which part is being
    // repainted.
    p.fillRect(event->rect(), QColor(AppColors::background));
    const QPixmap& tile = this->tile();
    // Without a logo the plain page colour stays.
    if (tile.isNull()) return;
    const QSizeF shown = tile.deviceIndependentSize();
    // One tile sits in the middle, as a centred repeat lays it: the tile's point at the top left.
    const auto start = [](qreal room, qreal step) {
      // With a room of 1000 and a step of 300, (1000 - 300) / 2 = 350 leaves an edge of 50, so the
      // tile's point 250 goes to the left border. Tiles then begin at 50 and 350, and the one from
      // 350 to 650 is in the middle. In a room of 100 the edge is -100, and the tile shows its
      // part from 100 to 200, again its middle.
      const qreal edge = std::fmod((room - step) / 2, step);
      return edge <= 0 ? -edge : step - edge;
    };
    p.setOpacity(kPatternOpacity);
    p.drawTiledPixmap(QRectF(rect()), tile, QPointF(start(width(), shown.width()), start(height(), shown.height())));
  }

 private:
  const QPixmap& tile() {
    const qreal ratio = devicePixelRatioF();
    // The ratio changes when the window moves to a screen of another density; a tile made for the
    // old one would look blurred or coarse, so it is made again. A null tile is also tried again
    // at the next paint.
    if (tile_.isNull() || tile_.devicePixelRatio() != ratio) {
      const QImage& logo = BrivelLogo::pictureFor(true);
      if (logo.isNull()) return tile_;
      // Sized in device pixels: a logo of 700 x 350 at ratio 2 gives 200 x 100 pixels, which the
      // ratio set below turns into 100 x 50 on screen. At least one pixel each way keeps a tiny
      // logo from giving an empty tile.
      const QSize pixels = (QSizeF(logo.size()) * ratio / kTileScale).toSize().expandedTo(QSize(1, 1));
      tile_ = QPixmap::fromImage(logo.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      tile_.setDevicePixelRatio(ratio);
    }
    return tile_;
  }

  QPixmap tile_;
};

// The chat's input bar along the bottom edge, under a thin top border.
class ConsultationInputArea : public QWidget {
 public:
  explicit ConsultationInputArea(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("chatInputArea")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), QColor(AppColors::border));
  }
};

// The customer's picture in a circle, or the initial of the name on its tint.
QWidget* roomAvatar(const std::optional<QString>& picture, const QString& name, int size, QWidget* parent) {
  // Both the tint and the initial come from the name, so a customer looks the same in the header
  // and in the phone panel. The initial's size follows the circle: 13 for the header's 40, 24 for
  // the panel's 72.
  ReserveImageFallback fallback{.icon = AppIcon::user, .initial = nameInitial(name), .tint = AppColors::tintFor(name), .initialSize = size / 3};
  auto* avatar = new ReserveNetworkImage(picture, size, fallback, true, parent);
  avatar->setFixedSize(size, size);
  return avatar;
}

// A row holding `narrow` in its middle, as wide as it asks up to its maximum width. Centred between
// stretches, not by alignment: an aligned item is measured for the height of its wrapped texts at
// the whole row's width, so on a wide window it got too little height and its lines ran into each
// other or were cut off.
QHBoxLayout* roomCentred(QWidget* narrow) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(narrow);
  row->addStretch(1);
  return row;
}

}  // namespace

// The order matters: dependencies get their defaults first, then come timers and lifecycle, then
// the first screen, and the session starts last, because begin() ends in a tick that reads the
// timers and the widgets. The clock is taken from deps_, as the parameter has been moved from by
// then.
CompanionConsultationRoomPage::CompanionConsultationRoomPage(qint64 id, std::optional<ConsultationWindow> window, QWidget* parent,
                                                             ConsultationRoomDeps deps)
    : QWidget(parent), id_(id), window_(std::move(window)), deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : Clock::system()) {
  setObjectName(QStringLiteral("consultationRoom"));
  setLayoutDirection(Qt::RightToLeft);
  if (!deps_.goBack) deps_.goBack = roomDefaultBack;
  if (!deps_.isTrainer) deps_.isTrainer = [] { return false; };
  // The default maker ignores the QObject it is offered, so the controller has no parent and the
  // room must release it itself. It captures the HTTP dependency by value instead of reaching back
  // into the page.
  if (!deps_.makeCall)
    deps_.makeCall = [http = deps_.http](bool video, qint64 sessionId, QObject*) {
      ConsultationCallDeps callDeps;
      callDeps.http = http;
      return new ConsultationCallController(video, ConsultationCallIds{sessionId, {}, {}, {}}, callDeps);
    };
  TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::system();
  ticker_ = timers.createTimer(this);
  poll_ = timers.createTimer(this);
  connect(ticker_, &Timer::timeout, this, [this] { tick(); });
  // The timer keeps running while the app is in the background or after the time is up; the fetch
  // is what gets skipped. It therefore picks up again by itself once the app is active.
  connect(poll_, &Timer::timeout, this, [this] {
    if (resumed_ && !expired()) pollMessages();
  });
  AppLifecycle& lifecycle = AppLifecycle::instance();
  // Read once here, since the signal below reports later changes and not the state the room was
  // opened in.
  resumed_ = lifecycle.isActive();
  connect(&lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState s) { resumed_ = s == Qt::ApplicationActive; });
  connect(&lifecycle, &AppLifecycle::resumed, this, [this] { onResumed(); });

  stack_ = new QStackedLayout(this);
  // Shown before the session starts: without a window this is the spinner that stands until
  // enterSession() has its answer.
  showState();
  if (window_)
    begin();
  else
    enterSession();
}

CompanionConsultationRoomPage::~CompanionConsultationRoomPage() {
  ticker_->stop();
  poll_->stop();
  // The room may never have made a controller, or it may be gone already; in both cases there is
  // nothing to release.
  if (ConsultationCallController* call = call_.data()) {
    delete callView_;  // it watches the controller
    // The controller outlives the room until its hang-up went out.
    releaseCallController(call);
  }
}


// Made at first use and then shared. The owner is a default one with id 0; the requests of this
// page name the session or the purchase instead.
CompanionConsultationRepository& CompanionConsultationRoomPage::repository() {
  if (!repository_)
    repository_ = std::make_shared<CompanionConsultationRepository>(deps_.http ? *deps_.http : DioClient::instance().httpClient(),
                                                                    ConsultationOwner{}, clock_);
  return *repository_;
}

// None before the session is entered, and also when the window has no deadline or no server time.
std::optional<std::chrono::milliseconds> CompanionConsultationRoomPage::remaining() const {
  return window_ ? window_->remaining(clock_) : std::nullopt;
}

// The countdown never goes below zero, so comparing with zero is enough. An empty value is not
// equal to zero, so a room without a window or a deadline does not count as expired.
bool CompanionConsultationRoomPage::expired() const { return remaining() == std::chrono::milliseconds(0); }
bool CompanionConsultationRoomPage::tickerRunning() const { return ticker_->isActive(); }
bool CompanionConsultationRoomPage::pollRunning() const { return poll_->isActive(); }

// Minutes are not split into hours: 5,400,000 ms is 5400 s and reads "90:00". Parts of a second
// are dropped, so the last 999 ms already read "00:00" although expired() is still false.
QString CompanionConsultationRoomPage::formatRemaining(std::optional<std::chrono::milliseconds> remaining) {
  if (!remaining) return QStringLiteral("--:--");
  const qint64 seconds = remaining->count() / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// --- Opening -----------------------------------------------------------------------------------

QCoro::Task<void> CompanionConsultationRoomPage::enterSession() {
  // Becomes null when the page is destroyed while a request is under way. After each await it is
  // checked before any member is used.
  QPointer<CompanionConsultationRoomPage> self(this);
  // The comma first makes sure the repository exists, then copies the shared pointer. The copy
  // keeps the repository alive for the awaited request even if the page, and its own pointer, are
  // gone.
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  std::optional<ConsultationWindow> entered;
  std::exception_ptr failed;
  try {
    entered = co_await repo->enter(id_);
  } catch (...) {
    // Only stored here: the page may have gone in the meantime, so nothing is shown until self has
    // been checked.
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed) {
    loadError_ = consultationFailureText(failed);
    showState();
    co_return;
  }
  // The window must be set before both calls: showState() picks the screen by it and begin()
  // dereferences it.
  window_ = entered;
  showState();
  begin();
}

// Needs window_ to be set. The customer's details load alongside and nothing waits for them. A
// chat fetches at once and then at each poll interval. The closing tick shows the time without
// waiting for the first timeout, and stops the ticker again if the window has already run out.
void CompanionConsultationRoomPage::begin() {
  loadCustomer();
  ticker_->startRepeating(kTick);
  if (window_->channel == ConsultationChannel::chat) {
    pollMessages();
    poll_->startRepeating(kChatPoll);
  }
  tick();
}

QCoro::Task<void> CompanionConsultationRoomPage::loadCustomer() {
  QPointer<CompanionConsultationRoomPage> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  std::optional<QList<ConsultationSessionRow>> rows;
  try {
    // The window carries no picture and no pets, so they are looked up in the session queue. A
    // failure is swallowed: the room works without them, with the initial in place of the picture.
    rows = co_await repo->loadSessions();
  } catch (...) {
  }
  if (!self || !rows) co_return;
  for (const ConsultationSessionRow& row : *rows) {
    // Compared with the purchase id the room was opened with, not with the window's sessionId,
    // which names the online session.
    if (row.id != id_) continue;
    // The pets need no new screen, as the customer sheet reads them when it is opened. Rebuilding
    // is kept for a changed picture because it replaces each widget of the room.
    const bool pictureChanged = customerPicture_ != row.customerPictureUrl;
    customerPicture_ = row.customerPictureUrl;
    selectedPets_ = row.pets;
    hasSelectedPets_ = row.hasSelectedPets;
    if (pictureChanged) showState();  // only the avatars show what was looked up
    break;
  }
}

// Refreshes first, so the screen shows the end before the ticker stops. An active call is then
// hung up; the hang-up is started here and not waited for.
void CompanionConsultationRoomPage::tick() {
  refreshTimes();
  if (!expired()) return;
  ticker_->stop();
  if (call_ && isCallActive(call_->state())) call_->hangUp();
}

// Poll ticks are skipped while the app is not active, so messages are fetched right away on return
// instead of at the next tick.
void CompanionConsultationRoomPage::onResumed() {
  if (window_) pollMessages();
}

void CompanionConsultationRoomPage::goBack() { deps_.goBack(); }

// --- Screens -----------------------------------------------------------------------------------

void CompanionConsultationRoomPage::showState() {
  // The text being typed lives in the old field alone, so it is kept here and put into the new
  // field at the end.
  const QString typed = input_ ? input_->text() : QString();
  // The old screen is destroyed later by the event loop, not here. It is hidden and detached at
  // once so that it does not stay visible beside the new one.
  if (main_) {
    stack_->removeWidget(main_);
    main_->hide();
    main_->setParent(nullptr);
    main_->deleteLater();
  }
  // Widgets of the old screen go with it.
  badge_ = nullptr;
  // The refresh methods take a null pointer to mean that this part is not on screen. A widget
  // member left set here would dangle once the old screen is destroyed, so a new member needs its
  // own reset.
  leaveButton_ = nullptr;
  completeBar_ = nullptr;
  completeButton_ = nullptr;
  chatItems_ = nullptr;
  chatView_ = nullptr;
  chatEmpty_ = nullptr;
  inputBar_ = nullptr;
  readOnlyBar_ = nullptr;
  input_ = nullptr;
  sendButton_ = nullptr;
  phoneLine_ = nullptr;
  phoneNote_ = nullptr;
  dialButton_ = nullptr;
  endPhoneButton_ = nullptr;
  phoneBackButton_ = nullptr;
  // Only the view goes; the controller stays in call_. A call in progress therefore survives the
  // rebuild, and buildCall() puts a new view on the same controller.
  if (callView_) {
    callView_->setParent(nullptr);
    callView_->deleteLater();
    callView_ = nullptr;
  }

  main_ = new QWidget(this);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Three screens: the spinner until there is an answer, the error once entering has failed, else
  // the room itself. The builders in the last branch dereference window_, so they must not run in
  // the first two.
  if (!window_ && !loadError_) {
    column->addStretch(1);
    column->addWidget(new AppSpinner(32, 2.6, AppColors::brand, main_), 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (loadError_) {
    auto* box = new QWidget(main_);
    box->setMaximumWidth(480);
    auto* lines = new QVBoxLayout(box);
    lines->setSpacing(AppSpacing::lg);
    auto* hint = new AppHint(*loadError_, AppHintTone::error, box);
    hint->setObjectName(QStringLiteral("roomError"));
    auto* back = new AppButton(QStringLiteral("بازگشت به جلسه\u200cها"), AppButtonVariant::primary, AppButtonSize::medium, box);
    back->setObjectName(QStringLiteral("roomErrorBack"));
    // Goes to the list directly, whatever goBack the caller supplied.
    connect(back, &AppButton::pressed, this, [] { AppRouter::router().go(kListLocation); });
    lines->addWidget(hint);
    lines->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addLayout(roomCentred(box));
    column->addStretch(1);
  } else {
    column->addWidget(buildHeader(main_));
    completeBar_ = buildCompleteBar(main_);
    column->addWidget(completeBar_);
    QWidget* body = nullptr;
    // Without a default the compiler can point out a channel missing here; body would stay null
    // for it.
    switch (window_->channel) {
      case ConsultationChannel::chat: body = buildChat(main_); break;
      case ConsultationChannel::phone: body = buildPhone(main_); break;
      case ConsultationChannel::inAppCall:
      case ConsultationChannel::videoCall: body = buildCall(main_); break;
    }
    column->addWidget(body, 1);
  }
  stack_->addWidget(main_);
  stack_->setCurrentWidget(main_);
  if (input_) input_->setText(typed);
  // The builders leave the badge and the phone texts empty, and both input bars' visibility
  // depends on the time, so this call completes the screen before changed() tells anyone about it.
  refreshTimes();
  Q_EMIT changed();
}

QWidget* CompanionConsultationRoomPage::buildHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("roomHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* back = new AppButton(QString(), AppButtonVariant::tertiary, AppButtonSize::medium, header);
  back->setObjectName(QStringLiteral("roomBack"));
  back->setIcon(AppIcon::chevronRight);
  back->setToolTip(QStringLiteral("بازگشت"));
  // A chat is left through leaveChat(), which first marks the customer's messages as read. The
  // other channels have nothing to send and go back at once.
  connect(back, &AppButton::pressed, this, [this] {
    if (window_ && window_->channel == ConsultationChannel::chat)
      leaveChat();
    else
      goBack();
  });
  row->addWidget(back);
  row->addWidget(roomAvatar(customerPicture_, window_->customerName, 40, header));
  auto* names = new QVBoxLayout();
  names->setSpacing(AppSpacing::xxs);
  auto* name = new AppText(window_->customerName, AppTextStyles::size14.c(AppColors::textPrimary), 1, header);
  name->setObjectName(QStringLiteral("roomCustomer"));
  names->addWidget(name);
  auto* channelRow = new QHBoxLayout();
  channelRow->setSpacing(AppSpacing::xs);
  channelRow->addWidget(new AppIconView(consultationChannelIcon(window_->channel), 14, consultationChannelAccent(window_->channel), header));
  channelRow->addWidget(new AppText(consultationChannelLabel(window_->channel), AppTextStyles::size12.c(AppColors::textSecondary), 1, header));
  channelRow->addStretch(1);
  names->addLayout(channelRow);
  row->addLayout(names, 1);
  if (window_->channel == ConsultationChannel::chat) {
    leaveButton_ = new AppButton(kLeaveChat, AppButtonVariant::tertiary, AppButtonSize::small, header);
    leaveButton_->setObjectName(QStringLiteral("roomLeaveChat"));
    leaveButton_->setIcon(AppIcon::logout);
    leaveButton_->setToolTip(kLeaveChat);
    connect(leaveButton_, &AppButton::pressed, this, [this] { leaveChat(); });
    row->addWidget(leaveButton_);
    // Called here because a rebuilt header may not be followed by a resize event, and the label
    // would then ignore the current width.
    refreshLeaveLabel();
  }
  badge_ = new StatusBadge(QString(), AppColors::success, {}, header);
  badge_->setObjectName(QStringLiteral("roomBadge"));
  row->addWidget(badge_);
  return header;
}

// On a narrow window the leave button keeps only its icon (its text stays the tooltip), so the
// customer's name is not cut down to a few letters.
void CompanionConsultationRoomPage::refreshLeaveLabel() {
  // Resize events also reach the spinner, the error screen and the channels without this button.
  if (!leaveButton_) return;
  leaveButton_->setLabel(width() < kCompactWidth ? QString() : kLeaveChat);
  // The visible text may be empty, so the name is given separately for assistive technology.
  leaveButton_->setAccessibleName(kLeaveChat);
}

void CompanionConsultationRoomPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshLeaveLabel();
}

QWidget* CompanionConsultationRoomPage::buildCompleteBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("roomCompleteBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::sm);
  row->setSpacing(AppSpacing::sm);
  auto* file = new AppButton(QStringLiteral("پرونده"), AppButtonVariant::tertiary, AppButtonSize::medium, bar);
  file->setObjectName(QStringLiteral("roomFile"));
  file->setIcon(AppIcon::folder);
  file->setExpand(true);
  connect(file, &AppButton::pressed, this, [this] { showCustomer(); });
  AppButtonStyle done = AppButtonStyle::of(AppButtonVariant::tertiary, AppButtonSize::medium);
  done.content = AppColors::success;
  completeButton_ = new AppButton(QStringLiteral("پایان مشاوره"), done, bar);
  completeButton_->setObjectName(QStringLiteral("roomComplete"));
  completeButton_->setIcon(AppIcon::check);
  completeButton_->setExpand(true);
  // Taken from completing_, since the screen can be rebuilt by loadCustomer() while the completing
  // request is still under way; a fresh button would otherwise invite a second press.
  completeButton_->setLoading(completing_);
  completeButton_->setEnabled(!completing_);
  connect(completeButton_, &AppButton::pressed, this, [this] { completeSession(); });
  // Two equal halves, each button centred in its own.
  for (AppButton* button : {file, completeButton_}) {
    button->setExpand(false);
    row->addWidget(button, 1, Qt::AlignHCenter);
  }
  return bar;
}

QWidget* CompanionConsultationRoomPage::buildChat(QWidget* parent) {
  auto* chat = new QWidget(parent);
  chat->setObjectName(QStringLiteral("roomChat"));
  auto* column = new QVBoxLayout(chat);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* backdrop = new ConsultationChatBackdrop(chat);
  auto* backdropLayout = new QVBoxLayout(backdrop);
  backdropLayout->setContentsMargins(0, 0, 0, 0);
  // Belongs to the backdrop and so goes with the old screen. The messages themselves are held in
  // messages_, from which the new model is filled below.
  chatItems_ = new ChatMessageModel(backdrop);
  chatView_ = new ChatMessageView(chatItems_, roomChatStyle(), backdrop);
  chatView_->setObjectName(QStringLiteral("chatScroll"));
  backdropLayout->addWidget(chatView_, 1);
  // Shares the layout with the message list; appendBubbles() shows one of the two.
  chatEmpty_ = new AppEmptyState(AppIcon::message, QStringLiteral("هنوز پیامی رد و بدل نشده است"),
                                 QStringLiteral("اولین پیام را برای ") + window_->customerName + QStringLiteral(" بفرستید."), nullptr, backdrop);
  chatEmpty_->setObjectName(QStringLiteral("chatEmpty"));
  backdropLayout->addWidget(chatEmpty_, 1);
  column->addWidget(backdrop, 1);

  auto* bottom = new ConsultationInputArea(chat);
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  // This bar and the read-only one below are both built and refreshChatInput() shows one of them,
  // so the end of the session needs no rebuild.
  inputBar_ = new QWidget(bottom);
  auto* inputRow = new QHBoxLayout(inputBar_);
  inputRow->setContentsMargins(0, 0, 0, 0);
  inputRow->setSpacing(AppSpacing::sm);
  input_ = new AppTextField({.hint = QStringLiteral("پیام خود را بنویسید…"), .keyboardType = AppKeyboardType::multiline, .maxLines = 4}, inputBar_);
  input_->setObjectName(QStringLiteral("chatInput"));
  sendButton_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::medium, inputBar_);
  sendButton_->setObjectName(QStringLiteral("chatSend"));
  sendButton_->setIcon(AppIcon::send);
  sendButton_->setFixedWidth(40);
  connect(sendButton_, &AppButton::pressed, this, [this] { send(); });
  inputRow->addWidget(input_, 1);
  inputRow->addWidget(sendButton_, 0, Qt::AlignBottom);
  readOnlyBar_ = new QWidget(bottom);
  readOnlyBar_->setObjectName(QStringLiteral("chatReadOnly"));
  auto* lockRow = new QHBoxLayout(readOnlyBar_);
  lockRow->addStretch(1);
  lockRow->addWidget(new AppIconView(AppIcon::lock, 16, AppColors::textMuted, readOnlyBar_));
  lockRow->addWidget(new AppText(kReadOnly, AppTextStyles::size13.c(AppColors::textMuted), 1, readOnlyBar_));
  lockRow->addStretch(1);
  bottomColumn->addWidget(inputBar_);
  bottomColumn->addWidget(readOnlyBar_);
  column->addWidget(bottom);
  // Called with an empty list too: it is this call that decides between the message list and the
  // empty state.
  appendBubbles(messages_);
  refreshChatInput();
  return chat;
}

QWidget* CompanionConsultationRoomPage::buildPhone(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("roomPhone"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget();
  auto* outer = new QVBoxLayout(holder);
  outer->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  const QString name = window_->customerName;
  column->addWidget(roomAvatar(customerPicture_, name, 72, content), 0, Qt::AlignHCenter);
  auto* nameText = new AppText(name, AppTextStyles::size16.c(AppColors::textPrimary), 1, content);
  nameText->setAlignment(Qt::AlignHCenter);
  column->addWidget(nameText);
  phoneLine_ = new AppText(QString(), AppTextStyles::size24.c(AppColors::textPrimary), 1, content);
  phoneLine_->setObjectName(QStringLiteral("phoneLine"));
  phoneLine_->setAlignment(Qt::AlignHCenter);
  column->addWidget(phoneLine_);
  phoneNote_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textSecondary), 0, content);
  phoneNote_->setObjectName(QStringLiteral("phoneNote"));
  phoneNote_->setAlignment(Qt::AlignHCenter);
  column->addWidget(phoneNote_);
  // Without a number there is neither label nor dial button. dialButton_ then stays null, which
  // refreshPhone() checks.
  if (!window_->customerMobile.isEmpty()) {
    auto* mobile = new QLabel(window_->customerMobile, content);
    mobile->setObjectName(QStringLiteral("phoneMobile"));
    mobile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The room runs right to left; a phone number has to keep its left-to-right order, including a
    // leading plus sign.
    mobile->setLayoutDirection(Qt::LeftToRight);
    mobile->setAlignment(Qt::AlignHCenter);
    mobile->setFont(AppTextStyles::size16.font());
    column->addWidget(mobile);
    dialButton_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::large, content);
    dialButton_->setObjectName(QStringLiteral("phoneDial"));
    dialButton_->setIcon(AppIcon::phone);
    dialButton_->setExpand(true);
    // Dialling again takes back an ended call: the flag is cleared and the panel refreshed before
    // the number is dialled.
    connect(dialButton_, &AppButton::pressed, this, [this] {
      phoneEnded_ = false;
      refreshPhone();
      callCustomer();
    });
    column->addWidget(dialButton_);
  }
  // The end and back buttons are both made here, and refreshPhone() shows one of them depending on
  // phoneEnded_.
  endPhoneButton_ = new AppButton(QStringLiteral("پایان تماس"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, content);
  endPhoneButton_->setObjectName(QStringLiteral("phoneEnd"));
  endPhoneButton_->setExpand(true);
  connect(endPhoneButton_, &AppButton::pressed, this, [this] { endPhoneCall(); });
  phoneBackButton_ = new AppButton(QStringLiteral("بازگشت به جلسه\u200cها"), AppButtonVariant::secondary, AppButtonSize::medium, content);
  phoneBackButton_->setObjectName(QStringLiteral("phoneBack"));
  phoneBackButton_->setExpand(true);
  connect(phoneBackButton_, &AppButton::pressed, this, [this] { goBack(); });
  auto* file = new AppButton(QStringLiteral("اطلاعات مشتری و پرونده پت"), AppButtonVariant::secondary, AppButtonSize::medium, content);
  file->setObjectName(QStringLiteral("phoneFile"));
  file->setExpand(true);
  connect(file, &AppButton::pressed, this, [this] { showCustomer(); });
  column->addWidget(endPhoneButton_);
  column->addWidget(phoneBackButton_);
  column->addWidget(file);
  auto* note = new AppText(QStringLiteral("پایان تماس تلفنی با خود گوشی است؛ بریول آن را ردیابی نمی\u200cکند و زمان مشاوره تا پایان پنجره ادامه دارد."),
                           AppTextStyles::size11.c(AppColors::textMuted), 0, content);
  note->setAlignment(Qt::AlignHCenter);
  column->addWidget(note);
  auto* card = new AppCard(content, {}, holder);
  card->setMaximumWidth(420);
  outer->addLayout(roomCentred(card));
  outer->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

QWidget* CompanionConsultationRoomPage::buildCall(QWidget* parent) {
  callView_ = new ConsultationCallView(ensureCall(), window_->customerName, parent);
  callView_->setObjectName(QStringLiteral("roomCall"));
  // The new view knows nothing of a start already under way, so it is told here, as the screen may
  // be rebuilt while startCall() waits.
  callView_->setStarting(startingCall_);
  callView_->setExpired(expired());
  connect(callView_, &ConsultationCallView::startRequested, this, [this] { startCall(); });
  connect(callView_, &ConsultationCallView::backRequested, this, [this] { goBack(); });
  return callView_;
}

// Run by each tick and at the end of showState(). It sets every part that depends on the time and
// skips those the current channel does not have.
void CompanionConsultationRoomPage::refreshTimes() {
  if (!window_) return;
  const bool over = expired();
  if (badge_) {
    if (over) {
      badge_->setLabel(QStringLiteral("پایان\u200cیافته"));
      badge_->setColor(AppColors::textMuted);
    } else {
      const std::optional<std::chrono::milliseconds> left = remaining();
      badge_->setLabel(formatRemaining(left));
      // Whole minutes are compared: 299,999 ms gives 4 and the danger colour, 300,000 ms gives 5
      // and still the success colour. Without a deadline the badge reads "--:--" in the success
      // colour.
      badge_->setColor(left && left->count() / 60000 < 5 ? AppColors::danger : AppColors::success);
    }
  }
  if (completeBar_) completeBar_->setVisible(!over);
  if (callView_) callView_->setExpired(over);
  refreshPhone();
  refreshChatInput();
  // The signal goes out when the session passes into or out of its expired state, not at each
  // tick.
  if (over != shownExpired_) {
    shownExpired_ = over;
    Q_EMIT changed();
  }
}

void CompanionConsultationRoomPage::refreshPhone() {
  if (!phoneLine_) return;
  const QString name = window_->customerName;
  // An ended call is named before an expired session, so after ending a call its text stays even
  // when the time runs out.
  phoneLine_->setText(phoneEnded_ ? QStringLiteral("تماس پایان یافت")
                                  : expired() ? QStringLiteral("زمان مشاوره تمام شد") : formatRemaining(remaining()));
  phoneNote_->setText(phoneEnded_ ? QStringLiteral("می\u200cتوانید دوباره تماس بگیرید یا به جلسه\u200cها برگردید.")
                                  : QStringLiteral("با ") + name + QStringLiteral(" تماس بگیرید. زمان مشاوره از لحظه\u200cی شروع شما حساب می\u200cشود."));
  if (dialButton_) {
    dialButton_->setLabel(phoneEnded_ ? QStringLiteral("تماس دوباره") : QStringLiteral("تماس خارج از برنامه با ") + name);
    // Follows the time alone: after an ended call the customer can be dialled again as long as the
    // session lasts.
    dialButton_->setEnabled(!expired());
  }
  endPhoneButton_->setVisible(!phoneEnded_);
  phoneBackButton_->setVisible(phoneEnded_);
}

// --- Chat --------------------------------------------------------------------------------------

void CompanionConsultationRoomPage::refreshChatInput() {
  // The input bar stands for the whole chat: the widgets used below are built together with it.
  if (!inputBar_) return;
  const bool over = expired();
  inputBar_->setVisible(!over);
  readOnlyBar_->setVisible(over);
  // Set from sending_ each time, so a field rebuilt in the middle of a send comes up locked as
  // well.
  input_->setEnabled(!sending_);
  sendButton_->setLoading(sending_);
}

void CompanionConsultationRoomPage::appendBubbles(const QList<ConsultationMessage>& added) {
  // Off the chat screen nothing is drawn, but the caller has already stored the messages in
  // messages_, and buildChat() draws from there. Expects only messages the model does not hold
  // yet, since it appends without comparing.
  if (!chatItems_) return;
  chatItems_->append(roomChatItems(added));
  const bool empty = chatItems_->size() == 0;
  chatEmpty_->setVisible(empty);
  chatView_->setVisible(!empty);
}

QCoro::Task<void> CompanionConsultationRoomPage::pollMessages() {
  if (!window_) co_return;
  QPointer<CompanionConsultationRoomPage> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  // Copied before the wait, because the nested request below needs it without going through the
  // page.
  const qint64 sessionId = window_->sessionId;
  // Asks for what follows the last message held; with none held there is no lower bound.
  const std::optional<qint64> after = messages_.isEmpty() ? std::nullopt : std::optional<qint64>(messages_.last().id);
  QList<ConsultationMessage> got;
  bool failed = false;
  // A count and not a flag, since the timer, a resume and send() can each start a fetch while
  // another is still out. It is lowered before the early return, so failed and empty answers count
  // down too.
  ++fetching_;
  try {
    got = co_await repo->loadMessages(sessionId, after);
  } catch (...) {
    failed = true;  // the next tick tries again
  }
  if (!self) co_return;
  --fetching_;
  if (failed || got.isEmpty()) co_return;
  // Overlapping fetches: what is already held is checked when each answer lands.
  QList<ConsultationMessage> added;
  for (const ConsultationMessage& m : got) {
    // Example: two fetches both ask for what follows 40 and both bring 41 and 42. The first to
    // land appends them, the second finds both ids and adds nothing.
    const bool held = std::any_of(messages_.cbegin(), messages_.cend(), [&](const ConsultationMessage& h) { return h.id == m.id; });
    if (!held) {
      messages_.append(m);
      added.append(m);
    }
  }
  // The view follows them when it stands at the end.
  appendBubbles(added);
  const bool anyCustomer = std::any_of(messages_.cbegin(), messages_.cend(), [](const ConsultationMessage& m) { return !m.isMine; });
  // Nothing is marked until the customer has written. Then the mark is the last id of the list,
  // even if that message is the provider's own, and it is sent again only when that id has grown.
  if (anyCustomer && !messages_.isEmpty() && messages_.last().id > lastReadId_) {
    // Raised before the request goes out, so an overlapping fetch does not send the same mark. A
    // failed mark is not repeated for the same id here.
    lastReadId_ = messages_.last().id;
    // Takes its values as parameters and captures nothing: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda as soon as it first
    // suspends. Nobody waits for it, and its failure is ignored.
    [](std::shared_ptr<CompanionConsultationRepository> r, qint64 session, qint64 last) -> QCoro::Task<void> {
      try {
        co_await r->markRead(session, last);
      } catch (...) {
      }
    }(repo, sessionId, lastReadId_);
  }
  Q_EMIT changed();
}

QCoro::Task<void> CompanionConsultationRoomPage::send() {
  // sending_ also stops a second press while the first message is on its way. An expired session
  // takes no more messages, even if the bar has not been refreshed yet.
  if (!input_ || !window_ || sending_ || expired()) co_return;
  const QString text = input_->text().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<CompanionConsultationRoomPage> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  const std::optional<qint64> lastKnownId = messages_.isEmpty() ? std::nullopt : std::optional<qint64>(messages_.last().id);
  // Set before the first wait, so no second send can slip in between.
  sending_ = true;
  refreshChatInput();
  std::exception_ptr failed;
  try {
    co_await repo->sendMessage(window_->sessionId, text, lastKnownId);
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed) {
    showAppToast(this, consultationFailureText(failed), ToastType::error);  // the input keeps the text
  } else {
    // Cleared only once the server has accepted the message. The pointer is the current field,
    // which may not be the one the text was read from if the screen was rebuilt meanwhile.
    input_->setText(QString());
    // The own message is shown where it goes, whatever was being read.
    if (chatView_) chatView_->scrollToEnd();
  }
  // After a failure too: the list shows what the server holds.
  co_await pollMessages();
  // Checked a second time, as the page can also go during the fetch.
  if (!self) co_return;
  // The field opens again only after the fetch, so the sent message is normally in the list before
  // the next one can be written.
  sending_ = false;
  refreshChatInput();
  Q_EMIT changed();
}

// Waits for the read mark before going back, whether it succeeds or not, so a slow answer delays
// leaving but a failed one does not prevent it.
QCoro::Task<void> CompanionConsultationRoomPage::leaveChat() {
  QPointer<CompanionConsultationRoomPage> self(this);
  poll_->stop();
  // The highest id among the customer's messages; with the customer's 10 and an own 11 this marks
  // 10. Zero means the customer wrote nothing, and no request is sent.
  qint64 lastCustomer = 0;
  for (const ConsultationMessage& m : messages_)
    if (!m.isMine) lastCustomer = std::max(lastCustomer, m.id);
  if (lastCustomer > 0 && window_) {
    const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
    try {
      co_await repo->markRead(window_->sessionId, lastCustomer);
    } catch (...) {
    }
  }
  if (self) self->goBack();
}

// --- Call, completion, phone, customer ---------------------------------------------------------

ConsultationCallController* CompanionConsultationRoomPage::ensureCall() {
  // Needs window_ to be set. One controller serves the room across rebuilds of its screen. It is
  // made with no parent object, so the destructor's release is what lets go of it.
  if (!call_) call_ = deps_.makeCall(window_->channel == ConsultationChannel::videoCall, window_->sessionId, nullptr);
  return call_;
}

QCoro::Task<void> CompanionConsultationRoomPage::startCall() {
  // startingCall_ keeps a second press from starting the call twice while the first is still being
  // checked.
  if (!window_ || startingCall_ || expired()) co_return;
  QPointer<CompanionConsultationRoomPage> self(this);
  QPointer<ConsultationCallController> call = ensureCall();
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  startingCall_ = true;
  if (callView_) callView_->setStarting(true);
  std::exception_ptr failed;
  try {
    // If the session cannot be called this throws, and the controller is never started.
    co_await repo->ensureCallable(window_->sessionId);
    // The room may have been closed during the check; then no call is started for a page that is
    // gone.
    if (self && call) co_await call->start();
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed) showAppToast(this, consultationFailureText(failed), ToastType::error);
  startingCall_ = false;
  if (callView_) callView_->setStarting(false);
  Q_EMIT changed();
}

QCoro::Task<void> CompanionConsultationRoomPage::completeSession() {
  QPointer<CompanionConsultationRoomPage> self(this);
  const QString name = window_ ? window_->customerName : QStringLiteral("مشتری");  // named: g++ 12 and temporaries in co_await
  const bool yes = co_await confirmCompleteConsultation(this, name);
  // completing_ is checked after the dialog, not before: another run may have begun while the
  // question was open.
  if (!yes || !self || completing_) co_return;
  completing_ = true;
  if (completeButton_) {
    completeButton_->setLoading(true);
    completeButton_->setEnabled(false);
  }
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  std::exception_ptr failed;
  try {
    // Completing takes the purchase id, while messages and calls use the window's sessionId.
    co_await repo->complete(id_);
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed) {
    // Cleared on failure alone, so that it can be tried again. After success it stays set, and a
    // further press does nothing while the room is closing.
    completing_ = false;
    if (completeButton_) {
      completeButton_->setLoading(false);
      completeButton_->setEnabled(true);
    }
    showAppToast(this, consultationFailureText(failed), ToastType::error);
    Q_EMIT changed();
    co_return;
  }
  // Both timers stop first, so neither a tick nor a fetch runs while the hang-up is awaited.
  ticker_->stop();
  poll_->stop();
  // Awaited here, unlike in tick(), so an active call has been hung up before the room is left.
  if (QPointer<ConsultationCallController> call = call_; call && isCallActive(call->state())) co_await call->hangUp();
  if (!self) co_return;
  showAppToast(this, QStringLiteral("مشاوره تکمیل شد."), ToastType::success);
  Q_EMIT changed();
  goBack();
}

// Records the end in the room only: no request is sent and no call is cut. Dialling again undoes
// it.
QCoro::Task<void> CompanionConsultationRoomPage::endPhoneCall() {
  QPointer<CompanionConsultationRoomPage> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("پایان تماس"),
                        .message = QStringLiteral("تماس تلفنی با خود گوشی قطع می\u200cشود؛ بریول آن را ردیابی نمی\u200cکند و زمان مشاوره تا پایان پنجره ادامه "
                                                  "دارد. پایان ثبت شود؟"),
                        .confirmLabel = QStringLiteral("بله، پایان بده"),
                        .destructive = true};
  const bool yes = co_await confirmAppAction(this, ask);
  if (!yes || !self) co_return;
  phoneEnded_ = true;
  // Sets the texts and swaps the end button for the back button in place; it does nothing if the
  // phone panel is not on screen.
  refreshPhone();
  Q_EMIT changed();
}

void CompanionConsultationRoomPage::callCustomer() {
  if (window_) dialConsultationCustomer(this, window_->customerMobile);
}

QCoro::Task<void> CompanionConsultationRoomPage::showCustomer() {
  // Gathered when the sheet opens, so a customer lookup that lands later shows up only the next
  // time. Without a window the name and number are empty, and the outside call is offered in the
  // phone channel alone. A trainer gets no medical file.
  ConsultationCustomerSheetArgs args{.customerName = window_ ? window_->customerName : QString(),
                                     .customerMobile = window_ ? window_->customerMobile : QString(),
                                     .customerPictureUrl = customerPicture_,
                                     .showMedicalFile = !deps_.isTrainer(),
                                     .allowOutsideCall = window_ && window_->channel == ConsultationChannel::phone,
                                     .pets = selectedPets_,
                                     .purchaseId = id_,
                                     .hasSelectedPets = hasSelectedPets_,
                                     .http = deps_.http};
  co_await showConsultationCustomerSheet(this, std::move(args));
}

}  // namespace brivel
