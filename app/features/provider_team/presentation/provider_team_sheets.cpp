/*
 * Both sheets keep their selection in plain members, and after a change they throw the chips away
 * and build them again from those members. A chip tap calls a mutator (toggle, toggleScope or
 * chooseRole), which updates the member and then redraws. Pressing the main button starts a
 * coroutine that raises a busy flag, awaits the caller's callback and closes the overlay with true
 * if the callback answers true. That value travels through showInFrame back to whoever awaited the
 * static show. The constructors create the widgets first and draw last, because the redraw methods
 * dereference the button and the chip layout.
 */
#include "app/features/provider_team/presentation/provider_team_sheets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_team/data/provider_team_rules.h"

namespace brivel {

namespace {

// A hairline in the theme's border colour, painted so it follows a theme change.
class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(AppColors::border)); }
};

// Takes ownership of each item and deletes it at once, but its widget goes through deleteLater: a
// rebuild is usually started by a tap on one of these very chips, and destroying the sender inside
// its own signal would crash. Widgets inside a nested layout are not reached, so callers must add
// widgets directly, as both rebuilds do with their card or flow.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

// Takes ownership of `sheet`. The title and icon are by-value parameters, so they live in the
// coroutine frame while the overlay is open.
QCoro::Task<bool> showInFrame(QWidget* context, QString title, AppIcon icon, QWidget* sheet) {
  OverlayHost* host = OverlayHost::of(context);
  // Without a host no frame will adopt the sheet, so it is deleted here, and the caller gets the
  // same false as for a cancelled sheet.
  if (!host) {
    delete sheet;
    co_return false;
  }
  auto* frame = new ReserveSheetFrame(ReserveSheetFrameArgs{.title = title, .child = sheet, .icon = icon});
  const SheetArgs args = ReserveSheetFrame::sheetArgs();
  const OverlayResult result = co_await host->showSheet(frame, args);
  // An empty result and one holding false both come out as false; true needs a close that passed
  // true.
  co_return result && result->toBool();
}

}  // namespace

// --- The role editor -----------------------------------------------------------------------------

