/*
 * Lets the user pick a day in a right-to-left month calendar and answers it as an awaitable civil
 * date. The entry function resolves the allowed range, builds the dialog around a model and hands
 * it to the window's overlay host; a small coroutine then turns the layer's result into a date or
 * none. The dialog owns the model, and the day grid reads that same object by reference. Mouse and
 * keys on the grid only emit signals; the dialog's slots change the model, then refresh the labels
 * and buttons, then the grid, in that order.
 */
#include "app/core/presentation/widgets/app_jalali_date_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kMaxWidth = 410;
constexpr int kSideMargin = 18;
constexpr int kTopBottomMargin = 24;
constexpr qreal kDimmedOpacity = 0.35;

// Indexed by grid column, so the order must stay Saturday to Friday to match cellRect, where
// column 0 is the rightmost.
const QStringList& weekdayInitials() {
  static const QStringList initials{QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
                                    QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
  return initials;
}

// Waits for the dialog's layer to close. A layer closed without a value, a value that is no date
// and an invalid date all come back as none, so callers have one case to test.
QCoro::Task<std::optional<QDate>> askThrough(OverlayHost* host, AppJalaliDatePicker* picker, DialogArgs args) {
  QCoro::Task<OverlayResult> shown = host->showDialog(picker, args);
  const OverlayResult chosen = co_await std::move(shown);
  if (!chosen || !chosen->canConvert<QDate>()) co_return std::nullopt;
  const QDate date = chosen->toDate();
  co_return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

}  // namespace

// --- the day grid ----------------------------------------------------------------------------

JalaliDayGrid::JalaliDayGrid(JalaliDatePickerModel& model, QWidget* parent)
    : QWidget(parent), model_(model), change_(new MotionAnimation(kChangeMs, this)), previous_(model.selected()) {
  setObjectName(QStringLiteral("datePickerDays"));
  // Without tracking, move events arrive only while a button is held, and the hover fill would not
  // follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(change_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // Painting treats a stopped animation as complete, so one more repaint at the end guarantees the
  // settled look whatever the last animated value was.
  connect(change_, &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
}

// Seven columns share the width left by six gaps: 360 wide gives (360 - 30) / 7, about 47.1.
// Widths under 30 give 0 instead of a negative size.
qreal JalaliDayGrid::cellSize() const { return std::max<qreal>(0, (width() - 6.0 * kGap) / 7.0); }

// Counts six rows whatever the visible month needs. For width 360 that is 28 + ceil(6 * 47.14 +
// 25) = 28 + 308 = 336. The cell formula must stay the same as in cellSize, or the last row would
// be cut off.
int JalaliDayGrid::heightForWidth(int width) const {
  const qreal cell = std::max<qreal>(0, (width - 6.0 * kGap) / 7.0);
  return kHeaderHeight + int(std::ceil(6 * cell + 5 * kGap));
}

QSize JalaliDayGrid::sizeHint() const { return {360, heightForWidth(360)}; }

// Mirrors the columns by arithmetic, independent of the layout direction. At width 360 column 0
// starts near x = 312.9 and column 6 at 0. Painting and hit testing both use this, so they cannot
// disagree.
QRectF JalaliDayGrid::cellRect(int row, int column) const {
  const qreal cell = cellSize();
  // Saturday is the first column from the right.
  const qreal x = width() - (column + 1) * cell - column * kGap;
  const qreal y = kHeaderHeight + row * (cell + kGap);
  return {x, y, cell, cell};
}

// The offset is the number of blank cells before day 1: with offset 3, day 10 has index 12, which
// is row 1, column 5. The result is rounded outwards to whole pixels, so it can be slightly larger
// than the painted cell.
QRect JalaliDayGrid::dayRect(int day) const {
  const JalaliMonthGrid grid = model_.grid();
  if (day < 1 || day > grid.length) return {};
  const int index = grid.offset + day - 1;
  return cellRect(index / 7, index % 7).toAlignedRect();
}

// Answers 0 for the header, the gaps between cells and the blank cells around the month, so
// callers can treat 0 as no day.
int JalaliDayGrid::dayAtPoint(QPointF point) const {
  const JalaliMonthGrid grid = model_.grid();
  for (int i = 0; i < grid.rows * 7; ++i) {
    if (cellRect(i / 7, i % 7).contains(point)) return grid.dayAt(i);
  }
  return 0;
}

void JalaliDayGrid::refresh(bool selectionMoved) {
  if (selectionMoved) change_->play();
  previous_ = model_.selected();
  // After paging, the same number may lie in another cell, so the hover is dropped until the
  // pointer moves again.
  hovered_ = 0;
  update();
}

void JalaliDayGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const JalaliMonthGrid grid = model_.grid();
  const qreal cell = cellSize();

  const AppTextStyle headerStyle = AppTextStyles::size12;
  painter.setFont(headerStyle.font());
  painter.setPen(AppColors::textMuted.resolved());
  for (int column = 0; column < 7; ++column) {
    // Only the horizontal extent of the first row's cell is used; the initials are drawn in the
    // strip above it.
    const QRectF box = cellRect(0, column);
    painter.drawText(QRectF(box.x(), 0, box.width(), kHeaderHeight), Qt::AlignCenter, weekdayInitials().at(column));
  }

  // Before the first play and after the end, t is 1, so the chosen day is fully filled whenever
  // nothing is animating.
  const qreal t = change_->state() == QAbstractAnimation::Stopped ? 1.0 : change_->t();
  const QFont dayFont = AppTextStyles::size13.font();
  painter.setFont(dayFont);
  const qreal radius = AppRadius::fit(cell);
  const QColor accent = AppColors::brand.resolved();
  for (int i = 0; i < grid.rows * 7; ++i) {
    const int day = grid.dayAt(i);
    if (day == 0) continue;
    const int column = i % 7;
    const QRectF box = cellRect(i / 7, column);
    const bool selectable = model_.isSelectable(day);
    const bool chosen = model_.isSelected(day);
    // A cell gets at most one fill, and the chosen day comes first, so hovering over it changes
    // nothing.
    if (chosen) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(atOpacity(accent, t));
      painter.drawRoundedRect(box, radius, radius);
    } else if (t < 1 && previous_.year == grid.month.year && previous_.month == grid.month.month && previous_.day == day) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(atOpacity(accent, 1 - t));
      painter.drawRoundedRect(box, radius, radius);
    } else if (selectable && day == hovered_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(AppColors::selected.resolved());
      painter.drawRoundedRect(box, radius, radius);
    }
    if (chosen && hasFocus()) {
      // The keyboard's place: a ring just outside the chosen day.
      painter.setPen(QPen(accent, 2));
      painter.setBrush(Qt::NoBrush);
      // The 2 wide stroke is centred 2.5 outside the cell, covering 1.5 to 3.5. That leaves 1.5 of
      // the 5 wide gap before the neighbouring cell.
      painter.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2, radius + 2);
    }
    if (!chosen && model_.isToday(day)) {
      painter.setPen(QPen(accent, 1.5));
      painter.setBrush(Qt::NoBrush);
      // Moving the outline in by half its 1.5 width keeps the whole stroke inside the cell. Today
      // is outlined even when it cannot be selected.
      painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    // Column 6 is Friday. The number's colour is built in steps: the weekday colour, then towards
    // white in time with the fill behind it, then dimming for days outside the range.
    QColor number = column == 6 ? AppColors::danger.resolved() : AppColors::textPrimary.resolved();
    if (chosen) number = blend(number, Qt::white, t);
    if (!selectable) number = atOpacity(number, kDimmedOpacity);
    painter.setPen(number);
    painter.drawText(box, Qt::AlignCenter, toPersianDigits(QString::number(day)));
  }
}

