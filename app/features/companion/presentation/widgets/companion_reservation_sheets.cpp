/*
 * Holds the sheets that ask for a cancel reason, a reservation's result, a new time or a new
 * assignee, with the tiles and frames they share. Each ask function builds its sheet, passes it to
 * sheetsShow and waits; the sheet validates its own input and closes itself with a QVariant, which
 * the ask function turns back into a typed value, or into nullopt when there was no answer. The
 * sheets send nothing to a server themselves: loading goes through callbacks given by the caller,
 * and saving is left to whoever receives the answer. Sheets that wait on a load or a dialog hold a
 * QPointer to themselves, since they can be dismissed meanwhile.
 */
#include "app/features/companion/presentation/widgets/companion_reservation_sheets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A slot's window as the server wrote it; a missing end is left out, a missing start is named
// rather than leaving a bare "تا".
QString companionSlotRange(const CompanionRescheduleSlot& slot) {
  // Trimmed first so that a blank time counts as missing. " 10:00" with "11:30" gives "10:00 تا
  // 11:30", and "10:00" with spaces for the end gives just "10:00".
  const QString start = slot.startTime.trimmed();
  const QString end = slot.endTime.trimmed();
  if (start.isEmpty()) return end.isEmpty() ? QStringLiteral("بدون ساعت مشخص") : QStringLiteral("شروع نامشخص تا ") + end;
  return end.isEmpty() ? start : start + QStringLiteral(" تا ") + end;
}

constexpr int kSheetsAvatar = 44;
constexpr int kSheetsSpinner = 24;

QVBoxLayout* sheetsColumn(QWidget* body) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  return column;
}

ReserveSheetFrameArgs sheetsFrame(const QString& title, QWidget* child, AppIcon icon) {
  ReserveSheetFrameArgs args;
  args.title = title;
  args.child = child;
  args.icon = icon;
  return args;
}

// The sheet's content as shown over the window of `context`: its answer, or none when dismissed.
QCoro::Task<OverlayResult> sheetsShow(QWidget* context, QWidget* sheet) {
  // Takes charge of the sheet in both cases: the ask functions never free it, so without a host it
  // has to be deleted here. The empty result then reads like a dismissal to them.
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    delete sheet;
    co_return OverlayResult();
  }
  co_return co_await host->showSheet(sheet, ReserveSheetFrame::sheetArgs());
}

// Gives a multiline field its starting height, as companionSheetInput sets just the upper line
// limit. The text height is rounded up so the last line is not clipped: with a line spacing of
// 19.5, three lines need 58.5 and get 59, plus the padding above and below. A field without a text
// edit is left alone.
void sheetsMinLines(AppTextField* field, int lines) {
  if (QPlainTextEdit* edit = field->textEdit())
    edit->setMinimumHeight(int(std::ceil(AppTextStyles::size13.lineSpacing() * lines)) + AppSpacing::md * 2);
}

QWidget* sheetsCentredText(const QString& text, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(AppSpacing::md, AppSpacing::xl, AppSpacing::md, AppSpacing::xl);
  auto* line = new AppText(text, AppTextStyles::size13.c(AppColors::textMuted), 0, holder);
  line->setAlignment(Qt::AlignHCenter);
  layout->addWidget(line);
  return holder;
}

QWidget* sheetsSpinner(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, AppSpacing::xl, 0, AppSpacing::xl);
  layout->addWidget(new AppSpinner(kSheetsSpinner, 2.5, AppColors::brand, holder), 0, Qt::AlignCenter);
  return holder;
}

// A tile with a border whose colour and width say whether it is chosen.
class SheetsChoiceTile : public QWidget {
 public:
  // An empty onTap makes a tile that can be seen but not tapped: it keeps the arrow cursor and
  // ignores mouse releases. Slots that cannot be selected are built this way.
  SheetsChoiceTile(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void setChosen(bool chosen) {
    chosen_ = chosen;
    update();
  }
  bool chosen() const { return chosen_; }
  // Does not repaint, unlike setChosen, so set it while building the tile or follow it with
  // setChosen.
  void setTint(bool tint) { tint_ = tint; }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_ && isEnabled()) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box is pulled in by half the stroke, 0.75 for a chosen
    // tile and 0.5 otherwise; without that the outer half of the border would fall outside the
    // widget and be cut.
    const qreal width = chosen_ ? 1.5 : 1;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor fill(AppColors::brand);
    // Just a tile that is both chosen and tinted gets a faint fill; in the other cases the brush
    // is fully transparent. The slot tiles never set the tint, so there the border alone marks the
    // choice.
    fill.setAlphaF(chosen_ && tint_ ? 0.08 : 0);
    p.setBrush(fill);
    p.setPen(QPen(QColor(chosen_ ? AppColors::brand : AppColors::outline), width));
    p.drawRoundedRect(box, AppRadius::md, AppRadius::md);
  }

 private:
  std::function<void()> onTap_;
  bool chosen_ = false;
  bool tint_ = false;
};

}  // namespace

