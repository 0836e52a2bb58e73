/*
 * Edits the store's profile step by step and saves it in one update. load() fills input_ and
 * uploadedIds_ from the store and keeps copies in read_ and readIds_, against which unsaved
 * changes are measured. Step bodies are built from input_ and their fields write straight back to
 * it, so a body can be thrown away and rebuilt without losing text. Moving between steps sets
 * step_ and calls render(), which builds a new body when step_ differs from builtStep_. Pictures
 * are uploaded as soon as they are cropped, but their ids reach the store with save(), which ends
 * in leave(true) so that the opener can reload.
 */
#include "app/features/store/presentation/pages/store_profile_wizard_page.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/app_address_field.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/router/router_view.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/review_header.h"
#include "app/core/widgets/review_section.h"
#include "app/core/widgets/settings_error_state.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/store/data/store_repository.h"
#include "app/features/store/presentation/widgets/store_brand_media.h"

namespace brivel {

namespace {

// Plain UTF-8 literals, so that the table can be constexpr; storeStepFrame() turns them into
// QStrings.
struct StoreStepText {
  const char* heading;
  const char* explanation;
};

// Indexed by step, so the order must match the cases in showStep(), the titles given to AppWizard
// and the steps validateStoreWizardStep() knows. A row too many does not compile, but a missing
// one leaves null pointers and thus an empty heading.
constexpr StoreStepText kStoreStepTexts[kStoreWizardSteps] = {
    {"فروشگاه شما چه نامی دارد؟", "نام، لوگو و بنر را مشتری\u200cها در صفحه\u200cی فروشگاه می\u200cبینند."},
    {"مشتری چطور با شما تماس بگیرد؟", "همه\u200cی فیلدهای این مرحله اختیاریاند، ولی تماس و معرفی کامل اعتماد مشتری را بیشتر می\u200cکند."},
    {"فروشگاه کجاست؟", "موقعیت دقیق روی نقشه الزامی است؛ فاصله و هزینه\u200cی ارسال بر اساس همین حساب می\u200cشود."},
    {"سفارش\u200cها چقدر طول می\u200cکشد تا آماده شوند؟", "حداکثر زمان واقعی از پذیرش سفارش تا آمادهشدن بسته برای پیک."},
    {"یک بار دیگر نگاه کنید", "اگر چیزی درست نیست «ویرایش» همان بخش را بزنید؛ در غیر این صورت ذخیره کنید."},
};

// step indexes the table unchecked; the callers pass their own fixed number. The parts become
// children of body through its layout, and the stretch at the end keeps them at the top when the
// wizard is taller than the step.
QWidget* storeStepFrame(int step, QList<QWidget*> parts) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* heading = new AppText(QString::fromUtf8(kStoreStepTexts[step].heading), AppTextStyles::size16.c(AppColors::textPrimary), 2, body);
  heading->setObjectName(QStringLiteral("storeWizardHeading"));
  column->addWidget(heading);
  column->addWidget(new AppText(QString::fromUtf8(kStoreStepTexts[step].explanation), AppTextStyles::size12.c(AppColors::textMuted), 3, body));
  for (QWidget* part : parts) column->addWidget(part);
  column->addStretch(1);
  return body;
}

}  // namespace

