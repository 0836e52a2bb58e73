/*
 * Runs a two-step page, map then text, and wraps it in a coroutine that yields the outcome.
 * Confirming in the picker stores the point and turns to the details step, and the looked-up
 * address, if any, arrives right after and fills the text field. Going back from the details
 * builds a fresh map step; going back from the map ends the page with nothing. Both endings go
 * through the finished signal, whose value showBrivelAddressPicker keeps before it closes the
 * sheet or dialog around the page.
 */
#include "app/core/map/presentation/brivel_address_picker.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/brivel_location_picker.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kBodyPadding = 20;
constexpr int kConfirmRoom = 52;  // the confirm button under the map and its gap

const QString kMapTitle = QStringLiteral("انتخاب موقعیت روی نقشه");
const QString kDetailsTitle = QStringLiteral("تکمیل نشانی");

}  // namespace

BrivelAddressPage::BrivelAddressPage(const QString& initialAddress, std::optional<double> latitude,
                                     std::optional<double> longitude, ViewModelFactory viewModels, QWidget* parent)
    : QWidget(parent), viewModels_(std::move(viewModels)), latitude_(latitude), longitude_(longitude) {
  setObjectName(QStringLiteral("brivelAddressPage"));
  setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps this background from spreading to the child widgets.
  followTheme(this, [this] { setStyleSheet(QStringLiteral("#brivelAddressPage { background: %1; }").arg(AppColors::background.resolved().name())); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  // The back arrow points to where the page came from: right, in a right-to-left page.
  auto* backButton = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"), {}, header);
  backButton->setObjectName(QStringLiteral("brivelAddressBack"));
  connect(backButton, &AppIconButton::pressed, this, &BrivelAddressPage::back);
  title_ = new QLabel(kMapTitle, header);
  title_->setObjectName(QStringLiteral("brivelAddressTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(AppTextStyles::size16.font());
  followTheme(title_, [w = title_] { w->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textPrimary.resolved().name())); });
  headerRow->addWidget(backButton);
  headerRow->addWidget(title_, 1);
  column->addWidget(header);

  steps_ = new QStackedWidget(this);
  column->addWidget(steps_, 1);

  mapStep_ = new QWidget(steps_);
  auto* mapColumn = new QVBoxLayout(mapStep_);
  mapColumn->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding);
  steps_->addWidget(mapStep_);

  details_ = new QWidget(steps_);
  auto* detailsColumn = new QVBoxLayout(details_);
  detailsColumn->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding);
  detailsColumn->setSpacing(AppSpacing::md);
  auto* note = new AppText(QStringLiteral("نشانیِ روی نقشه در پایین آمده؛ در صورت نیاز پلاک، واحد یا توضیح تکمیلی را به آن اضافه کنید."),
                           AppTextStyles::size11.c(AppColors::textSecondary), 0, details_);
  detailsColumn->addWidget(note);
  AppTextFieldArgs fieldArgs;
  fieldArgs.label = QStringLiteral("نشانی کامل");
  fieldArgs.hint = QStringLiteral("مثال: … پلاک ۱۲، واحد ۳، طبقه دوم");
  fieldArgs.maxLines = 5;
  addressField_ = new AppTextField(fieldArgs, details_);
  addressField_->setObjectName(QStringLiteral("brivelAddressText"));
  addressField_->setText(initialAddress);
  detailsColumn->addWidget(addressField_);
  auto* edit = new AppButton(QStringLiteral("ویرایش موقعیت روی نقشه"), AppButtonVariant::tertiary, AppButtonSize::small, details_);
  edit->setObjectName(QStringLiteral("brivelAddressEditMap"));
  edit->setIcon(AppIcon::mapPin);
  connect(edit, &AppButton::pressed, this, &BrivelAddressPage::showMapStep);
  detailsColumn->addWidget(edit, 0, Qt::AlignLeading);
  detailsColumn->addStretch(1);
  submit_ = new AppButton(QStringLiteral("تأیید و ثبت نشانی"), AppButtonVariant::primary, AppButtonSize::medium, details_);
  submit_->setObjectName(QStringLiteral("brivelAddressSubmit"));
  submit_->setIcon(AppIcon::check);
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, &BrivelAddressPage::submit);
  detailsColumn->addWidget(submit_);
  steps_->addWidget(details_);

  // An address of spaces alone keeps the button disabled, in line with the trimmed test in submit.
  const auto refreshSubmit = [this] { submit_->setEnabled(!addressText().trimmed().isEmpty()); };
  connect(addressField_, &AppTextField::changed, this, refreshSubmit);
  refreshSubmit();

  // The page starts on the map even when coordinates were given; they only place the picker.
  showMapStep();
}

bool BrivelAddressPage::isMapStep() const { return steps_->currentWidget() == mapStep_; }

QString BrivelAddressPage::addressText() const { return addressField_->text(); }