AppTextFieldArgs companionSheetInput(const QString& label, int minLines, int maxLines) {
  AppTextFieldArgs args;
  args.label = label;
  args.keyboardType = AppKeyboardType::multiline;
  // The larger of the two wins, so a maximum given below the minimum cannot shrink the field under
  // its starting height.
  args.maxLines = std::max(minLines, maxLines);
  args.style.field.radius = AppRadius::md;
  args.style.field.border = AppColors::outline;
  args.style.field.focusedBorder = AppColors::brand;
  return args;
}

// --- Cancel --------------------------------------------------------------------------------

CompanionCancelSheet::CompanionCancelSheet(const QString& reserveCode, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("companionCancelSheet"));
  auto* body = new QWidget;
  QVBoxLayout* column = sheetsColumn(body);
  column->addWidget(new AppText(QStringLiteral("لغو رزرو روی برنامهٔ کاربر اثر می\u200cگذارد؛ علت را دقیق ثبت کنید. اگر برای این رزرو سفر پتولان ثبت شده باشد، آن هم لغو می\u200cشود."),
                                AppTextStyles::size12.c(AppColors::textMuted), 0, body));
  reason_ = new AppTextField(companionSheetInput(QStringLiteral("علت لغو رزرو"), 3, 6), body);
  reason_->setObjectName(QStringLiteral("companionCancelReason"));
  sheetsMinLines(reason_, 3);
  column->addWidget(reason_);
  confirm_ = new AppButton(QStringLiteral("تأیید لغو رزرو"), AppButtonVariant::destructive, AppButtonSize::medium, body);
  confirm_->setObjectName(QStringLiteral("companionCancelConfirm"));
  connect(confirm_, &AppButton::pressed, this, &CompanionCancelSheet::submit);
  column->addWidget(confirm_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ReserveSheetFrame(sheetsFrame(QStringLiteral("لغو رزرو #") + reserveCode, body, AppIcon::close), this));
}

void CompanionCancelSheet::submit() {
  // The length is checked after trimming, so "  ab " counts as two characters and is refused, with
  // the sheet left open. The trimmed text is also what the sheet answers with.
  const QString reason = reason_->text().trimmed();
  if (reason.size() < 3) {
    reason_->setErrorText(kReasonMissing);
    return;
  }
  // Clears the error of an earlier refused attempt before closing.
  reason_->setErrorText(QString());
  OverlayHost::close(this, reason);
}

