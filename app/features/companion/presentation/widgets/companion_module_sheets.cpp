/*
 * Builds the contents of the companion module's sheets: the details of a package, of a team member
 * and of a comment, plus the form that answers a comment. Each builder turns one
 * CompanionPanelItem into a widget column and sets it with a titled header in a
 * CompanionSheetBody. Nothing is saved here: edit and delete dismiss the sheet and then run the
 * caller's callback, while the answer form closes with a status and text that its open() coroutine
 * hands back as a pair. The comment details can also await a loader for the rates, so that sheet
 * changes height while shown and asks companionRefitSheet to measure it again.
 */
#include "app/features/companion/presentation/widgets/companion_module_sheets.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantList>

#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/companion_reservation_display.h"
#include "app/features/companion/presentation/widgets/companion_module_cards.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

// Frame widths passed to CompanionSheetBody; the comment details and the answer form share the
// team width.
constexpr int kModuleSheetPackageWidth = 680;
constexpr int kModuleSheetTeamWidth = 620;

// Returns a parentless body with the margins the package and team sheets share, and hands its
// layout back through `column`. The caller fills that layout and then passes the body to
// CompanionSheetBody.
QWidget* moduleSheetColumn(QVBoxLayout** column) {
  auto* body = new QWidget;
  *column = new QVBoxLayout(body);
  (*column)->setContentsMargins(16, 4, 16, 16);
  (*column)->setSpacing(12);
  return body;
}

// A labelled amount in a small bordered box.
QWidget* moduleSheetPrice(const QString& label, double amount, AdaptiveColor color, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, parent);
  box->contentLayout()->setContentsMargins(12, 8, 12, 8);
  box->contentLayout()->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1, box));
  // companionModuleMoney returns the bare number, so the currency word is added here.
  box->contentLayout()->addWidget(new AppText(companionModuleMoney(amount) + QStringLiteral(" تومان"), AppTextStyles::size14.c(color), 1, box));
  return box;
}

// The edit and delete pair at the foot of the package and team sheets, sharing the width equally.
// OverlayHost::dismiss is given this row to identify the overlay, so the row has to sit inside the
// shown sheet for the buttons to close it.
QWidget* moduleSheetButtons(const QString& editLabel, const QString& deleteLabel, std::function<void()> onEdit, std::function<void()> onDelete,
                            QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 0);
  line->setSpacing(10);
  auto* edit = new AppButton(editLabel, AppButtonVariant::primary, AppButtonSize::medium, row);
  edit->setObjectName(QStringLiteral("companionSheetEdit"));
  edit->setIcon(AppIcon::edit);
  edit->setExpand(true);
  auto* remove = new AppButton(deleteLabel, AppButtonVariant::destructiveSecondary, AppButtonSize::medium, row);
  remove->setObjectName(QStringLiteral("companionSheetDelete"));
  remove->setIcon(AppIcon::trash);
  remove->setExpand(true);
  // Each action closes the sheet first and runs on the next turn of the event loop.
  const auto closingThen = [row](std::function<void()> action) {
    return [row, action = std::move(action)] {
      QPointer<QWidget> guard(row);
      // The timer has no context object on purpose of lifetime: the action must still run after
      // the row is gone with its sheet. It holds its own copy of the action and touches no widget
      // of the sheet.
      QTimer::singleShot(0, [action] {
        // An empty callback is allowed; the button then only closes the sheet.
        if (action) action();
      });
      if (guard) OverlayHost::dismiss(row);
    };
  };
  QObject::connect(edit, &AppButton::pressed, row, closingThen(std::move(onEdit)));
  QObject::connect(remove, &AppButton::pressed, row, closingThen(std::move(onDelete)));
  line->addWidget(edit, 1);
  line->addWidget(remove, 1);
  return row;
}

