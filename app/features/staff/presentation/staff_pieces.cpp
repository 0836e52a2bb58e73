/*
 * Supplies the parts that the staff pages share, and lends the role panel's cards and sheets to
 * staff reserves. StaffRoleViews hangs off the staff session and hands out one role session and
 * one repository per kind, created on first use. Cards and sheets take both from it, parse the
 * reserve's raw JSON with the kind's descriptor, and ask the staff session to refresh after a
 * change. StaffGate decides from the same session whether a page's content, a loading sign, an
 * error or a no-workplace notice is shown.
 */
#include "app/features/staff/presentation/staff_pieces.h"

#include <QVBoxLayout>

#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/staff/data/staff_session.h"

namespace brivel {

const RolePanelDescriptor& staffRoleDescriptor(StaffKind kind) {
  switch (kind) {
    case StaffKind::coach: return coachPanel();
    case StaffKind::groomer: return groomerPanel();
    // Leaves the switch for the return below, so the clinic panel also serves as the result for a
    // value outside the enum.
    case StaffKind::clinic: break;
  }
  return clinicPanel();
}

// Being a child of the session ties its life to it, so staff_ can be a plain reference. resets_
// starts at the session's current count, and only later resets drop the repositories.
StaffRoleViews::StaffRoleViews(StaffSession& session) : QObject(&session), staff_(session), resets_(session.resets()) {}

StaffRoleViews& StaffRoleViews::of(StaffSession& session) {
  // Looks for an existing instance among the session's direct children, which gives one per
  // session without a global. The one created below becomes such a child in its constructor and is
  // found by the next call.
  if (auto* views = session.findChild<StaffRoleViews*>(QString(), Qt::FindDirectChildrenOnly)) return *views;
  return *new StaffRoleViews(session);
}

RolePanelSession& StaffRoleViews::session(StaffKind kind) {
  // A reference to the slot, so the assignment below stores the new session. Unlike the
  // repositories, these are kept when the staff session resets.
  RolePanelSession*& s = sessions_[int(kind)];
  if (!s) s = new RolePanelSession(staffRoleDescriptor(kind), RoleSessionServices{&staff_.client(), nullptr, nullptr}, this);
  return *s;
}

const std::shared_ptr<RoleRepository>& StaffRoleViews::repository(StaffKind kind) {
  // A different reset count makes all repositories stale, not just the one asked for. If resets_
  // is 0 and the session says 1, the slots are emptied, resets_ becomes 1, and each kind gets a
  // new repository at its next request. The returned reference is to the slot, so copy it to keep
  // it longer.
  if (resets_ != staff_.resets()) {
    // Sheets still open keep their own copies.
    for (std::shared_ptr<RoleRepository>& each : repositories_) each.reset();
    resets_ = staff_.resets();
  }
  std::shared_ptr<RoleRepository>& r = repositories_[int(kind)];
  if (!r) r = RoleRepository::create(staffRoleDescriptor(kind), staff_.client(), true);
  return r;
}

QString staffNumber(double value) { return formatPersianNumber(value, 0); }

// --- gate --------------------------------------------------------------------------------------

StaffGate::StaffGate(StaffSession& session, Builder builder, QWidget* parent)
    : QWidget(parent), session_(&session), builder_(std::move(builder)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("staffGate"));
  layout_->setContentsMargins(0, 0, 0, 0);
  // Connected directly, without a timer: render() returns early unless the state changes.
  connect(&session, &StaffSession::changed, this, &StaffGate::render);
  render();
}

void StaffGate::render() {
  if (!session_) return;
  StaffSession& s = *session_;
  // Loaded data is tested before the error, so a session that stays loaded keeps its content even
  // if error() is set. An error takes the place of the loading sign only when nothing is loaded.
  State next = State::failed;
  if (s.loaded() && !s.kinds().isEmpty()) next = State::content;
  else if (s.loaded()) next = State::noWorkplace;
  else if (s.error().isEmpty()) next = State::loading;
  // Keeps the content page alive through ordinary session changes, and with it the user's filter
  // and search; the page updates itself. first_ lets the first pass build even when state_ already
  // equals `next`.
  if (next == state_ && !first_) return;
  first_ = false;
  state_ = next;
  if (shown_) {
    shown_->hide();
    shown_->deleteLater();
  }
  content_ = nullptr;
  switch (next) {
    case State::content:
      // Runs on each entry into the content state, so a page that was replaced by another state
      // comes back newly built.
      content_ = builder_(s);
      shown_ = content_;
      break;
    case State::noWorkplace:
      shown_ = new AppEmptyState(AppIcon::users, QStringLiteral("هنوز عضو مرکزی نیستید"),
                                 QStringLiteral("وقتی مالک کلینیک، مربی یا آرایشگاه شما را دعوت کند و بپذیرید، مرکز اینجا می‌آید."));
      shown_->setObjectName(QStringLiteral("staffGateNoWorkplace"));
      break;
    case State::loading: {
      shown_ = new QWidget;
      shown_->setObjectName(QStringLiteral("staffGateLoading"));
      auto* l = new QVBoxLayout(shown_);
      l->addWidget(new AppSpinner(28, 2.5, AppColors::brand, shown_), 0, Qt::AlignCenter);
      break;
    }
    case State::failed: {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
      QPointer<StaffSession> held(session_);
      connect(retry, &AppButton::pressed, this, [held] {
        if (held) held->refresh();
      });
      shown_ = new AppEmptyState(AppIcon::alertCircle, s.error(), std::nullopt, retry);
      shown_->setObjectName(QStringLiteral("staffGateError"));
      break;
    }
  }
  layout_->addWidget(shown_, 1);
}