QCoro::Task<std::optional<QString>> askCompanionCancelReason(QWidget* context, const QString& reserveCode, const QString& typed) {
  auto* sheet = new CompanionCancelSheet(reserveCode);
  // Earlier text is put back before the sheet is shown, so a caller can reopen it without losing
  // what was typed. The reference parameters are read before the first suspension; any use after
  // the wait could find them gone.
  if (!typed.isEmpty()) sheet->reason()->setText(typed);
  const OverlayResult answer = co_await sheetsShow(context, sheet);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// --- Result --------------------------------------------------------------------------------

CompanionResultSheet::CompanionResultSheet(CompanionReservation reservation, const std::optional<CompanionReservationResultDraft>& typed, QWidget* parent)
    : QWidget(parent), reservation_(std::move(reservation)), state_(codeIdOf(QStringLiteral("OperatorState_Complete"))), unpaid_(reservation_.operatorUnpaid) {
  setObjectName(QStringLiteral("companionResultSheet"));
  // The state is settled in three steps, the later one winning: completed by default, then the
  // state recorded on the reservation, then the one in a typed draft. An id of zero or below never
  // replaces what is already set.
  if (const int chosen = codeIdOf(reservation_.operatorStateCode.value_or(QString())); chosen > 0) state_ = chosen;
  if (typed) {
    if (typed->operatorStateId > 0) state_ = typed->operatorStateId;
    // Taken even when false, so a draft with the switch off overrides a reservation recorded as
    // unpaid.
    unpaid_ = typed->operatorUnpaid;
  }
  auto* body = new QWidget;
  QVBoxLayout* column = sheetsColumn(body);
  amount_ = new FinalAmountField(reservation_.prepaidAmount(), body);
  amount_->setObjectName(QStringLiteral("companionResultAmount"));
  double start = resultStartAmount(reservation_.operatorStuffPrice, reservation_.operatorWagesPrice, reservation_.packagePrice);
  // Mirrors draft(), which puts the whole amount in the wages and zero in the other price: a typed
  // 250000 comes back as 0 + 250000. Summing also covers a draft that carries both.
  if (typed) start = typed->operatorStuffPrice + typed->operatorWagesPrice;
  // A zero start leaves the field empty rather than showing a zero the user would have to delete.
  if (start > 0) amount_->field()->setText(formatAmount(start));
  // Connected after the starting text is set, because refresh uses the unpaid switch, which is not
  // built yet; a change signal fired by setText before this line must not reach it.
  connect(amount_, &FinalAmountField::changed, this, &CompanionResultSheet::refresh);
  column->addWidget(amount_);
  column->addWidget(new AppText(QStringLiteral("وضعیت نهایی"), AppTextStyles::size13.c(AppColors::textPrimary), 1, body));

  auto* cards = new QWidget(body);
  auto* row = new QHBoxLayout(cards);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::sm);
  struct Choice {
    const char* code;
    const char16_t* label;
    AppIcon icon;
    AdaptiveColor color;
  };
  const Choice options[] = {{"OperatorState_InComplete", u"انجام نشده", AppIcon::clock, AppColors::textMuted},
                            {"OperatorState_Complete", u"انجام شده", AppIcon::check, AppColors::success},
                            {"OperatorState_Cancelled", u"کنسل شده", AppIcon::close, AppColors::danger}};
  for (const Choice& option : options) {
    // The codes are turned into ids at run time, and the id is what the cards, state_ and the
    // draft all compare and carry.
    const int id = codeIdOf(QLatin1String(option.code));
    auto* card = new StatusChoiceCard(QString::fromUtf16(option.label), option.icon, option.color, id == state_, cards);
    card->setObjectName(QStringLiteral("companionResultState_%1").arg(QLatin1String(option.code)));
    connect(card, &StatusChoiceCard::tapped, this, [this, id] { choose(id); });
    row->addWidget(card, 1);
    // choices_ and choiceIds_ run in parallel: refresh matches card i with id i, so both must be
    // appended together and in the same order.
    choices_.append(card);
    choiceIds_.append(id);
  }
  column->addWidget(cards);

  unpaidSwitch_ = new AppSwitchTile(QStringLiteral("کاربر این هزینه را پرداخت نکرد"), unpaid_,
                                    QStringLiteral("بهعنوان بدهی ثبت می\u200cشود و اگر کیف پول کاربر کافی باشد خودکار کسر می\u200cشود؛ وگرنه ۷ روز بعد رزرو جدید کاربر قفل می\u200cشود"),
                                    QStringLiteral("هزینه دریافت شده است"), {}, body);
  unpaidSwitch_->setObjectName(QStringLiteral("companionResultUnpaid"));
  // Stores the user's wish as it is; whether it counts is decided in draft(), which checks the
  // state and the amount again.
  connect(unpaidSwitch_, &AppSwitchTile::changed, this, [this](bool value) { unpaid_ = value; });
  column->addWidget(unpaidSwitch_);

  note_ = new AppTextField(companionSheetInput(QStringLiteral("توضیحات نهایی"), 3, 6), body);
  note_->setObjectName(QStringLiteral("companionResultNote"));
  // A typed draft replaces the recorded note even when its own note is empty, so text the user
  // cleared does not come back.
  note_->setText(typed ? typed->operatorDetail : reservation_.operatorDetail);
  sheetsMinLines(note_, 3);
  column->addWidget(note_);
  submit_ = new AppButton(QStringLiteral("ثبت نتیجه رزرو"), AppButtonVariant::primary, AppButtonSize::medium, body);
  submit_->setObjectName(QStringLiteral("companionResultSubmit"));
  submit_->setIcon(AppIcon::check);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(submit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ReserveSheetFrame(sheetsFrame(QStringLiteral("ثبت نتیجه و تعرفه نهایی"), body, AppIcon::clipboard), this));
  // Needs the cards and the switch to exist, so it comes last; it hides the switch at once when
  // the starting state or amount rules out a debt.
  refresh();
}

double CompanionResultSheet::total() const { return parseFinalAmount(amount_->field()->text()); }

// A debt makes sense just for a completed reservation with an amount above zero: completed with 0,
// or cancelled with 300000, both give false. refresh uses this to show the switch and draft() to
// decide the value sent.
bool CompanionResultSheet::canBeUnpaid() const { return state_ == codeIdOf(QStringLiteral("OperatorState_Complete")) && total() > 0; }

