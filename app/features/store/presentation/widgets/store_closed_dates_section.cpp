#include "app/features/store/presentation/widgets/store_closed_dates_section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/store/data/store_schedule_repositories.h"
#include "app/features/store/domain/store_closed_dates.h"

namespace brivel {

namespace {

// One day of the grid: its number over "تعطیل" or "باز", in red or green, framed when selected.
class ClosedDayCell : public QWidget {
 public:
  ClosedDayCell(int day, bool closed, bool selected, bool enabled, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), day_(day), closed_(closed), selected_(selected), active_(enabled), onTap_(std::move(onTap)) {
    setMinimumSize(40, 46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(active_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(active_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  bool isSelected() const { return selected_; }
  bool isActive() const { return active_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!active_) p.setOpacity(0.35);
    const AdaptiveColor tone = closed_ ? AppColors::danger : AppColors::success;
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setBrush(QColor(tone.withOpacity(closed_ ? 0.18 : 0.06)));
    const QColor edge = selected_ ? QColor(AppColors::brand) : QColor(tone.withOpacity(0.35));
    p.setPen(QPen(edge, selected_ ? 2 : 1));
    p.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
      p.setPen(QPen(QColor(AppColors::brand), 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 6, 6);
    }
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(AppColors::textPrimary));
    p.drawText(QRectF(box.left(), box.top() + 2, box.width(), box.height() / 2), Qt::AlignCenter, toPersianDigits(QString::number(day_)));
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(tone));
    p.drawText(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2 - 2), Qt::AlignCenter,
               closed_ ? QStringLiteral("تعطیل") : QStringLiteral("باز"));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (active_) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (active_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  int day_;
  bool closed_;
  bool selected_;
  bool active_;
  std::function<void()> onTap_;
};

}  // namespace

StoreClosedDatesSection::StoreClosedDatesSection(StoreClosedDatesSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      repository_(std::make_shared<StoreClosedDatesRepository>(seams_.client ? *seams_.client : DioClient::instance().httpClient())) {
  setObjectName(QStringLiteral("storeClosedDatesSection"));
  today_ = tehranToday(seams_.clock ? *seams_.clock : Clock::system());
  // Calendar days, not seconds: a zone with daylight saving would lose the 90th day.
  last_ = today_.addDays(kClosedDatesWindowDays);
  const JalaliDate j = toJalali(today_);
  month_ = JalaliMonth{j.year, j.month};
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  render();
  load();
}

StoreClosedDatesSection::~StoreClosedDatesSection() = default;

QCoro::Task<void> StoreClosedDatesSection::load() {
  QPointer<StoreClosedDatesSection> self(this);
  const quint64 generation = ++generation_;
  loading_ = true;
  loadError_.reset();
  render();
  std::shared_ptr<StoreClosedDatesRepository> repository = repository_;
  std::optional<QSet<QString>> read;
  std::exception_ptr failure;
  try {
    read = co_await repository->load(today_, last_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (read) closed_ = std::move(*read);
  else loadError_ = errorText(failure);
  render();
}

QCoro::Task<void> StoreClosedDatesSection::apply(bool closed) {
  if (applying_ || selection_.isEmpty()) co_return;
  QPointer<StoreClosedDatesSection> self(this);
  QStringList dates(selection_.begin(), selection_.end());
  std::sort(dates.begin(), dates.end());
  applying_ = true;
  message_.reset();
  render();
  std::shared_ptr<StoreClosedDatesRepository> repository = repository_;
  std::optional<QString> failed;
  try {
    co_await repository->setClosed(dates, closed);
  } catch (const StoreClosedDatesApplyError& e) {
    QString text = errorText(e.failure());
    // Earlier chunks were stored: the user is told so, and the reload shows them.
    if (e.applied() > 0)
      text += QStringLiteral("\n") + toPersianDigits(QString::number(e.applied())) + QStringLiteral(" روز پیش از این خطا ثبت شد.");
    failed = text;
  } catch (...) {
    failed = errorText(std::current_exception());
  }
  if (!self) co_return;
  co_await load();
  if (!self) co_return;
  applying_ = false;
  if (failed) {
    message_ = *failed;
    messageIsError_ = true;
  } else {
    selection_.clear();
    message_ = closed ? QStringLiteral("روزهای انتخابی تعطیل شد.") : QStringLiteral("روزهای انتخابی باز شد.");
    messageIsError_ = false;
  }
  render();
}

void StoreClosedDatesSection::toggle(const QString& key) {
  if (applying_) return;
  if (selection_.contains(key)) selection_.remove(key);
  else selection_.insert(key);
  message_.reset();
  render();
}

void StoreClosedDatesSection::clearSelection() {
  if (applying_) return;
  selection_.clear();
  render();
}

bool StoreClosedDatesSection::shiftMonth(int delta) {
  if (applying_) return false;
  JalaliMonth next = month_;
  for (int i = 0; i < std::abs(delta); ++i) next = delta > 0 ? next.next() : next.previous();
  const JalaliMonthGrid grid = JalaliMonthGrid::of(next);
  if (grid.dateOf(grid.length) < today_ || grid.dateOf(1) > last_) return false;
  month_ = next;
  load();
  return true;
}

QWidget* StoreClosedDatesSection::buildGrid() {
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  static const char16_t* const kLetters[] = {u"ش", u"ی", u"د", u"س", u"چ", u"پ", u"ج"};
  for (int c = 0; c < 7; ++c) {
    auto* letter = new AppText(QString::fromUtf16(kLetters[c]), AppTextStyles::size12.c(AppColors::textSecondary));
    letter->setAlignment(Qt::AlignCenter);
    grid->addWidget(letter, 0, c);
  }
  const JalaliMonthGrid month = JalaliMonthGrid::of(month_);
  for (int day = 1; day <= month.length; ++day) {
    const int cell = month.offset + day - 1;
    const QDate date = month.dateOf(day);
    const QString key = closedDateKey(date);
    const bool closed = closed_.contains(key);
    auto* dayCell = new ClosedDayCell(day, closed, selection_.contains(key), inRange(date) && !applying_, [this, key] { toggle(key); });
    dayCell->setObjectName(QStringLiteral("closedDay-") + key);
    dayCell->setAccessibleName(toPersianDigits(QString::number(day)) + QLatin1Char(' ') + jalaliMonthName(month_.month) + QStringLiteral("، ") +
                               (closed ? QStringLiteral("تعطیل") : QStringLiteral("باز")));
    grid->addWidget(dayCell, 1 + cell / 7, cell % 7);
  }
  return holder;
}

void StoreClosedDatesSection::render() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(10);
  col->addWidget(new AppText(QStringLiteral("تقویم تعطیلی"), AppTextStyles::size16.c(AppColors::textPrimary)));
  col->addWidget(new AppText(QStringLiteral("روزی که تعطیل کنید، در انتخاب زمان تحویل مشتری نمی‌آید. سفارش‌های ثبت‌شدهٔ آن روز جابه‌جا نمی‌شوند و روزِ دارای سفارش را نمی‌شود تعطیل کرد. تعطیلی یک روز کامل است و ساعت کاری هفتگی جداست."),
                             AppTextStyles::size12.c(AppColors::textSecondary), 6));
  auto* header = new QHBoxLayout;
  // Right to left: the previous month sits at the start (right).
  auto* previous = new AppIconButton(AppIcon::chevronRight, QStringLiteral("ماه قبل"));
  previous->setObjectName(QStringLiteral("closedDatesPrevious"));
  previous->setEnabled(!applying_);
  connect(previous, &AppIconButton::pressed, this, [this] { shiftMonth(-1); });
  auto* next = new AppIconButton(AppIcon::chevronLeft, QStringLiteral("ماه بعد"));
  next->setObjectName(QStringLiteral("closedDatesNext"));
  next->setEnabled(!applying_);
  connect(next, &AppIconButton::pressed, this, [this] { shiftMonth(+1); });
  auto* title = new AppText(jalaliMonthName(month_.month) + QLatin1Char(' ') + toPersianDigits(QString::number(month_.year)),
                            AppTextStyles::size14.c(AppColors::textPrimary));
  title->setObjectName(QStringLiteral("closedDatesMonth"));
  title->setAlignment(Qt::AlignCenter);
  header->addWidget(previous);
  header->addWidget(title, 1);
  header->addWidget(next);
  col->addLayout(header);
  if (loading_ && closed_.isEmpty()) {
    col->addWidget(new AppText(QStringLiteral("در حال دریافت…"), AppTextStyles::size12.c(AppColors::textSecondary)), 0, Qt::AlignCenter);
  } else if (loadError_ && closed_.isEmpty()) {
    auto* hint = new AppHint(*loadError_, AppHintTone::error);
    hint->setObjectName(QStringLiteral("closedDatesLoadError"));
    col->addWidget(hint);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("closedDatesRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    col->addWidget(retry, 0, Qt::AlignLeading);
  } else {
    col->addWidget(buildGrid());
    col->addWidget(new AppText(QStringLiteral("قرمز «تعطیل» و سبز «باز» است؛ قاب رنگی یعنی روز انتخاب‌شده. فقط از امروز تا ۹۰ روز بعد قابل تغییر است."),
                               AppTextStyles::size11.c(AppColors::textSecondary), 3));
  }
  if (message_) {
    const QString text = messageIsError_ ? *message_ + QStringLiteral("\n") + kOrdersHint : *message_;
    auto* hint = new AppHint(text, messageIsError_ ? AppHintTone::error : AppHintTone::success);
    hint->setObjectName(QStringLiteral("closedDatesMessage"));
    col->addWidget(hint);
  }
  auto* count = new AppText(selection_.isEmpty() ? QStringLiteral("روزی انتخاب نشده")
                                                 : toPersianDigits(QString::number(selection_.size())) + QStringLiteral(" روز انتخاب شده"),
                            AppTextStyles::size12.c(AppColors::textPrimary));
  count->setObjectName(QStringLiteral("closedDatesCount"));
  col->addWidget(count);
  auto* actions = new QHBoxLayout;
  const bool can = !applying_ && !selection_.isEmpty();
  auto* close = new AppButton(QStringLiteral("تعطیل کردن"), AppButtonVariant::primary, AppButtonSize::small);
  close->setObjectName(QStringLiteral("closedDatesClose"));
  close->setEnabled(can);
  close->setLoading(applying_);
  connect(close, &AppButton::pressed, this, [this] { apply(true); });
  auto* reopen = new AppButton(QStringLiteral("بازگشایی"), AppButtonVariant::secondary, AppButtonSize::small);
  reopen->setObjectName(QStringLiteral("closedDatesReopen"));
  reopen->setEnabled(can);
  connect(reopen, &AppButton::pressed, this, [this] { apply(false); });
  auto* clear = new AppButton(QStringLiteral("لغو انتخاب"), AppButtonVariant::secondary, AppButtonSize::small);
  clear->setObjectName(QStringLiteral("closedDatesClear"));
  clear->setEnabled(can);
  connect(clear, &AppButton::pressed, this, [this] { clearSelection(); });
  actions->addWidget(close);
  actions->addWidget(reopen);
  actions->addWidget(clear);
  actions->addStretch(1);
  col->addLayout(actions);
  AppCardArgs args;
  args.shadow = false;
  column_->addWidget(new AppCard(body, args));
  Q_EMIT changed();
}

StoreClosedDatesButton::StoreClosedDatesButton(StoreClosedDatesSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("storeClosedDatesButton"));
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 12, 14, 12);
  line->setSpacing(12);
  line->addWidget(new AppIconBox(AppIcon::calendar, 40, AppColors::danger));
  auto* texts = new QVBoxLayout;
  texts->addWidget(new AppText(QStringLiteral("تقویم تعطیلی"), AppTextStyles::size14.c(AppColors::textPrimary)));
  texts->addWidget(new AppText(QStringLiteral("روزهای مشخصی را تعطیل کنید"), AppTextStyles::size12.c(AppColors::textSecondary)));
  line->addLayout(texts, 1);
  auto* button = new AppButton(QStringLiteral("تعطیلی"), AppButtonVariant::primary, AppButtonSize::small);
  button->setObjectName(QStringLiteral("storeClosedDatesOpen"));
  connect(button, &AppButton::pressed, this, [this] { open(); });
  line->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppCardArgs args;
  args.shadow = false;
  layout->addWidget(new AppCard(row, args));
}

QCoro::Task<void> StoreClosedDatesButton::open() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("storeClosedDatesSheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(new StoreClosedDatesSection(seams_));
  SheetArgs args;
  args.maxHeightFraction = 0.92;
  co_await host->showSheet(sheet, args);
}

}  // namespace brivel
