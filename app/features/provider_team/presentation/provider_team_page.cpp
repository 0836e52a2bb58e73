/*
 * Shows a provider's admins and roles on two tabs and lets the user invite, change, switch off or
 * delete them. The data lives in the ProviderTeamViewModel: its changed signal runs render(),
 * which picks the spinner, the error or the list and builds the list's blocks anew from the model.
 * Buttons and menus start coroutines that open a sheet or a confirmation and then call the model,
 * whose toast signal is shown on this page. Since widgets are thrown away at each redraw, handlers
 * carry their own copy of the member or role. A sheet or dialog may outlast the page, hence the
 * QPointer checks.
 */
#include "app/features/provider_team/presentation/provider_team_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_team/data/provider_team_rules.h"
#include "app/features/provider_team/presentation/provider_team_sheets.h"

namespace brivel {

namespace {

// Upper bound on the content's width, passed to AppPage.
constexpr int kMaxWidth = 720;

// Text and colour of the badge on an admin's card.
struct StaffStatus {
  QString label;
  AdaptiveColor color;
};

// The acceptance has three states: no value is still waiting, false is declined, true is accepted.
// Only the last looks at active, so a declined member with active set still reads as declined. The
// empty case must come first, as the next line dereferences the optional.
StaffStatus staffStatus(const ProviderStaffMember& member) {
  if (!member.accepted) return {QStringLiteral("منتظر پذیرش"), AppColors::warning};
  if (!*member.accepted) return {QStringLiteral("دعوت رد شد"), AppColors::danger};
  if (member.active) return {QStringLiteral("فعال"), AppColors::success};
  return {QStringLiteral("غیرفعال"), AppColors::textMuted};
}

// The answer of a write whose page has gone: nothing was sent.
QCoro::Task<bool> refused() { co_return false; }

// Stacks the rows top to bottom in a new box without margins. The layout gives the rows to the box
// as children, so deleting the box deletes them.
QWidget* column(QList<QWidget*> rows, int spacing = AppSpacing::xs) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* row : rows) layout->addWidget(row);
  return box;
}

}  // namespace