void CompanionResultSheet::choose(int stateId) {
  state_ = stateId;
  refresh();
}

void CompanionResultSheet::refresh() {
  for (int i = 0; i < choices_.size(); ++i) choices_[i]->setSelected(choiceIds_[i] == state_);
  // Hiding the switch leaves unpaid_ unchanged, so moving from completed to cancelled and back
  // brings the earlier choice back with it.
  unpaidSwitch_->setVisible(canBeUnpaid());
}

CompanionReservationResultDraft CompanionResultSheet::draft() const {
  CompanionReservationResultDraft draft;
  draft.operatorStateId = state_;
  draft.operatorStuffPrice = 0;
  // The whole final amount travels in this one figure.
  draft.operatorWagesPrice = total();
  draft.operatorDetail = note_->text().trimmed();
  // The hidden switch may still hold true: when it was turned on and the state then changed to
  // cancelled, this sends false.
  draft.operatorUnpaid = canBeUnpaid() && unpaid_;
  return draft;
}

QCoro::Task<void> CompanionResultSheet::submit() {
  QPointer<CompanionResultSheet> self(this);
  const double amount = total();
  // Asks for confirmation only above the package price. With a price of 500000, an amount of
  // 500000 closes straight away and 500001 asks first; declining keeps the sheet open with its
  // input intact.
  if (amount > reservation_.packagePrice) {
    const bool confirmed = co_await confirmAmountExceedsTotal(this, amount, reservation_.packagePrice);
    if (!self || !confirmed) co_return;
  }
  // draft() reads the fields here, after any confirmation, so the answer reflects the sheet as it
  // stands at closing.
  OverlayHost::close(this, QVariant::fromValue(draft()));
}

QCoro::Task<std::optional<CompanionReservationResultDraft>> askCompanionResult(QWidget* context, const CompanionReservation& reservation,
                                                                              std::optional<CompanionReservationResultDraft> typed) {
  // The sheet keeps its own copy of the reservation, so the caller's reference is not needed
  // during the wait.
  auto* sheet = new CompanionResultSheet(reservation, typed);
  const OverlayResult answer = co_await sheetsShow(context, sheet);
  // An answer of another type is treated like a dismissal instead of being turned into a default
  // draft.
  if (!answer || !answer->canConvert<CompanionReservationResultDraft>()) co_return std::nullopt;
  co_return answer->value<CompanionReservationResultDraft>();
}

// --- Reschedule ----------------------------------------------------------------------------