void BrivelAddressPage::showMapStep() {
  // Every return to the map makes a new picker at the last confirmed point, looked up again.
  delete picker_;
  // On the first call there was nothing to delete. Later calls come from the page's own back and
  // edit buttons, not from inside the picker being deleted.
  BrivelLocationPickerParams params;
  params.latitude = latitude_;
  params.longitude = longitude_;
  params.zoom = 15;
  params.showControls = true;
  params.semanticLabel = QStringLiteral("موقعیت روی نقشه");
  // The picker calls onConfirm before onAddress. The order matters here: onConfirm may clear the
  // text, and onAddress then writes the new one.
  params.onConfirm = [this](const BrivelMapPoint& p) { onConfirm(p.lat(), p.lng()); };
  params.onAddress = [this](const QString& text) {
    addressField_->setText(text);
    // The button state is set directly, so it does not depend on whether setText raises the
    // changed signal.
    submit_->setEnabled(!text.trimmed().isEmpty());
  };
  picker_ = new BrivelLocationPicker(params, viewModels_ ? viewModels_() : nullptr, mapStep_);
  mapStep_->layout()->addWidget(picker_);
  title_->setText(kMapTitle);
  steps_->setCurrentWidget(mapStep_);
  // Sizes the new picker at once, since turning to this step need not cause a resize of the page.
  fitPicker();
}

void BrivelAddressPage::onConfirm(double lat, double lng) {
  // The text no longer names the place when the point moved; the looked-up address of the new
  // point, when there is one, follows at once through onAddress.
  const bool hadPoint = latitude_ && longitude_;
  // Differences under 1e-7 degrees count as the same place and keep the text the user may have
  // completed. On a first confirmation without earlier coordinates there is nothing to compare, so
  // the initial address stays until onAddress replaces it.
  if (hadPoint && BrivelMapPoint(lat, lng).movedFrom(BrivelMapPoint(*latitude_, *longitude_))) {
    addressField_->setText(QString());
    submit_->setEnabled(false);
  }
  latitude_ = lat;
  longitude_ = lng;
  showDetailsStep();
}

void BrivelAddressPage::showDetailsStep() {
  title_->setText(kDetailsTitle);
  steps_->setCurrentWidget(details_);
}

// Leaving the details step keeps both the stored point and the typed text; only leaving the map
// step ends the page.
void BrivelAddressPage::back() {
  if (isMapStep()) {
    Q_EMIT finished(std::nullopt);
    return;
  }
  showMapStep();
}

void BrivelAddressPage::submit() {
  const QString address = addressText().trimmed();
  // The method is public, so it checks for itself what the button state and the step order
  // otherwise ensure: a result has a non-blank address and both coordinates.
  if (address.isEmpty() || !latitude_ || !longitude_) return;
  BrivelAddressPickResult result;
  result.address = address;
  result.latitude = *latitude_;
  result.longitude = *longitude_;
  Q_EMIT finished(result);
}

// Gives the map the height left after the step's padding and the confirm button. A step 800 high
// leaves 760 inside the padding and so a map of 708.
void BrivelAddressPage::fitPicker() {
  if (!picker_) return;
  const int available = mapStep_->height() - 2 * kBodyPadding;
  // Before the first layout the step can be too small for this to be positive; the map then keeps
  // its height until resizeEvent calls again.
  if (available > kConfirmRoom) picker_->setMapHeight(available - kConfirmRoom);
}

void BrivelAddressPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPicker();
}

// The strings and numbers are taken by value because the coroutine outlives the caller's
// arguments. The context pointer is used only before the first suspension, so it may go away while
// the page is open.
QCoro::Task<std::optional<BrivelAddressPickResult>> showBrivelAddressPicker(QWidget* context, QString initialAddress,
                                                                            std::optional<double> latitude,
                                                                            std::optional<double> longitude) {
  auto* page = new BrivelAddressPage(initialAddress, latitude, longitude);
  // What the page finished with; the layer itself only says whether it was closed or dismissed.
  auto chosen = std::make_shared<std::optional<BrivelAddressPickResult>>();
  // The lambda and the coroutine share chosen, so the result can still be read after the page is
  // gone. It must be stored before the close, which is what lets the waiting coroutine continue.
  QObject::connect(page, &BrivelAddressPage::finished, page, [page, chosen](std::optional<BrivelAddressPickResult> r) {
    *chosen = r;
    if (!OverlayHost::close(page, true)) {
      // Reached when the overlay host closed nothing for this page, as in the dialog case below.
      if (auto* dialog = qobject_cast<QDialog*>(page->window())) dialog->done(r ? QDialog::Accepted : QDialog::Rejected);
    }
  });

  if (OverlayHost* host = OverlayHost::of(context)) {
    SheetArgs args;
    // Full height and unlimited width make the sheet cover the whole window.
    args.heightFraction = 1;
    args.maxHeightFraction = 1;
    args.maxWidth = QWIDGETSIZE_MAX;
    const OverlayResult closed = co_await host->showSheet(page, args);
    if (!closed) co_return std::nullopt;
    // Still empty when the user went back from the map step, since finished then carried nothing.
    co_return std::optional<BrivelAddressPickResult>(*chosen);
  }

  // No overlay host around `context`: a plain window-modal dialog of the page.
  auto* dialog = new QDialog(context ? context->window() : nullptr);
  // The dialog deletes itself and the page, which its layout made a child of it, once it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  if (context) dialog->resize(context->window()->size());
  dialog->open();
  // Escape or the window's close button ends the dialog without the page's finished signal; chosen
  // is then still empty, so the caller gets nothing.
  co_await qCoro(dialog, &QDialog::finished);
  co_return std::optional<BrivelAddressPickResult>(*chosen);
}

}  // namespace brivel