// The model is a child of the page and dies with it, so code that knows the page is alive may use
// model_ freely. A null client means the process's own.
ProviderTeamPage::ProviderTeamPage(HttpClient* client, const ProviderActing* acting, QWidget* parent)
    : QWidget(parent), model_(new ProviderTeamViewModel(client ? *client : DioClient::instance().httpClient(), acting, this)) {
  setObjectName(QStringLiteral("providerTeamPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QWidget;
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::sm);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  back->setObjectName(QStringLiteral("teamBack"));
  connect(back, &AppIconButton::pressed, this, &ProviderTeamPage::goBack);
  barRow->addWidget(back);
  barRow->addWidget(new AppText(QStringLiteral("ادمین\u200cها و نقش\u200cها"), AppTextStyles::size16.c(AppColors::textPrimary)), 1);
  layout->addWidget(bar);

  // The stack holds the spinner and the list for good; render() adds an error view when a load
  // fails.
  body_ = new QStackedWidget;
  loading_ = new QWidget;
  auto* spin = new QVBoxLayout(loading_);
  spin->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
  body_->addWidget(loading_);
  AppPageArgs args;
  args.maxWidth = kMaxWidth;
  // Hands back the load's own task, so the page can wait for the refresh to end.
  args.onRefresh = [model = model_] { return model->load(); };
  page_ = new AppPage({}, args);
  page_->setObjectName(QStringLiteral("teamList"));
  body_->addWidget(page_);
  layout->addWidget(body_, 1);

  // Connected before load() starts, so no signal of the first load is missed.
  connect(model_, &ProviderTeamViewModel::changed, this, &ProviderTeamPage::render);
  connect(model_, &ProviderTeamViewModel::toast, this, [this](const QString& text, ToastType type) { showAppToast(this, text, type); });
  // Puts up the spinner for the model that hasn't loaded yet.
  render();
  model_->load();
}

// Goes back when there is a route to go back to. Without one, as when this page is the first
// route, it goes to the profiles page instead.
void ProviderTeamPage::goBack() {
  AppRouter& router = AppRouter::router();
  if (router.canPop()) router.pop();
  else router.go(QStringLiteral("/profiles"));
}

// Brings the view in line with the model. Until the model has loaded, the choice is between the
// error with its retry button and the spinner; after that the list's blocks are all rebuilt, so
// none of them may hold state that has to survive a redraw.
void ProviderTeamPage::render() {
  if (!model_->isLoaded()) {
    // The error view of an earlier attempt is dropped first: a new failure gets a view with its
    // own text, and a retry under way shows the spinner.
    if (failed_) {
      body_->removeWidget(failed_);
      failed_->deleteLater();
      failed_ = nullptr;
    }
    if (model_->loadError()) {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
      retry->setObjectName(QStringLiteral("teamRetry"));
      connect(retry, &AppButton::pressed, this, [this] { model_->load(); });
      failed_ = new AppEmptyState(AppIcon::alertCircle, *model_->loadError(), std::nullopt, retry);
      failed_->setObjectName(QStringLiteral("teamError"));
      body_->addWidget(failed_);
      body_->setCurrentWidget(failed_);
    } else {
      body_->setCurrentWidget(loading_);
    }
    return;
  }
  // Walks a copy of the block list, so removing blocks can't disturb the loop.
  for (QWidget* block : QList<QWidget*>(page_->blocks())) page_->removeBlock(block);
  // The option values are the Tab enum as integers; the handler below casts them back, so both
  // must keep using the same enum.
  const AppSegmented::Options tabs = {
      {int(ProviderTeamViewModel::Tab::admins), QStringLiteral("ادمین\u200cها (") + QString::number(model_->staff().size()) + QLatin1Char(')')},
      {int(ProviderTeamViewModel::Tab::roles), QStringLiteral("نقش\u200cها (") + QString::number(model_->roles().size()) + QLatin1Char(')')}};
  auto* segmented = new AppSegmented(tabs, int(model_->tab()));
  segmented->setObjectName(QStringLiteral("teamTabs"));
  connect(segmented, &AppSegmented::changed, this, [this](const QVariant& value) {
    // Switched after the control's own handling: the switch rebuilds the blocks.
    QMetaObject::invokeMethod(this, [this, value] { model_->setTab(ProviderTeamViewModel::Tab(value.toInt())); }, Qt::QueuedConnection);
  });
  page_->addBlock(segmented);
  for (QWidget* block : model_->tab() == ProviderTeamViewModel::Tab::admins ? staffBlocks() : roleBlocks()) page_->addBlock(block);
  body_->setCurrentWidget(page_);
}

// Builds the admins tab: the invite button, then hints for what is missing, then one card per
// member. With neither roles nor members, both the warning and the empty state appear.
QList<QWidget*> ProviderTeamPage::staffBlocks() {
  QList<QWidget*> blocks;
  auto* invite = new AppButton(QStringLiteral("دعوت ادمین"), AppButtonVariant::primary, AppButtonSize::large);
  invite->setObjectName(QStringLiteral("teamInvite"));
  invite->setIcon(AppIcon::userCheck);
  invite->setExpand(true);
  // An invitation carries a role id, so there is nothing to invite with until a role exists.
  invite->setEnabled(!model_->roles().isEmpty());
  connect(invite, &AppButton::pressed, this, [this] { this->invite(); });
  blocks.append(invite);
  if (model_->roles().isEmpty())
    blocks.append(new AppHint(QStringLiteral("برای دعوت ادمین اول در تب «نقش\u200cها» یک نقش بسازید."), AppHintTone::warning));
  if (model_->staff().isEmpty())
    blocks.append(new AppEmptyState(AppIcon::users, QStringLiteral("هنوز ادمینی ندارید"),
                                    QStringLiteral("ادمین با موبایلش دعوت می\u200cشود و بعد از پذیرش، فقط بخش\u200cهای نقش خودش را در پنل شما می\u200cبیند.")));
  for (const ProviderStaffMember& member : model_->staff()) blocks.append(staffCard(member));
  return blocks;
}

// Builds one member's card: text lines, status badge and menu in a row. The lambdas copy the
// member, so they act on the data the card was drawn from even if the model's list has changed
// since.
QWidget* ProviderTeamPage::staffCard(const ProviderStaffMember& member) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  QList<QWidget*> lines{new AppText(member.title(), AppTextStyles::size14.c(AppColors::textPrimary))};
  // The number gets its own line only next to a name; if either is empty, title() stands alone.
  if (!member.name.isEmpty() && !member.mobile.isEmpty()) {
    // Digits only: it reads left to right in either direction, aligned with the name.
    lines.append(new AppText(member.mobile, AppTextStyles::size12.c(AppColors::textMuted)));
  }
  lines.append(new AppText(QStringLiteral("نقش: ") + model_->roleNameOf(member), AppTextStyles::size12.c(AppColors::textSecondary)));
  row->addWidget(column(lines), 1);
  const StaffStatus status = staffStatus(member);
  auto* badge = new StatusBadge(status.label, status.color);
  badge->setObjectName(QStringLiteral("staffStatus"));
  row->addWidget(badge, 0, Qt::AlignTop);
  QList<AppMenuAction> actions{{QStringLiteral("تغییر نقش"), [this, member] { changeRole(member); }}};
  // Compared with an optional holding false, so only a declined invitation loses the switch. A
  // waiting one has no value, differs from false and keeps it; a plain negation would test for
  // presence instead.
  if (member.accepted != std::optional<bool>(false))
    actions.append({member.active ? QStringLiteral("غیرفعال کردن") : QStringLiteral("فعال کردن"), [this, member] { model_->toggleActive(member); }});
  actions.append({QStringLiteral("حذف ادمین"), [this, member] { deleteStaff(member); }, AppColors::danger});
  auto* menu = new AppOverflowMenu(actions);
  menu->setObjectName(QStringLiteral("staffMenu"));
  row->addWidget(menu, 0, Qt::AlignTop);
  auto* card = new AppCard(body);
  // The id makes the name unique among the cards: member 12 gives "staffCard:12".
  card->setObjectName(QStringLiteral("staffCard:") + QString::number(member.id));
  return card;
}