CompanionRescheduleSheet::CompanionRescheduleSheet(CompanionRescheduleSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), clock_(args_.clock ? *args_.clock : Clock::system()) {
  setObjectName(QStringLiteral("companionRescheduleSheet"));
  // A caller may supply its own picker; filling in the app's Jalali picker here lets pickDay call
  // pickDate without checking it.
  if (!args_.pickDate)
    args_.pickDate = [](QWidget* context, QString title, JalaliDatePickerArgs bounds) { return showAppJalaliDatePicker(context, std::move(title), bounds); };
  auto* body = new QWidget;
  QVBoxLayout* column = sheetsColumn(body);
  auto* current = new AppText(QStringLiteral("زمان فعلی: ") + args_.currentTime, AppTextStyles::size12.c(AppColors::textMuted), 0, body);
  current->setObjectName(QStringLiteral("companionRescheduleCurrent"));
  column->addWidget(current);
  dayButton_ = new AppButton(QStringLiteral("انتخاب روز جدید"), AppButtonVariant::secondary, AppButtonSize::medium, body);
  dayButton_->setObjectName(QStringLiteral("companionRescheduleDay"));
  dayButton_->setIcon(AppIcon::calendar);
  connect(dayButton_, &AppButton::pressed, this, [this] { pickDay(); });
  column->addWidget(dayButton_);
  // Stays empty for now; refreshSlots rebuilds its content on each change of day or load state and
  // hides it while there is nothing to show.
  slotArea_ = new QWidget(body);
  slotArea_->setObjectName(QStringLiteral("companionRescheduleSlots"));
  slotColumn_ = new QVBoxLayout(slotArea_);
  slotColumn_->setContentsMargins(0, 0, 0, 0);
  slotColumn_->setSpacing(AppSpacing::sm);
  column->addWidget(slotArea_);
  AppTextFieldArgs reasonArgs = companionSheetInput(QStringLiteral("دلیل تغییر زمان"), 2, 4);
  reason_ = new AppTextField(reasonArgs, body);
  reason_->setObjectName(QStringLiteral("companionRescheduleReason"));
  reason_->setHelperText(QStringLiteral("این دلیل برای مشتری پیامک می\u200cشود"));
  sheetsMinLines(reason_, 2);
  column->addWidget(reason_);
  counter_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textMuted), 1, body);
  counter_->setObjectName(QStringLiteral("companionRescheduleCounter"));
  column->addWidget(counter_, 0, Qt::AlignTrailing);
  // Runs on each change of the reason and once by hand below, cutting the text and updating the
  // counter together so the two cannot disagree.
  const auto count = [this] {
    QString text = reason_->text();
    // At most 200 characters: a longer paste is cut.
    if (text.size() > kReasonLimit) {
      // A paste of 230 characters becomes 200 and the counter reads 200/200. If writing the text
      // back signals another change, that nested run finds it within the limit and stops there.
      text.truncate(kReasonLimit);
      reason_->setText(text);
    }
    counter_->setText(toPersianDigits(QStringLiteral("%1/%2").arg(text.size()).arg(kReasonLimit)));
  };
  connect(reason_, &AppTextField::changed, this, count);
  if (!args_.typedReason.isEmpty()) reason_->setText(args_.typedReason);
  // Called directly so the counter is filled even when no earlier reason was typed and nothing has
  // changed yet.
  count();
  submit_ = new AppButton(QStringLiteral("ثبت تغییر زمان"), AppButtonVariant::primary, AppButtonSize::medium, body);
  submit_->setObjectName(QStringLiteral("companionRescheduleSubmit"));
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(submit_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ReserveSheetFrame(sheetsFrame(QStringLiteral("تغییر زمان رزرو #") + args_.reserveCode, body, AppIcon::calendar), this));
  // Comes after submit_ is built because it also sets that button's state: with no slot selected
  // it starts disabled.
  refreshSlots();
}

JalaliDatePickerArgs CompanionRescheduleSheet::dayBounds() const {
  // Read once so that the first, last and initial dates all count from the same day, even around
  // midnight.
  const QDateTime now = clock_.now();
  JalaliDatePickerArgs bounds;
  bounds.firstDate = now.date();
  bounds.lastDate = now.addDays(kDaysAhead).date();
  bounds.initialDate = day_.value_or(now.date());
  // Points at the sheet's own member, so these bounds must not be used after the sheet is gone.
  bounds.clock = &clock_;
  return bounds;
}

