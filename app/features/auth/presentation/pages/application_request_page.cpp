/*
 * Builds and runs the form with which a user asks for a store, service centre or driver panel.
 * Field edits and picker choices are written into `form_`, and `refresh()` pushes the choices,
 * pictures and busy flags back to the widgets. Loading starts at the first show and fills the
 * state list, the store types and the phone number. Sending validates `form_`, turns it into a
 * payload and closes the page with `true` on success. The handlers are coroutines that can outlive
 * the page, so after each wait they check a `QPointer` before they touch a member.
 */
#include "app/features/auth/presentation/pages/application_request_page.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/app_address_field.h"
#include "app/core/network/api_failure.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_iran_plate_field.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/presentation/widgets/request_picture_tile.h"

namespace brivel {
namespace {

constexpr int kMaxWidth = 560;

AppImageCropPreset presetOf(RequestPictureCrop crop) {
  switch (crop) {
    case RequestPictureCrop::square: return AppImageCropPreset::square;
    case RequestPictureCrop::circle: return AppImageCropPreset::circle;
    case RequestPictureCrop::landscape: return AppImageCropPreset::landscape;
  }
  // Reached only by a value outside the three enumerators; the switch has no default, so a newly
  // added crop also ends here as a square until it gets its own case.
  return AppImageCropPreset::square;
}

QString labelOf(const CompanionLookupOption& option) { return option.label; }

// The option the user picked in a sheet over `options`; none when the sheet was dismissed.
QCoro::Task<std::optional<CompanionLookupOption>> choose(QWidget* context, QList<CompanionLookupOption> options, QString title,
                                                         std::optional<CompanionLookupOption> current) {
  // The picker reads each row's text through `labelOf`, and `current` carries the choice already
  // made, which may be none.
  const auto picked = co_await showAppPicker<CompanionLookupOption>(context, std::move(options), labelOf, std::move(title), std::move(current));
  // Two levels can be empty, the answer itself and the value inside it. Both come back as no
  // choice, so callers have a single case to test and leave the form as it was.
  if (!picked || !picked->value) co_return std::nullopt;
  co_return *picked->value;
}

AppTextField* textField(const QString& name, QString label, std::optional<AppKeyboardType> keyboard = std::nullopt, QString hint = {},
                        int lines = 1) {
  AppTextFieldArgs args;
  args.label = std::move(label);
  args.hint = std::move(hint);
  args.keyboardType = keyboard;
  args.maxLines = lines;
  auto* field = new AppTextField(std::move(args));
  // The object name is set on every field built here, so that a widget can be found by name from
  // outside, for instance with `findChild`.
  field->setObjectName(name);
  return field;
}

AppPickerField* pickerField(const QString& name, QString label, QString placeholder) {
  AppPickerFieldArgs args;
  args.label = std::move(label);
  args.placeholder = std::move(placeholder);
  auto* field = new AppPickerField(std::move(args));
  field->setObjectName(name);
  return field;
}

}  // namespace

// The page reaches the image cropper, the address picker, the router and the repository only
// through these functions, so a caller of the constructor can replace any of them without changing
// the page.
ApplicationRequestPageSeams ApplicationRequestPageSeams::defaults() {
  ApplicationRequestPageSeams seams;
  seams.pickPicture = [](QWidget* context, AppImageCropPreset preset) { return pickAndCropImage(context, preset); };
  seams.pickAddress = [](QWidget* context, QString address, std::optional<double> latitude, std::optional<double> longitude) {
    return showBrivelAddressPicker(context, std::move(address), latitude, longitude);
  };
  seams.close = [](QWidget*, std::optional<bool> result) {
    AppRouter& router = AppRouter::router();
    // Opened on its own (a link, the snapshot tool) there is nothing to go back to but the hub.
    if (!router.canPop()) {
      router.go(QStringLiteral("/profiles"));
      return;
    }
    // Whoever opened the page gets `true` after a sent request and an invalid QVariant after the
    // back button, so the two outcomes can be told apart.
    router.pop(result ? QVariant(*result) : QVariant());
  };
  seams.makeRepository = [] { return std::make_unique<ApplicationRequestRepository>(); };
  return seams;
}

QWidget* ApplicationRequestPage::fromRoute(const QString& kind, const QStringList& services) {
  // A kind name that is not recognised opens the store form instead of failing.
  return new ApplicationRequestPage(requestKindFromName(kind).value_or(RequestKind::store), services);
}

ApplicationRequestPage::ApplicationRequestPage(RequestKind kind, QStringList services, ApplicationRequestPageSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)), services_(std::move(services)), body_(new QStackedWidget) {
  setObjectName(QStringLiteral("applicationRequestPage"));
  // The kind must be set before `buildForm()`, which reads it from `form_` to decide which fields
  // exist.
  form_.kind = kind;
  // Each slot gets an empty entry up front. `pickPicture()` ignores a key that is not in this map,
  // so a slot left out here could never be filled.
  for (const RequestPictureSlot& slot : requestPictureSlots(kind)) form_.pictures.insert(slot.key, RequestPicture{});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("requestAppBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::sm);
  barRow->setSpacing(AppSpacing::sm);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  back->setObjectName(QStringLiteral("requestBack"));
  connect(back, &AppIconButton::pressed, this, &ApplicationRequestPage::goBack);
  barRow->addWidget(back);
  auto* title = new AppText(QStringLiteral("درخواست ") + requestKindInfo(kind).title, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("requestTitle"));
  barRow->addWidget(title, 1);
  column->addWidget(bar);

  auto* loadingBox = new QWidget;
  loadingBox->setObjectName(QStringLiteral("requestLoading"));
  auto* loadingRow = new QVBoxLayout(loadingBox);
  loadingRow->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
  // The order of insertion matters: the spinner is index 0 and the form index 1, and `refresh()`
  // switches between them by these numbers.
  body_->addWidget(loadingBox);
  formView_ = buildForm();
  body_->addWidget(formView_);
  column->addWidget(body_, 1);

  // Has to come after `buildForm()`, since it uses the state and city pickers, the send button and
  // the stack's two pages without checking that they exist.
  refresh();
}

void ApplicationRequestPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times, for instance after being hidden behind another page. The
  // flag lets the wrapping and the load below happen once, so a later show does not overwrite what
  // the user typed.
  if (loadStarted_) return;
  loadStarted_ = true;
  // The tour is asked for when the page is on screen, not when a router merely builds it.
  body_->removeWidget(formView_);
  // The host takes the place of the bare form in the stack. With the form removed just before, it
  // lands on index 1 again, which `refresh()` relies on.
  body_->addWidget(new tour::CoachHost(QStringLiteral("request.") + requestKindInfo(form_.kind).name, formView_, nullptr,
                                       std::chrono::milliseconds(900)));
  formView_->show();  // the stack hid it while it was not the current page
  load();
}

