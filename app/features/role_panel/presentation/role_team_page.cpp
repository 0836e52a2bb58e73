/*
 * Shows the staff of one profile as a grid of cards and runs the writes started from them. Each
 * write goes through run(), which marks the member busy, makes the loads under way stale, awaits
 * the repository call, reloads the list and shows a toast. render() rebuilds the page from staff_,
 * error_ and busy_, so it has to follow a change to any of them. The coroutines copy what they
 * need before they suspend and check a QPointer afterwards, because the page or the dialog can be
 * gone by then. The invite dialog's form calls back into the page for its write and stays open if
 * that fails.
 */
#include "app/features/role_panel/presentation/role_team_page.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/core/design/app_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/staff_pieces.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

namespace {

const QString kUnassigned = QStringLiteral("رزروهایی که به او سپرده بودید حالا بدون مسئول‌اند؛ از بخش رزروها دوباره تخصیصشان دهید.");

// The repository is taken by value so that the coroutine's frame keeps it alive across the await.
// A failed load is not caught here and reaches whoever awaits the options.
QCoro::Task<QList<StaffRoleOption>> roleOptions(std::shared_ptr<RoleRepository> repository) {
  const QList<QPair<qint64, QString>> rows = co_await repository->loadExpertises();
  QList<StaffRoleOption> options;
  for (const auto& row : rows) options.append({row.first, row.second});
  co_return options;
}

// Gives the invite callback a task to return when the page is gone. With it the callback can be a
// plain function that returns a task, not a coroutine whose captures would have to outlive the
// suspension.
QCoro::Task<bool> notSent() { co_return false; }

StaffRolesLoader rolesLoader(const std::shared_ptr<RoleRepository>& repository) {
  return [repository] { return roleOptions(repository); };
}

QString rolesButtonLabel(const QList<qint64>& ids) {
  return ids.isEmpty() ? QStringLiteral("نقش در تیم (اختیاری)") : QStringLiteral("نقش‌ها: ") + toPersianDigits(QString::number(ids.size())) + QStringLiteral(" مورد");
}

// The invite dialog's form: the mobile, the roles, and the write run with the dialog open.
class RoleInviteForm : public QObject {
 public:
  using Submit = std::function<QCoro::Task<bool>(QString mobile, QList<qint64> roleIds)>;

  // The frame is the QObject parent, so the form lives exactly as long as its dialog and nobody
  // else has to keep or delete it.
  RoleInviteForm(AppDialogFrame* frame, StaffRolesLoader loader, Submit onSubmit)
      : QObject(frame), frame_(frame), loader_(std::move(loader)), submit_(std::move(onSubmit)) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    column->addWidget(new AppText(QStringLiteral("شماره‌ی موبایل فردی را بنویسید که قبلاً در بریول ثبت‌نام کرده است. بعد از پذیرفتن دعوت، می‌تواند نوبت‌ها را انجام دهد."),
                                  AppTextStyles::size13.c(AppColors::textSecondary), 0, body));
    AppTextFieldArgs args;
    args.hint = QStringLiteral("09123456789");
    args.keyboardType = AppKeyboardType::phone;
    args.textDirection = Qt::LeftToRight;
    field_ = new AppTextField(args, body);
    field_->setObjectName(QStringLiteral("teamInviteMobile"));
    column->addWidget(field_);
    roles_ = new AppButton(rolesButtonLabel({}), AppButtonVariant::secondary, AppButtonSize::medium, body);
    roles_->setObjectName(QStringLiteral("teamInviteRoles"));
    roles_->setIcon(AppIcon::users);
    roles_->setExpand(true);
    column->addWidget(roles_);
    frame->setBody(body);
    back_ = appTextButton(QStringLiteral("انصراف"));
    back_->setObjectName(QStringLiteral("teamInviteBack"));
    send_ = new AppButton(QStringLiteral("ارسال دعوت"), AppButtonVariant::primary, AppButtonSize::small);
    send_->setObjectName(QStringLiteral("teamInviteSubmit"));
    frame->addAction(back_);
    frame->addAction(send_);
    // The error goes away with the first edit after it; the number is not checked again until the
    // next submit.
    connect(field_, &AppTextField::changed, this, [this] {
      if (field_->hasError()) field_->setErrorText(QString());
    });
    connect(field_, &AppTextField::submitted, this, [this] { submit(); });
    connect(back_, &AppButton::pressed, this, [this] {
      // The dialog cannot be cancelled from here during a write, so the outcome still finds it
      // open.
      if (!sending_) OverlayHost::dismiss(frame_);
    });
    connect(send_, &AppButton::pressed, this, [this] { submit(); });
    connect(roles_, &AppButton::pressed, this, [this] { pickRoles(); });
  }

