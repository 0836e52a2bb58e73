/*
 * Builds the staff widgets and the coroutines that show them. The roles sheet starts its loader in
 * the constructor; a load result, a toggle, a new main role or a search edits the sheet's fields
 * and then calls refresh(), which rebuilds the rows from them. The order of picked_ carries
 * meaning: its first id is the main role, and submit() closes the overlay with the ids in that
 * order. The card is built once from its arguments and reports clicks through their callbacks.
 * Both awaitable functions return no value for a dismissal, which callers must keep apart from an
 * empty answer.
 */
#include "app/core/reserves/presentation/display/staff_pieces.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// One role row: the check circle, the name, and for a picked row the main badge or the star.
class StaffRoleRow : public QWidget {
 public:
  // The row holds no state of its own: picked and main are fixed at construction, and a click only
  // calls back into the sheet, whose refresh() replaces the row with a new one.
  StaffRoleRow(const StaffRoleOption& option, bool picked, bool main, std::function<void()> onToggle, std::function<void()> onMain)
      : onToggle_(std::move(onToggle)) {
    setObjectName(QStringLiteral("staffRoleRow"));
    setProperty("roleId", option.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new AppIconView(picked ? AppIcon::check : AppIcon::circle, 18, picked ? AppColors::brand : AppColors::textMuted));
    row->addWidget(new AppText(option.name, AppTextStyles::size13.c(AppColors::textPrimary), 1), 1);
    if (picked && main) {
      row->addWidget(new StatusBadge(QStringLiteral("اصلی"), AppColors::brand));
    } else if (picked) {
      // Only a picked row that is not yet main gets the star, so onMain is never connected for the
      // other rows.
      auto* star = new AppIconButton(AppIcon::star, QStringLiteral("اصلی شود"));
      star->setObjectName(QStringLiteral("staffRoleMakeMain"));
      QObject::connect(star, &AppIconButton::pressed, this, [f = std::move(onMain)] { f(); });
      row->addWidget(star);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the row does not count, so a press can be cancelled by dragging away. The
    // callback rebuilds the list while this handler is still running, which is why refresh() must
    // not delete rows at once.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onToggle_();
  }

 private:
  std::function<void()> onToggle_;
};

}  // namespace

// --- roles sheet -----------------------------------------------------------------------------