// One form of the date serves the slot request, the Jalali label and the draft; it is empty until
// a day is chosen.
QString CompanionRescheduleSheet::dayIso() const { return day_ ? day_->toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

QCoro::Task<void> CompanionRescheduleSheet::pickDay() {
  QPointer<CompanionRescheduleSheet> self(this);
  const JalaliDatePickerArgs bounds = dayBounds();
  const std::optional<QDate> picked = co_await args_.pickDate(this, QStringLiteral("روز جدید رزرو"), bounds);
  // Closing the picker without a date keeps the day, slots and selection as they were.
  if (!self || !picked) co_return;
  co_await chooseDay(*picked);
}

QCoro::Task<void> CompanionRescheduleSheet::chooseDay(QDate day) {
  QPointer<CompanionRescheduleSheet> self(this);
  // Answers for a day no longer chosen are dropped: their slots belong to another date.
  const int generation = ++dayGeneration_;
  // Everything tied to the former day is cleared before the request, so its slot can neither stay
  // on screen nor be submitted with the new date; with selected_ empty, refreshSlots also disables
  // the submit button during the load.
  day_ = day;
  slots_.reset();
  selected_.reset();
  error_.reset();
  loading_ = true;
  dayButton_->setLabel(formatJalali(dayIso()));
  refreshSlots();
  QList<CompanionRescheduleSlot> slots;
  // The failure is held rather than shown inside the catch, so that a late error passes the same
  // check below as a late success.
  std::exception_ptr failure;
  try {
    slots = co_await args_.loadSlots(dayIso());
  } catch (...) {
    failure = std::current_exception();
  }
  // Suppose day A starts request 1 and day B request 2 before A has answered: A returns with 1
  // while dayGeneration_ is 2 and is dropped. loading_ stays true then, since the spinner now
  // belongs to B.
  if (!self || generation != dayGeneration_) co_return;
  if (failure)
    error_ = errorText(failure);
  else
    slots_ = slots;
  // Must be cleared before refreshSlots, which tests loading_ ahead of the error and the slots.
  loading_ = false;
  refreshSlots();
}

// slotArea_ can also hold the spinner, the error or the empty notice, so tiles are recognised by
// their name prefix. Searching direct children alone keeps the texts inside a tile out of the
// result.
QList<QWidget*> CompanionRescheduleSheet::slotTiles() const {
  QList<QWidget*> tiles;
  for (QWidget* child : slotArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->objectName().startsWith(QLatin1String("companionRescheduleSlot_"))) tiles.append(child);
  return tiles;
}

QWidget* CompanionRescheduleSheet::slotTile(const CompanionRescheduleSlot& slot) {
  const qint64 id = slot.companionTimeId;
  auto* tile = new SheetsChoiceTile(slot.selectable ? std::function<void()>([this, id] { select(id); }) : std::function<void()>(), slotArea_);
  // The id in the name is how select finds the tile again, so both places must build the name
  // alike.
  tile->setObjectName(QStringLiteral("companionRescheduleSlot_%1").arg(id));
  // An empty selected_ never equals an id, so without a selection each tile starts unchosen.
  tile->setChosen(selected_ == id);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::xxs);
  column->addWidget(new AppText(companionSlotRange(slot), AppTextStyles::size13.c(AppColors::textPrimary), 1, tile));
  QString second;
  // Being the current slot outranks being unselectable, so its own label is shown even if the
  // server gave a reason. An unselectable slot with an empty reason gets no second line.
  if (slot.isCurrent)
    second = QStringLiteral("زمان فعلی همین رزرو");
  else if (!slot.selectable)
    second = slot.reason;
  else
    second = QStringLiteral("ظرفیت باقیمانده: ") + toPersianDigits(QString::number(slot.remainingCapacity));
  if (!second.isEmpty()) column->addWidget(new AppText(second, AppTextStyles::size11.c(AppColors::textMuted), 1, tile));
  if (!slot.selectable) {
    auto* faded = new QGraphicsOpacityEffect(tile);
    faded->setOpacity(0.5);
    // The tile takes ownership of the effect.
    tile->setGraphicsEffect(faded);
  }
  return tile;
}

void CompanionRescheduleSheet::refreshSlots() {
  // takeAt releases the layout item but not its widget, so both are deleted. The widgets go
  // immediately, which is why a tap must not lead here: the tapped tile would be destroyed while
  // still handling its mouse event. select updates the existing tiles instead.
  while (QLayoutItem* item = slotColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The order is the precedence: loading hides all else, then an error, then an empty list, then
  // the tiles. Before a day is chosen none applies and the area stays empty.
  if (loading_) {
    slotColumn_->addWidget(sheetsSpinner(slotArea_));
  } else if (error_) {
    auto* text = new AppText(*error_, AppTextStyles::size12.c(AppColors::danger), 0, slotArea_);
    text->setObjectName(QStringLiteral("companionRescheduleError"));
    slotColumn_->addWidget(text);
  } else if (slots_ && slots_->isEmpty()) {
    auto* text = new AppText(kNoSlots, AppTextStyles::size12.c(AppColors::textMuted), 0, slotArea_);
    text->setObjectName(QStringLiteral("companionRescheduleNone"));
    slotColumn_->addWidget(text);
  } else if (slots_) {
    for (const CompanionRescheduleSlot& slot : *slots_) slotColumn_->addWidget(slotTile(slot));
  }
  // Hidden when empty so that it does not take up spacing in the column.
  slotArea_->setVisible(slotColumn_->count() > 0);
  submit_->setEnabled(selected_.has_value());
}

void CompanionRescheduleSheet::select(qint64 companionTimeId) {
  if (!slots_) return;
  for (const CompanionRescheduleSlot& slot : *slots_) {
    // An unknown or unselectable id falls through the loop and leaves the earlier selection
    // standing.
    if (slot.companionTimeId != companionTimeId || !slot.selectable) continue;
    selected_ = companionTimeId;
    // The cast relies on slotTiles returning just widgets made by slotTile, whose names carry the
    // prefix it looks for.
    for (QWidget* tile : slotTiles())
      static_cast<SheetsChoiceTile*>(tile)->setChosen(tile->objectName() == QStringLiteral("companionRescheduleSlot_%1").arg(companionTimeId));
    submit_->setEnabled(true);
    return;
  }
}

QCoro::Task<void> CompanionRescheduleSheet::submit() {
  // The button is disabled without a selection; this check also covers a direct call, and makes
  // the dereferences of selected_ and slots_ below valid.
  if (!selected_ || !slots_ || !day_) co_return;
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty()) {
    reason_->setErrorText(kReasonMissing);
    co_return;
  }
  reason_->setErrorText(QString());
  // Copied out of the list before the dialog, so the confirmation text and the draft describe the
  // same slot even if slots_ is reset during the wait.
  CompanionRescheduleSlot slot;
  for (const CompanionRescheduleSlot& s : *slots_)
    if (s.companionTimeId == *selected_) slot = s;
  QPointer<CompanionRescheduleSheet> self(this);
  ConfirmArgs ask;
  ask.title = QStringLiteral("تأیید تغییر زمان");
  ask.message = QStringLiteral("زمان رزرو به ") + formatJalali(dayIso()) + QStringLiteral(" ساعت ") + companionSlotRange(slot) +
                QStringLiteral(" تغییر کند و برای مشتری پیامک ارسال شود؟");
  ask.confirmLabel = QStringLiteral("تغییر زمان");
  ask.destructive = false;
  const bool yes = co_await confirmAppAction(this, ask);
  // The sheet can be destroyed while the dialog is open, so it is checked before any member is
  // read; a refusal leaves it open with day, slot and reason kept.
  if (!self || !yes) co_return;
  CompanionRescheduleDraft draft;
  draft.date = dayIso();
  draft.companionTimeId = slot.companionTimeId;
  draft.reason = reason;
  OverlayHost::close(this, QVariant::fromValue(draft));
}