 private:
  QCoro::Task<void> pickRoles() {
    if (sending_) co_return;
    QPointer<RoleInviteForm> self(this);
    // The sheet starts from the ids chosen so far, so opening it again continues the earlier
    // choice.
    QCoro::Task<std::optional<QList<qint64>>> asked = showStaffExpertiseSheet(frame_, loader_, chosen_, QStringLiteral("نقش عضو جدید (اختیاری)"));
    const std::optional<QList<qint64>> picked = co_await std::move(asked);
    // No value means the sheet was left without an answer and keeps the earlier choice. An empty
    // list is an answer and clears it.
    if (!self || !picked) co_return;
    chosen_ = *picked;
    roles_->setLabel(rolesButtonLabel(chosen_));
  }

  QCoro::Task<void> submit() {
    // Both the button and the field's own submit signal lead here, so this flag is what keeps a
    // second invitation from going out during the first.
    if (sending_) co_return;
    const std::optional<QString> mobile = roleInviteMobile(field_->text());
    if (!mobile) {
      field_->setErrorText(RoleTeamPage::kBadMobile);
      co_return;
    }
    // The dialog may be closed from elsewhere while the write runs, and the form is deleted with
    // it. No member may be touched after the await before this pointer is checked.
    QPointer<RoleInviteForm> self(this);
    setSending(true);
    QCoro::Task<bool> sending = submit_(*mobile, chosen_);
    const bool done = co_await std::move(sending);
    if (!self) co_return;
    if (done) {
      // The controls stay locked on success, since the dialog is closing and the form with it.
      OverlayHost::close(frame_, true);
      co_return;
    }
    // What was typed stays for another try.
    setSending(false);
  }

  // The flag and the controls change together: the flag stops the handlers, and the disabled
  // controls show it to the user.
  void setSending(bool sending) {
    sending_ = sending;
    send_->setLoading(sending);
    field_->setEnabled(!sending);
    roles_->setEnabled(!sending);
    back_->setEnabled(!sending);
  }

  QPointer<AppDialogFrame> frame_;
  StaffRolesLoader loader_;
  Submit submit_;
  // The ids last confirmed in the sheet; they go out with the invitation and survive a failed try.
  QList<qint64> chosen_;
  bool sending_ = false;
  AppTextField* field_ = nullptr;
  AppButton* roles_ = nullptr;
  AppButton* back_ = nullptr;
  AppButton* send_ = nullptr;
};

}  // namespace

std::optional<QString> roleInviteMobile(const QString& typed) {
  static const QRegularExpression kMobile(QStringLiteral("^09\\d{9}$"));
  // The typed text is normalized first and the pattern is tested on the result, so the returned
  // number is the normalized one, not what was typed. "09" and nine more digits pass; "0912" gives
  // none.
  const QString mobile = normalizeMobile(typed);
  if (!kMobile.match(mobile).hasMatch()) return std::nullopt;
  return mobile;
}

RoleTeamPage::RoleTeamPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("roleTeamPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  body_ = new RolePageBody(QStringLiteral("team"), [this] { load(); });
  layout->addWidget(body_);
  // Draws the first-load view at once, as staff_ has no value yet; the load then replaces it with
  // the list or the error.
  render();
  load();
}

RoleTeamPage::~RoleTeamPage() = default;

// A name of blanks counts as missing, but a real name is returned as stored, outer blanks
// included.
QString RoleTeamPage::labelOf(const RoleStaff& member) { return member.fullName.trimmed().isEmpty() ? member.mobile : member.fullName; }

