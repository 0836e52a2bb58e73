/*
 * Shows the store's settings in blocks and leaves every change to the wizard at /store/wizard. The
 * constructor draws a first state and starts load(), which reads the store through the repository,
 * puts the outcome in store_ or error_ and calls render(); render() picks skeleton, error or
 * content from those members and loading_. The edit buttons run edit(), which pushes the wizard
 * and loads again if it comes back with true. Refresh, retry and edit can start reads that
 * overlap, so generation_ lets just the newest one write its result. load() and edit() hold a
 * QPointer to the page and test it after an await before they touch a member.
 */
#include "app/features/store/presentation/pages/store_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/settings_body.h"
#include "app/core/widgets/settings_error_state.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_read_only_row.h"
#include "app/core/widgets/settings_section.h"
#include "app/core/widgets/status_badge.h"
#include "app/features/store/data/store_repository.h"
#include "app/features/store/presentation/widgets/store_brand_media.h"

namespace brivel {

namespace {

// Null, empty and blank values all end as the same dash: " " is trimmed to nothing and shows "—",
// while " 021 " shows "021".
QString storeShownText(const std::optional<QString>& value) {
  const QString trimmed = value.value_or(QString()).trimmed();
  return trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
}

// The button is both sender and context of the connection, so the moved-in handler lives exactly
// as long as the button. The handler must therefore cope by itself with a page that is gone;
// buildContent() passes one that tests a QPointer.
AppButton* storeEditButton(const QString& label, const QString& name, std::function<void()> onTap) {
  auto* button = new AppButton(label, AppButtonVariant::secondary, AppButtonSize::small);
  button->setObjectName(name);
  button->setIcon(AppIcon::edit);
  QObject::connect(button, &AppButton::pressed, button, [onTap = std::move(onTap)] { onTap(); });
  return button;
}

// Rows, then the edit button at the start edge.
QWidget* storeSectionBody(QList<QWidget*> rows, AppButton* edit) {
  // The rows arrive without a parent; the layout sits on body, so addWidget hands them to body,
  // which deletes them with itself.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  for (QWidget* row : rows) column->addWidget(row);
  // A null edit leaves the button out, as the status section needs. The alignment also keeps the
  // button at its own width instead of stretching it over the column, and it follows the layout
  // direction, so right-to-left puts it on the right.
  if (edit) column->addWidget(edit, 0, Qt::AlignLeading);
  return body;
}

// The object name is the handle by which a row can be found from outside, so keep it unique on the
// page.
AppDetailRow* storeRow(const QString& label, const QString& value, const QString& name) {
  auto* row = new AppDetailRow(AppDetailRowArgs{.label = label, .value = value});
  row->setObjectName(name);
  return row;
}

}  // namespace

QString StorePage::discountText(double percent) {
  if (!(percent > 0)) return QStringLiteral("تعیین نشده");
  const bool whole = std::abs(percent - std::round(percent)) < 1e-9;
  return toPersianDigits(whole ? QString::number(qint64(std::round(percent))) : QString::number(percent, 'f', 1)) + QStringLiteral("٪");
}

// seams_ is declared before repository_ and so is initialised first; the repository must read
// client and fileHost from seams_, because the parameter has been moved from by then.
StorePage::StorePage(StorePageSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      repository_(std::make_shared<StoreRepository>(seams_.client ? *seams_.client : DioClient::instance().httpClient(), seams_.fileHost)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("storePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  if (!seams_.push) {
    // The router is looked up when an edit is pressed, not here, since the page may be placed
    // under its RouterView after construction. The nearest RouterView above the page wins; without
    // one the application's router is used. Nothing of the page is read after the await, so it may
    // close while the pushed location is open.
    seams_.push = [this](QString location) -> QCoro::Task<QVariant> {
      RouterView* view = nullptr;
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      co_return co_await (view ? view->router() : AppRouter::router()).push(location);
    };
  }
  render();
  // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
  // load() catches the errors of the read itself, so none is lost with the handle.
  load();
}

StorePage::~StorePage() = default;

// Reads the store again. With a store on screen the page stays as it is until the answer comes;
// without one the skeleton is shown first. Each call takes the next number from generation_: if
// calls 2 and 3 overlap, the answer to 2 finds 3 in generation_ and is dropped, whichever arrives
// first.
QCoro::Task<void> StorePage::load() {
  QPointer<StorePage> self(this);
  const bool shown = store_.has_value();
  const quint64 generation = ++generation_;
  if (!shown) {
    loading_ = true;
    render();
  }
  // The local copy keeps the repository alive inside the coroutine frame until getStore() is done,
  // even if the page and its own pointer go first.
  std::shared_ptr<StoreRepository> repository = repository_;
  std::optional<StoreModel> read;
  std::exception_ptr failure;
  // The exception is kept rather than handled in place, so that success and failure both pass the
  // check below before a member is written.
  try {
    read = co_await repository->getStore();
  } catch (...) {
    failure = std::current_exception();
  }
  // self has to be tested first: generation_ is a member and must not be read once the page is
  // destroyed. A stale call also leaves loading_ alone, because the newer call will clear it.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  if (read) {
    store_ = std::move(read);
    // A later failure with a store already shown changes neither store_ nor error_: the old data
    // stays on screen. error_ is set just when there is nothing else to show.
    error_.reset();
  } else if (!store_) {
    error_ = storeFailureText(failure);
  }
  render();
}

// Waits until the pushed location is popped, however long that takes, hence the check of self. The
// type is tested before the value because toBool() also turns other types into true, for instance
// the string "abc"; leaving the wizard unsaved gives false and causes no read.
QCoro::Task<void> StorePage::edit(int step) {
  QPointer<StorePage> self(this);
  const QVariant result = co_await seams_.push(QStringLiteral("/store/wizard?step=") + QString::number(step));
  if (!self) co_return;
  if (result.typeId() == QMetaType::Bool && result.toBool()) co_await load();
}

// A store wins over loading_ and error_, so a reload does not blank the page. loading_ is tested
// before the error, because error_ keeps its old text while a retry runs. changed() is emitted on
// each path, after the new state is in place.
void StorePage::render() {
  if (!store_) {
    if (loading_) {
      // Both the constructor and the first part of load() render while loading; the test avoids
      // starting the same skeleton twice.
      if (states_->state() != PageState::loading) states_->showLoading(AppPageStates::Loading::skeleton);
    } else {
      auto* failed = new SettingsErrorState(error_.value_or(QStringLiteral("اطلاعات فروشگاه دریافت نشد.")), [this] { load(); });
      failed->setObjectName(QStringLiteral("storePageError"));
      states_->showContent(failed);
    }
    Q_EMIT changed();
    return;
  }
  states_->showContent(buildContent());
  Q_EMIT changed();
}

// Needs store_ to be set; render() checks that. s refers into store_, which the next load()
// replaces, so the handlers below capture self and a step number but not s.
QWidget* StorePage::buildContent() {
  const StoreModel& s = *store_;
  QPointer<StorePage> self(this);
  // Makes the handler for one wizard step. The numbers are the wizard's zero-based step indexes: 0
  // is name and pictures, 2 the location, 3 the preparation time. Reordering the wizard's steps
  // means changing them here too.
  const auto editAt = [self](int step) {
    return [self, step] {
      if (self) self->edit(step);
    };
  };
  SettingsHeaderArgs header;
  header.title = QStringLiteral("تنظیمات فروشگاه");
  header.subtitle = QStringLiteral("اطلاعات عمومی، تصاویر، موقعیت و نحوه نمایش فروشگاه");
  header.approved = s.approved;
  header.supportNote = s.approvalValue;
  header.icon = AppIcon::store;
  header.onRefresh = [self] {
    if (self) self->load();
  };
  auto* head = new SettingsHeader(header);
  head->setObjectName(QStringLiteral("storeHeader"));

  StoreBrandMediaArgs media;
  media.bannerUrl = s.banner;
  media.logoUrl = s.logo;
  media.onBanner = editAt(0);
  media.onLogo = editAt(0);
  auto* brand = new StoreBrandMedia(media);
  auto* pictures = new SettingsSection(QStringLiteral("تصاویر و هویت بصری"), QStringLiteral("لوگو و بنر اصلی صفحه فروشگاه"), AppIcon::image, brand,
                                       AppColors::violet);

  auto* info = new SettingsSection(
      QStringLiteral("اطلاعات و تماس"), QStringLiteral("مشخصاتی که خریداران در صفحه فروشگاه مشاهده می\u200cکنند"), AppIcon::store,
      storeSectionBody({storeRow(QStringLiteral("نام"), storeShownText(s.name), QStringLiteral("storeName")),
                        storeRow(QStringLiteral("خلاصه فعالیت"), storeShownText(s.summary), QStringLiteral("storeSummary")),
                        storeRow(QStringLiteral("تلفن ثابت"), storeShownText(s.phone), QStringLiteral("storePhone")),
                        storeRow(QStringLiteral("شماره همراه"), storeShownText(s.mobile), QStringLiteral("storeMobile")),
                        storeRow(QStringLiteral("ایمیل"), storeShownText(s.email), QStringLiteral("storeEmail")),
                        storeRow(QStringLiteral("توضیحات و قوانین"), storeShownText(s.description), QStringLiteral("storeDescription"))},
                       storeEditButton(QStringLiteral("ویرایش"), QStringLiteral("storeEditInfo"), editAt(0))),
      AppColors::brand);

  // Decides the chip's text, its colour and the button's wording together. The address row is
  // judged apart from it, so an address can be shown while the chip says that no point is set.
  const bool located = s.hasLocation();
  auto* chip = new StatusBadge(located ? QStringLiteral("موقعیت روی نقشه ثبت شده") : QStringLiteral("موقعیت روی نقشه ثبت نشده"),
                               located ? AppColors::success : AppColors::warning);
  chip->setObjectName(QStringLiteral("storeLocationChip"));
  auto* place = new SettingsSection(
      QStringLiteral("موقعیت و آدرس فروشگاه"), QStringLiteral("موقعیت دقیق برای محاسبه فاصله و هزینه ارسال"), AppIcon::mapPin,
      storeSectionBody({storeRow(QStringLiteral("نشانی"), storeShownText(s.address), QStringLiteral("storeAddress")), chip},
                       storeEditButton(located ? QStringLiteral("تغییر موقعیت روی نقشه") : QStringLiteral("انتخاب موقعیت روی نقشه"),
                                       QStringLiteral("storeEditLocation"), editAt(2))),
      AppColors::success);

  // This value comes from the repository and not from the StoreModel, so it is asked of the same
  // repository_ that ran getStore(), and after that call. Null shows the dash; 45 shows as ۴۵ with
  // the unit.
  const std::optional<int> minutes = repository_->maxPreparationMinutes();
  auto* preparation = new SettingsSection(
      QStringLiteral("آمادهسازی سفارش"), QStringLiteral("حداکثر زمان واقعی از پذیرش سفارش تا آمادهشدن بسته برای پیک"), AppIcon::clock,
      storeSectionBody({storeRow(QStringLiteral("حداکثر زمان"),
                                 minutes ? toPersianDigits(QString::number(*minutes)) + QStringLiteral(" دقیقه") : QStringLiteral("—"),
                                 QStringLiteral("storePreparation"))},
                       storeEditButton(QStringLiteral("ویرایش"), QStringLiteral("storeEditPreparation"), editAt(3))),
      AppColors::info);

  auto* active = new SettingsReadOnlyRow(AppIcon::check, QStringLiteral("فروشگاه فعال و باز است"), QStringLiteral("وضعیت دریافت سفارش جدید"),
                                         s.available ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                                         s.available ? AppColors::success : AppColors::danger);
  active->setObjectName(QStringLiteral("storeActive"));
  auto* discount = new SettingsReadOnlyRow(AppIcon::percent, QStringLiteral("حداکثر درصد تخفیف مجاز"),
                                           QStringLiteral("سقف تخفیفی که می\u200cتوانید برای محصولات تعیین کنید"), discountText(s.maxDiscountPercent),
                                           AppColors::warning);
  discount->setObjectName(QStringLiteral("storeMaxDiscount"));
  // The null edit button makes this section read-only, in line with its subtitle that support sets
  // these values.
  auto* status = new SettingsSection(QStringLiteral("وضعیت فعالیت"), QStringLiteral("این مقادیر را فقط پشتیبانی بریول تعیین می\u200cکند"), AppIcon::info,
                                     storeSectionBody({active, discount}, nullptr), AppColors::warning);

  // Wraps a block in a tour tip. The status section below is passed without it, so the tour
  // explains the first five blocks and passes over the last.
  const auto step = [](const char16_t* title, const char16_t* body, QWidget* child) -> QWidget* {
    return new tour::Coach(0, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
  };
  auto* body = new SettingsBody(
      {step(u"وضعیت تأیید", u"اینجا می\u200cبینید تنظیمات فروشگاه تأیید شده یا در حال بررسی است. بعد از هر تغییر مهم، بریول دوباره بررسی می\u200cکند.", head),
       step(u"تصاویر فروشگاه", u"بنر (افقی) و لوگو (مربع) صفحه\u200cی فروشگاه را اینجا عوض کنید. تصویر را قبل از ثبت می\u200cتوانید ببرید و تنظیم کنید.", pictures),
       step(u"اطلاعات عمومی", u"نام، تلفن، ایمیل و معرفی فروشگاه که مشتریان در صفحه\u200cی فروشگاه می\u200cبینند. فیلدهای ستارهدار الزامیاند.", info),
       step(u"موقعیت روی نقشه", u"نشانی و نقطه\u200cی دقیق فروشگاه را روی نقشه مشخص کنید؛ فاصله و هزینه\u200cی ارسال بر اساس همین حساب می\u200cشود.", place),
       step(u"زمان آمادهسازی", u"حداکثر زمان واقعی از پذیرش سفارش تا آمادهشدن بسته. کمتر از واقع وارد نکنید؛ تأخیر ممکن است سفارش را لغو کند.", preparation),
       status},
      [self]() -> QCoro::Task<void> {
        // self is used before the coroutine suspends and not afterwards, so the page may close
        // while the pulled refresh is still waiting.
        if (self) co_await self->load();
      });
  body->setObjectName(QStringLiteral("storeBody"));
  return new tour::CoachHost(QStringLiteral("store.settings"), body);
}

}  // namespace brivel
