/*
 * Edits the weekly working hours of one profile: the ranges are loaded into a working copy,
 * changed in memory and written back as a whole week. The day cards and their boxes are throwaway
 * views that emit signals with an index inside their day; the page turns that into an index in the
 * week. Every edit goes through update(), which refuses during a save, sorts the ranges together
 * with their keys and rebuilds the cards. A load counter drops outdated reads, and the keys let a
 * time picked later find its range even if the list has changed meanwhile.
 */
#include "app/features/role_panel/presentation/role_schedule_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_service_list.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/domain/role_week.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

namespace {

// Return is the main key and Enter the one on the keypad; Qt reports them as different keys.
bool isActivation(const QKeyEvent* event) {
  return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Works the colour out on each call, so code that paints with it follows a changed accent. A
// stored result has to be refreshed, as RoleAddSlotBox does.
QColor accentAt(qreal opacity) { return QColor(AppColors::brand.withOpacity(opacity)); }

}  // namespace

// --- Parts ---------------------------------------------------------------------------------

void DashedBorder::paint(QPainter& painter, const QRectF& box) const {
  QPen pen(color, 1.2);
  // Qt counts dash lengths in pen widths: 5 on, 4 off.
  pen.setDashPattern({5 / 1.2, 4 / 1.2});
  // The caller goes on painting with the same painter, so its pen, brush and render hints are put
  // back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt centres a stroke on its path, so insetting by 0.6, half the pen's 1.2, keeps the whole line
  // inside the box.
  painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
  painter.restore();
}

RoleTimeBox::RoleTimeBox(QString label, QString time, QWidget* parent) : QWidget(parent), label_(std::move(label)), time_(std::move(time)) {
  setObjectName(QStringLiteral("roleTimeBox"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(52);
  // The texts are painted and not held by child labels, so the accessible name is what a screen
  // reader has to go on.
  setAccessibleName(label_ + QLatin1Char(' ') + toPersianDigits(time_));
}

void RoleTimeBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Focus is shown by the border: full accent at width 2 instead of half accent at width 1. The
  // inset of 1 below fits the thicker of the two.
  p.setPen(QPen(hasFocus() ? QColor(AppColors::brand) : accentAt(0.5), hasFocus() ? 2 : 1));
  p.setBrush(QColor(AppColors::surface));
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  // At the minimum height of 52 the label band runs from 6 to 28 and the time band from 26 to 48.
  // They overlap by two pixels, but the text is centred in each.
  const QRect top(0, 6, width(), height() / 2 - 4);
  const QRect bottom(0, height() / 2, width(), height() / 2 - 4);
  p.setFont(AppTextStyles::size11.font());
  p.setPen(QColor(AppColors::textMuted));
  p.drawText(top, Qt::AlignCenter, label_);
  p.setFont(AppTextStyles::size14.font());
  p.setPen(QColor(AppColors::brand));
  p.drawText(bottom, Qt::AlignCenter, toPersianDigits(time_));
}

// Acts on release inside the box, so pressing and then dragging off cancels the tap.
void RoleTimeBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void RoleTimeBox::keyPressEvent(QKeyEvent* event) {
  // Keys not used here go to the base class, which ignores them so that a parent can handle them.
  if (isActivation(event)) Q_EMIT tapped();
  else QWidget::keyPressEvent(event);
}

// The box never changes its own number. A press emits the shown value plus or minus one, and the
// new number appears when the page rebuilds the card around it.
RoleCapacityBox::RoleCapacityBox(qint64 value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleCapacityBox"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* caption = new AppText(QStringLiteral("تعداد ظرفیت در این ساعت"), AppTextStyles::size11.c(AppColors::textMuted), 2);
  caption->setAlignment(Qt::AlignCenter);
  column->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  const AppIconButtonStyle step{.size = 28, .iconSize = 16, .color = AppColors::brand};
  // Capacity has a floor of 1: at 2 the minus still works and emits 1, at 1 it is grey and
  // disabled. RoleSchedulePage::setCapacity() refuses lower values as well.
  minus_ = new AppIconButton(AppIcon::minus, QStringLiteral("کم‌کردن ظرفیت"), value >= 2 ? step : AppIconButtonStyle{.size = 28, .iconSize = 16, .color = AppColors::textMuted});
  minus_->setObjectName(QStringLiteral("roleCapacityMinus"));
  minus_->setEnabled(value >= 2);
  connect(minus_, &AppIconButton::pressed, this, [this, value] { Q_EMIT changed(value - 1); });
  plus_ = new AppIconButton(AppIcon::plus, QStringLiteral("افزودن ظرفیت"), step);
  plus_->setObjectName(QStringLiteral("roleCapacityPlus"));
  connect(plus_, &AppIconButton::pressed, this, [this, value] { Q_EMIT changed(value + 1); });
  auto* shown = new AppText(faNumber(double(value)), AppTextStyles::size14.c(AppColors::textPrimary));
  shown->setObjectName(QStringLiteral("roleCapacityValue"));
  shown->setAlignment(Qt::AlignCenter);
  row->addWidget(minus_);
  row->addWidget(shown, 1);
  row->addWidget(plus_);
  column->addLayout(row);
}

// Holds no range after construction; it shows the given one and passes the presses of its parts on
// as its own signals.
RoleSlotBox::RoleSlotBox(const RoleTimeRange& range, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleSlotBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  // The parts are created without a parent; adding them to the layout makes this box their owner.
  start_ = new RoleTimeBox(QStringLiteral("از"), range.start);
  end_ = new RoleTimeBox(QStringLiteral("تا"), range.end);
  capacity_ = new RoleCapacityBox(range.capacity);
  remove_ = new AppIconButton(AppIcon::trash, QStringLiteral("حذف بازه"), AppIconButtonStyle{.size = 28, .iconSize = 16, .color = AppColors::danger});
  remove_->setObjectName(QStringLiteral("roleSlotRemove"));
  row->addWidget(start_, 3);
  row->addWidget(end_, 3);
  row->addWidget(capacity_, 4);
  row->addWidget(remove_, 0, Qt::AlignVCenter);
  // The flag tells which side was tapped: true for the start, false for the end.
  connect(start_, &RoleTimeBox::tapped, this, [this] { Q_EMIT editTime(true); });
  connect(end_, &RoleTimeBox::tapped, this, [this] { Q_EMIT editTime(false); });
  connect(capacity_, &RoleCapacityBox::changed, this, &RoleSlotBox::capacityChanged);
  connect(remove_, &AppIconButton::pressed, this, &RoleSlotBox::removeRequested);
}

void RoleSlotBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(accentAt(0.06));
  p.drawRoundedRect(rect(), 10, 10);
}

// The caption doubles as the closed-day notice, so it depends on whether the day has ranges. It is
// fixed here, and a changed day gets a new box.
RoleAddSlotBox::RoleAddSlotBox(bool hasRanges, QWidget* parent)
    : QWidget(parent), text_(hasRanges ? QStringLiteral("افزودن ساعت جدید") : QStringLiteral("روز تعطیل است؛ افزودن ساعت")) {
  setObjectName(QStringLiteral("roleAddSlotBox"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(44);
  setAccessibleName(text_);
  // Set directly and not through setBorderColor(), so the first colour is not counted as a
  // repaint.
  border_.color = accentAt(0.6);
}

void RoleAddSlotBox::setBorderColor(const QColor& color) {
  const DashedBorder next{color};
  // An unchanged border returns before the counter and the update, so a palette event that leaves
  // the accent alone costs no repaint through this path.
  if (!next.shouldRepaint(border_)) return;
  border_ = next;
  ++repaints_;
  QWidget::update();
}

void RoleAddSlotBox::changeEvent(QEvent* event) {
  // A theme flip arrives as a palette change: the accent may be another colour now.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) setBorderColor(accentAt(0.6));
  QWidget::changeEvent(event);
}

// Paints the dashed border, a focus ring inside it, and the plus with its caption centred as one
// group.
void RoleAddSlotBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  border_.paint(p, QRectF(rect()));
  if (hasFocus()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::brand), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 9, 9);
  }
  const QFont font = AppTextStyles::size13.font();
  p.setFont(font);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(text_);
  const int iconSize = 16;
  // In a box 300 wide, a caption of 100 gives a total of 122 and a left edge of 89. Right to left,
  // the caption starts at 89 and the icon at 195; left to right, the icon starts at 89 and the
  // caption at 111.
  const int total = textWidth + 6 + iconSize;
  const int left = (width() - total) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect icon(rtl ? left + textWidth + 6 : left, (height() - iconSize) / 2, iconSize, iconSize);
  const QRect label(rtl ? left : left + iconSize + 6, 0, textWidth, height());
  p.setPen(QPen(QColor(AppColors::brand), 1.6, Qt::SolidLine, Qt::RoundCap));
  // QRect's centre is an integer: in a 16-wide icon it lies 7 from the left, while the stroke runs
  // from 2 to 13. The added 0.5 puts the crossing at 7.5, the true middle.
  p.drawLine(QPointF(icon.center().x() + 0.5, icon.top() + 2), QPointF(icon.center().x() + 0.5, icon.bottom() - 2));
  p.drawLine(QPointF(icon.left() + 2, icon.center().y() + 0.5), QPointF(icon.right() - 2, icon.center().y() + 0.5));
  p.drawText(label, Qt::AlignCenter, text_);
}

void RoleAddSlotBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void RoleAddSlotBox::keyPressEvent(QKeyEvent* event) {
  if (isActivation(event)) Q_EMIT tapped();
  else QWidget::keyPressEvent(event);
}

// A snapshot of one day: the card is not updated after construction but replaced by refreshWeek().
RoleDayCard::RoleDayCard(QString dayName, const QList<RoleTimeRange>& ranges, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleDayCard"));
  // A day without ranges is a closed day; this one flag picks the badge, the icon colour, the
  // border and the caption of the add box.
  const bool open = !ranges.isEmpty();
  badge_ = open ? faNumber(double(ranges.size())) + QStringLiteral(" بازه") : QStringLiteral("تعطیل");
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new AppIconBox(AppIcon::calendar, 32, open ? AppColors::brand : AppColors::textMuted));
  head->addWidget(new AppText(dayName, AppTextStyles::size14.c(AppColors::textPrimary)), 1);
  auto* badge = new StatusBadge(badge_, open ? AppColors::success : AppColors::textMuted);
  badge->setObjectName(QStringLiteral("roleDayBadge"));
  head->addWidget(badge);
  column->addLayout(head);
  for (int i = 0; i < ranges.size(); ++i) {
    auto* slot = new RoleSlotBox(ranges.at(i));
    // The captured i is the position within this day, in the order the page passed the ranges. It
    // is not an index into the week, which the page works out with indexInWeek().
    connect(slot, &RoleSlotBox::editTime, this, [this, i](bool start) { Q_EMIT editTime(i, start); });
    connect(slot, &RoleSlotBox::capacityChanged, this, [this, i](qint64 value) { Q_EMIT capacityChanged(i, value); });
    connect(slot, &RoleSlotBox::removeRequested, this, [this, i] { Q_EMIT removeRequested(i); });
    slots_.append(slot);
    column->addWidget(slot);
  }
  add_ = new RoleAddSlotBox(open);
  connect(add_, &RoleAddSlotBox::tapped, this, &RoleDayCard::addRequested);
  column->addWidget(add_);
  AppCardArgs args{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12)}};
  if (open) args.borderColor = AppColors::brand.withOpacity(0.35);
  auto* card = new AppCard(content, args);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  card->setAccessibleName(dayName);
}