QCoro::Task<void> RoleTeamPage::load() {
  QPointer<RoleTeamPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // Takes the next generation number. Suppose this load gets 1 and a write then raises the counter
  // to 2: when the list arrives, 1 no longer matches and it is dropped. The reload after the write
  // gets 3 and applies.
  const quint64 mine = ++loads_;
  std::optional<QList<RoleStaff>> fresh;
  // The failure is carried out of the catch block so that the staleness check below covers it too:
  // an outdated load reports neither its list nor its error.
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadStaff(ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer load, or a write since this one began, decides what shows.
  if (!self || mine != loads_) co_return;
  // A failed reload leaves staff_ untouched, so a list that is already on screen stays there.
  if (fresh) {
    staff_ = std::move(fresh);
    error_.reset();
  } else {
    error_ = roleErrorText(failure, kLoadFailed);
  }
  render();
}

QCoro::Task<bool> RoleTeamPage::run(qint64 memberId, std::function<QCoro::Task<void>()> action, QString success) {
  // Id 0 marks a new invitation, which has no card to lock, so it is not tracked here; the invite
  // form's own flag keeps it single.
  if (memberId > 0 && busy_.contains(memberId)) co_return false;
  QPointer<RoleTeamPage> self(this);
  if (memberId > 0) busy_.insert(memberId);
  // Makes a load that is already under way stale before the write begins, as its list may have
  // been read without the change. The redraw then shows the card disabled.
  ++loads_;
  render();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // With the page gone there is nothing to redraw or announce, but the caller still learns how the
  // write ended.
  if (!self) co_return !failure;
  // The lock is lifted before either branch redraws, so the new card comes out enabled. For id 0
  // this does nothing.
  busy_.remove(memberId);
  if (failure) {
    // Rebuilds the card from the unchanged record, which undoes whatever the user's tap showed on
    // it.
    render();
    showAppToast(this, roleErrorText(failure), ToastType::error);
    co_return false;
  }
  // The list is refreshed before the toast, so the message appears over the new state. load()
  // keeps its own failure to itself, so a failed reload does not turn a successful write into a
  // false result.
  co_await load();
  if (!self) co_return true;
  if (!success.isEmpty()) showAppToast(this, success, ToastType::success);
  co_return true;
}

QCoro::Task<void> RoleTeamPage::invite() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  auto* frame = new AppDialogFrame(QStringLiteral("دعوت همکار"));
  frame->setObjectName(QStringLiteral("teamInviteDialog"));
  frame->setMaximumWidth(400);
  QPointer<RoleTeamPage> self(this);
  // The frame owns the form, so the bare `new` needs no variable. The callback holds the page
  // weakly because the dialog can outlive it; it then answers false and the dialog stays open.
  new RoleInviteForm(frame, rolesLoader(repository_), [self](QString mobile, QList<qint64> roleIds) -> QCoro::Task<bool> {
    return self ? self->sendInvite(std::move(mobile), std::move(roleIds)) : notSent();
  });
  co_await host->showDialog(frame);
}

QCoro::Task<bool> RoleTeamPage::sendInvite(QString mobile, QList<qint64> roleIds) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // The action captures copies and not the page, so a write that has begun can finish after the
  // page is closed.
  const std::function<QCoro::Task<void>()> action = [repository, ownerId, mobile, roleIds] { return repository->inviteStaff(ownerId, mobile, roleIds); };
  co_return co_await run(0, action, QStringLiteral("دعوت ارسال شد."));
}

// Sends the same request as a new invitation, with the stored number and roles, but runs under the
// member's id so that the card is locked meanwhile.
QCoro::Task<void> RoleTeamPage::reinvite(RoleStaff member) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  const std::function<QCoro::Task<void>()> action = [repository, ownerId, member] {
    return repository->inviteStaff(ownerId, member.mobile, member.expertiseIds);
  };
  co_await run(member.id, action, QStringLiteral("دعوت دوباره ارسال شد."));
}

QCoro::Task<void> RoleTeamPage::setActive(RoleStaff member, bool active) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  const std::function<QCoro::Task<void>()> action = [repository, ownerId, id = member.id, active] {
    return repository->setStaffActive(ownerId, id, active);
  };
  // Switching on gives an empty text, for which run() shows no toast. Switching off has a
  // consequence to tell: the member's reserves are left unassigned.
  const QString success = active ? QString() : QStringLiteral("همکار غیرفعال شد. ") + kUnassigned;
  co_await run(member.id, action, success);
}