QCoro::Task<std::optional<CompanionRescheduleDraft>> askCompanionReschedule(QWidget* context, CompanionRescheduleSheetArgs args) {
  const OverlayResult answer = co_await sheetsShow(context, new CompanionRescheduleSheet(std::move(args)));
  if (!answer || !answer->canConvert<CompanionRescheduleDraft>()) co_return std::nullopt;
  co_return answer->value<CompanionRescheduleDraft>();
}

// The server's message comes first, followed by what the user still has to know. With tripMoved
// true and userNotified false the text has three lines and the second value is true; with the
// customer notified it is false.
CompanionRescheduleToast companionRescheduleToast(const CompanionRescheduleResult& result) {
  QStringList lines{result.message};
  if (result.tripMoved) lines.append(QStringLiteral("زمان سفر پتولان هم تغییر کرد."));
  if (!result.userNotified) lines.append(QStringLiteral("پیامک به مشتری ارسال نشد؛ خودتان تماس بگیرید."));
  return {lines.join(QLatin1Char('\n')), !result.userNotified};
}

// --- Assignee ------------------------------------------------------------------------------

CompanionAssigneeSheet::CompanionAssigneeSheet(std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members,
                                               std::optional<qint64> currentAssignee, QWidget* parent)
    : QWidget(parent), current_(currentAssignee), selected_(currentAssignee) {
  setObjectName(QStringLiteral("companionAssigneeSheet"));
  auto* body = new QWidget;
  column_ = sheetsColumn(body);
  body_ = sheetsSpinner(body);
  body_->setObjectName(QStringLiteral("companionAssigneeLoading"));
  column_->addWidget(body_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ReserveSheetFrame(sheetsFrame(QStringLiteral("تغییر مسئول خدمت"), body, AppIcon::userCheck), this));
  // Last because the task starts running at once: if the list is ready immediately, showMembers
  // runs inside the constructor and needs column_ and body_.
  load(std::move(members));
}

// The callable is taken by value so that it stays alive in this coroutine while its own task is
// pending; a coroutine lambda reads its captures from that object.
QCoro::Task<void> CompanionAssigneeSheet::load(std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members) {
  QPointer<CompanionAssigneeSheet> self(this);
  std::optional<QList<CompanionReservationAssignee>> list;
  try {
    // An exception leaves list empty, so a thrown error and a nullopt answer both end in the
    // failed notice.
    list = co_await members();
  } catch (...) {
    // A failed list.
  }
  if (!self) co_return;
  showMembers(list);
}