ApplicationRequestPage::~ApplicationRequestPage() = default;

std::shared_ptr<ApplicationRequestRepository> ApplicationRequestPage::repository() {
  // Made on first use and kept, so all operations of the page share one repository. The coroutines
  // hold their own `shared_ptr` copy across a wait, which keeps it alive when the page is
  // destroyed in the meantime.
  if (!repository_) repository_ = seams_.makeRepository();
  return repository_;
}

QWidget* ApplicationRequestPage::buildForm() {
  // The kind decides the fields: store type and mobile only for a store, vehicle and plate only
  // for a driver, neighbourhood only for a centre, address for all but the driver. The pointers of
  // absent fields are tested in `refresh()`.
  const RequestKind kind = form_.kind;
  const bool driver = kind == RequestKind::driver;
  const bool store = kind == RequestKind::store;
  const bool centre = kind == RequestKind::companion;

  auto* card = new QWidget;
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(AppSpacing::lg);

  name_ = textField(QStringLiteral("requestName"), driver  ? QStringLiteral("نام و نام خانوادگی")
                                                   : store ? QStringLiteral("نام ") + QStringLiteral("فروشگاه")
                                                           : QStringLiteral("نام ") + QStringLiteral("مرکز"));
  // Each text field copies its edits into `form_` at once. `submit()` reads only `form_`, so a new
  // field without such a connection would never reach the payload.
  connect(name_, &AppTextField::changed, this, [this](const QString& text) { form_.name = text; });
  rows->addWidget(new tour::Coach(2,
                                  tour::CoachTip{QStringLiteral("پر کردن فرم"),
                                                 QStringLiteral("فیلدهای ستارهدار الزامیاند. از بالا به پایین پر کنید؛ مدارک و تصاویر را واضح و کامل "
                                                                "بارگذاری کنید تا سریعتر تأیید شوند.")},
                                  name_));

  if (store) {
    storeType_ = pickerField(QStringLiteral("requestStoreType"), QStringLiteral("نوع فروشگاه"), QStringLiteral("انتخاب نوع"));
    connect(storeType_, &AppPickerField::tapped, this, [this] { pickStoreType(); });
    rows->addWidget(storeType_);
  }

  phone_ = textField(QStringLiteral("requestPhone"), store ? QStringLiteral("تلفن ثابت") : QStringLiteral("شماره تماس"), AppKeyboardType::phone);
  connect(phone_, &AppTextField::changed, this, [this](const QString& text) { form_.phone = text; });
  rows->addWidget(phone_);

  if (store) {
    mobile_ = textField(QStringLiteral("requestMobile"), QStringLiteral("موبایل"), AppKeyboardType::phone);
    connect(mobile_, &AppTextField::changed, this, [this](const QString& text) { form_.mobile = text; });
    rows->addWidget(mobile_);
  }

  if (driver) {
    vehicle_ = textField(QStringLiteral("requestVehicle"), QStringLiteral("مدل خودرو"), std::nullopt, QStringLiteral("مثال: وانت نیسان"));
    connect(vehicle_, &AppTextField::changed, this, [this](const QString& text) { form_.vehicle = text; });
    rows->addWidget(vehicle_);

    auto* plateBox = new QWidget;
    auto* plateRows = new QVBoxLayout(plateBox);
    plateRows->setContentsMargins(0, 0, 0, 0);
    plateRows->setSpacing(AppSpacing::sm);
    plateRows->addWidget(new AppText(QStringLiteral("شماره پلاک"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
    plate_ = new AppIranPlateField(form_.plate);
    plate_->setObjectName(QStringLiteral("requestPlate"));
    connect(plate_, &AppIranPlateField::changed, this, [this](const QString& text) {
      form_.plate = text;
      // Completeness is stored with the text on every edit, so the two never describe different
      // plates.
      form_.plateComplete = AppIranPlateField::isComplete(text);
    });
    // The alignment keeps the plate at its own width on the leading side; without it the layout
    // would stretch it over the whole row.
    plateRows->addWidget(plate_, 0, Qt::AlignLeading);
    rows->addWidget(plateBox);
  }

  state_ = pickerField(QStringLiteral("requestState"), QStringLiteral("استان"), QStringLiteral("انتخاب استان"));
  connect(state_, &AppPickerField::tapped, this, [this] { pickState(); });
  rows->addWidget(state_);
  city_ = pickerField(QStringLiteral("requestCity"), QStringLiteral("شهر"), QStringLiteral("اول استان را انتخاب کنید"));
  connect(city_, &AppPickerField::tapped, this, [this] { pickCity(); });
  rows->addWidget(city_);
  if (centre) {
    neighborhood_ = pickerField(QStringLiteral("requestNeighborhood"), QStringLiteral("محله (اختیاری)"), QStringLiteral("اول شهر را انتخاب کنید"));
    connect(neighborhood_, &AppPickerField::tapped, this, [this] { pickNeighborhood(); });
    rows->addWidget(neighborhood_);
  }
  if (!driver) {
    address_ = new AppAddressField(QStringLiteral("نشانی و موقعیت روی نقشه"), QString(), [this] { pickAddress(); });
    address_->setObjectName(QStringLiteral("requestAddress"));
    rows->addWidget(address_);
  }

  for (const RequestPictureSlot& slot : requestPictureSlots(kind)) {
    auto* tile = new RequestPictureTile(slot.label);
    tile->setObjectName(QStringLiteral("requestPicture_") + slot.key);
    // The lambda takes its own copy of the key, because `slot` is a loop reference and is gone by
    // the time the tile is tapped.
    const QString key = slot.key;
    connect(tile, &RequestPictureTile::tapped, this, [this, key] { pickPicture(key); });
    tiles_.insert(slot.key, tile);
    rows->addWidget(tile);
  }

  summary_ = textField(QStringLiteral("requestSummary"), driver ? QStringLiteral("توضیحات (اختیاری)") : QStringLiteral("معرفی کوتاه (اختیاری)"),
                       AppKeyboardType::multiline, {}, 3);
  connect(summary_, &AppTextField::changed, this, [this](const QString& text) { form_.summary = text; });
  rows->addWidget(summary_);

  auto* errorHolder = new QWidget;
  // An empty holder is placed under the last field now, so `setError()` can add and remove the
  // message later without knowing its position in the form.
  errorBox_ = new QVBoxLayout(errorHolder);
  errorBox_->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(errorHolder);

  AppCardArgs cardArgs;
  auto* formCard = new AppCard(card, cardArgs);
  formCard->setObjectName(QStringLiteral("requestForm"));

  auto* hint = new AppHint(QStringLiteral("پس از ارسال، درخواست شما برای مدیر بریول ثبت می\u200cشود و بعد از تأیید، پنل ") + requestKindInfo(kind).title +
                           QStringLiteral(" برایتان باز می\u200cشود."));
  hint->setObjectName(QStringLiteral("requestStatusHint"));

  send_ = new AppButton(QStringLiteral("ارسال درخواست"), AppButtonVariant::primary, AppButtonSize::large);
  send_->setObjectName(QStringLiteral("requestSubmit"));
  send_->setExpand(true);
  connect(send_, &AppButton::pressed, this, [this] { submit(); });

  AppPageArgs pageArgs;
  pageArgs.maxWidth = kMaxWidth;
  pageArgs.spacing = AppSpacing::lg;
  // From top to bottom: status hint, form card, send button. The tour tips are numbered 1, 2 and 3
  // in that same order, with 2 on the name field inside the card, although that one is constructed
  // first.
  return new AppPage(
      {new tour::Coach(1,
                       tour::CoachTip{QStringLiteral("وضعیت درخواست"),
                                      QStringLiteral("اینجا می\u200cبینید درخواستتان تازه است، در حال بررسی است یا رد شده. اگر رد شود، علت رد همین\u200cجا "
                                                     "نوشته می\u200cشود.")},
                       hint),
       formCard,
       new tour::Coach(3,
                       tour::CoachTip{QStringLiteral("ارسال درخواست"),
                                      QStringLiteral("بعد از پر کردن همه\u200cی فیلدها این دکمه را بزنید. درخواست برای مدیر بریول می\u200cرود و در صفحه\u200cی "
                                                     "انتخاب نقش «در حال بررسی» نشان داده می\u200cشود. بعداً می\u200cتوانید اصلاحش کنید و دوباره بفرستید.")},
                       send_)},
      pageArgs);
}

// --- State shown ---------------------------------------------------------------------------------

void ApplicationRequestPage::refresh() {
  // Safe to call repeatedly, as it derives everything from the members and changes none of them.
  // Call it after any change to a choice, a picture, an option list, `loading_` or `submitting_`.
  // Typed text and the address text are not written here.
  body_->setCurrentIndex(loading_ ? 0 : 1);
  for (AppTextField* field : {name_, phone_, mobile_, vehicle_, summary_})
    if (field) field->setEnabled(!submitting_);
  if (plate_) plate_->setEnabled(!submitting_);
  if (address_) address_->setEnabled(!submitting_);

  if (storeType_) storeType_->setValue(form_.storeType ? form_.storeType->label : QString());
  state_->setValue(form_.state ? form_.state->label : QString());
  city_->setValue(form_.city ? form_.city->label : QString());
  city_->setPlaceholder(!form_.state && !form_.city ? QStringLiteral("اول استان را انتخاب کنید") : QStringLiteral("انتخاب شهر"));
  // The city can be opened only when there is a list to show. It is therefore disabled before a
  // state is picked, while the cities are being fetched, and when the state has none.
  city_->setEnabled(!cities_.isEmpty());
  if (neighborhood_) {
    neighborhood_->setValue(form_.neighborhood ? form_.neighborhood->label : QString());
    neighborhood_->setPlaceholder(!form_.city ? QStringLiteral("اول شهر را انتخاب کنید") : QStringLiteral("انتخاب محله"));
    neighborhood_->setEnabled(!neighborhoods_.isEmpty());
  }
  for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
    // Works on a copy looked up by the tile's key; a missing entry would give an empty picture and
    // not add one to the map.
    const RequestPicture picture = form_.pictures.value(it.key());
    it.value()->setState(picture.id.has_value(), picture.bytes, picture.uploading);
    it.value()->setLocked(submitting_);
  }
  send_->setLoading(submitting_);
  send_->setEnabled(!submitting_);
  Q_EMIT changed();
}

void ApplicationRequestPage::setError(std::optional<QString> error) {
  error_ = std::move(error);
  // `takeAt()` hands over the layout item but not its widget, so both are deleted. Clearing first
  // means that at most one message is shown at a time.
  while (QLayoutItem* item = errorBox_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (error_) {
    auto* hint = new AppHint(*error_, AppHintTone::error);
    hint->setObjectName(QStringLiteral("requestError"));
    errorBox_->addWidget(hint);
  }
  // The holder is hidden when there is no error, since an empty visible widget would still cost
  // one row of spacing in the form.
  errorBox_->parentWidget()->setVisible(error_.has_value());
}

QString ApplicationRequestPage::message(std::exception_ptr error) const {
  try {
    std::rethrow_exception(error);
  } catch (const ApiFailure& failure) {
    return failure.message();
  } catch (...) {
  }
  // Any exception that is not an `ApiFailure` gets the general wording shared with other pages.
  return brivel::errorText(error);
}

void ApplicationRequestPage::goBack() { seams_.close(this, std::nullopt); }

// --- Loading -------------------------------------------------------------------------------------

QCoro::Task<void> ApplicationRequestPage::load() {
  QPointer<ApplicationRequestPage> self(this);
  std::exception_ptr failure;
  try {
    const std::shared_ptr<ApplicationRequestRepository> repo = repository();
    // Started together; each falls back to an empty answer on its own.
    auto states = repo->pansion().loadStates();
    // Only a store has types to load. The other kinds get a coroutine that returns an empty list
    // at once, so both branches have the same type and the waits below need no special case.
    auto types = form_.kind == RequestKind::store ? repo->loadStoreTypes()
                                                  : []() -> QCoro::Task<QList<CompanionLookupOption>> { co_return QList<CompanionLookupOption>(); }();
    auto mobile = repo->currentMobile();
    QList<CompanionLookupOption> loadedStates = co_await std::move(states);
    QList<CompanionLookupOption> loadedTypes = co_await std::move(types);
    const QString loadedMobile = co_await std::move(mobile);
    // The answers are kept in locals until this check, because the members they go to vanish with
    // the page.
    if (!self) co_return;
    states_ = std::move(loadedStates);
    storeTypes_ = std::move(loadedTypes);
    phone_->setText(loadedMobile);
    // Read back from the field, so `form_` holds exactly what is displayed and does not depend on
    // whether `setText()` emits `changed`.
    form_.phone = phone_->text();
    if (!services_.isEmpty()) {
      summary_->setText(requestedServicesSummary(services_));
      form_.summary = summary_->text();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A failure does not block the page: the message is set, and the form still replaces the spinner
  // below.
  if (failure) setError(message(failure));
  loading_ = false;
  refresh();
  Q_EMIT loadFinished();
}

// --- Choices -------------------------------------------------------------------------------------

QCoro::Task<void> ApplicationRequestPage::pickState() {
  QPointer<ApplicationRequestPage> self(this);
  const auto chosen = co_await choose(this, states_, QStringLiteral("انتخاب استان"), form_.state);
  if (!self || !chosen) co_return;
  form_.state = chosen;
  // City and neighbourhood belong to the former state, so both choices and both lists are dropped
  // before the new cities are requested. This happens even when the same state is picked again.
  form_.city.reset();
  form_.neighborhood.reset();
  cities_.clear();
  neighborhoods_.clear();
  // Each pick takes a new number. If state A takes 1 and state B takes 2 before A's cities arrive,
  // A's answer finds 1 against 2 and is thrown away.
  const quint64 generation = ++stateGeneration_;
  refresh();
  const std::shared_ptr<ApplicationRequestRepository> repo = repository();
  QList<CompanionLookupOption> cities = co_await repo->pansion().loadCities(chosen->id);
  // Cities of a state the user has left since are not shown.
  if (!self || generation != stateGeneration_) co_return;
  cities_ = std::move(cities);
  refresh();
}

QCoro::Task<void> ApplicationRequestPage::pickCity() {
  QPointer<ApplicationRequestPage> self(this);
  const auto chosen = co_await choose(this, cities_, QStringLiteral("انتخاب شهر"), form_.city);
  if (!self || !chosen) co_return;
  form_.city = chosen;
  form_.neighborhood.reset();
  neighborhoods_.clear();
  refresh();
  // Only the centre form has a neighbourhood field, so the other kinds stop here without a
  // request.
  if (form_.kind != RequestKind::companion) co_return;
  const std::shared_ptr<ApplicationRequestRepository> repo = repository();
  QList<CompanionLookupOption> places = co_await repo->loadNeighborhoods(chosen->id);
  // Compares the city itself, so no counter is needed: an answer for city 7 is dropped once city 9
  // is chosen. Picking another state clears the city, which drops the answer as well.
  if (!self || !form_.city || form_.city->id != chosen->id) co_return;
  neighborhoods_ = std::move(places);
  refresh();
}

QCoro::Task<void> ApplicationRequestPage::pickStoreType() {
  QPointer<ApplicationRequestPage> self(this);
  const auto chosen = co_await choose(this, storeTypes_, QStringLiteral("نوع فروشگاه"), form_.storeType);
  if (!self || !chosen) co_return;
  form_.storeType = chosen;
  refresh();
}

QCoro::Task<void> ApplicationRequestPage::pickNeighborhood() {
  QPointer<ApplicationRequestPage> self(this);
  const auto chosen = co_await choose(this, neighborhoods_, QStringLiteral("انتخاب محله"), form_.neighborhood);
  if (!self || !chosen) co_return;
  form_.neighborhood = chosen;
  refresh();
}

QCoro::Task<void> ApplicationRequestPage::pickAddress() {
  QPointer<ApplicationRequestPage> self(this);
  const auto picked = co_await seams_.pickAddress(this, form_.address, form_.latitude, form_.longitude);
  if (!self || !picked) co_return;
  form_.address = picked->address;
  // The address field is updated here because `refresh()` only enables or disables it. The text
  // and both coordinates are replaced together, so they describe the same place.
  address_->setValue(picked->address);
  form_.latitude = picked->latitude;
  form_.longitude = picked->longitude;
  refresh();
}

QCoro::Task<void> ApplicationRequestPage::pickPicture(QString slot) {
  // Nothing is picked while the request is being sent, for an unknown slot, or while this slot is
  // still uploading. Different slots may upload at the same time.
  if (submitting_ || !form_.pictures.contains(slot) || form_.pictures[slot].uploading) co_return;
  QPointer<ApplicationRequestPage> self(this);
  RequestPictureCrop crop = RequestPictureCrop::square;
  for (const RequestPictureSlot& s : requestPictureSlots(form_.kind))
    if (s.key == slot) crop = s.crop;
  const std::optional<AppCroppedImage> image = co_await seams_.pickPicture(this, presetOf(crop));
  if (!self || !image) co_return;
  // Another pick of the same slot may have started while the cropper was open.
  if (form_.pictures[slot].uploading) co_return;
  // The preview is shown before the upload ends, while `id` still holds the previous picture's id,
  // if there was one.
  form_.pictures[slot].bytes = image->bytes;
  form_.pictures[slot].uploading = true;
  refresh();

  std::optional<int> id;
  std::exception_ptr failure;
  const std::shared_ptr<ApplicationRequestRepository> repo = repository();
  try {
    id = co_await repo->pansion().uploadPansionPicture(image->bytes, image->name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Looked up again after the wait rather than held across it, since the map can change in between
  // and leave an older reference dangling.
  RequestPicture& picture = form_.pictures[slot];
  picture.uploading = false;
  if (id) {
    // With id 12 stored, a new upload that returns 15 replaces it; after a failed one the slot
    // keeps 12.
    picture.id = id;
  } else {
    // The preview goes; an id stored by an earlier upload stays.
    picture.bytes.clear();
    showAppToast(this, QStringLiteral("آپلود تصویر انجام نشد: ") + message(failure), ToastType::error);
  }
  refresh();
}

// --- Sending -------------------------------------------------------------------------------------

QCoro::Task<void> ApplicationRequestPage::submit() {
  if (submitting_ || loading_) co_return;
  // Checked before anything is locked, so on a problem the user sees the message and can go on
  // editing straight away.
  if (const std::optional<QString> problem = validateApplicationRequest(form_)) {
    setError(problem);
    refresh();
    co_return;
  }
  QPointer<ApplicationRequestPage> self(this);
  // Set before the first wait, so a second press of the button returns at the guard above and
  // cannot send the request twice.
  submitting_ = true;
  setError(std::nullopt);
  refresh();
  std::exception_ptr failure;
  const std::shared_ptr<ApplicationRequestRepository> repo = repository();
  // The payload is built once from the form as it stands now; later changes to `form_` do not
  // alter what is sent.
  RequestPayload payload = applicationRequestPayload(form_);
  try {
    co_await repo->submit(form_.kind, std::move(payload));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // Only a failure unlocks the form, with all entries kept for another try. After a success the
    // flag stays set, so nothing can be sent again while the page closes.
    submitting_ = false;
    setError(message(failure));
    refresh();
    co_return;
  }
  showAppToast(this, QStringLiteral("درخواست برای بریول ارسال شد؛ بعد از تأیید پنلتان باز می\u200cشود."), ToastType::success);
  seams_.close(this, true);
}

}  // namespace brivel