// A bordered box with an icon and title in one tone above a body text. The comment, the centre's
// answer and the notice that there is no answer yet all use it.
QWidget* moduleSheetSection(const QString& title, AppIcon icon, AdaptiveColor tone, const QString& text, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, parent);
  box->contentLayout()->setContentsMargins(12, 10, 12, 10);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new AppIconView(icon, 17, tone, box));
  head->addWidget(new AppText(title, AppTextStyles::size13.c(tone), 1, box), 1);
  box->contentLayout()->addLayout(head);
  box->contentLayout()->addWidget(new AppText(text, AppTextStyles::size13.c(AppColors::textPrimary), 0, box));
  return box;
}

// Lists one question per line, with its stars at the end. The heading is added even for an empty
// list, so callers check that there are rates before calling.
QWidget* moduleSheetRates(const QList<CompanionCommentRate>& rates, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, parent);
  box->setObjectName(QStringLiteral("companionCommentRates"));
  box->contentLayout()->setContentsMargins(12, 10, 12, 10);
  box->contentLayout()->addWidget(new AppText(QStringLiteral("امتیاز به تفکیک"), AppTextStyles::size13.c(AppColors::textPrimary), 1, box));
  for (const CompanionCommentRate& rate : rates) {
    auto* line = new QHBoxLayout;
    line->addWidget(new AppText(rate.question, AppTextStyles::size12.c(AppColors::textSecondary), 1, box), 1);
    line->addWidget(companionCommentStars(rate.rate, false, box));
    box->contentLayout()->addLayout(line);
  }
  return box;
}

QWidget* moduleSheetTile(AppIcon icon, const QString& label, const QString& value, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, parent);
  box->contentLayout()->setContentsMargins(12, 8, 12, 8);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(new AppIconView(icon, 18, AppColors::brand, box));
  auto* texts = new QVBoxLayout;
  texts->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1, box));
  auto* shown = new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary), 1, box);
  // Phone numbers and e-mail addresses read left to right, even when the surrounding layout runs
  // right to left.
  shown->setLayoutDirection(Qt::LeftToRight);
  shown->setObjectName(QStringLiteral("companionTeamTileValue"));
  texts->addWidget(shown);
  line->addLayout(texts, 1);
  box->contentLayout()->addLayout(line);
  return box;
}

}  // namespace

namespace {

// Makes one measuring pass: marks the nearest enclosing sheet body as changed, then asks the
// widget that the overlay host belongs to for a new layout. Does nothing for a null widget or one
// outside an overlay.
void moduleSheetRefitNow(QWidget* inside) {
  OverlayHost* host = inside ? OverlayHost::of(inside) : nullptr;
  if (!host) return;
  // The sheet's scroll area keeps a grown body's new height to itself; the frame around it
  // measures again only when told.
  for (QWidget* w = inside; w; w = w->parentWidget()) {
    // Starts at `inside` itself and stops at the first match, so only the sheet holding the widget
    // is marked.
    if (auto* body = qobject_cast<CompanionSheetBody*>(w)) {
      body->updateGeometry();
      break;
    }
  }
  // The request is posted, not sent, so it is handled on a later turn of the event loop. Qt's
  // event queue owns the event from here and deletes it.
  if (auto* served = qobject_cast<QWidget*>(host->parent())) QCoreApplication::postEvent(served, new QEvent(QEvent::LayoutRequest));
}

}  // namespace

// Call this after content was added to or removed from an open sheet. It measures twice, at once
// and again on the next turn of the loop. The timer is bound to `inside`, so a sheet destroyed in
// between gets no second pass.
void companionRefitSheet(QWidget* inside) {
  moduleSheetRefitNow(inside);
  // Widgets built just now settle their sizes on the loop's next pass: measure again after it.
  QTimer::singleShot(0, inside, [inside = QPointer<QWidget>(inside)] {
    if (inside) moduleSheetRefitNow(inside);
  });
}

// The title takes the spare width, which pushes the close button to the far end. That button
// dismisses the overlay without a value, unlike the answer form, which closes with one.
QWidget* companionSheetHeader(const QString& title, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(16, 0, 16, 0);
  auto* text = new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
  text->setObjectName(QStringLiteral("companionSheetTitle"));
  line->addWidget(text, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, header);
  close->setObjectName(QStringLiteral("companionSheetClose"));
  QObject::connect(close, &AppIconButton::pressed, header, [header] { OverlayHost::dismiss(header); });
  line->addWidget(close);
  return header;
}