// Builds the roles tab: an explanation, the create button, hints, then the ready-made roles ahead
// of the provider's own.
QList<QWidget*> ProviderTeamPage::roleBlocks() {
  QList<QWidget*> blocks;
  blocks.append(new AppHint(QStringLiteral("هر نقش مشخص می\u200cکند ادمین کدام بخش هر نمایندگی را ببیند یا مدیریت کند. «مدیریت» خودش «مشاهده» را هم می\u200cدهد."),
                            AppHintTone::info));
  auto* create = new AppButton(QStringLiteral("نقش جدید"), AppButtonVariant::primary, AppButtonSize::large);
  create->setObjectName(QStringLiteral("teamNewRole"));
  create->setIcon(AppIcon::plus);
  create->setExpand(true);
  // A role is made of permission keys, so with none available the button is off and the warning
  // below says why.
  create->setEnabled(!model_->availableKeys().isEmpty());
  connect(create, &AppButton::pressed, this, [this] { editRole(std::nullopt); });
  blocks.append(create);
  if (model_->availableKeys().isEmpty())
    blocks.append(new AppHint(QStringLiteral("هنوز نمایندگی تأییدشده\u200cای ندارید؛ بعد از تأیید پنل، نقش ساخته می\u200cشود."), AppHintTone::warning));
  // Counts ready-made roles too: a provider that has only those sees no empty state.
  if (model_->roles().isEmpty())
    blocks.append(new AppEmptyState(AppIcon::lock, QStringLiteral("هنوز نقشی نساخته\u200cاید"), QStringLiteral("مثلاً «مسئول کلینیک» یا «حسابدار فروشگاه».")));
  // The explanation of ready-made roles appears only if there is at least one. Two passes over the
  // same list then split it, each role landing in exactly one of them.
  const bool templates = std::any_of(model_->roles().cbegin(), model_->roles().cend(), [](const ProviderRole& r) { return r.isTemplate; });
  if (templates) {
    blocks.append(new AppHint(QStringLiteral("نقش\u200cهای آماده را بریول برای هر نمایندگیتان تعریف کرده است. می\u200cتوانید آن\u200cها را به ادمین بدهید، ولی ویرایش و "
                                             "حذفشان فقط از بریول است."),
                              AppHintTone::info));
    for (const ProviderRole& role : model_->roles())
      if (role.isTemplate) blocks.append(templateCard(role));
  }
  for (const ProviderRole& role : model_->roles())
    if (!role.isTemplate) blocks.append(roleCard(role));
  return blocks;
}