// --- Page ----------------------------------------------------------------------------------

RoleSchedulePage::RoleSchedulePage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, RoleProfile profile,
                                   RoleSchedulePageDeps deps, QWidget* parent)
    : QWidget(parent), descriptor_(descriptor), repository_(std::move(repository)), profile_(std::move(profile)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("roleSchedulePage"));
  // An empty picker falls back to the app's own, so editTime() can call it without a test.
  if (!deps_.pickTime) deps_.pickTime = showAppTimePicker;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  body_ = new RolePageBody(QStringLiteral("schedule"), [this] { load(); });
  layout->addWidget(body_);
  // Shows the first-load view before load() starts, since no week and no error exist yet.
  render();
  // The task is dropped but the coroutine runs on, possibly longer than the page, which is why
  // load() guards itself.
  load();
}

RoleSchedulePage::~RoleSchedulePage() = default;

QCoro::Task<void> RoleSchedulePage::load() {
  // The page may be destroyed while the read is pending. The QPointer then turns null, and the
  // local shared_ptr keeps the repository alive until the call returns.
  QPointer<RoleSchedulePage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // If load 1 is still pending when load 2 starts, loads_ is 2. When load 1 returns, its number no
  // longer matches and its result is dropped, whether a week or an error.
  const quint64 mine = ++loads_;
  std::optional<QList<RoleTimeRange>> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadTimes(ownerId);
  } catch (...) {
    // Held until the check below has run, so an outdated load never reports its error.
    failure = std::current_exception();
  }
  if (!self || mine != self->loads_) co_return;
  if (fresh) {
    // Sorted before the keys are dealt out, so that keys_ and ranges_ match position by position.
    sortRoleWeek(*fresh);
    self->keys_.clear();
    // Keys are not reused: a week with keys 7, 8 and 9 reloads with 10, 11 and 12. A time picker
    // opened before the reload then finds no match and its choice is discarded.
    for (qsizetype i = 0; i < fresh->size(); ++i) self->keys_.append(self->nextKey_++);
    self->ranges_ = std::move(fresh);
    self->dirty_ = false;
    self->error_.reset();
    self->render();
  } else {
    self->error_ = roleErrorText(failure, kLoadFailed);
    // A failed reload keeps the week shown, and its edits.
    if (!self->ranges_) self->render();
  }
}