StaffExpertiseSheet::StaffExpertiseSheet(QString title, StaffRolesLoader load, QList<qint64> initialIds, QWidget* parent)
    : QWidget(parent), load_(std::move(load)), picked_(std::move(initialIds)) {
  // Every widget that refresh() touches has to exist before the first refresh() at the end, and
  // start() comes last because its result is written into the same widgets.
  setObjectName(QStringLiteral("staffExpertiseSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(std::move(title), AppTextStyles::size16.c(AppColors::textPrimary), 1));
  subtitle_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 0);
  subtitle_->setObjectName(QStringLiteral("staffRolesSubtitle"));
  column->addWidget(subtitle_);
  auto* searchField = new AppSearchField(QStringLiteral("جست\u200cوجوی نقش"));
  connect(searchField, &AppSearchField::changed, this, &StaffExpertiseSheet::search);
  column->addWidget(searchField);
  body_ = new QWidget;
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(AppSpacing::xs);
  column->addWidget(body_, 1);
  submit_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::large);
  submit_->setObjectName(QStringLiteral("staffRolesSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, &StaffExpertiseSheet::submit);
  column->addWidget(submit_);
  refresh();
  start();
}

void StaffExpertiseSheet::start() {
  // The lambda captures nothing and takes the sheet and the loader as parameters, because
  // parameters are copied into the coroutine frame while captures would die with the lambda object
  // at the end of start().
  auto run = [](QPointer<StaffExpertiseSheet> self, StaffRolesLoader load) -> QCoro::Task<void> {
    QList<StaffRoleOption> options;
    std::exception_ptr failure;
    try {
      options = co_await load();
    } catch (...) {
      // The failure is kept rather than handled here, so that success and failure both pass the
      // check below before anything touches the sheet.
      failure = std::current_exception();
    }
    // The sheet may have been closed and destroyed while the loader ran; the QPointer is then null
    // and the result is dropped.
    if (!self) co_return;
    if (failure) {
      // The general text stands unless the exception brings a better one: a StateError always
      // replaces it, an ApiFailure only with a message that is not empty, and anything else leaves
      // it.
      QString text = StaffExpertiseSheet::kLoadFailed;
      try {
        std::rethrow_exception(failure);
      } catch (const StateError& e) {
        text = e.message();
      } catch (const ApiFailure& e) {
        if (!e.message().isEmpty()) text = e.message();
      } catch (...) {
      }
      self->error_ = text;
    } else {
      self->options_ = std::move(options);
    }
    self->refresh();
  };
  // Without a loader neither options_ nor error_ is ever set, so the spinner stays and the submit
  // button remains disabled.
  if (load_) QCoro::connect(run(QPointer<StaffExpertiseSheet>(this), load_), this, [] {});
}

QString StaffExpertiseSheet::subtitle() const { return subtitle_->text(); }

QList<qint64> StaffExpertiseSheet::visibleIds() const {
  QList<qint64> ids;
  // Before the roles have loaded no row is visible, whatever the search text.
  if (!options_) return ids;
  const QString q = query_.trimmed();
  for (const StaffRoleOption& o : *options_) {
    // The match is a case-sensitive substring test on the name, and a query of spaces alone counts
    // as empty and shows every role. The result keeps the order of the loaded list, not the order
    // of picking.
    if (q.isEmpty() || o.name.contains(q)) ids << o.id;
  }
  return ids;
}

void StaffExpertiseSheet::toggle(qint64 id) {
  // Unpicking the main role promotes the next one: with picks 3, 7, 9, toggling 3 leaves 7, 9 and
  // makes 7 main. A new id goes to the end, so it is main only when nothing was picked before.
  // With ten picks a further id is ignored until one is removed.
  if (picked_.contains(id)) {
    picked_.removeAll(id);
  } else if (picked_.size() < kMaxRoles) {
    picked_.append(id);
  }
  refresh();
}

void StaffExpertiseSheet::makeMain(qint64 id) {
  if (!picked_.contains(id)) return;
  // Moving the id to the front is all that makes it main; the others keep their order. With picks
  // 3, 7, 9, choosing 9 gives 9, 3, 7. An id that is not picked is refused above, so this cannot
  // exceed the limit.
  picked_.removeAll(id);
  picked_.prepend(id);
  refresh();
}

void StaffExpertiseSheet::search(const QString& text) {
  query_ = text;
  refresh();
}

void StaffExpertiseSheet::submit() {
  // Nothing can be submitted before the list has loaded, even by a direct call that bypasses the
  // disabled button. An empty pick is a valid answer and is sent as an empty list.
  if (!options_) return;
  QVariantList ids;
  for (qint64 id : picked_) ids << id;
  OverlayHost::close(this, ids);
}

void StaffExpertiseSheet::refresh() {
  QString main;
  if (!picked_.isEmpty() && options_) {
    // The name stays empty while the roles are loading, when nothing is picked, or when the first
    // id is not in the loaded list; the subtitle then falls back to the instruction.
    for (const StaffRoleOption& o : *options_) {
      if (o.id == picked_.first()) main = o.name;
    }
  }
  subtitle_->setText(main.isEmpty() ? QStringLiteral("هر تعداد که لازم است انتخاب کنید (حداکثر ۱۰)؛ اولین مورد نقش اصلی است.")
                                    : QStringLiteral("نقش اصلی: ") + main + QStringLiteral(" · ") + toPersianDigits(QString::number(picked_.size())) +
                                          QStringLiteral(" از ") + toPersianDigits(QString::number(kMaxRoles)));
  // takeAt() hands over the layout item but not the widget in it, so both have to be released. The
  // widget is hidden at once and deleted later because a click handler of that very row may still
  // be on the call stack.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // One load sets either options_ or error_, so the body shows one of four things: the spinner,
  // the error, the hint for an empty list, or the rows. A search that matches nothing leaves the
  // body blank.
  if (!options_ && !error_) list_->addWidget(new AppSpinner(22, 2, AppColors::brand), 0, Qt::AlignHCenter);
  if (error_) list_->addWidget(new AppHint(*error_, AppHintTone::error));
  if (options_ && options_->isEmpty()) {
    list_->addWidget(new AppHint(QStringLiteral("برای این مرکز هنوز نقشی تعریف نشده است؛ ادمین بریول نقش\u200cها را تعریف می\u200cکند."), AppHintTone::info));
  }
  if (options_) {
    const QList<qint64> visible = visibleIds();
    for (const StaffRoleOption& o : *options_) {
      if (!visible.contains(o.id)) continue;
      const qint64 id = o.id;
      // The callbacks take the id by value, since the loop variable is gone by the time of a
      // click. They can hold the raw sheet pointer because the rows are the sheet's descendants.
      list_->addWidget(new StaffRoleRow(o, picked_.contains(id), !picked_.isEmpty() && picked_.first() == id, [this, id] { toggle(id); },
                                        [this, id] { makeMain(id); }));
    }
  }
  submit_->setLabel(picked_.isEmpty() ? QStringLiteral("ثبت بدون نقش") : QStringLiteral("ثبت نقش\u200cها"));
  submit_->setEnabled(options_.has_value());
}

QCoro::Task<std::optional<QList<qint64>>> showStaffExpertiseSheet(QWidget* context, StaffRolesLoader load, QList<qint64> initialIds,
                                                                  QString title) {
  // The context is used only here, before the first suspension, so it need not outlive the sheet.
  // Without an overlay host the call ends like a dismissal.
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) co_return std::nullopt;
  SheetArgs args;
  args.maxHeightFraction = 0.88;
  const OverlayResult answer = co_await host->showSheet(new StaffExpertiseSheet(std::move(title), std::move(load), std::move(initialIds)), args);
  // No answer means the sheet was dismissed and the roles should stay as they are; an answer with
  // an empty list means it was submitted without roles.
  if (!answer) co_return std::nullopt;
  QList<qint64> ids;
  for (const QVariant& v : answer->toList()) ids << v.toLongLong();
  co_return ids;
}

// --- staff card ------------------------------------------------------------------------------

StaffCard::StaffCard(StaffCardArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("staffCard"));
  setLayoutDirection(Qt::RightToLeft);
  AdaptiveColor tone = AppColors::warning;
  // The first test asks whether there is an answer at all, the later ones dereference it. The
  // active flag counts only for an accepted invitation, so a refused member reads as refused even
  // with active set. The tone chosen here also colours the avatar frame, the badge and the card
  // border.
  if (!args.accepted) {
    status_ = QStringLiteral("منتظر پاسخ");
  } else if (*args.accepted && args.active) {
    status_ = QStringLiteral("عضو فعال");
    tone = AppColors::success;
  } else if (*args.accepted) {
    status_ = QStringLiteral("غیرفعال");
    tone = AppColors::textMuted;
  } else {
    status_ = QStringLiteral("ردشده");
    tone = AppColors::danger;
  }
  // A name of spaces counts as missing. The substitute also feeds the avatar's initial and tint,
  // so neither has to cope with an empty name.
  const QString name = args.name.trimmed().isEmpty() ? QStringLiteral("کاربر بریول") : args.name.trimmed();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  // The frame is 56 wide with a margin of 2 on each side, which leaves exactly the 52 given to the
  // image; change the three together.
  auto* avatar = new TintedFrame(TintedFrameStyle{AppColors::surface, 0, tone, 0.6, 28});
  avatar->setFixedSize(56, 56);
  auto* avatarLayout = new QVBoxLayout(avatar);
  avatarLayout->setContentsMargins(2, 2, 2, 2);
  avatarLayout->addWidget(new ReserveNetworkImage(args.pictureUrl, 52, {.initial = nameInitial(name), .tint = AppColors::tintFor(name), .initialSize = 18}, true));
  top->addWidget(avatar, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(AppSpacing::sm);
  auto* nameText = new AppText(name, AppTextStyles::size14.c(AppColors::textPrimary), 1);
  nameText->setObjectName(QStringLiteral("staffName"));
  nameLine->addWidget(nameText, 1);
  nameLine->addWidget(new StatusBadge(status_, tone));
  texts->addLayout(nameLine);
  auto infoLine = [&texts](AppIcon icon, const QString& text, AdaptiveColor color, bool ltr) {
    auto* line = new QHBoxLayout;
    line->setSpacing(AppSpacing::xs);
    line->addWidget(new AppIconView(icon, 14, AppColors::textMuted));
    auto* t = new AppText(text, AppTextStyles::size12.c(color), 1);
    // A phone number reads left to right even in this right-to-left card. AlignAbsolute keeps Qt
    // from mirroring the alignment, so right means the physical right side.
    if (ltr) {
      t->setLayoutDirection(Qt::LeftToRight);
      t->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // beside its icon, at the start of the line
    }
    line->addWidget(t, 1);
    texts->addLayout(line);
  };
  infoLine(AppIcon::phone, args.mobile, AppColors::textSecondary, true);
  infoLine(AppIcon::users, args.roles.trimmed().isEmpty() ? QStringLiteral("بدون نقش") : args.roles,
           args.roles.trimmed().isEmpty() ? AppColors::textMuted : AppColors::textSecondary, false);
  if (args.invitedAt) infoLine(AppIcon::clock, QStringLiteral("دعوت: ") + formatJalaliDateTime(*args.invitedAt), AppColors::textSecondary, false);
  top->addLayout(texts, 1);
  column->addLayout(top);
  column->addWidget(horizontalRule());
  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  // Only an accepted member can be switched on or off; the other two states get a note in the same
  // place, worded by whether the invitation was refused or is unanswered.
  if (args.accepted && *args.accepted) {
    hasSwitch_ = true;
    auto* toggle = new AppSwitch(args.active);
    toggle->setObjectName(QStringLiteral("staffActive"));
    // Calling an empty std::function throws, so each signal is connected only when its callback is
    // set. The roles and remove buttons stay visible without one, while the button to invite again
    // is left out.
    if (args.onActiveChanged) connect(toggle, &AppSwitch::changed, this, [f = args.onActiveChanged](bool v) { f(v); });
    actions->addWidget(toggle);
    actions->addWidget(new AppText(args.active ? QStringLiteral("فعال در پنل") : QStringLiteral("غیرفعال"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
    actions->addStretch(1);
  } else {
    auto* note = new AppText(args.accepted ? QStringLiteral("دعوت را رد کرده است.") : QStringLiteral("تا پذیرفتن دعوت نمی\u200cتواند کار کند."),
                             AppTextStyles::size12.c(AppColors::textMuted), 2);
    note->setObjectName(QStringLiteral("staffNote"));
    actions->addWidget(note, 1);
  }
  if (args.onReinvite) {
    auto* again = new AppButton(QStringLiteral("دعوت دوباره"), AppButtonVariant::primary, AppButtonSize::small);
    again->setObjectName(QStringLiteral("staffReinvite"));
    connect(again, &AppButton::pressed, this, [f = args.onReinvite] { f(); });
    actions->addWidget(again);
  }
  auto* roles = new AppButton(QStringLiteral("نقش\u200cها"), AppButtonVariant::secondary, AppButtonSize::small);
  roles->setObjectName(QStringLiteral("staffRoles"));
  roles->setIcon(AppIcon::users);
  if (args.onRoles) connect(roles, &AppButton::pressed, this, [f = args.onRoles] { f(); });
  actions->addWidget(roles);
  auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف از پرسنل"));
  remove->setObjectName(QStringLiteral("staffRemove"));
  if (args.onRemove) connect(remove, &AppIconButton::pressed, this, [f = args.onRemove] { f(); });
  actions->addWidget(remove);
  column->addLayout(actions);
  AppCardArgs card;
  card.borderColor = tone.withOpacity(0.35);
  card.style.padding = QMargins(12, 12, 12, 12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new AppCard(content, card));
}

// --- assignee --------------------------------------------------------------------------------

QCoro::Task<std::optional<AssigneeChoice>> pickAssignee(QWidget* context, QList<StaffAssignee> staff, qint64 currentUserId) {
  std::optional<StaffAssignee> current;
  // The first entry with the id wins. If the member is not in the list, the picker opens with
  // nothing selected.
  for (const StaffAssignee& s : staff) {
    if (s.userId == currentUserId) {
      current = s;
      break;
    }
  }
  // Clearing depends on the id alone, so a responsible member who is no longer in the list can
  // still be removed; an id of 0 means there is nobody to remove.
  const bool clearable = currentUserId > 0;
  const auto picked = co_await showAppPicker<StaffAssignee>(context, staff, [](const StaffAssignee& s) { return s.name; },
                                                            QString::fromUtf8("پرسنل مسئول رزرو"), current,
                                                            QString::fromUtf8("جست\u200cوجوی پرسنل…"), clearable);
  // Three outcomes are kept apart: dismissed gives no choice at all, cleared gives a choice
  // without a userId, and a picked member gives a choice with one.
  if (!picked) co_return std::nullopt;
  AssigneeChoice choice;
  if (!picked->cleared && picked->value) choice.userId = picked->value->userId;
  co_return choice;
}

}  // namespace brivel