// For a package, the generic item carries the description in `subtitle` and the name of the
// related service in `detail`. Both callbacks end up in the button row, which closes the sheet
// before running them.
QWidget* companionPackageDetailsSheet(const CompanionPanelItem& item, std::function<void()> onEdit, std::function<void()> onDelete) {
  QVBoxLayout* column = nullptr;
  QWidget* body = moduleSheetColumn(&column);
  body->setObjectName(QStringLiteral("companionPackageDetails"));
  // An empty address counts as no picture, the same as an absent one.
  auto* picture = new ReserveNetworkImage(item.pictureUrl && !item.pictureUrl->isEmpty() ? item.pictureUrl : std::nullopt, 190,
                                          {.icon = AppIcon::box, .iconShare = 0.25}, false, body);
  // The image is created with a size of 190. Only the height stays fixed at that; lifting the
  // width limits afterwards lets the picture span the column, however narrow or wide the sheet is.
  picture->setFixedHeight(190);
  picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  picture->setMaximumWidth(QWIDGETSIZE_MAX);
  picture->setMinimumWidth(0);
  column->addWidget(picture);
  auto* head = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->addWidget(new AppText(item.title, AppTextStyles::size16.c(AppColors::textPrimary), 2, body));
  names->addWidget(new AppText(QStringLiteral("خدمت مرتبط: ") + item.detail, AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  head->addLayout(names, 1);
  const bool active = item.active.value_or(false);
  QWidget* chip = companionStatusChip(active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), active ? AppColors::success : AppColors::textSecondary, body);
  chip->setObjectName(QStringLiteral("companionPackageDetailsStatus"));
  head->addWidget(chip, 0, Qt::AlignTop);
  column->addLayout(head);
  auto* about = new CompanionTintBox(AppColors::border, 0.0, 1.0, 12, body);
  about->contentLayout()->setContentsMargins(12, 10, 12, 10);
  // A description of only spaces gets the placeholder sentence; other text is shown as stored,
  // without trimming.
  about->contentLayout()->addWidget(new AppText(item.subtitle.trimmed().isEmpty() ? QStringLiteral("توضیحی برای این پکیج ثبت نشده است.") : item.subtitle,
                                                AppTextStyles::size13.c(AppColors::textPrimary), 0, about));
  column->addWidget(about);
  auto* prices = new QHBoxLayout;
  prices->setSpacing(10);
  // A missing price or prepayment reads as 0, so both boxes are present and split the row in half.
  prices->addWidget(moduleSheetPrice(QStringLiteral("قیمت از"), item.amount.value_or(0), AppColors::textPrimary, body), 1);
  prices->addWidget(moduleSheetPrice(QStringLiteral("مبلغ پیش\u200cپرداخت"), item.prepayment.value_or(0), AppColors::warning, body), 1);
  column->addLayout(prices);
  column->addWidget(moduleSheetButtons(QStringLiteral("ویرایش پکیج"), QStringLiteral("حذف پکیج"), std::move(onEdit), std::move(onDelete), body));
  return new CompanionSheetBody(companionSheetHeader(QStringLiteral("جزئیات پکیج خدماتی")), body, nullptr, kModuleSheetPackageWidth);
}

// Starts with the tiles stacked; resizeEvent changes that once a width is known. Adding the tiles
// to the layout makes them children of this widget, which is why they can be created without a
// parent. The equal stretch gives each half the width when they stand side by side.
CompanionTeamTiles::CompanionTeamTiles(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
  setObjectName(QStringLiteral("companionTeamTiles"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(10);
  layout_->addWidget(first, 1);
  layout_->addWidget(second, 1);
}

// Switches between stacked and side by side at kSideBySide, with that exact width counting as side
// by side. The layout is touched only when the threshold is crossed, not on each resize step. Qt
// mirrors LeftToRight in a right-to-left layout, so the first tile is then on the right.
void CompanionTeamTiles::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool side = event->size().width() >= kSideBySide;
  if (side == sideBySide_) return;
  sideBySide_ = side;
  layout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// For a member, `title` is the name and `detail` the line under it. The sheet stacks the profile,
// the contact tiles, the panel access line and the edit and delete buttons.
QWidget* companionTeamDetailsSheet(const CompanionPanelItem& item, std::function<void()> onEdit, std::function<void()> onDelete) {
  QVBoxLayout* column = nullptr;
  QWidget* body = moduleSheetColumn(&column);
  body->setObjectName(QStringLiteral("companionTeamDetails"));
  auto* profile = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14, body);
  profile->contentLayout()->setContentsMargins(12, 12, 12, 12);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(companionTeamAvatar(item.pictureUrl, item.title, 70, profile));
  auto* texts = new QVBoxLayout;
  texts->addWidget(new AppText(item.title, AppTextStyles::size16.c(AppColors::textPrimary), 1, profile));
  texts->addWidget(new AppText(item.detail, AppTextStyles::size12.c(AppColors::textSecondary), 1, profile));
  auto* badgeRow = new QHBoxLayout;
  // The chip shares its row with a stretch, so it keeps its natural width instead of filling the
  // column. A status without a label is shown as unknown.
  badgeRow->addWidget(companionStatusChip(item.statusLabel.isEmpty() ? QStringLiteral("نامشخص") : item.statusLabel, companionStatusColor(item.statusKind), profile));
  badgeRow->addStretch(1);
  texts->addLayout(badgeRow);
  top->addLayout(texts, 1);
  profile->contentLayout()->addLayout(top);
  column->addWidget(profile);
  const QString mobile = companionTeamMobile(item);
  column->addWidget(new CompanionTeamTiles(moduleSheetTile(AppIcon::phone, QStringLiteral("شماره همراه"), mobile, nullptr),
                                           moduleSheetTile(AppIcon::mail, QStringLiteral("ایمیل"),
                                                           item.email.trimmed().isEmpty() ? QStringLiteral("ثبت نشده") : item.email.trimmed(), nullptr),
                                           body));
  const bool active = item.active.value_or(false);
  auto* access = new CompanionTintBox(active ? AppColors::success : AppColors::textSecondary, 0.08, 0.3, 12, body);
  access->contentLayout()->setContentsMargins(12, 10, 12, 10);
  auto* line = new QHBoxLayout;
  line->addWidget(new AppIconView(AppIcon::shield, 18, active ? AppColors::success : AppColors::textSecondary, access));
  line->addWidget(new AppText(QStringLiteral("سطح دسترسی به پنل کلینیک"), AppTextStyles::size12.c(AppColors::textSecondary), 1, access), 1);
  // Acceptance is checked before the active flag. Accepted and active gives "فعال", accepted and
  // not active gives "غیرفعال", and a member whose acceptance is not true is shown as waiting,
  // whatever the flag says.
  const QString value = item.accepted == true ? (active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال")) : QStringLiteral("در انتظار پذیرش");
  auto* valueText = new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary), 1, access);
  valueText->setObjectName(QStringLiteral("companionTeamAccess"));
  line->addWidget(valueText);
  access->contentLayout()->addLayout(line);
  column->addWidget(access);
  column->addWidget(moduleSheetButtons(QStringLiteral("ویرایش عضو"), QStringLiteral("حذف عضو"), std::move(onEdit), std::move(onDelete), body));
  return new CompanionSheetBody(companionSheetHeader(QStringLiteral("جزئیات عضو تیم")), body, nullptr, kModuleSheetTeamWidth);
}

// --- Comment details -----------------------------------------------------------------------------

CompanionCommentDetailsSheet::CompanionCommentDetailsSheet(CompanionPanelItem item, CompanionRatesLoader rates, std::function<void()> onAnswer,
                                                           QWidget* parent)
    : QWidget(parent), ratesSlot_(new QVBoxLayout) {
  setObjectName(QStringLiteral("companionCommentDetails"));
  // An answer of only spaces counts as none. This one flag picks both the section shown under the
  // comment and the wording of the button.
  const bool answered = !item.answer.trimmed().isEmpty();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(12);
  auto* profile = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14, this);
  profile->contentLayout()->setContentsMargins(12, 12, 12, 12);
  profile->contentLayout()->setSpacing(4);
  // Aligning in the centre keeps each part at its own size; without the alignment the layout would
  // stretch it across the box.
  const auto centred = [profile](QWidget* w) { profile->contentLayout()->addWidget(w, 0, Qt::AlignHCenter); };
  centred(companionCommentAvatar(item.title, item.pictureUrl, 72, profile));
  centred(new AppText(item.title, AppTextStyles::size16.c(AppColors::textPrimary), 1, profile));
  // Each contact that is not blank gets its own line, mobile first; a blank one leaves no gap.
  for (const QString& contact : {item.mobile, item.commenterEmail})
    if (!contact.trimmed().isEmpty()) {
      auto* text = new AppText(contact.trimmed(), AppTextStyles::size12.c(AppColors::textSecondary), 1, profile);
      text->setLayoutDirection(Qt::LeftToRight);
      centred(text);
    }
  if (!item.statusLabel.isEmpty()) centred(companionStatusChip(item.statusLabel, companionStatusColor(item.statusKind), profile));
  if (!item.detail.isEmpty()) centred(new AppText(item.detail, AppTextStyles::size12.c(AppColors::textSecondary), 1, profile));
  // Only the day is passed on for conversion to the Jalali calendar; the time of day is dropped.
  if (item.date) centred(new AppText(QStringLiteral("ثبت\u200cشده در ") + formatJalali(item.date->date().toString(Qt::ISODate)),
                                     AppTextStyles::size11.c(AppColors::textMuted), 1, profile));
  profile->contentLayout()->addWidget(companionCommentStars(item.rating, true, profile));
  column->addWidget(profile);
  ratesSlot_->setContentsMargins(0, 0, 0, 0);
  // The slot goes into the column while still empty to hold its place between the profile and the
  // comment text. Rates that arrive later then appear here and not at the bottom of the sheet. The
  // column takes ownership of the slot.
  column->addLayout(ratesSlot_);
  // Rates that came with the item are shown straight away and do not depend on the loader.
  if (!item.rates.isEmpty()) column->addWidget(moduleSheetRates(item.rates, this));
  column->addWidget(moduleSheetSection(QStringLiteral("متن نظر"), AppIcon::message, AppColors::warning, item.subtitle, this));
  if (answered)
    column->addWidget(moduleSheetSection(QStringLiteral("پاسخ مرکز"), AppIcon::message, AppColors::success, item.answer.trimmed(), this));
  else
    column->addWidget(moduleSheetSection(QStringLiteral("وضعیت پاسخ"), AppIcon::info, AppColors::warning, QStringLiteral("هنوز پاسخی برای این نظر ثبت نشده است."), this));
  // The presence of the callback decides whether the comment can be answered from here. Without
  // it, a hint that support handles the answer takes the button's place. Pressing the button only
  // calls onAnswer; this class does not close the sheet itself.
  if (onAnswer) {
    auto* answer = new AppButton(answered ? QStringLiteral("ویرایش پاسخ و وضعیت") : QStringLiteral("پاسخ و تأیید"), AppButtonVariant::primary,
                                 AppButtonSize::large, this);
    answer->setObjectName(QStringLiteral("companionCommentAnswerButton"));
    answer->setExpand(true);
    connect(answer, &AppButton::pressed, this, [onAnswer] { onAnswer(); });
    column->addWidget(answer);
  } else {
    auto* hint = new AppHint(QStringLiteral("پاسخ و تأیید نظرِ رزروها با پشتیبانی بریول است و از این پنل ممکن نیست."), AppHintTone::info, this);
    hint->setObjectName(QStringLiteral("companionCommentSupportHint"));
    column->addWidget(hint);
  }
  auto* reactions = new QHBoxLayout;
  reactions->setSpacing(10);
  reactions->addWidget(companionCommentReaction(true, item.likeCount, this), 1);
  reactions->addWidget(companionCommentReaction(false, item.dislikeCount, this), 1);
  column->addLayout(reactions);
  // Started last, when the slot is already in the column. A QCoro task runs at once up to its
  // first suspension, so the spinner is in place before the constructor returns, and dropping the
  // returned task does not cancel the load.
  if (rates) loadRates(std::move(rates));
}