void JalaliDayGrid::mouseMoveEvent(QMouseEvent* event) {
  const int day = dayAtPoint(event->position());
  // Days that cannot be selected count as no hover, so they get neither the hand cursor nor a
  // fill.
  const int next = model_.isSelectable(day) ? day : 0;
  setCursor(next != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Tracking delivers many moves within one cell; only a change of day is worth a repaint.
  if (next == hovered_) return;
  hovered_ = next;
  update();
}

void JalaliDayGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const int day = dayAtPoint(event->position());
  // The day under the release point counts; where the button went down is not compared.
  if (day != 0 && model_.isSelectable(day)) Q_EMIT dayTapped(day);
  event->accept();
}

void JalaliDayGrid::keyPressEvent(QKeyEvent* event) {
  // Days run from right to left, so the left arrow goes to the next day.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Steps are in days, not cells: 7 keeps the weekday and moves one week. The grid does not check
  // the range, as the dialog refuses steps that leave it.
  switch (event->key()) {
    case Qt::Key_Left:
      Q_EMIT stepRequested(rtl ? 1 : -1);
      break;
    case Qt::Key_Right:
      Q_EMIT stepRequested(rtl ? -1 : 1);
      break;
    case Qt::Key_Up:
      Q_EMIT stepRequested(-7);
      break;
    case Qt::Key_Down:
      Q_EMIT stepRequested(7);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Q_EMIT confirmRequested();
      break;
    default:
      // Other keys go to the base class, which leaves them unaccepted so that parent widgets can
      // still handle them.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// The ring around the chosen day depends on focus, so both gaining and losing it must repaint.
void JalaliDayGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void JalaliDayGrid::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void JalaliDayGrid::leaveEvent(QEvent*) {
  if (hovered_ == 0) return;
  hovered_ = 0;
  update();
}

// --- the dialog ------------------------------------------------------------------------------

AppJalaliDatePicker::AppJalaliDatePicker(QString title, JalaliDatePickerModel model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("appJalaliDatePicker"));
  // The grid inherits this direction once it is in the layout, which is what makes its left arrow
  // mean the next day. It also puts the previous month button on the right.
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  header->addWidget(new AppIconBox(AppIcon::calendar, 40, AppColors::brand), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* heading = new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1);
  heading->setObjectName(QStringLiteral("datePickerTitle"));
  titles->addWidget(heading);
  selected_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  selected_->setObjectName(QStringLiteral("datePickerSelected"));
  titles->addWidget(selected_);
  header->addLayout(titles, 1);
  column->addLayout(header);

  auto* navigation = new QHBoxLayout;
  navigation->setSpacing(AppSpacing::sm);
  previous_ = new AppIconButton(AppIcon::chevronRight, QStringLiteral("ماه قبل"));
  previous_->setObjectName(QStringLiteral("datePickerPrevious"));
  next_ = new AppIconButton(AppIcon::chevronLeft, QStringLiteral("ماه بعد"));
  next_->setObjectName(QStringLiteral("datePickerNext"));
  monthTitle_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  monthTitle_->setObjectName(QStringLiteral("datePickerMonthTitle"));
  monthTitle_->setAlignment(Qt::AlignCenter);
  // In a right-to-left row the first widget sits on the right.
  navigation->addWidget(previous_);
  navigation->addWidget(monthTitle_, 1);
  navigation->addWidget(next_);
  column->addLayout(navigation);

  // The grid refers to the dialog's own model_, not to a copy. It is not told about changes, so
  // each slot that alters the model must refresh it.
  grid_ = new JalaliDayGrid(model_);
  column->addWidget(grid_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  auto* cancel = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::secondary);
  cancel->setObjectName(QStringLiteral("datePickerCancel"));
  cancel->setExpand(true);
  auto* confirm = new AppButton(QStringLiteral("تأیید تاریخ"), AppButtonVariant::primary);
  confirm->setObjectName(QStringLiteral("datePickerConfirm"));
  confirm->setExpand(true);
  actions->addWidget(cancel, 1);
  actions->addWidget(confirm, 2);
  column->addLayout(actions);

  connect(previous_, &AppIconButton::pressed, this, &AppJalaliDatePicker::showPreviousMonth);
  connect(next_, &AppIconButton::pressed, this, &AppJalaliDatePicker::showNextMonth);
  connect(grid_, &JalaliDayGrid::dayTapped, this, &AppJalaliDatePicker::selectDay);
  // Closes the layer without a date, which the waiting caller receives as none.
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  connect(confirm, &AppButton::pressed, this, &AppJalaliDatePicker::confirm);
  connect(grid_, &JalaliDayGrid::stepRequested, this, &AppJalaliDatePicker::stepDays);
  connect(grid_, &JalaliDayGrid::confirmRequested, this, &AppJalaliDatePicker::confirm);
  // The subtitle and month title were created empty; this fills them and sets the paging buttons
  // for the first month.
  refresh();
}

// Listeners get the signal before the layer closes, and both receive the same date, read once at
// the start.
void AppJalaliDatePicker::confirm() {
  const QDate date = model_.selectedDate();
  Q_EMIT confirmed(date);
  OverlayHost::close(this, date);
}

void AppJalaliDatePicker::stepDays(int days) {
  const JalaliMonth before = model_.visibleMonth();
  // Steps start from the chosen day even if the user has paged to another month. A refused date
  // leaves everything as it was.
  if (!model_.selectDate(model_.selectedDate().addDays(days))) return;
  refresh();
  // The fill is animated only when the visible month stayed the same; a step that turns the page,
  // such as from the first day back by one, shows the new month at once.
  grid_->refresh(model_.visibleMonth() == before);
}

void AppJalaliDatePicker::showPreviousMonth() {
  if (!model_.showPrevious()) return;
  refresh();
  // Paging leaves the chosen day alone, so there is no selection change to animate.
  grid_->refresh(false);
}

void AppJalaliDatePicker::showNextMonth() {
  if (!model_.showNext()) return;
  refresh();
  grid_->refresh(false);
}

void AppJalaliDatePicker::selectDay(int day) {
  // Tapping the day already chosen must not replay the animation, and a day the model refuses
  // changes nothing.
  if (model_.isSelected(day) || !model_.select(day)) return;
  refresh();
  grid_->refresh(true);
}

// Updates only the dialog's own labels and buttons. Slots call the grid's refresh separately
// because only they know whether to animate.
void AppJalaliDatePicker::refresh() {
  selected_->setText(model_.selectedText());
  monthTitle_->setText(model_.monthTitle());
  previous_->setEnabled(model_.canShowPrevious());
  next_->setEnabled(model_.canShowNext());
}

// An ordinary function rather than a coroutine: the context and clock are read before it returns
// and are not kept for the wait.
QCoro::Task<std::optional<QDate>> showAppJalaliDatePicker(QWidget* context, QString title, JalaliDatePickerArgs args) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showAppJalaliDatePicker: no overlay host serves this widget; no date is chosen");
    // Gives the caller a task that is already finished with no date. The lambda captures nothing,
    // so its coroutine does not depend on the temporary lambda object.
    return []() -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; }();
  }
  const Clock& clock = args.clock != nullptr ? *args.clock : Clock::system();
  const QDate today = clock.now().date();
  // The same today serves for resolving the range and for the model's today mark, so the two agree
  // even if midnight passes while the dialog is open.
  const JalaliDateRange range = JalaliDateRange::resolve(today, args.firstDate, args.initialDate, args.lastDate);
  auto* picker = new AppJalaliDatePicker(std::move(title), JalaliDatePickerModel(range, today));
  const QWidget* window = context->window();
  DialogArgs dialog;
  // A 400 wide window allows 400 - 36 = 364, a 500 wide one the full 410. The inner max keeps
  // windows narrower than the margins from giving a negative width.
  dialog.maxWidth = std::min(kMaxWidth, std::max(0, window->width() - 2 * kSideMargin));
  dialog.maxHeight = std::max(0, window->height() - 2 * kTopBottomMargin);
  return askThrough(host, picker, dialog);
}

}  // namespace brivel