ProviderRoleSheet::ProviderRoleSheet(std::optional<ProviderRole> role, QStringList availableKeys, Save onSave, QWidget* parent)
    : QWidget(parent), available_(std::move(availableKeys)), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("providerRoleSheet"));
  // Keys no longer offered are dropped, so saving the role removes them.
  if (role)
    for (const QString& key : role->permissionKeys)
      if (available_.contains(key) && !chosen_.contains(key)) chosen_.append(key);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("نام نقش"), .hint = QStringLiteral("مثلاً مسئول کلینیک")});
  name_->setObjectName(QStringLiteral("roleName"));
  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("توضیح (اختیاری)")});
  description_->setObjectName(QStringLiteral("roleDescription"));
  if (role) {
    name_->setText(role->name);
    description_->setText(role->description);
  }
  // Connected after the prefill above, because refreshButton dereferences save_ and noKeys_, which
  // do not exist until further down the constructor.
  connect(name_, &AppTextField::changed, this, [this] { refreshButton(); });
  column->addWidget(name_);
  column->addWidget(description_);
  // A layout of its own, so rebuild can empty it without touching the text fields, the hint or the
  // button around it.
  areas_ = new QVBoxLayout;
  areas_->setSpacing(AppSpacing::md);
  column->addLayout(areas_);
  noKeys_ = new AppHint(QStringLiteral("دست\u200cکم یک دسترسی انتخاب کنید."), AppHintTone::warning);
  noKeys_->setObjectName(QStringLiteral("roleNoKeys"));
  column->addWidget(noKeys_);
  save_ = new AppButton(QStringLiteral("ذخیره\u200cی نقش"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setObjectName(QStringLiteral("roleSave"));
  save_->setExpand(true);
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(save_);
  // Has to come last: it fills areas_ and ends in refreshButton, which needs noKeys_ and save_.
  rebuild();
}

QString ProviderRoleSheet::titleFor(const std::optional<ProviderRole>& role) {
  return role ? QStringLiteral("ویرایش نقش") : QStringLiteral("نقش جدید");
}

QCoro::Task<bool> ProviderRoleSheet::show(QWidget* context, std::optional<ProviderRole> role, QStringList availableKeys, Save onSave) {
  // Read before `role` is moved into the sheet below.
  const QString title = titleFor(role);
  return showInFrame(context, title, AppIcon::lock, new ProviderRoleSheet(std::move(role), std::move(availableKeys), std::move(onSave)));
}

// A name of spaces alone does not count. The check trims a copy; save still passes the text as it
// was typed.
bool ProviderRoleSheet::canSave() const { return !name_->text().trimmed().isEmpty() && !chosen_.isEmpty(); }

// Redraws everything instead of the tapped chip, since one change can move others: Manage brings
// View along, and the area's "all" chip depends on each key in it.
void ProviderRoleSheet::toggle(const QString& base, const QString& level, bool on) {
  chosen_ = toggledPermission(chosen_, available_, base, level, on);
  rebuild();
}

void ProviderRoleSheet::toggleScope(const QString& area, bool on) {
  chosen_ = toggledScope(chosen_, available_, area, on);
  rebuild();
}

// Called on each keystroke in the name, after each redraw and around a save, so the button and the
// hint follow the current name, keys and busy flag. While a save runs the button is disabled even
// if the form is complete.
void ProviderRoleSheet::refreshButton() {
  save_->setLoading(saving_);
  save_->setEnabled(canSave() && !saving_);
  noKeys_->setVisible(chosen_.isEmpty());
}

// Draws one card per area from available_, so a key that is not offered has no chip. A key is
// area, module and level joined by dots: area a, module m and level View give a.m.View. The chip
// lambdas capture the state they were drawn with, which holds because toggle and toggleScope both
// redraw.
void ProviderRoleSheet::rebuild() {
  clearLayout(areas_);
  for (const PermissionAreaGroup& area : groupPermissionKeys(available_)) {
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(AppSpacing::sm);
    auto* head = new QHBoxLayout;
    head->addWidget(new AppText(scopeLabel(area.area).value_or(area.area), AppTextStyles::size14.c(AppColors::textPrimary)), 1);
    QStringList areaKeys;
    for (const PermissionModuleGroup& module : area.modules)
      for (const QString& level : module.levels) areaKeys.append(area.area + QLatin1Char('.') + module.module + QLatin1Char('.') + level);
    // A partly chosen area counts as not all: with 3 of its 4 keys chosen this is false, and a tap
    // asks for the whole area. Only a tap on a full area asks to clear it.
    const bool all = std::all_of(areaKeys.cbegin(), areaKeys.cend(), [this](const QString& k) { return chosen_.contains(k); });
    auto* every = new AppChoiceChip(QStringLiteral("همه"), all);
    every->setObjectName(QStringLiteral("scopeAll:") + area.area);
    // The area name is copied into the lambda because the group list lives only as long as this
    // loop.
    connect(every, &AppChoiceChip::tapped, this, [this, a = area.area, all] { toggleScope(a, !all); });
    head->addWidget(every);
    rows->addLayout(head);
    rows->addWidget(new Divider);
    for (const PermissionModuleGroup& module : area.modules) {
      auto* line = new QHBoxLayout;
      line->setSpacing(AppSpacing::sm);
      line->addWidget(new AppText(moduleLabel(module.module).value_or(module.module), AppTextStyles::size13.c(AppColors::textSecondary)), 1);
      const QString base = area.area + QLatin1Char('.') + module.module;
      for (const QString& level : module.levels) {
        const bool on = chosen_.contains(base + QLatin1Char('.') + level);
        // A level other than View gets the Manage label, so a third level would need a label of
        // its own here.
        auto* chip = new AppChoiceChip(level == QLatin1String("View") ? QStringLiteral("مشاهده") : QStringLiteral("مدیریت"), on);
        chip->setObjectName(QStringLiteral("key:") + base + QLatin1Char('.') + level);
        connect(chip, &AppChoiceChip::tapped, this, [this, base, level, on] { toggle(base, level, !on); });
        line->addWidget(chip);
      }
      rows->addLayout(line);
    }
    auto* card = new AppCard(body, AppCardArgs{.shadow = false});
    card->setObjectName(QStringLiteral("scopeCard:") + area.area);
    areas_->addWidget(card);
  }
  refreshButton();
}

// Does nothing while a save is pending, while the form is incomplete or when no callback was
// given, so calling it directly is held to the same rules as the button.
QCoro::Task<void> ProviderRoleSheet::save() {
  if (saving_ || !canSave() || !onSave_) co_return;
  // The sheet can be destroyed while the callback is awaited; after the wait no member may be
  // touched until this pointer has been checked.
  QPointer<ProviderRoleSheet> self(this);
  saving_ = true;
  refreshButton();
  // The callback takes its arguments by value, so edits made during the wait do not change what is
  // being saved.
  QCoro::Task<bool> saving = onSave_(name_->text(), description_->text(), chosen_);
  const bool saved = co_await std::move(saving);
  if (!self) co_return;
  // Cleared on a refusal too, which enables the button again for another try with the same input.
  saving_ = false;
  refreshButton();
  if (saved) OverlayHost::close(this, true);
}

// --- The invite form -----------------------------------------------------------------------------

ProviderInviteSheet::ProviderInviteSheet(QList<ProviderRole> roles, std::optional<ProviderStaffMember> member, Submit onSubmit, QWidget* parent)
    : QWidget(parent), roles_(std::move(roles)), changing_(member.has_value()), onSubmit_(std::move(onSubmit)) {
  setObjectName(QStringLiteral("providerInviteSheet"));
  // The admin's current role starts out selected. For an invite roleId_ stays 0, which canSubmit
  // reads as nothing chosen.
  if (member) roleId_ = member->roleId;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  // When only the role changes there is no mobile field and mobile_ stays null, so code reading it
  // must test mobile_ or changing_ first.
  if (!changing_) {
    mobile_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("شماره موبایل ادمین"),
                                                .hint = QStringLiteral("09123456789"),
                                                .keyboardType = AppKeyboardType::phone,
                                                .textDirection = Qt::LeftToRight});
    mobile_->setObjectName(QStringLiteral("inviteMobile"));
    if (mobile_->lineEdit()) mobile_->lineEdit()->setMaxLength(11);
    connect(mobile_, &AppTextField::changed, this, [this] { refresh(); });
    column->addWidget(mobile_);
  }
  column->addWidget(new AppText(QStringLiteral("نقش"), AppTextStyles::size14.c(AppColors::textPrimary)));
  chips_ = new QVBoxLayout;
  column->addLayout(chips_);
  submit_ = new AppButton(changing_ ? QStringLiteral("ذخیره\u200cی نقش") : QStringLiteral("فرستادن دعوت"), AppButtonVariant::primary, AppButtonSize::large);
  submit_->setObjectName(QStringLiteral("inviteSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(submit_);
  // Last, because it fills chips_ and sets the state of submit_.
  refresh();
}

QString ProviderInviteSheet::titleFor(const std::optional<ProviderStaffMember>& member) {
  return member ? QStringLiteral("تغییر نقش ") + member->title() : QStringLiteral("دعوت ادمین");
}

QString ProviderInviteSheet::chipLabel(const ProviderRole& role) {
  if (!role.isTemplate) return role.name;
  // A template whose scope has no label gets a general "ready-made" word in the brackets, so it
  // still differs from an own role of the same name.
  return role.name + QStringLiteral(" (") + scopeLabel(role.scope).value_or(QStringLiteral("آماده")) + QLatin1Char(')');
}

QCoro::Task<bool> ProviderInviteSheet::show(QWidget* context, QList<ProviderRole> roles, std::optional<ProviderStaffMember> member,
                                            Submit onSubmit) {
  // Built before `member` is moved into the sheet.
  const QString title = titleFor(member);
  return showInFrame(context, title, AppIcon::userCheck, new ProviderInviteSheet(std::move(roles), std::move(member), std::move(onSubmit)));
}

// The order matters: changing_ is tested first, and the null mobile_ of a role change is then
// never dereferenced.
bool ProviderInviteSheet::mobileValid() const { return changing_ || providerMobileValid(mobile_->text()); }

bool ProviderInviteSheet::canSubmit() const { return mobileValid() && roleId_ > 0; }

void ProviderInviteSheet::chooseRole(int roleId) {
  roleId_ = roleId;
  refresh();
}

// An empty field shows no error although it keeps the button disabled; the message appears once
// something is typed and goes when the number is valid. The chips are redrawn on each call, typing
// included, with the one matching roleId_ selected.
void ProviderInviteSheet::refresh() {
  if (mobile_)
    mobile_->setErrorText(!mobile_->text().isEmpty() && !mobileValid() ? QStringLiteral("شماره باید ۱۱ رقم و با ۰۹ شروع شود.") : QString());
  clearLayout(chips_);
  auto* flow = new AppFlow(AppSpacing::sm);
  for (const ProviderRole& role : roles_) {
    auto* chip = new AppChoiceChip(chipLabel(role), role.id == roleId_);
    chip->setObjectName(QStringLiteral("inviteRole:") + QString::number(role.id));
    connect(chip, &AppChoiceChip::tapped, this, [this, id = role.id] { chooseRole(id); });
    flow->add(chip);
  }
  chips_->addWidget(flow);
  submit_->setLoading(sending_);
  submit_->setEnabled(canSubmit() && !sending_);
}

// Follows the same course as the role sheet's save: refuse a second run, raise the flag, wait,
// check that the sheet still exists, lower the flag, and close only on true.
QCoro::Task<void> ProviderInviteSheet::submit() {
  if (sending_ || !canSubmit() || !onSubmit_) co_return;
  QPointer<ProviderInviteSheet> self(this);
  sending_ = true;
  refresh();
  // Made before the wait: g++ 12 evaluates both arms of a conditional inside co_await.
  QString mobile;
  // For a role change the string stays empty, and the callback gets just the role as a meaningful
  // value.
  if (mobile_) mobile = providerMobile(mobile_->text());
  QCoro::Task<bool> sending = onSubmit_(mobile, roleId_);
  const bool sent = co_await std::move(sending);
  if (!self) co_return;
  sending_ = false;
  refresh();
  if (sent) OverlayHost::close(this, true);
}

}  // namespace brivel