QCoro::Task<void> RoleTeamPage::editRoles(RoleStaff member) {
  // Spares the user a choice that could not be saved. run() checks again, because another write
  // for the member may start while the sheet is open.
  if (busy_.contains(member.id)) co_return;
  QPointer<RoleTeamPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  QCoro::Task<std::optional<QList<qint64>>> asked =
      showStaffExpertiseSheet(this, rolesLoader(repository), member.expertiseIds, QStringLiteral("نقش‌های ") + labelOf(member));
  const std::optional<QList<qint64>> picked = co_await std::move(asked);
  if (!self || !picked) co_return;
  const qint64 ownerId = profile_.id;
  const std::function<QCoro::Task<void>()> action = [repository, ownerId, id = member.id, ids = *picked] {
    return repository->setStaffExpertise(ownerId, id, ids);
  };
  co_await run(member.id, action, QStringLiteral("نقش‌ها ذخیره شد."));
}

QCoro::Task<void> RoleTeamPage::remove(RoleStaff member) {
  if (busy_.contains(member.id)) co_return;
  QPointer<RoleTeamPage> self(this);
  // Built before the question because the success text needs it again, when the member is no
  // longer in the list.
  const QString label = QStringLiteral("«") + labelOf(member) + QStringLiteral("»");
  QCoro::Task<bool> asked = confirmRoleAction(this, QStringLiteral("حذف"),
                                              label + QStringLiteral(" از پرسنل حذف می‌شود و رزروهایی که به او سپرده‌اید بدون مسئول می‌مانند."),
                                              QStringLiteral("حذف از پرسنل"), true);
  const bool confirmed = co_await std::move(asked);
  if (!self || !confirmed) co_return;
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  const std::function<QCoro::Task<void>()> action = [repository, ownerId, id = member.id] { return repository->deleteStaff(ownerId, id); };
  co_await run(member.id, action,
               label + QStringLiteral(" از پرسنل حذف شد. رزروهایی که به این همکار سپرده بودید حالا بدون مسئول‌اند؛ از بخش رزروها دوباره تخصیصشان دهید."));
}

QWidget* RoleTeamPage::cardOf(const RoleStaff& member) {
  StaffCardArgs args;
  args.name = labelOf(member);
  args.mobile = member.mobile;
  args.pictureUrl = member.pictureUrl;
  args.roles = member.expertiseName;
  args.accepted = member.userAccept;
  args.active = member.active;
  args.invitedAt = member.inviteDate;
  // The handlers carry their own copy of the member, since a reload replaces staff_ while the card
  // may still be on screen.
  args.onRoles = [this, member] { editRoles(member); };
  args.onActiveChanged = [this, member](bool active) { setActive(member, active); };
  args.onRemove = [this, member] { remove(member); };
  // The handler is left unset for anyone who has not declined.
  if (member.userAccept == false) args.onReinvite = [this, member] { reinvite(member); };
  auto* card = new StaffCard(std::move(args));
  card->setObjectName(QStringLiteral("staff:") + QString::number(member.id));
  card->setEnabled(!busy_.contains(member.id));
  return card;
}

void RoleTeamPage::render() {
  // Until a first list has arrived, the body shows the loading state or, if error_ is set, the
  // failure.
  if (!staff_) {
    body_->showFirstLoad(error_);
    return;
  }
  QList<QWidget*> blocks;
  auto* add = new AppButton(QStringLiteral("دعوت همکار"), AppButtonVariant::primary, AppButtonSize::medium);
  add->setObjectName(QStringLiteral("teamInvite"));
  add->setIcon(AppIcon::userCheck);
  connect(add, &AppButton::pressed, this, [this] { invite(); });
  blocks.append(add);
  if (staff_->isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::users, QStringLiteral("هنوز همکاری اضافه نکرده‌اید"),
                                    QStringLiteral("اگر خودتان به‌تنهایی کار می‌کنید لازم نیست؛ پرسنل فقط برای تقسیم نوبت‌ها بین چند نفر است."));
    empty->setObjectName(QStringLiteral("teamEmpty"));
    empty->setFixedHeight(260);
    blocks.append(empty);
  } else {
    // The grid builds cards later, on scrolling, so it gets its own copy of the list. Its length
    // and indexes then stay in step even after staff_ is replaced.
    const QList<RoleStaff> members = *staff_;
    // Only the cards on screen are built, so a large team scrolls as a small one.
    auto* grid = new AppCardGrid(int(members.size()), [this, members](QWidget*, int index) { return cardOf(members[index]); }, 12);
    grid->setObjectName(QStringLiteral("teamGrid"));
    blocks.append(grid);
  }
  AppPageArgs args;
  args.spacing = 12;
  args.onRefresh = [this] { return load(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("teamList"));
  body_->showContent(page);
}

}  // namespace brivel