// The requested step is clamped, so -1 opens the first step and 99 the last. The steps before it
// are not validated here, which is why save() checks them all again.
StoreProfileWizardPage::StoreProfileWizardPage(int step, StoreWizardSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      repository_(std::make_shared<StoreRepository>(seams_.client ? *seams_.client : DioClient::instance().httpClient(), seams_.fileHost)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)),
      step_(std::clamp(step, 0, kStoreWizardSteps - 1)) {
  setObjectName(QStringLiteral("storeProfileWizardPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The defaults fill just the seams the caller left empty. Their lambdas capture this and are
  // stored in the page itself, so they must be called while the page is alive.
  if (!seams_.pickImage) {
    seams_.pickImage = [this](AppImageCropPreset preset, QString title) { return pickAndCropImage(this, preset, std::move(title)); };
  }
  if (!seams_.pickAddress) {
    seams_.pickAddress = [this](QString address, std::optional<double> latitude, std::optional<double> longitude) {
      return showBrivelAddressPicker(this, std::move(address), latitude, longitude);
    };
  }
  if (!seams_.exit) {
    // The router is found at the time of leaving, from the nearest RouterView above the page. With
    // a page beneath, saved is the value the pop returns, which StorePage::edit() waits for. If
    // the wizard was opened directly there is nothing to pop, so it goes to the store page
    // instead.
    seams_.exit = [this](bool saved) {
      RouterView* view = nullptr;
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      AppRouter& router = view ? view->router() : AppRouter::router();
      if (router.canPop())
        router.pop(saved);
      else
        router.go(QStringLiteral("/store"));
    };
  }
  // The guard may be asked after the page is destroyed; the QPointer then answers that nothing is
  // unsaved.
  QPointer<StoreProfileWizardPage> guarded(this);
  guardUnsavedInput(this, [guarded] { return guarded && guarded->hasUnsavedInput(); });
  render();
  load();
}

StoreProfileWizardPage::~StoreProfileWizardPage() = default;

// Before the first successful read there is no baseline and nothing to lose. After that the
// current values are compared with it, so text typed and then restored does not count as a change.
// A new picture id or an upload still running does count, since neither is part of the store until
// save().
bool StoreProfileWizardPage::hasUnsavedInput() const {
  if (!read_ || saved_) return false;
  return input_ != *read_ || uploadedIds_ != readIds_ || !uploading_.isEmpty();
}

// Asks contains() first, because value() alone would give 0 for a missing kind and pass it on as
// if it were an id.
std::optional<int> StoreProfileWizardPage::uploadedId(StoreMediaKind kind) const {
  return uploadedIds_.contains(kind) ? std::optional(uploadedIds_.value(kind)) : std::nullopt;
}

// The upload flag is set on a copy. Set on input_ it would differ from read_ and could make the
// form look edited.
StoreWizardInput StoreProfileWizardPage::validationInput() const {
  StoreWizardInput input = input_;
  input.uploading = !uploading_.isEmpty();
  return input;
}

// Reads the store and starts the form afresh. Every field of input_ assigned here is overwritten,
// along with the picture ids, so a call after the user has typed would discard the text; the calls
// here come from the constructor and from the retry button, which is shown while there is no form.
QCoro::Task<void> StoreProfileWizardPage::load() {
  QPointer<StoreProfileWizardPage> self(this);
  loading_ = true;
  loadError_.reset();
  render();
  std::shared_ptr<StoreRepository> repository = repository_;
  std::optional<StoreModel> read;
  std::exception_ptr failure;
  try {
    read = co_await repository->getStore();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  loading_ = false;
  if (!read) {
    loadError_ = storeFailureText(failure);
    render();
    co_return;
  }
  const StoreModel& s = *read;
  input_.name = s.name;
  input_.summary = s.summary.value_or(QString());
  input_.phone = s.phone.value_or(QString());
  input_.mobile = s.mobile.value_or(QString());
  input_.email = s.email.value_or(QString());
  input_.description = s.description.value_or(QString());
  input_.address = s.address.value_or(QString());
  // Kept as text because the field edits text: 45 becomes "45" and null becomes an empty field.
  // save() turns it back into a number.
  const std::optional<int> minutes = repository_->maxPreparationMinutes();
  input_.preparation = minutes ? QString::number(*minutes) : QString();
  input_.latitude = s.latitude;
  input_.longitude = s.longitude;
  uploadedIds_.clear();
  // An id of zero or below counts as no picture and gets no entry, so uploadedId() later gives
  // null for it.
  if (s.iconId && *s.iconId > 0) uploadedIds_.insert(StoreMediaKind::logo, *s.iconId);
  if (s.pictureId && *s.pictureId > 0) uploadedIds_.insert(StoreMediaKind::banner, *s.pictureId);
  // s refers into read, so the fields must have been copied before this move. The two baselines
  // follow once input_ and uploadedIds_ are complete; taken earlier, the form would count as
  // edited straight after loading.
  store_ = std::move(read);
  read_ = input_;
  readIds_ = uploadedIds_;
  // No step has this index, so the next render() is forced to build the step from the new input.
  builtStep_ = -1;
  render();
}

// Shows the skeleton, the error or the wizard, in that order of precedence. The first two replace
// the content, so the pointers to the wizard and its media block are cleared and a later call
// builds a new wizard. With the wizard up, busy state, error and button label are updated in
// place, and the body is left alone unless the step changed, so an error message does not take the
// focus from a field.
void StoreProfileWizardPage::render() {
  if (loading_) {
    wizard_.clear();
    media_.clear();
    states_->showContent(new AppSkeletonList(5));
    Q_EMIT changed();
    return;
  }
  if (loadError_ || !store_) {
    wizard_.clear();
    media_.clear();
    auto* failed = new SettingsErrorState(loadError_.value_or(QStringLiteral("اطلاعات فروشگاه دریافت نشد.")), [this] { load(); });
    failed->setObjectName(QStringLiteral("storeWizardError"));
    states_->showContent(failed);
    Q_EMIT changed();
    return;
  }
  if (!wizard_) {
    wizard_ = new AppWizard({QStringLiteral("معرفی"), QStringLiteral("تماس"), QStringLiteral("موقعیت"), QStringLiteral("آمادهسازی"), QStringLiteral("بازبینی")});
    wizard_->setObjectName(QStringLiteral("storeWizard"));
    wizard_->setStepTapsEnabled(true);
    connect(wizard_, &AppWizard::nextRequested, this, [this] { next(); });
    connect(wizard_, &AppWizard::backRequested, this, [this] { back(); });
    connect(wizard_, &AppWizard::stepTapped, this, [this](int index) { goTo(index); });
    states_->showContent(wizard_);
    // A new wizard has no body yet; without this reset an unchanged step_ would leave it empty.
    builtStep_ = -1;
  }
  wizard_->setBusy(saving_);
  wizard_->setError(stepError_.value_or(QString()));
  wizard_->setNextLabel(step_ == kStoreWizardSteps - 1 ? QStringLiteral("ذخیره\u200cی مشخصات") : QStringLiteral("ادامه"));
  if (step_ != builtStep_) showStep();
  Q_EMIT changed();
}

// Replaces the wizard's body with a newly built one. media_ is cleared first because it belongs to
// the old body and introStep() is the one that sets it again; at the other steps it stays null.
// The default case covers the last step, so body is always set.
void StoreProfileWizardPage::showStep() {
  builtStep_ = step_;
  media_.clear();
  QWidget* body = nullptr;
  switch (step_) {
    case 0: body = introStep(); break;
    case 1: body = contactStep(); break;
    case 2: body = locationStep(); break;
    case 3: body = preparationStep(); break;
    default: body = reviewStep(); break;
  }
  wizard_->setStep(step_, body);
}

// Callers that also move to another step set step_ before this call, so that the step and its
// message appear in the same render().
void StoreProfileWizardPage::setStepError(std::optional<QString> error) {
  stepError_ = std::move(error);
  render();
}

// Checks the current step before going on. At the last step it saves; otherwise goTo() runs the
// same check again for this step, which is harmless repetition since nothing changed in between.
void StoreProfileWizardPage::next() {
  if (saving_) return;
  if (const std::optional<QString> problem = validateStoreWizardStep(step_, validationInput())) {
    setStepError(problem);
    return;
  }
  if (step_ == kStoreWizardSteps - 1)
    save();
  else
    goTo(step_ + 1);
}

// Going back validates nothing, so a half-filled step can be left and finished later. From the
// first step it leaves with false, which tells the opener that nothing was saved.
void StoreProfileWizardPage::back() {
  if (saving_) return;
  if (step_ > 0)
    goTo(step_ - 1);
  else
    leave(false);
}

// Moves to a step, checking every step passed on the way forward. From 0 to 3 it checks 0, 1 and
// 2; if 2 has a problem it stops there and shows it, even though 3 was tapped. Going back the loop
// does not run.
void StoreProfileWizardPage::goTo(int target) {
  if (saving_) return;
  target = std::clamp(target, 0, kStoreWizardSteps - 1);
  for (int s = step_; s < target; ++s) {
    if (const std::optional<QString> problem = validateStoreWizardStep(s, validationInput())) {
      step_ = s;
      setStepError(problem);
      return;
    }
  }
  // Clears the focus while the old step still exists, so its field gets the focus-out event before
  // the body is replaced. A focus outside this page is left alone.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  step_ = target;
  stepError_.reset();
  render();
}

// The exit may take the page off the screen, so the callers make this their last action.
void StoreProfileWizardPage::leave(bool saved) {
  if (seams_.exit) seams_.exit(saved);
}

void StoreProfileWizardPage::refreshMedia() {
  // In place: rebuilding the step would take the focus from the field being typed in.
  if (!media_ || !store_) return;
  // Starts from the arguments in use, so the picture addresses and handlers set by introStep() are
  // kept and just the bytes and busy flags change. A finished upload while another step is shown
  // needs no call here: introStep() reads the same members when it is built again.
  StoreBrandMediaArgs args = media_->args();
  args.bannerBytes = pickedBytes_.value(StoreMediaKind::banner);
  args.logoBytes = pickedBytes_.value(StoreMediaKind::logo);
  args.bannerBusy = uploading_.contains(StoreMediaKind::banner);
  args.logoBusy = uploading_.contains(StoreMediaKind::logo);
  media_->setArgs(std::move(args));
}

// Crops and uploads one picture. uploading_ is kept per kind, so logo and banner can upload side
// by side while a second upload of the same kind is refused.
QCoro::Task<void> StoreProfileWizardPage::pickImage(StoreMediaKind kind) {
  if (uploading_.contains(kind) || saving_) co_return;
  QPointer<StoreProfileWizardPage> self(this);
  const bool logo = kind == StoreMediaKind::logo;
  // Copied into the coroutine frame, so the callable still exists if the page and its seams go
  // while the picker is open.
  auto pick = seams_.pickImage;
  const std::optional<AppCroppedImage> image =
      co_await pick(logo ? AppImageCropPreset::circle : AppImageCropPreset::landscape,
                    logo ? QStringLiteral("برش لوگوی فروشگاه") : QStringLiteral("برش بنر فروشگاه"));
  // An empty result means no picture was chosen. uploading_ is checked again because another
  // picker for the same kind may have finished while this one was open.
  if (!self || !image || uploading_.contains(kind)) co_return;
  uploading_.insert(kind);
  refreshMedia();
  Q_EMIT changed();
  // A picture rejected here is not sent; id then stays empty and the code below shows the reason,
  // as it does for a failed upload.
  std::optional<QString> problem = storePictureProblem(image->bytes);
  std::optional<int> id;
  if (!problem) {
    std::shared_ptr<StoreRepository> repository = repository_;
    std::exception_ptr failure;
    try {
      id = co_await repository->uploadImage(image->bytes, image->name);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) problem = storeFailureText(failure);
  }
  uploading_.remove(kind);
  // Preview and id change together and just after a successful upload. After a failure the earlier
  // picture and its id stay, so the preview does not show something save() would not send.
  if (id) {
    pickedBytes_.insert(kind, image->bytes);
    uploadedIds_.insert(kind, *id);
  }
  refreshMedia();
  if (problem) showAppToast(this, *problem, ToastType::error);
  Q_EMIT changed();
}

// Opens the picker at the current address and point. Leaving it without a result changes nothing;
// a result replaces text and coordinates together, so they describe the same place.
QCoro::Task<void> StoreProfileWizardPage::pickAddress() {
  QPointer<StoreProfileWizardPage> self(this);
  auto pick = seams_.pickAddress;
  const std::optional<BrivelAddressPickResult> result = co_await pick(input_.address, input_.latitude, input_.longitude);
  if (!self || !result) co_return;
  input_.address = result->address;
  input_.latitude = result->latitude;
  input_.longitude = result->longitude;
  // Looked up by name after the await, because the step may have been rebuilt or left meanwhile.
  // If the field is not there, input_ already holds the address for the next locationStep().
  if (auto* field = findChild<AppAddressField*>(QStringLiteral("storeWizardAddress"))) field->setValue(input_.address);
  Q_EMIT changed();
}

// Saves all steps at once. The check runs over every step before the review, since a wizard opened
// at a later step has not passed the earlier ones; the first problem moves the user to its step
// and nothing is sent.
QCoro::Task<void> StoreProfileWizardPage::save() {
  if (!store_ || saving_) co_return;
  for (int s = 0; s < kStoreWizardSteps - 1; ++s) {
    if (const std::optional<QString> problem = validateStoreWizardStep(s, validationInput())) {
      step_ = s;
      setStepError(problem);
      co_return;
    }
  }
  QPointer<StoreProfileWizardPage> self(this);
  // Set before the first await, it makes next(), back(), goTo(), pickImage() and a second save()
  // return at once while the request runs.
  saving_ = true;
  stepError_.reset();
  render();
  // Built from the form before the request starts and kept in the coroutine frame, so it stays
  // valid and unchanged until updateStore() is done, even if the page goes.
  const StoreModel sent = storeWizardStore(*store_, input_, uploadedId(StoreMediaKind::logo), uploadedId(StoreMediaKind::banner));
  std::shared_ptr<StoreRepository> repository = repository_;
  std::exception_ptr failure;
  try {
    co_await repository->updateStore(sent, storePreparationMinutes(input_.preparation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The wizard is freed before the dialog is awaited, and input_ is untouched, so the user can
  // correct and try again. The dialog is opened here because C++ does not allow co_await inside a
  // catch block.
  if (failure) {
    saving_ = false;
    render();
    co_await showApiErrorDialog(this, failure, QStringLiteral("خطای ذخیره مشخصات فروشگاه"));
    co_return;
  }
  Preferences& preferences = seams_.preferences ? *seams_.preferences : Preferences::instance();
  try {
    co_await ProfileConfirmation::confirm(QStringLiteral("store"), store_->id, preferences);
  } catch (...) {
    // The save went through; the checklist's reminder is not worth failing it.
  }
  if (!self) co_return;
  // Must come before leave(): hasUnsavedInput() still finds input_ different from read_ and would
  // report the stored changes as unsaved. saving_ stays true on this path, so no second save can
  // start while the page is leaving.
  saved_ = true;
  showAppToast(this, QStringLiteral("مشخصات فروشگاه ذخیره شد."), ToastType::success);
  leave(true);
}

// --- Steps -------------------------------------------------------------------------------------

namespace {

// The text is set before the connection is made, so filling the field does not run onEdit. The
// owner is the connection's context: when the page is destroyed the connection ends, which is why
// the callers' handlers may capture a plain this.
AppTextField* storeField(QWidget* owner, const QString& name, AppTextFieldArgs args, const QString& text, std::function<void(const QString&)> onEdit) {
  auto* field = new AppTextField(std::move(args));
  field->setObjectName(name);
  field->setText(text);
  QObject::connect(field, &AppTextField::changed, owner, std::move(onEdit));
  return field;
}

}  // namespace

// Uses the uploads' current state, so returning here during an upload shows the picture as busy
// and a finished one with its new bytes. The media handlers are plain callables without a
// connection to end them, hence the QPointer instead of this.
QWidget* StoreProfileWizardPage::introStep() {
  QPointer<StoreProfileWizardPage> self(this);
  StoreBrandMediaArgs media;
  media.bannerUrl = store_->banner;
  media.logoUrl = store_->logo;
  media.bannerBytes = pickedBytes_.value(StoreMediaKind::banner);
  media.logoBytes = pickedBytes_.value(StoreMediaKind::logo);
  media.bannerBusy = uploading_.contains(StoreMediaKind::banner);
  media.logoBusy = uploading_.contains(StoreMediaKind::logo);
  media.onBanner = [self] {
    if (self) self->pickImage(StoreMediaKind::banner);
  };
  media.onLogo = [self] {
    if (self) self->pickImage(StoreMediaKind::logo);
  };
  auto* brand = new StoreBrandMedia(media);
  media_ = brand;
  AppTextFieldArgs name;
  name.label = QStringLiteral("نام فروشگاه");
  name.hint = QStringLiteral("مثلاً پتشاپ بریول");
  AppTextFieldArgs summary;
  summary.label = QStringLiteral("خلاصه فعالیت فروشگاه");
  summary.hint = QStringLiteral("معرفی کوتاه برای کارت فروشگاه");
  summary.maxLines = 2;
  return storeStepFrame(0, {brand,
                            storeField(this, QStringLiteral("storeWizardName"), name, input_.name, [this](const QString& t) { input_.name = t; }),
                            storeField(this, QStringLiteral("storeWizardSummary"), summary, input_.summary,
                                       [this](const QString& t) { input_.summary = t; })});
}

QWidget* StoreProfileWizardPage::contactStep() {
  // Shared by the two number fields, which differ in label and hint. Both accept just phone
  // characters and run left to right, since numbers would otherwise be laid out in the page's
  // right-to-left direction.
  const auto phoneArgs = [](QString label, QString hint) {
    AppTextFieldArgs args;
    args.label = std::move(label);
    args.hint = std::move(hint);
    args.keyboardType = AppKeyboardType::phone;
    args.textDirection = Qt::LeftToRight;
    args.inputFormatters.push_back(std::make_shared<AllowedCharactersFormatter>(&AllowedCharactersFormatter::phoneCharacter));
    return args;
  };
  AppTextFieldArgs email;
  email.label = QStringLiteral("ایمیل فروشگاه");
  email.hint = QStringLiteral("shop@example.com");
  email.keyboardType = AppKeyboardType::email;
  email.textDirection = Qt::LeftToRight;
  AppTextFieldArgs description;
  description.label = QStringLiteral("توضیحات کامل و قوانین فروشگاه");
  description.hint = QStringLiteral("شرح محصولات، نحوه ارسال و قوانین بازگشت کالا");
  description.maxLines = 5;
  return storeStepFrame(
      1, {storeField(this, QStringLiteral("storeWizardPhone"), phoneArgs(QStringLiteral("تلفن تماس ثابت"), QStringLiteral("021...")), input_.phone,
                     [this](const QString& t) { input_.phone = t; }),
          storeField(this, QStringLiteral("storeWizardMobile"), phoneArgs(QStringLiteral("شماره همراه فروشگاه"), QStringLiteral("0912...")),
                     input_.mobile, [this](const QString& t) { input_.mobile = t; }),
          storeField(this, QStringLiteral("storeWizardEmail"), email, input_.email, [this](const QString& t) { input_.email = t; }),
          storeField(this, QStringLiteral("storeWizardDescription"), description, input_.description,
                     [this](const QString& t) { input_.description = t; })});
}

QWidget* StoreProfileWizardPage::locationStep() {
  QPointer<StoreProfileWizardPage> self(this);
  auto* address = new AppAddressField(QStringLiteral("نشانی دقیق فروشگاه"), input_.address, [self] {
    if (self) self->pickAddress();
  });
  // pickAddress() finds the field by this name to show the chosen address; change both together.
  address->setObjectName(QStringLiteral("storeWizardAddress"));
  return storeStepFrame(2, {address});
}

// The formatter limits the field to digits, but input_ keeps them as typed text; range and
// conversion are left to the validation and to storePreparationMinutes() at saving.
QWidget* StoreProfileWizardPage::preparationStep() {
  AppTextFieldArgs minutes;
  minutes.label = QStringLiteral("حداکثر زمان آمادهسازی (دقیقه)");
  minutes.hint = QStringLiteral("مثلاً ۴۵");
  minutes.keyboardType = AppKeyboardType::number;
  minutes.inputFormatters.push_back(std::make_shared<AllowedCharactersFormatter>(&AllowedCharactersFormatter::digitCharacter));
  auto* hint = new AppHint(QStringLiteral("کمتر از واقع وارد نکنید؛ بازه\u200cی ارسال به مشتری بر اساس همین زمان نشان داده می\u200cشود و تأخیر، سفارش را لغو یا به پیگیری بریول می\u200cبرد."),
                           AppHintTone::info);
  return storeStepFrame(3, {storeField(this, QStringLiteral("storeWizardPreparation"), minutes, input_.preparation,
                                       [this](const QString& t) { input_.preparation = t; }),
                            hint});
}

// Shows what save() would send, taken from input_ and not from the stored store. It is a snapshot:
// it is built again each time the step is entered, so edits made in the other steps appear on
// return.
QWidget* StoreProfileWizardPage::reviewStep() {
  ReviewHeaderArgs header;
  header.name = input_.name.trimmed();
  header.subtitle = input_.summary.trimmed();
  header.imageBytes = pickedBytes_.value(StoreMediaKind::logo);
  // A newly picked logo is shown from its bytes and the old address is left empty; the stored logo
  // is used when none was picked.
  header.imageUrl = header.imageBytes.isEmpty() ? store_->logo.value_or(QString()) : QString();
  header.icon = AppIcon::store;
  auto* head = new ReviewHeader(header);
  head->setObjectName(QStringLiteral("storeWizardReviewHeader"));
  // Builds one block whose edit button jumps to the step that owns its rows. That is always a move
  // backwards, so goTo() opens the step without validating anything.
  const auto section = [this](const QString& title, AppIcon icon, QList<ReviewRow> rows, int step, const QString& name) {
    auto* s = new ReviewSection(title, icon, std::move(rows));
    s->setObjectName(name);
    connect(s, &ReviewSection::editRequested, this, [this, step] { goTo(step); });
    return s;
  };
  // Converted to Latin digits first and then to Persian, so "45", "۴۵" and a mix of both read the
  // same. An empty field stays empty instead of showing the unit alone.
  const QString preparation = input_.preparation.isEmpty() ? QString() : toPersianDigits(toLatinDigits(input_.preparation)) + QStringLiteral(" دقیقه");
  // The numbers passed to section() are step indexes and must match showStep(). The map row reads
  // as set when both coordinates are there; one alone leaves it empty.
  return storeStepFrame(
      4, {head,
          section(QStringLiteral("تماس"), AppIcon::phone,
                  {{QStringLiteral("تلفن ثابت"), input_.phone},
                   {QStringLiteral("شماره همراه"), input_.mobile},
                   {QStringLiteral("ایمیل"), input_.email},
                   {QStringLiteral("توضیحات"), input_.description}},
                  1, QStringLiteral("storeReviewContact")),
          section(QStringLiteral("موقعیت"), AppIcon::mapPin,
                  {{QStringLiteral("نشانی"), input_.address},
                   {QStringLiteral("موقعیت روی نقشه"), input_.latitude && input_.longitude ? QStringLiteral("ثبت شد") : QString()}},
                  2, QStringLiteral("storeReviewLocation")),
          section(QStringLiteral("آمادهسازی سفارش"), AppIcon::clock, {{QStringLiteral("حداکثر زمان"), preparation}}, 3,
                  QStringLiteral("storeReviewPreparation"))});
}

}  // namespace brivel