void CompanionAssigneeSheet::showMembers(const std::optional<QList<CompanionReservationAssignee>>& members) {
  pending_ = false;
  // Read before the spinner is deleted, because the content that replaces it goes under the same
  // parent.
  QWidget* parent = body_->parentWidget();
  delete body_;
  // No list means the load failed, an empty list means there is nobody to choose; each has its own
  // text and name. Neither case builds a submit button.
  if (!members || members->isEmpty()) {
    body_ = sheetsCentredText(members ? kEmpty : kFailed, parent);
    body_->setObjectName(members ? QStringLiteral("companionAssigneeEmpty") : QStringLiteral("companionAssigneeFailed"));
    column_->addWidget(body_);
    Q_EMIT loaded();
    return;
  }
  members_ = *members;
  body_ = new QWidget(parent);
  body_->setObjectName(QStringLiteral("companionAssigneeList"));
  auto* list = new QVBoxLayout(body_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(AppSpacing::sm);
  for (const CompanionReservationAssignee& m : members_) {
    const qint64 id = m.id;
    auto* tile = new SheetsChoiceTile([this, id] { select(id); }, body_);
    tile->setTint(true);
    tile->setObjectName(QStringLiteral("companionAssignee_%1").arg(id));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new ReserveNetworkImage(m.pictureUrl, kSheetsAvatar, ReserveImageFallback{.icon = AppIcon::user}, false, tile));
    auto* names = new QVBoxLayout();
    names->setSpacing(AppSpacing::xxs);
    names->addWidget(new AppText(m.name, AppTextStyles::size13.c(AppColors::textPrimary), 1, tile));
    names->addWidget(new AppText(m.expertise.isEmpty() ? QStringLiteral("همکار ارائه\u200cدهنده خدمت") : m.expertise,
                                 AppTextStyles::size11.c(AppColors::textMuted), 1, tile));
    row->addLayout(names, 1);
    // The badge follows the list's own isAssigned flag, whereas the submit rule compares with
    // current_, the id given by the caller.
    if (m.isAssigned) {
      auto* badge = new StatusBadge(QStringLiteral("مسئول فعلی"), AppColors::success, {}, tile);
      badge->setObjectName(QStringLiteral("companionAssigneeCurrent"));
      row->addWidget(badge);
    }
    // The icon and colour set here are provisional: refresh finds this mark by name inside its
    // tile and sets both according to the choice.
    auto* mark = new AppIconView(AppIcon::check, 18, AppColors::brand, tile);
    mark->setObjectName(QStringLiteral("companionAssigneeMark"));
    row->addWidget(mark);
    list->addWidget(tile);
  }
  column_->addWidget(body_);
  submit_ = new AppButton(QStringLiteral("ثبت مسئول جدید"), AppButtonVariant::primary, AppButtonSize::medium, parent);
  submit_->setObjectName(QStringLiteral("companionAssigneeSubmit"));
  connect(submit_, &AppButton::pressed, this, [this] {
    // Repeats the condition from refresh, so a press can never answer with the assignee the
    // reservation already has.
    if (selected_ && selected_ != current_) OverlayHost::close(this, QVariant(*selected_));
  });
  column_->addWidget(submit_);
  // Called once tiles and button both exist, so the current assignee starts marked and the button
  // starts disabled.
  refresh();
  Q_EMIT loaded();
}

// While the spinner or a notice is shown, body_ has no child with this prefix and the list is
// empty. The tiles must stay direct children of body_ to be found.
QList<QWidget*> CompanionAssigneeSheet::tiles() const {
  QList<QWidget*> out;
  if (!body_) return out;
  for (QWidget* child : body_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->objectName().startsWith(QLatin1String("companionAssignee_"))) out.append(child);
  return out;
}

void CompanionAssigneeSheet::select(qint64 userId) {
  selected_ = userId;
  refresh();
}

void CompanionAssigneeSheet::refresh() {
  for (QWidget* tile : tiles()) {
    const bool chosen = selected_ && tile->objectName() == QStringLiteral("companionAssignee_%1").arg(*selected_);
    static_cast<SheetsChoiceTile*>(tile)->setChosen(chosen);
    // A filled check for the chosen member, an empty circle for the others.
    if (auto* mark = tile->findChild<AppIconView*>(QStringLiteral("companionAssigneeMark"))) {
      mark->setIcon(chosen ? AppIcon::check : AppIcon::circle);
      mark->setColor(chosen ? AppColors::brand : AppColors::outline);
    }
  }
  // With current assignee 7, the button is off at first, on after picking 9 and off again after
  // returning to 7. When nobody is assigned yet, any pick enables it.
  if (submit_) submit_->setEnabled(selected_.has_value() && selected_ != current_);
}

QCoro::Task<std::optional<qint64>> askCompanionAssignee(QWidget* context,
                                                        std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members,
                                                        std::optional<qint64> currentAssignee) {
  const OverlayResult answer = co_await sheetsShow(context, new CompanionAssigneeSheet(std::move(members), currentAssignee));
  // Checked before the conversion, since a dismissal must not turn into the id 0.
  if (!answer) co_return std::nullopt;
  co_return answer->toLongLong();
}

}  // namespace brivel
