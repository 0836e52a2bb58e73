/*
 * Shows one switch for the store's express shipping and keeps it in step with the fields store_,
 * enabled_, saving_ and failed_. The constructor builds the controls and starts load(), which
 * reads the store and records the outcome in those fields; sync() then copies them into the switch
 * and the retry button. A flip runs toggle(), which goes through the position check and the
 * confirmation before it shows the new value, writes it, and turns back if the write fails. Both
 * coroutines check a QPointer once their waits are over, before they use the card's fields again.
 */
#include "app/features/delivery/presentation/widgets/express_shipping_card.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/store/data/store_repository.h"

namespace brivel {

namespace {

// The confirmation used when the seams bring none; toggle() asks it for turning on only.
QCoro::Task<bool> askToEnable(QWidget* context) {
  ConfirmArgs args{.title = QStringLiteral("فعال‌سازی ارسال اکسپرس"),
                   .message = QStringLiteral("آمادگی دارید سفارش‌ها را فوراً آماده کنید؟ بعد از هر سفارش اکسپرس باید همان لحظه کالا را آماده و «درخواست پیک» را بزنید (مهلت ۱ ساعت)."),
                   .confirmLabel = QStringLiteral("آمادگی دارم"),
                   .destructive = false};
  const bool yes = co_await confirmAppAction(context, args);
  co_return yes;
}

}  // namespace

ExpressShippingCard::ExpressShippingCard(ExpressShippingSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("expressShippingCard"));
  HttpClient& client = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  repository_ = std::make_unique<StoreRepository>(client);
  // Empty seams are filled here once, so toggle() and the clock button call them without a check.
  if (!seams_.confirm) seams_.confirm = askToEnable;
  if (!seams_.go) seams_.go = [](const QString& l) { AppRouter::router().go(l); };

  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::warning, 0.08, AppColors::warning, 0.45, AppRadius::md});
  flatColumn(this, 0)->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  auto* title = new QWidget;
  auto* row = flatRow(title, AppSpacing::sm);
  row->addWidget(new AppIconBox(AppIcon::cloudLightning, 32, AppColors::warning));
  row->addWidget(new AppText(QStringLiteral("ارسال اکسپرس"), AppTextStyles::size14.c(AppColors::textPrimary), 1), 1);
  retry_ = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::tertiary, AppButtonSize::small);
  retry_->setObjectName(QStringLiteral("expressRetry"));
  // The returned task is dropped on purpose: a QCoro task starts when it is called and runs on
  // without its handle.
  connect(retry_, &AppButton::pressed, this, [this] { load(); });
  row->addWidget(retry_);
  switch_ = new AppSwitch(false);
  switch_->setObjectName(QStringLiteral("expressSwitch"));
  switch_->setAccessibleName(QStringLiteral("ارسال اکسپرس"));
  connect(switch_, &AppSwitch::changed, this, [this](bool value) { toggle(value); });
  row->addWidget(switch_);
  auto* hours = new AppIconButton(AppIcon::clock, QStringLiteral("ساعت کاری فروشگاه برای اکسپرس"));
  hours->setObjectName(QStringLiteral("expressHours"));
  connect(hours, &AppIconButton::pressed, this, [this] { seams_.go(QStringLiteral("/working-hours")); });
  row->addWidget(hours);
  column->addWidget(title);
  column->addWidget(new AppText(
      QStringLiteral("با فعال‌بودن، مشتریان می‌توانند محصولات شما را اکسپرس (۲ تا ۳ ساعت کاری) سفارش دهند و روی محصولاتتان نشان ⚡ ارسال اکسپرس نمایش داده می‌شود. "
                     "بعد از هر سفارش اکسپرس باید همان لحظه کالا را آماده کنید و «درخواست پیک» بزنید (مهلت ۱ ساعت). ساعت کاری سراسری اکسپرس: ۹ تا ۲۰. "
                     "موقعیت دقیق فروشگاه روی نقشه لازم است."),
      AppTextStyles::size12.c(AppColors::textMuted), 0));
  // Until the first read ends store_ is empty, so this shows the switch off and disabled.
  sync();
  load();
}

// Defined here because the header only declares StoreRepository, and the unique_ptr needs the full
// type to delete it.
ExpressShippingCard::~ExpressShippingCard() = default;

void ExpressShippingCard::sync() {
  retry_->setVisible(failed_);
  switch_->setVisible(!failed_);
  switch_->setValue(enabled_);
  // Disabled while a write runs, so a second flip cannot start another one.
  switch_->setEnabled(store_.has_value() && !saving_);
}

QCoro::Task<void> ExpressShippingCard::load() {
  QPointer<ExpressShippingCard> self(this);
  StoreRepository* repository = repository_.get();
  std::optional<StoreModel> read;
  try {
    read = co_await repository->getStore();
  } catch (...) {
  }
  // The card may have been deleted during the wait.
  if (!self) co_return;
  if (read) {
    store_ = read;
    // The flag comes from the repository, not from the model, so it is asked for only after
    // getStore() has ended.
    enabled_ = repository_->expressShippingEnabled();
    failed_ = false;
  } else {
    failed_ = true;
  }
  sync();
}

QCoro::Task<void> ExpressShippingCard::toggle(bool value) {
  if (!store_ || saving_) {
    // Puts the switch back to enabled_, whatever position the tap left it in.
    sync();
    co_return;
  }
  QPointer<ExpressShippingCard> self(this);
  if (value && !store_->hasLocation()) {
    showAppToast(this, QStringLiteral("ابتدا موقعیت فروشگاه را روی نقشه ثبت کنید."), ToastType::warning);
    sync();
    co_return;
  }
  if (value) {
    const bool yes = co_await seams_.confirm(this);
    if (!self) co_return;
    // saving_ is checked again because another toggle may have begun while the question was open.
    if (!yes || saving_) {
      sync();
      co_return;
    }
  }
  saving_ = true;
  enabled_ = value;
  sync();
  StoreRepository* repository = repository_.get();
  std::exception_ptr failure;
  try {
    // The store as it is now, so a change made elsewhere since the first read is kept.
    const StoreModel fresh = co_await repository->getStore();
    co_await repository->updateStore(fresh, std::nullopt, value);
  } catch (...) {
    // Kept for later, so the one check of `self` below covers success and failure alike.
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    // A failed toggle(true) sets enabled_ back to false, and a failed toggle(false) back to true.
    enabled_ = !value;
    showAppToast(this, errorText(failure), ToastType::error);
  } else {
    showAppToast(this, value ? QStringLiteral("ارسال اکسپرس فعال شد.") : QStringLiteral("ارسال اکسپرس خاموش شد."), ToastType::success);
  }
  sync();
}

}  // namespace brivel