// Shows a spinner in the slot, awaits the loader and replaces the spinner with the rates. The
// loader is taken by value, so it lives in the coroutine's frame for the whole wait.
QCoro::Task<void> CompanionCommentDetailsSheet::loadRates(CompanionRatesLoader rates) {
  // The user may close the sheet during the wait, which destroys this object while the coroutine
  // is suspended. The guard is a local, so it can still be read afterwards.
  QPointer<CompanionCommentDetailsSheet> self(this);
  loadingRates_ = true;
  auto* spinner = new AppSpinner(22, 2.5, AppColors::brand, this);
  spinner->setObjectName(QStringLiteral("companionCommentRatesLoading"));
  ratesSlot_->addWidget(spinner, 0, Qt::AlignHCenter);
  // Declared outside the try block so that a failure simply leaves it empty, and the steps after
  // the wait are the same as for a comment without rates.
  QList<CompanionCommentRate> loaded;
  try {
    loaded = co_await rates();
  } catch (...) {
    // A failed read shows no rates box.
  }
  // Nothing of the sheet may be touched before this check, including the spinner, which is its
  // child.
  if (!self) co_return;
  loadingRates_ = false;
  // Deletion waits for the event loop, so the spinner is hidden first; a hidden widget takes no
  // room when the sheet is measured below.
  spinner->hide();
  spinner->deleteLater();
  if (!loaded.isEmpty()) ratesSlot_->addWidget(moduleSheetRates(loaded, this));
  // Refits after the box is added and the spinner hidden, so the new height counts both. The
  // signal comes last and is also sent when the load failed or gave no rates, provided the sheet
  // still exists.
  companionRefitSheet(this);
  Q_EMIT ratesShown();
}

