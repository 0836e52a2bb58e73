/*
 * Shows one trip in a sheet and runs the driver's accept or decline from it. The constructor lays
 * out the fixed frame, draws the record it was given through render(), and then refresh() fetches
 * the detail, merges it and renders again. Pressing a button runs act(), which stores any
 * exception in the sheet and in the shared sink before closing the overlay.
 * showDriverTripDetailSheet() waits for that close and rethrows from the sink, so errors reach the
 * caller and are not displayed here. Both coroutines hold the sheet through a QPointer, because it
 * can be destroyed while they are suspended.
 */
#include "app/features/driver/presentation/widgets/driver_trip_detail_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

namespace {

// The thin bar under the grabber while the fresh detail loads.
class LoadingBar : public QWidget {
 public:
  explicit LoadingBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("driverDetailLoading"));
    setFixedHeight(2);
    // A plain QWidget paints its palette's Window colour only with this set; without it the bar
    // would be invisible.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(AppColors::brand));
    setPalette(palette);
  }
};

AdaptiveColor badgeColour(DriverTripBadgeTone tone) {
  switch (tone) {
    case DriverTripBadgeTone::canceled: return AppColors::danger;
    case DriverTripBadgeTone::finished: return AppColors::success;
    case DriverTripBadgeTone::open: return AppColors::warning;
  }
  // Reached only for a value outside the enumerators. With no default case, the compiler can warn
  // when a new tone has no colour.
  return AppColors::warning;
}

}  // namespace

// A null opener is passed on to the details body, which then uses the shared UrlOpener. An empty
// onAccept or onReject leaves that button uncreated and its pointer null, so later uses of accept_
// and reject_ check for null.
DriverTripDetailSheet::DriverTripDetailSheet(DriverTrip trip, std::shared_ptr<DriverRepository> repository, DriverTripAction onAccept,
                                             DriverTripAction onReject, UrlOpener* opener, QWidget* parent)
    : QWidget(parent),
      trip_(std::move(trip)),
      repository_(std::move(repository)),
      onAccept_(std::move(onAccept)),
      onReject_(std::move(onReject)),
      opener_(opener) {
  setObjectName(QStringLiteral("driverTripDetailSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, 0, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  progress_ = new LoadingBar(this);
  column->addWidget(progress_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("driverDetailScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  body_ = new QVBoxLayout(content);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(AppSpacing::sm);
  scroll->setWidget(content);
  // The stretch gives the scroll area the spare height, so long details scroll while the buttons
  // below stay in view.
  column->addWidget(scroll, 1);

  if (onAccept_ || onReject_) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    if (onReject_) {
      reject_ = new AppButton({}, AppButtonVariant::destructiveSecondary, AppButtonSize::medium, this);
      reject_->setObjectName(QStringLiteral("driverDetailReject"));
      actions->addWidget(reject_, 1);
      // acting_ is shared by both buttons, so one running action blocks a second press of either.
      connect(reject_, &AppButton::pressed, this, [this] { if (!acting_) act(onReject_); });
    }
    if (onAccept_) {
      accept_ = new AppButton({}, AppButtonVariant::primary, AppButtonSize::medium, this);
      accept_->setObjectName(QStringLiteral("driverDetailAccept"));
      // Stretch 2 against 1 for decline: with 312 px for the row and 12 px spacing, accept gets
      // about 200 px and decline 100 px, as long as their minimum widths allow it.
      actions->addWidget(accept_, 2);
      connect(accept_, &AppButton::pressed, this, [this] { if (!acting_) act(onAccept_); });
    }
    column->addLayout(actions);
  }
  // Must come before refresh(): a QCoro task starts running at once, and the given record has to
  // be on screen while the load is pending.
  render();
  if (repository_) refresh(trip_.id);
}

// Rebuilds everything inside body_ from trip_. The buttons and the loading bar live outside body_,
// so they survive and are only updated at the end.
void DriverTripDetailSheet::render() {
  while (QLayoutItem* item = body_->takeAt(0)) {
    // takeAt() gives up the layout item but not its widget, so each is disposed of separately. The
    // trailing stretch is an item with no widget.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title = new AppText(QStringLiteral("سفر #") + toPersianDigits(QString::number(trip_.id)), AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
  title->setObjectName(QStringLiteral("driverDetailTitle"));
  titles->addWidget(title);
  if (!trip_.dateLabel.isEmpty()) titles->addWidget(new AppText(toPersianDigits(trip_.dateLabel), AppTextStyles::size12.c(AppColors::textSecondary), 1, header));
  row->addLayout(titles, 1);
  const DriverTripBadge badge = driverTripBadge(trip_);
  auto* status = new StatusBadge(badge.label, badgeColour(badge.tone), {}, header);
  status->setObjectName(QStringLiteral("driverDetailBadge"));
  row->addWidget(status, 0, Qt::AlignTop);
  body_->addWidget(header);
  body_->addWidget(new DriverTripDetailsBody(trip_, opener_));
  body_->addStretch(1);

  // Read again on every render, since a merged detail may change the kind and with it the button
  // wording.
  const DriverTripKind kind = trip_.kind();
  if (accept_) accept_->setLabel(driverTripKindAcceptLabel(kind));
  if (reject_) reject_->setLabel(driverTripKindDeclineLabel(kind));
  progress_->setVisible(loading_);
}

// The local shared_ptr keeps the repository alive across the await even if the sheet, and its own
// reference, goes away. Without a detail the given record stays, but the bar is still hidden.
QCoro::Task<void> DriverTripDetailSheet::refresh(qint64 id) {
  QPointer<DriverTripDetailSheet> self(this);
  std::shared_ptr<DriverRepository> repository = repository_;
  const std::optional<DriverTrip> detail = co_await repository->loadTripDetail(id);
  if (!self) co_return;
  if (detail) self->trip_ = mergeTripDetail(self->trip_, *detail);
  self->loading_ = false;
  self->render();
}

// The action is taken by value so that the callable lives in the coroutine frame; a reference to
// onAccept_ or onReject_ would dangle if the sheet were destroyed during the await. acting_ is not
// reset, because the sheet closes after success and failure alike.
QCoro::Task<void> DriverTripDetailSheet::act(DriverTripAction action) {
  QPointer<DriverTripDetailSheet> self(this);
  acting_ = true;
  if (accept_) {
    accept_->setEnabled(false);
    accept_->setLoading(true);
  }
  if (reject_) reject_->setEnabled(false);
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The sheet is gone either way; a failure goes on to the opener.
  self->failure_ = failure;
  // Written before the close, because closing lets the opener's coroutine continue and read the
  // sink. The close result is true when no exception was caught.
  if (self->failureSink_) *self->failureSink_ = failure;
  OverlayHost::close(self, QVariant(!failure));
}

// With no overlay host for the context it ends quietly and neither action runs. Dismissing the
// sheet without an action leaves the sink null, so that also ends normally.
QCoro::Task<void> showDriverTripDetailSheet(QWidget* context, std::shared_ptr<DriverRepository> repository, DriverTrip trip,
                                            DriverTripAction onAccept, DriverTripAction onReject) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  auto* sheet = new DriverTripDetailSheet(std::move(trip), std::move(repository), std::move(onAccept), std::move(onReject));
  // Shared between this coroutine and the sheet, so the exception can still be read once the sheet
  // has been deleted.
  auto failure = std::make_shared<std::exception_ptr>();
  sheet->setFailureSink(failure);
  SheetArgs args;
  args.maxHeightFraction = 0.92;
  co_await host->showSheet(sheet, args);
  if (*failure) std::rethrow_exception(*failure);
}

}  // namespace brivel
