/*
 * Shows one reservation in a bottom sheet: first a frame with a spinner, then the full file once
 * the reservation has been read again. showCompanionReservationDetails opens the sheet and waits
 * for its answer, while the constructor starts load, which hands the fresh copy or the listed one
 * to showFile. showFile swaps the loading frame for the finished one, with current_ always naming
 * the frame in the layout. The sheet ends either through leaveFor, which dismisses it and
 * navigates, or through the debt button, which closes it with true.
 */
#include "app/features/companion/presentation/widgets/companion_reservation_detail_sheet.h"

#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/companion_reservation_display.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"

namespace brivel {
namespace {

constexpr int kDetailSpinnerSize = 28;
constexpr int kDetailHintLines = 6;

// Both the loading frame and the finished file start from these arguments, so the calendar icon
// stays the same across the swap; showFile then adds subtitle, status and colour.
ReserveSheetFrameArgs detailFrameArgs(const QString& title, QWidget* child) {
  ReserveSheetFrameArgs args;
  args.title = title;
  args.child = child;
  args.icon = AppIcon::calendar;
  return args;
}

}  // namespace

// A settlement date takes precedence over an open debt: once operatorDebtPaidDate is filled,
// neither the hint nor the button is built, and onReceived is dropped unused. With no settlement
// date and no open debt, just the amount and any registration date remain.
QWidget* companionReservationDebtSection(const CompanionReservation& r, std::function<void()> onReceived) {
  QList<QWidget*> rows;
  rows.append(new ReserveDetailRow(QStringLiteral("مبلغ"), companionReservationMoney(r.operatorUnpaidAmount)));
  if (!r.operatorUnpaidDate.isEmpty()) rows.append(new ReserveDetailRow(QStringLiteral("تاریخ ثبت"), formatJalali(r.operatorUnpaidDate)));
  if (!r.operatorDebtPaidDate.isEmpty()) {
    const QString settled = QStringLiteral("تسویه شده · ") + formatJalali(r.operatorDebtPaidDate) +
                            (r.operatorDebtPaidByWallet ? QStringLiteral(" (کیف پول)") : QString());
    auto* row = new ReserveDetailRow(QStringLiteral("تسویه"), settled, true);
    row->setObjectName(QStringLiteral("companionDebtSettled"));
    rows.append(row);
  } else if (r.hasOpenDebt()) {
    auto* hint = new AppText(QStringLiteral("حداکثر ۵ دقیقه پس از شارژ کیف پول کاربر، بدهی خودکار از آن کسر می\u200cشود (کسر جزئی انجام نمی\u200cشود). "
                                            "اگر تا ۷ روز از ثبت پرداخت نشود، کاربر نمی\u200cتواند رزرو جدید بگیرد. اگر مبلغ را مستقیم دریافت کرده\u200cاید، ثبت کنید."),
                             AppTextStyles::size12.c(AppColors::textMuted), kDetailHintLines);
    hint->setObjectName(QStringLiteral("companionDebtHint"));
    rows.append(hint);
    auto* received = new AppButton(QStringLiteral("دریافت شد"), AppButtonVariant::primary, AppButtonSize::medium);
    received->setObjectName(QStringLiteral("companionDebtReceived"));
    // The button is also the connection's context, so the stored callback lives exactly as long as
    // the button. An empty callback makes the press do nothing.
    QObject::connect(received, &AppButton::pressed, received, [onReceived = std::move(onReceived)] {
      if (onReceived) onReceived();
    });
    rows.append(received);
  }
  auto* section = new ReserveDetailSection(QStringLiteral("هزینه\u200cی پرداخت\u200cنشده"), AppIcon::banknote, rows);
  section->setObjectName(QStringLiteral("companionDebtSection"));
  return section;
}

CompanionReservationDetailSheet::CompanionReservationDetailSheet(CompanionReservationsViewModel& model, CompanionReservation listed,
                                                                 CompanionNavigate navigate, HttpClient* client, QWidget* parent)
    : QWidget(parent), model_(&model), listed_(std::move(listed)), navigate_(std::move(navigate)), client_(client), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("companionReservationDetailSheet"));
  layout_->setContentsMargins(0, 0, 0, 0);
  auto* spinnerBox = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerBox);
  spinnerLayout->setContentsMargins(0, AppSpacing::xl, 0, AppSpacing::xl);
  spinnerLayout->addWidget(new AppSpinner(kDetailSpinnerSize, 2.5, AppColors::brand, spinnerBox), 0, Qt::AlignCenter);
  current_ = new ReserveSheetFrame(detailFrameArgs(QStringLiteral("جزئیات رزرو"), spinnerBox), this);
  current_->setObjectName(QStringLiteral("companionReservationLoading"));
  layout_->addWidget(current_);
  // Started last because a QCoro task runs at once up to its first suspension: a read that is
  // ready immediately reaches showFile from inside the constructor, and that needs layout_ and
  // current_ in place.
  load(listed_.id);
}