QWidget* CompanionCommentDetailsSheet::framed(CompanionCommentDetailsSheet* sheet) {
  return new CompanionSheetBody(companionSheetHeader(QStringLiteral("جزئیات نظر کاربر")), sheet, nullptr, kModuleSheetTeamWidth);
}

// --- Answer sheet ----------------------------------------------------------------------------------

CompanionCommentAnswerSheet::CompanionCommentAnswerSheet(CompanionPanelItem item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), statusId_(item_.statusId < 1 ? 1 : item_.statusId) {
  // The initialisers read the status from `item_` because the parameter has already been moved
  // from, so `item_` must stay declared before `statusId_`. A stored status below 1 opens on 1,
  // the first segment: a stored 0, for example, is shown as "در انتظار".
  setObjectName(QStringLiteral("companionCommentAnswerSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(12);
  column->addWidget(moduleSheetSection(item_.title, AppIcon::message, AppColors::warning, item_.subtitle, this));
  column->addWidget(new AppText(QStringLiteral("وضعیت نمایش نظر"), AppTextStyles::size13.c(AppColors::textPrimary), 1, this));
  // The numbers 1, 2 and 3 are the status ids themselves; the chosen one is returned to the caller
  // unchanged.
  status_ = new AppSegmented({{1, QStringLiteral("در انتظار")}, {2, QStringLiteral("تأیید")}, {3, QStringLiteral("رد")}}, statusId_, {}, this);
  status_->setObjectName(QStringLiteral("companionCommentStatus"));
  connect(status_, &AppSegmented::changed, this, [this](const QVariant& value) { setStatusId(value.toInt()); });
  column->addWidget(status_);
  AppTextFieldArgs args;
  args.label = QStringLiteral("پاسخ مرکز");
  args.hint = QStringLiteral("پاسخ شما زیر نظر کاربر نمایش داده می\u200cشود");
  args.keyboardType = AppKeyboardType::multiline;
  args.maxLines = 4;
  answer_ = new AppTextField(args, this);
  answer_->setObjectName(QStringLiteral("companionCommentAnswerText"));
  // Starting from the stored answer lets submit() tell an edited text from an untouched one.
  answer_->setText(item_.answer);
  column->addWidget(answer_);
  auto* submit = new AppButton(QStringLiteral("ثبت"), AppButtonVariant::primary, AppButtonSize::large, this);
  submit->setObjectName(QStringLiteral("companionCommentAnswerSubmit"));
  submit->setExpand(true);
  connect(submit, &AppButton::pressed, this, [this] {
    // A refused submit leaves the sheet open with the error showing. The list's order, status and
    // then answer, is what open() unpacks, so change both together. `this->` is needed because the
    // local button is also called `submit`.
    if (const auto chosen = this->submit()) OverlayHost::close(this, QVariantList{chosen->first, chosen->second});
  });
  column->addWidget(submit);
}

// Keeps the stored id and the segmented control in step. Taps come through here, and so does
// open() when it restores earlier input.
void CompanionCommentAnswerSheet::setStatusId(int statusId) {
  statusId_ = statusId;
  status_->setValue(statusId);
}

// Returns the status and trimmed answer to save, or nothing, with an error on the field, when
// neither differs from the stored item. With stored status 2 and an untouched text, choosing 3
// passes, while adding only spaces at the end is refused. Clearing a stored answer counts as a
// change and returns an empty text.
std::optional<std::pair<int, QString>> CompanionCommentAnswerSheet::submit() {
  const QString answer = answer_->text().trimmed();
  // The stored status decides, not the 1 the sheet opens with for a status below 1.
  if (answer == item_.answer.trimmed() && item_.statusId == statusId_) {
    answer_->setErrorText(QStringLiteral("پاسخ بنویسید یا وضعیت نظر را تغییر دهید."));
    return std::nullopt;
  }
  // Clears the error left by an earlier refused attempt.
  answer_->setErrorText({});
  return std::pair<int, QString>{statusId_, answer};
}

QWidget* CompanionCommentAnswerSheet::framed(CompanionCommentAnswerSheet* sheet) {
  return new CompanionSheetBody(companionSheetHeader(QStringLiteral("پاسخ و وضعیت نظر")), sheet, nullptr, kModuleSheetTeamWidth);
}

// Shows the answer form over `context` and waits for it to close. Returns nothing when there is no
// overlay host, when the sheet closes without a value or when the value has another shape. `typed`
// is earlier input, a status and a text, to show in place of the stored values.
QCoro::Task<std::optional<std::pair<int, QString>>> CompanionCommentAnswerSheet::open(QWidget* context, CompanionPanelItem item,
                                                                                     std::optional<std::pair<int, QString>> typed) {
  OverlayHost* host = OverlayHost::of(context);
  // Checked before any widget is created, so leaving here has nothing to clean up.
  if (!host) co_return std::nullopt;
  SheetArgs args;
  // Comes to 660, which leaves the overlay 40 wider than the 620 frame inside it.
  args.maxWidth = kModuleSheetTeamWidth + 40;
  args.maxHeightFraction = 0.88;
  auto* answerSheet = new CompanionCommentAnswerSheet(std::move(item));
  if (typed) {
    // Only the controls change; the stored item stays as it was. With stored status 2 and a typed
    // 3, the form shows 3 and submit() still compares it with 2, so restored input can be
    // submitted without another edit.
    answerSheet->setStatusId(typed->first);
    answerSheet->answerField()->setText(typed->second);
  }
  QWidget* sheet = framed(answerSheet);
  const OverlayResult result = co_await host->showSheet(sheet, args);
  if (!result) co_return std::nullopt;
  const QVariantList pair = result->toList();
  // The result is untyped, so its shape is checked before the two entries are read by position.
  if (pair.size() != 2) co_return std::nullopt;
  co_return std::pair<int, QString>{pair[0].toInt(), pair[1].toString()};
}

}  // namespace brivel