// Writes the whole week, then reads it back. On failure the ranges and the dirty flag stay as they
// are, so the user can try again.
QCoro::Task<void> RoleSchedulePage::save() {
  if (saving_ || !ranges_) co_return;
  // An invalid week is reported and nothing is sent; the edits stay on screen.
  if (const std::optional<QString> problem = validateRoleWeek(*ranges_)) {
    showAppToast(this, *problem, ToastType::error);
    co_return;
  }
  QPointer<RoleSchedulePage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // The coroutine's own copy, so the write does not depend on the page staying alive.
  const QList<RoleTimeRange> week = *ranges_;
  // From here on update(), editTime(), a second save and the page's refresh all return early.
  saving_ = true;
  ++loads_;  // a week read before this save must not replace it
  refreshWeek();
  std::exception_ptr failure;
  try {
    co_await repository->saveTimes(ownerId, week);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // load() catches its own errors, so control comes back here even if the reload fails; the week
  // shown then simply stays.
  if (!failure) co_await self->load();
  // The reload was another suspension, so the page may have gone since the last check.
  if (!self) co_return;
  // Cleared only after the reload. Were it cleared earlier, an edit made in between would be
  // overwritten by the week just read.
  self->saving_ = false;
  // The reload rendered while saving_ was still true, so the cards and the button have to be
  // refreshed once more to become usable.
  self->refreshWeek();
  if (failure)
    showAppToast(self, roleErrorText(failure), ToastType::error);
  else
    showAppToast(self, kSaved, ToastType::success);
}

// The one way to edit the week. The change gets copies of both lists and must keep them equally
// long, with each key at the position of its range.
void RoleSchedulePage::update(const std::function<void(QList<RoleTimeRange>&, QList<quint64>&)>& change) {
  if (saving_ || !ranges_) return;
  QList<RoleTimeRange> ranges = *ranges_;
  QList<quint64> keys = keys_;
  change(ranges, keys);
  // Sort the keys with their ranges.
  QList<int> order(ranges.size());
  // Sorting positions instead of ranges lets one order be applied to both lists. If the second of
  // two ranges belongs first, the order is 1, 0, and keys 7, 8 become 8, 7.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return roleRangeBefore(ranges.at(a), ranges.at(b)); });
  QList<RoleTimeRange> sorted;
  QList<quint64> sortedKeys;
  for (int i : order) {
    sorted.append(ranges.at(i));
    sortedKeys.append(keys.at(i));
  }
  ranges_ = std::move(sorted);
  keys_ = std::move(sortedKeys);
  // Enables the save button in refreshWeek(); the next load that succeeds clears it.
  dirty_ = true;
  refreshWeek();
}

// The new range is appended with a fresh key, and the sort in update() moves it to its place.
void RoleSchedulePage::addRange(qint64 weekDayId) {
  update([this, weekDayId](QList<RoleTimeRange>& ranges, QList<quint64>& keys) {
    ranges.append(newRoleRange(weekDayId));
    keys.append(nextKey_++);
  });
}

void RoleSchedulePage::removeRange(int index) {
  update([index](QList<RoleTimeRange>& ranges, QList<quint64>& keys) {
    // indexInWeek() gives -1 for a range that is no longer there, and that index is ignored here.
    if (index < 0 || index >= ranges.size()) return;
    ranges.removeAt(index);
    keys.removeAt(index);
  });
}

void RoleSchedulePage::setCapacity(int index, qint64 capacity) {
  // Refused before update(), so a value below 1 does not mark the week as changed.
  if (capacity < 1) return;
  update([index, capacity](QList<RoleTimeRange>& ranges, QList<quint64>&) {
    if (index >= 0 && index < ranges.size()) ranges[index] = ranges.at(index).copyWith(std::nullopt, std::nullopt, capacity);
  });
}

// Replaces the whole week, so the old keys go too, and a picker still open for an old range finds
// nothing to change.
void RoleSchedulePage::quickFill() {
  update([this](QList<RoleTimeRange>& ranges, QList<quint64>& keys) {
    ranges = quickFilledRoleWeek();
    keys.clear();
    for (qsizetype i = 0; i < ranges.size(); ++i) keys.append(nextKey_++);
  });
}

// Asks for a new start or end time and applies it once chosen. The range is remembered by key,
// because its index may shift while the picker is open.
QCoro::Task<void> RoleSchedulePage::editTime(int index, bool start) {
  if (saving_ || !ranges_ || index < 0 || index >= ranges_->size()) co_return;
  QPointer<RoleSchedulePage> self(this);
  const quint64 key = keys_.at(index);
  const QString text = start ? ranges_->at(index).start : ranges_->at(index).end;
  const auto [hour, minute] = rolePickerStart(text);
  // QTime is invalid outside 0 to 23 hours and 0 to 59 minutes, so an hour of 24 opens the picker
  // at 23.
  const QTime initial(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
  const QString title = start ? QStringLiteral("ساعت شروع") : QStringLiteral("ساعت پایان");
  // A local copy, so the function object outlives the wait even if the page does not.
  const auto pick = deps_.pickTime;
  const std::optional<QTime> picked = co_await pick(this, title, initial);
  if (!self || !picked) co_return;
  const QString chosen = roleClockText(picked->hour(), picked->minute());
  self->update([key, start, chosen](QList<RoleTimeRange>& ranges, QList<quint64>& keys) {
    // Looks the range up again; -1 means it was removed or reloaded meanwhile, and the choice is
    // dropped.
    const qsizetype at = keys.indexOf(key);
    if (at < 0) return;
    ranges[at] = start ? ranges.at(at).copyWith(chosen, std::nullopt, std::nullopt) : ranges.at(at).copyWith(std::nullopt, chosen, std::nullopt);
  });
}

// Finds the range at a given position of one day. With ranges on days 1, 1, 2, 2, position 1 of
// day 2 is index 3: seen advances only on ranges of that day. Returns -1 when there is none, which
// the edit methods ignore.
int RoleSchedulePage::indexInWeek(qint64 weekDayId, int indexInDay) const {
  if (!ranges_) return -1;
  int seen = 0;
  for (int i = 0; i < ranges_->size(); ++i)
    if (ranges_->at(i).weekDayId == weekDayId && seen++ == indexInDay) return i;
  return -1;
}

// Day ids start at 1 and holders at 0. Before a week is shown there are no holders, so the answer
// is null.
RoleDayCard* RoleSchedulePage::dayCard(qint64 weekDayId) const {
  if (weekDayId < 1 || weekDayId > dayHolders_.size()) return nullptr;
  return dayHolders_.at(int(weekDayId - 1))->findChild<RoleDayCard*>();
}

// Builds the page anew, or the first-load view when there is no week; later edits go through
// refreshWeek(), which changes the cards alone.
void RoleSchedulePage::render() {
  // Forgotten first, so that no member still points into the page about to be replaced.
  dayHolders_.clear();
  page_ = nullptr;
  quickFill_ = nullptr;
  save_ = nullptr;
  if (!ranges_) {
    body_->showFirstLoad(error_);
    Q_EMIT rendered();
    return;
  }
  QList<QWidget*> blocks;
  for (const QString& hint : roleServicesTexts(descriptor_).scheduleHints) blocks.append(new AppHint(hint, AppHintTone::info));
  quickFill_ = new AppButton(QStringLiteral("پر کردن سریع: شنبه تا چهارشنبه، ۹ تا ۱۸"), AppButtonVariant::secondary, AppButtonSize::medium);
  quickFill_->setObjectName(QStringLiteral("scheduleQuickFill"));
  connect(quickFill_, &AppButton::pressed, this, [this] { quickFill(); });
  blocks.append(quickFill_);
  QList<QWidget*> holders;
  // The holders are lasting, empty containers. Swapping the card inside one leaves the grid, and
  // the page around it, in place.
  for (int day = 1; day <= kRoleWeekDays; ++day) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    holders.append(holder);
  }
  dayHolders_ = holders;
  auto* grid = new AppCardGrid(holders, 12);
  grid->setObjectName(QStringLiteral("scheduleDays"));
  blocks.append(grid);
  save_ = new AppButton(QStringLiteral("ذخیره‌ی ساعت کاری"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setObjectName(QStringLiteral("scheduleSave"));
  save_->setExpand(true);
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  blocks.append(save_);
  AppPageArgs args;
  args.spacing = 12;
  args.onRefresh = [this]() -> QCoro::Task<void> {
    // A save and its reload decide the week; a refresh then would drop nothing but wait.
    if (saving_) co_return;
    co_await load();
  };
  page_ = new AppPage(blocks, args);
  page_->setObjectName(QStringLiteral("scheduleList"));
  body_->showContent(page_);
  // Fills the empty holders and emits rendered(), so this path needs no emit of its own.
  refreshWeek();
}

void RoleSchedulePage::refreshWeek() {
  // With nothing to fill, rendered() is still emitted, so a listener waiting for it is not left
  // hanging.
  if (!ranges_ || dayHolders_.isEmpty()) {
    Q_EMIT rendered();
    return;
  }
  for (int day = 1; day <= kRoleWeekDays; ++day) {
    QWidget* holder = dayHolders_.at(day - 1);
    QList<RoleTimeRange> ofDay;
    for (const RoleTimeRange& range : *ranges_)
      if (range.weekDayId == day) ofDay.append(range);
    for (RoleDayCard* old : holder->findChildren<RoleDayCard*>(Qt::FindDirectChildrenOnly)) {
      // The card whose press led here may still be in its handler.
      old->hide();
      // Detached at once, because deleteLater() waits for the event loop and dayCard() would
      // otherwise still find the old card.
      old->setParent(nullptr);
      old->deleteLater();
    }
    auto* card = new RoleDayCard(*roleWeekDayName(day), ofDay);
    card->setObjectName(QStringLiteral("roleDayCard:") + QString::number(day));
    card->setEnabled(!saving_);
    // Queued, so the card's own press handler has returned before addRange() rebuilds the cards
    // and replaces it.
    connect(card, &RoleDayCard::addRequested, this, [this, day] { addRange(day); }, Qt::QueuedConnection);
    // The index is worked out when the queued call arrives, against the week as it is then.
    connect(card, &RoleDayCard::editTime, this, [this, day](int i, bool start) { editTime(indexInWeek(day, i), start); }, Qt::QueuedConnection);
    connect(card, &RoleDayCard::capacityChanged, this, [this, day](int i, qint64 value) { setCapacity(indexInWeek(day, i), value); },
            Qt::QueuedConnection);
    connect(card, &RoleDayCard::removeRequested, this, [this, day](int i) { removeRange(indexInWeek(day, i)); }, Qt::QueuedConnection);
    holder->layout()->addWidget(card);
  }
  // Quick fill replaces everything, so it is offered only while the week is empty.
  quickFill_->setVisible(ranges_->isEmpty());
  quickFill_->setEnabled(!saving_);
  save_->setEnabled(dirty_ && !saving_);
  save_->setLoading(saving_);
  Q_EMIT rendered();
}

}  // namespace brivel