QCoro::Task<void> CompanionReservationDetailSheet::load(qint64 id) {
  QPointer<CompanionReservationDetailSheet> self(this);
  if (!model_) co_return;
  const std::optional<CompanionReservation> fresh = co_await model_->detail(id, listed_);
  // The sheet may be dismissed and destroyed during the read; past this point members are touched,
  // so a dead sheet must stop here.
  if (!self) co_return;
  // A failed read shows the list's copy; the page's banner shows the error.
  showFile(fresh ? *fresh : listed_);
}

void CompanionReservationDetailSheet::leaveFor(const QString& location) {
  // Copied before the dismissal because navigate_ belongs to the sheet, which may not outlive the
  // next call.
  const CompanionNavigate navigate = navigate_;
  OverlayHost::dismiss(this);
  if (navigate) navigate(location);
}

void CompanionReservationDetailSheet::showFile(const CompanionReservation& r) {
  shown_ = r;
  // The callbacks below are kept by widgets and run later, so they hold a guarded pointer and
  // ready-made location strings rather than the sheet itself or a reference to r.
  QPointer<CompanionReservationDetailSheet> self(this);
  const QString callLocation = companionReservationCallLocation(r);
  const QString chatLocation = companionReservationChatLocation(r);
  ReserveDetailData data = companionReservationDetailData(
      r,
      [self, callLocation] {
        if (self) self->leaveFor(callLocation);
      },
      [self, chatLocation] {
        if (self) self->leaveFor(chatLocation);
      });
  QList<QWidget*> extra;
  // Depends on operatorUnpaid alone, so a debt settled since then still gets its section, with the
  // settlement row in place of the button. The true sent on closing is what
  // showCompanionReservationDetails returns.
  if (r.operatorUnpaid)
    extra.append(companionReservationDebtSection(r, [self] {
      if (self) OverlayHost::close(self, QVariant(true));
    }));
  auto* body = new ReserveDetailBody(std::move(data), petRecordsBuilder(client_), nullptr, extra);
  body->setObjectName(QStringLiteral("companionReservationDetailBody"));
  ReserveSheetFrameArgs args = detailFrameArgs(QStringLiteral("پرونده رزرو #") + r.reserveCode, body);
  args.subtitle = r.serviceName;
  const CompanionDisplayStatus status = companionReservationDisplayStatus(r);
  args.status = status.text;
  args.color = status.color;
  auto* frame = new ReserveSheetFrame(args, this);
  frame->setObjectName(QStringLiteral("companionReservationFile"));
  // replaceWidget hands back the layout item of the old frame, which the caller must delete; the
  // frame widget itself survives and is disposed of separately below.
  delete layout_->replaceWidget(current_, frame);
  current_->hide();
  current_->deleteLater();
  current_ = frame;
  // Emitted after shown_ and current_ are both updated, so a listener finds isLoading() false and
  // the file in place.
  Q_EMIT loaded();
}

QCoro::Task<bool> showCompanionReservationDetails(QWidget* context, CompanionReservationsViewModel& model, CompanionReservation listed,
                                                  CompanionNavigate navigate, HttpClient* client) {
  // Checked before the sheet is created, so nothing has to be freed when there is no host.
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return false;
  auto* sheet = new CompanionReservationDetailSheet(model, std::move(listed), std::move(navigate), client);
  // The file replaces the short loading frame once read: the sheet takes its full height at once.
  SheetArgs args = ReserveSheetFrame::sheetArgs();
  args.heightFraction = args.maxHeightFraction;
  const OverlayResult answer = co_await host->showSheet(sheet, args);
  // A dismissal without an answer counts as false, the same as having no host.
  co_return answer && answer->toBool();
}

}  // namespace brivel
