/*
 * Shows a reserve's header above its chat, and swaps between a spinner, an error page and that
 * content in one stack. load() reads the reserve and stores either it or an error text, and
 * render() picks the page and fills the header from those fields. The chat model runs beside this:
 * its changes call render() too, so the header is refreshed from the clock without a new read.
 * Calling and writing are judged separately, by canJoinCall and writable.
 */
#include "app/features/role_panel/presentation/role_chat_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_call_page.h"

namespace brivel {

RoleChatPage::RoleChatPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
                           RoleChatPageDeps deps, QWidget* parent)
    : QWidget(parent), descriptor_(descriptor), repository_(std::move(repository)), id_(id), name_(std::move(name)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("roleChatPage"));
  // Defaults are filled in before anything below copies or calls them, so later code need not test
  // for empty callbacks.
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().push(location); };
  if (!deps_.pickImage) deps_.pickImage = pickReserveChatPicture;
  stack_ = new QStackedLayout(this);

  spinner_ = new QWidget(this);
  spinner_->setObjectName(QStringLiteral("roleChatLoading"));
  auto* spinnerLayout = new QVBoxLayout(spinner_);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);

  errorPage_ = new QWidget(this);
  errorPage_->setObjectName(QStringLiteral("roleChatError"));
  new QVBoxLayout(errorPage_);
  stack_->addWidget(errorPage_);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(content_);
  header->setObjectName(QStringLiteral("roleChatHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* lines = new QVBoxLayout();
  lines->setSpacing(2);
  booker_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1, header);
  booker_->setObjectName(QStringLiteral("roleChatBooker"));
  when_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1, header);
  when_->setObjectName(QStringLiteral("roleChatWhen"));
  hint_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 0, header);
  hint_->setObjectName(QStringLiteral("roleChatCallHint"));
  lines->addWidget(booker_);
  lines->addWidget(when_);
  lines->addWidget(hint_);
  call_ = new AppButton(kCallLabel, AppButtonVariant::primary, AppButtonSize::small, header);
  call_->setObjectName(QStringLiteral("roleChatCall"));
  call_->setIcon(AppIcon::phone);
  // The time is tested again at the press, since the enabled state is only as recent as the last
  // render().
  connect(call_, &AppButton::pressed, this, [this] {
    if (reserve_ && reserve_->canJoinCall(clock().now())) deps_.navigate(callLocation());
  });
  row->addLayout(lines, 1);
  row->addWidget(call_, 0, Qt::AlignVCenter);
  column->addWidget(header);

  model_ = new ReserveChatModel(repository_->chat(), id_, deps_.timers, this);
  ReserveChatViewArgs args;
  args.pickImage = deps_.pickImage;
  args.timers = deps_.timers;
  view_ = new ReserveChatView(model_, std::move(args), content_);
  column->addWidget(view_, 1);
  stack_->addWidget(content_);
  // The header follows the clock whenever the chat redraws.
  connect(model_, &ReserveChatModel::changed, this, &RoleChatPage::render);

  // loadingReserve_ starts out true, so this first pass shows the spinner.
  render();
  model_->start();
  load();
}

RoleChatPage::~RoleChatPage() { model_->stop(); }

const Clock& RoleChatPage::clock() const { return deps_.clock ? *deps_.clock : Clock::system(); }

QString RoleChatPage::callHint(const RoleReserve& r, const QDateTime& now) {
  // As the call page's guard says first: an in-person, unpaid or cancelled reserve has no call.
  if (!writable(r)) return RoleCallPage::kNotOpen;
  if (r.canJoinCall(now)) return QStringLiteral("تماس صوتی باز است.");
  // A reserve the owner can still decide on is answered with the approval text first; the opening
  // time and the end apply only after that.
  if (r.canDecide()) return QStringLiteral("تماس بعد از تأیید شما باز می‌شود.");
  if (!r.callEndDate) return QStringLiteral("تماس صوتی از ۳۰ دقیقه پیش از نوبت باز می‌شود.");
  return QStringLiteral("تماس این رزرو پایان یافته است.");
}

bool RoleChatPage::writable(const RoleReserve& r) { return r.mode == kModeOnline && r.status >= 1 && !r.isCancel; }

QString RoleChatPage::callHintText() const { return hint_->text(); }

// The name is percent-encoded so that a space or "&" in it cannot split the query. The encoded
// form is pure ASCII, so fromLatin1 loses nothing.
QString RoleChatPage::callLocation() const {
  return descriptor_.root + QStringLiteral("/call?id=") + QString::number(id_) + QStringLiteral("&name=") +
         QString::fromLatin1(QUrl::toPercentEncoding(name_));
}

QCoro::Task<void> RoleChatPage::load() {
  QPointer<RoleChatPage> self(this);
  // A copy in the coroutine's frame keeps the repository alive if the page is deleted during the
  // read.
  const std::shared_ptr<RoleRepository> repository = repository_;
  // Each call takes a new number, so when two reads overlap only the latest may write its result.
  const int generation = ++generation_;
  // Has to run before the flag is set below. On the constructor's call the flag is still true from
  // its initializer, so the chat is not loaded from here; a later call loads it if it is neither
  // loaded nor loading.
  if (!loadingReserve_ && !model_->loaded() && !model_->loading()) model_->load();
  loadingReserve_ = true;
  std::optional<RoleReserve> reserve;
  std::exception_ptr failure;
  try {
    reserve = co_await repository->loadReserve(id_);
  } catch (...) {
    failure = std::current_exception();
  }
  // self is tested first because generation_ belongs to a page that may be gone.
  if (!self || generation != generation_) co_return;
  loadingReserve_ = false;
  // An earlier reserve_ is kept on failure, yet render() shows the error page for as long as
  // error_ is set.
  if (failure) {
    error_ = roleErrorText(failure, ReserveChatModel::kLoadFailed);
  } else {
    error_.reset();
    reserve_ = std::move(reserve);
    view_->setReadOnly(writable(*reserve_) ? std::nullopt : std::optional<QString>(kReadOnly));
  }
  render();
}

void RoleChatPage::render() {
  // Holds during the first read only. While a retry runs error_ is still set, so the error page
  // stays until the new result arrives.
  if (loadingReserve_ && !reserve_ && !error_) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  if (!reserve_ || error_) {
    const QString text = error_.value_or(kUnavailable);
    // The shown text is remembered in a property, so a redraw with the same message keeps the
    // widget and its retry button.
    if (!errorBody_ || errorBody_->property("errorText").toString() != text) {
      delete errorBody_;
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
      retry->setObjectName(QStringLiteral("roleChatRetry"));
      connect(retry, &AppButton::pressed, this, [this] {
        if (!loadingReserve_) load();
      });
      errorBody_ = new AppEmptyState(AppIcon::alertCircle, text, std::nullopt, retry, errorPage_);
      errorBody_->setProperty("errorText", text);
      errorPage_->layout()->addWidget(errorBody_);
    }
    stack_->setCurrentWidget(errorPage_);
    return;
  }
  stack_->setCurrentWidget(content_);
  const RoleReserve& r = *reserve_;
  // One reading of the clock serves the hint and the button, so both judge the same instant.
  const QDateTime now = clock().now();
  booker_->setText(r.bookerName);
  when_->setText(QStringLiteral("نوبت ") + r.doDateText() + QStringLiteral(" · ") + reserveStateLabel(r.state()));
  hint_->setText(callHint(r, now));
  call_->setEnabled(r.canJoinCall(now));
}

}  // namespace brivel