// --- card and sheet ----------------------------------------------------------------------------

QWidget* staffReserveCard(StaffSession& session, const StaffReserve& reserve, bool showKind, RoleReserveRuns* runs,
                          std::function<void(const StaffReserve&)> onTap, StaffCardDeps deps) {
  StaffRoleViews& views = StaffRoleViews::of(session);
  const RolePanelDescriptor& d = staffRoleDescriptor(reserve.kind);
  RoleReserveCardArgs args;
  args.session = &views.session(reserve.kind);
  args.reserve = RoleReserve::fromJson(d, reserve.raw);
  args.repository = views.repository(reserve.kind);
  args.runs = runs;
  // A clock given by the caller wins; otherwise the card follows the session's.
  args.clock = deps.clock ? deps.clock : &session.clock();
  args.timers = deps.timers;
  args.push = deps.push;
  QPointer<StaffSession> held(&session);
  args.onChanged = [held] {
    if (held) held->refresh();
  };
  if (onTap)
    args.onTap = [onTap, reserve](const RoleReserve&) { onTap(reserve); };
  auto* card = new RoleReserveCard(std::move(args));
  card->setObjectName(QStringLiteral("staffCard_") + QString::number(reserve.id));
  // The outer widget differs by case: the bare card, or a box with the kind badge above the same
  // named card.
  if (!showKind) return card;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("staffCardBox_") + QString::number(reserve.id));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* badge = new StatusBadge(staffLabel(reserve.kind), AppColors::brand);
  badge->setObjectName(QStringLiteral("staffKindBadge"));
  // The alignment keeps the badge at its own width; the leading edge is the right one in a
  // right-to-left page.
  column->addWidget(badge, 0, Qt::AlignLeading);
  column->addWidget(card);
  return box;
}

// The reserve and deps are taken by value because the coroutine outlives the call, and a rebuild
// may drop the caller's list while the sheet is open.
QCoro::Task<void> openStaffReserve(QWidget* context, StaffSession& session, StaffReserve reserve, RoleReserveSheetDeps deps) {
  QPointer<StaffSession> held(&session);
  StaffRoleViews& views = StaffRoleViews::of(session);
  const RolePanelDescriptor& d = staffRoleDescriptor(reserve.kind);
  if (!deps.clock) deps.clock = &session.clock();
  RolePanelSession& role = views.session(reserve.kind);
  // A copy of the pointer, not a reference to the slot: a reset during the wait empties the slot,
  // and this keeps the repository alive.
  const std::shared_ptr<RoleRepository> repository = views.repository(reserve.kind);
  RoleReserve shown = RoleReserve::fromJson(d, reserve.raw);
  const bool changed = co_await showRoleReserveSheet(context, role, std::move(shown), repository, std::move(deps));
  // After the wait the session is reached only through `held`, as it may have been destroyed
  // meanwhile.
  if (changed && held) co_await held->refresh();
}

// --- role chips --------------------------------------------------------------------------------

StaffKindChips::StaffKindChips(StaffSession& session, std::optional<StaffKind> kind, std::function<void(std::optional<StaffKind>)> onSelect,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("staffKindChips"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QList<StaffKind> kinds = session.kinds();
  // With one kind or none there is nothing to choose, so the widget stays empty and hidden.
  if (kinds.size() < 2) {
    hide();
    return;
  }
  QList<QWidget*> chips;
  const auto add = [&](const QString& label, std::optional<StaffKind> value) {
    // Compares two optionals, so the "همه" chip, whose value is empty, is the selected one when no
    // kind is chosen. Kinds clinic and coach give three chips: all, clinic, coach.
    auto* chip = new AppChoiceChip(label, value == kind);
    chip->setObjectName(value ? QStringLiteral("staffKindChip_") + staffWireName(*value) : QStringLiteral("staffKindChip_all"));
    chip->setCount(int(session.of(value).size()));
    // Copies the callback and value, since the locals that `add` refers to end with the
    // constructor.
    connect(chip, &AppChoiceChip::tapped, this, [onSelect, value] { onSelect(value); });
    chips.append(chip);
  };
  add(QStringLiteral("همه"), std::nullopt);
  for (StaffKind k : kinds) add(staffLabel(k), k);
  layout->addWidget(new AppChipRow(chips, 0));
}

}  // namespace brivel