// Builds the card of a role the provider may edit. A tap on the card and the menu's edit entry
// open the same sheet.
QWidget* ProviderTeamPage::roleCard(const ProviderRole& role) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  QList<QWidget*> lines{new AppText(role.name, AppTextStyles::size14.c(AppColors::textPrimary))};
  if (!role.description.isEmpty()) lines.append(new AppText(role.description, AppTextStyles::size12.c(AppColors::textMuted), 2));
  // One line with the number of permissions, the number of admins and a summary of the scopes the
  // keys cover.
  auto* counts = new AppText(providerFaDigits(role.permissionKeys.size()) + QStringLiteral(" دسترسی · ") + providerFaDigits(role.userCount) +
                                 QStringLiteral(" ادمین · ") + providerScopeSummary(role.permissionKeys),
                             AppTextStyles::size12.c(AppColors::textSecondary));
  counts->setObjectName(QStringLiteral("roleCounts"));
  lines.append(counts);
  row->addWidget(column(lines), 1);
  auto* menu = new AppOverflowMenu({{QStringLiteral("ویرایش"), [this, role] { editRole(role); }},
                                    {QStringLiteral("حذف نقش"), [this, role] { deleteRole(role); }, AppColors::danger}});
  menu->setObjectName(QStringLiteral("roleMenu"));
  row->addWidget(menu, 0, Qt::AlignTop);
  auto* card = new AppCard(body, AppCardArgs{.tappable = true});
  card->setObjectName(QStringLiteral("roleCard:") + QString::number(role.id));
  connect(card, &AppCard::tapped, this, [this, role] { editRole(role); });
  return card;
}

// Builds the card of a ready-made role. It has neither menu nor tap handler, because such a role
// can be given to admins but not edited or deleted here.
QWidget* ProviderTeamPage::templateCard(const ProviderRole& role) {
  auto* head = new QWidget;
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  headRow->addWidget(new AppText(role.name, AppTextStyles::size14.c(AppColors::textPrimary)), 1);
  // Prefers the label of the role's own scope; if that gives none, the area is summed up from its
  // permission keys.
  const QString area = scopeLabel(role.scope).value_or(providerScopeSummary(role.permissionKeys));
  auto* badge = new StatusBadge(QStringLiteral("نقش آماده · ") + area, AppColors::info);
  badge->setObjectName(QStringLiteral("templateBadge"));
  headRow->addWidget(badge);
  QList<QWidget*> lines{head};
  if (!role.description.isEmpty()) lines.append(new AppText(role.description, AppTextStyles::size12.c(AppColors::textMuted), 2));
  lines.append(new AppText(providerFaDigits(role.permissionKeys.size()) + QStringLiteral(" دسترسی · ") + providerFaDigits(role.userCount) +
                               QStringLiteral(" ادمین"),
                           AppTextStyles::size12.c(AppColors::textSecondary)));
  auto* card = new AppCard(column(lines));
  card->setObjectName(QStringLiteral("templateCard:") + QString::number(role.id));
  return card;
}

// The arguments of each wait are made before it: g++ 12 destroys temporaries of a co_await
// expression twice.
QCoro::Task<void> ProviderTeamPage::invite() {
  // The sheet may still submit after the page and its model are gone. The lambda then finds a null
  // pointer and answers false through refused(), without sending anything.
  QPointer<ProviderTeamViewModel> model(model_);
  ProviderInviteSheet::Submit submit = [model](QString mobile, int roleId) { return model ? model->invite(mobile, roleId) : refused(); };
  // No member is passed, which sets this use of the sheet apart from changeRole().
  QCoro::Task<bool> shown = ProviderInviteSheet::show(this, model_->roles(), std::nullopt, std::move(submit));
  co_await std::move(shown);
}

// Uses the invite sheet with an existing member. The mobile number it submits is ignored, as the
// member is already known and only the role id matters. The member is taken by value so that it
// outlives the card whose menu started this.
QCoro::Task<void> ProviderTeamPage::changeRole(ProviderStaffMember member) {
  QPointer<ProviderTeamViewModel> model(model_);
  ProviderInviteSheet::Submit submit = [model, member](QString, int roleId) { return model ? model->changeRole(member, roleId) : refused(); };
  QCoro::Task<bool> shown = ProviderInviteSheet::show(this, model_->roles(), member, std::move(submit));
  co_await std::move(shown);
}

// Asks first, then deletes through the model. Taking the member by value keeps it valid while the
// dialog is open, when a redraw may remove its card.
QCoro::Task<void> ProviderTeamPage::deleteStaff(ProviderStaffMember member) {
  QPointer<ProviderTeamPage> self(this);
  const ConfirmArgs args{QStringLiteral("حذف ") + member.title(), QStringLiteral("دسترسی این ادمین به پنل از همین حالا قطع می\u200cشود."), QStringLiteral("حذف")};
  QCoro::Task<bool> asked = confirmAppAction(this, args);
  const bool confirmed = co_await std::move(asked);
  // The page is tested before model_ is touched: the page may have been closed during the
  // question, and the model goes with it.
  if (!self || !confirmed) co_return;
  co_await model_->deleteStaff(member);
}

// Serves both creating and editing: no role opens an empty start, a given one is edited.
QCoro::Task<void> ProviderTeamPage::editRole(std::optional<ProviderRole> role) {
  QPointer<ProviderTeamPage> self(this);
  QPointer<ProviderTeamViewModel> model(model_);
  // An id of 0 tells saveRole() that the role is new; editing role 7 passes 7.
  const int id = role ? role->id : 0;
  ProviderRoleSheet::Save save = [model, id](QString name, QString description, QStringList keys) {
    return model ? model->saveRole(id, name, description, keys) : refused();
  };
  QCoro::Task<bool> shown = ProviderRoleSheet::show(this, role, model_->availableKeys(), std::move(save));
  const bool saved = co_await std::move(shown);
  // Selects the roles tab after a save, so the user ends up where the role is listed. A cancelled
  // sheet leaves the tab alone.
  if (self && saved) model_->setTab(ProviderTeamViewModel::Tab::roles);
}

// Follows the same steps as deleteStaff(): copy, question, page check, then the model's call.
// Nothing of the page is used after the last wait, so it needs no further check.
QCoro::Task<void> ProviderTeamPage::deleteRole(ProviderRole role) {
  QPointer<ProviderTeamPage> self(this);
  const ConfirmArgs args{QStringLiteral("حذف نقش «") + role.name + QStringLiteral("»"),
                         QStringLiteral("این نقش حذف می\u200cشود. نقشی که به ادمینی داده شده حذف نمی\u200cشود."), QStringLiteral("حذف")};
  QCoro::Task<bool> asked = confirmAppAction(this, args);
  const bool confirmed = co_await std::move(asked);
  if (!self || !confirmed) co_return;
  co_await model_->deleteRole(role);
}

}  // namespace brivel
