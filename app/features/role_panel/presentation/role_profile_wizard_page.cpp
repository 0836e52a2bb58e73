/*
 * Shows the profile wizard and passes input to its model. The model's signals drive the view:
 * changed goes through render(), which picks the loading, error or wizard frame and builds a step
 * only when its number changes, while the picture, city and zone signals update single widgets in
 * place. Text fields, switches and chips write straight into the model's form without a signal, so
 * typing rebuilds nothing. Dialogs, pickers and leaving the page go through the seams_ callables,
 * and code that resumes after one checks that the page still exists.
 */
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_text_styles.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/review_header.h"
#include "app/core/widgets/review_section.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"

namespace brivel {

namespace {

// The order must match the cases in showStep(), because the wizard frame and the model share one
// step index.
const QStringList kStepTitles{QStringLiteral("معرفی"), QStringLiteral("موقعیت"), QStringLiteral("روش خدمت"), QStringLiteral("قوانین"),
                              QStringLiteral("بازبینی")};

QString optionLabel(const CompanionLookupOption& o) { return o.label; }
qint64 optionId(const CompanionLookupOption& o) { return o.id; }

// Stacks the parts without margins. Null entries are skipped so callers can pass optional widgets,
// and the layout gives the parts to the returned box, which has no parent until it is placed.
QWidget* column(QList<QWidget*> parts, int spacing = AppSpacing::sm) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* part : parts)
    if (part) layout->addWidget(part);
  return box;
}

// The names come out in the order of `pets`, not in the order they were chosen, and ids that are
// not in the list are left out.
QString petNames(const QList<CompanionLookupOption>& pets, const QList<qint64>& ids) {
  QStringList names;
  for (const CompanionLookupOption& pet : pets)
    if (ids.contains(pet.id)) names.append(pet.label);
  return names.join(QStringLiteral("، "));
}

QString petsHelper(const QList<qint64>& ids) {
  return ids.isEmpty() ? QStringLiteral("می‌توانید چند مورد را انتخاب کنید.") : faNumber(double(ids.size())) + QStringLiteral(" مورد انتخاب شده است.");
}

}  // namespace

// Fills in each seam the caller left empty, connects the model, then draws and loads. The model
// and the state view are children of the page and go with it.
RoleProfileWizardPage::RoleProfileWizardPage(RolePanelSession& session, RoleWizardOptions options, RoleWizardSeams seams, QWidget* parent)
    : QWidget(parent),
      model_(new RoleProfileWizardModel(session, options, this)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("roleProfileWizardPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  if (!seams_.pickImage)
    seams_.pickImage = [this](QString title) { return pickAndCropImage(this, AppImageCropPreset::square, std::move(title)); };
  if (!seams_.pickAddress)
    seams_.pickAddress = [this](QString address, std::optional<double> latitude, std::optional<double> longitude) {
      return showBrivelAddressPicker(this, std::move(address), latitude, longitude);
    };
  if (!seams_.pickOption)
    seams_.pickOption = [this](QString title, QList<CompanionLookupOption> items,
                               std::optional<CompanionLookupOption> selected) -> QCoro::Task<std::optional<CompanionLookupOption>> {
      QPointer<RoleProfileWizardPage> self(this);
      const auto picked = co_await showAppPicker<CompanionLookupOption>(this, std::move(items), &optionLabel, std::move(title), std::move(selected));
      // A picker that was dismissed, an answer without a value and a page that is gone all read as
      // no choice, so callers test one optional only.
      if (!self || !picked || !picked->value) co_return std::nullopt;
      co_return *picked->value;
    };
  if (!seams_.pickMany)
    seams_.pickMany = [this](QString title, QList<CompanionLookupOption> items, QList<qint64> selected) {
      return showAppMultiPicker<CompanionLookupOption>(this, &optionId, std::move(items), &optionLabel, std::move(selected), std::move(title));
    };
  if (!seams_.pickZone)
    seams_.pickZone = [this](std::optional<ServiceZoneCity> city) {
      // The look-ups hold the repository itself and a guarded model pointer rather than the page,
      // as they may be called while the page is going away. Without the model, no neighbourhood
      // counts as chosen.
      std::shared_ptr<RoleRepository> repository = model_->repositoryPointer();
      QPointer<RoleProfileWizardModel> model(model_);
      ZoneLookup cities = [repository](int id) { return repository->loadCities(id); };
      ZoneLookup neighborhoods = [repository](int id) { return repository->loadNeighborhoodsChecked(id); };
      ZoneStatesLookup states = [repository]() { return repository->loadStates(); };
      std::function<QSet<int>(int)> chosen = [model](int cityId) { return model ? model->neighborhoodsOf(cityId) : QSet<int>(); };
      return pickServiceZone(this, std::move(city), std::move(cities), std::move(neighborhoods), std::move(states), std::move(chosen));
    };
  if (!seams_.confirm)
    seams_.confirm = [this](QString title, QString message, QString confirm) {
      // Mind the order: the seam takes title, message, confirm label, while confirmRoleAction
      // takes them reversed. All three are strings, so the compiler would not notice a swap.
      return confirmRoleAction(this, std::move(confirm), std::move(message), std::move(title));
    };
  if (!seams_.exit) {
    // Points into the session's descriptor and is read only on exit, so the session must outlive
    // the page.
    const RolePanelDescriptor* d = &session.descriptor();
    const bool edit = options.edit;
    seams_.exit = [this, d, edit](bool saved) {
      RouterView* view = nullptr;
      // The nearest RouterView is looked up on exit, not here in the constructor, because the
      // route builds the page without a parent and it is placed in the view later. Outside any
      // view the application's router is used.
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      AppRouter& router = view ? view->router() : AppRouter::router();
      // Popping returns the saved flag to the page below. With nothing to pop, for instance when
      // the wizard was opened directly, an edit goes to the profile page and a creation to the
      // panel's root.
      if (router.canPop())
        router.pop(saved);
      else
        router.go(edit ? d->root + QStringLiteral("/profile") : d->root);
    };
  }
  connect(model_, &RoleProfileWizardModel::changed, this, [this] { render(); });
  connect(model_, &RoleProfileWizardModel::pictureChanged, this, [this] { refreshPicture(); });
  connect(model_, &RoleProfileWizardModel::citiesChanged, this, [this] { refreshCities(); });
  connect(model_, &RoleProfileWizardModel::zonesChanged, this, [this] { refreshZones(); });
  connect(model_, &RoleProfileWizardModel::toast, this,
          [this](const QString& text, bool error) { showAppToast(this, text, error ? ToastType::error : ToastType::success); });
  QPointer<RoleProfileWizardPage> guarded(this);
  // The guard asks only while there is unsaved input and the page has not decided to leave. The
  // guarded pointer makes it answer no once the page is destroyed.
  guardUnsavedInput(this, [guarded] { return guarded && !guarded->leftPage_ && guarded->model_->hasUnsavedInput(); });
  // The model starts in its loading state, so this first render shows the skeleton. load() then
  // runs up to its first wait, and its result arrives through changed.
  render();
  model_->load();
}

RoleProfileWizardPage::~RoleProfileWizardPage() = default;

// Chooses one of three frames: loading, load error or the wizard. The wizard is built once and
// kept between renders, so a change of error or busy state updates the frame and leaves the step's
// fields, cursor and text alone.
void RoleProfileWizardPage::render() {
  if (model_->loading()) {
    // Forgets the old wizard, so the next render after loading builds a new one with fields filled
    // from the newly loaded form.
    wizard_.clear();
    states_->showContent(new AppSkeletonList(5));
    return;
  }
  if (const std::optional<QString>& failed = model_->loadError()) {
    wizard_.clear();
    QPointer<RoleProfileWizardModel> model(model_);
    // An edit shows no form over a profile it could not read: saving it would store blanks.
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("roleWizardRetry"));
    connect(retry, &AppButton::pressed, this, [model] {
      if (model) model->load();
    });
    auto* error = new AppEmptyState(AppIcon::alertCircle, QStringLiteral("مشخصات دریافت نشد"), *failed, retry);
    error->setObjectName(QStringLiteral("roleWizardLoadError"));
    states_->showContent(error);
    return;
  }
  if (!wizard_) {
    wizard_ = new AppWizard(kStepTitles);
    wizard_->setObjectName(QStringLiteral("roleWizard"));
    wizard_->setStepTapsEnabled(true);
    connect(wizard_, &AppWizard::nextRequested, this, [this] { next(); });
    connect(wizard_, &AppWizard::backRequested, this, [this] { back(); });
    connect(wizard_, &AppWizard::stepTapped, this, [this](int index) {
      // Focus is dropped before goTo() validates, so whatever the field does on losing focus is
      // done before the rules read the form. Tapping the current step leaves the focus where it
      // is.
      if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused) && index != model_->step()) focused->clearFocus();
      model_->goTo(index);
    });
    states_->showContent(wizard_);
    // No step has this number, so the comparison at the end builds the first body of the new
    // wizard.
    builtStep_ = -1;
  }
  wizard_->setBusy(model_->saving());
  wizard_->setError(model_->error().value_or(QString()));
  wizard_->setNextLabel(model_->nextLabel());
  // Building only on a new number matters: rebuilding the same step on each change would throw
  // away the field being typed in.
  if (model_->step() != builtStep_) showStep();
}

void RoleProfileWizardPage::showStep() {
  // The focused field may belong to the step about to be replaced, so it gives up focus while it
  // still exists.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  builtStep_ = model_->step();
  // These point to widgets of the former step. Clearing them turns the refresh functions into
  // no-ops until a step builder sets its own again, so a late upload or city answer cannot reach a
  // widget of another step.
  logo_.clear();
  stateField_.clear();
  cityField_.clear();
  zoneSlot_.clear();
  capacityField_.clear();
  maxPetsValue_.clear();
  petsField_.clear();
  locationButton_.clear();
  QWidget* body = nullptr;
  switch (builtStep_) {
    case 0: body = introStep(); break;
    case 1: body = locationStep(); break;
    case 2: body = methodStep(); break;
    case 3: body = rulesStep(); break;
    // The last step, the review, falls here.
    default: body = reviewStep(); break;
  }
  wizard_->setStep(builtStep_, body);
}

void RoleProfileWizardPage::next() {
  // The model validates and moves by itself; true means the last step passed and saving is asked
  // for.
  if (model_->next()) save();
}

void RoleProfileWizardPage::back() {
  if (model_->back()) leave(false);
}

void RoleProfileWizardPage::leave(bool saved) {
  // Set first, so the unsaved-input guard stays silent while the router closes the page.
  leftPage_ = true;
  model_->leaving(saved);
  Q_EMIT left(saved);
  // Comes last because the exit may remove the page; nothing here touches members afterwards.
  if (seams_.exit) seams_.exit(saved);
}

QCoro::Task<void> RoleProfileWizardPage::save() {
  QPointer<RoleProfileWizardPage> self(this);
  const RoleWizardTexts& t = model_->texts();
  auto confirm = seams_.confirm;
  // Holds copies of the texts and the callable, so asking does not read them through the page. The
  // model calls it only for an edit of a stored profile.
  std::function<QCoro::Task<bool>()> ask = [confirm, t]() { return confirm(t.resubmitTitle, t.resubmitMessage, t.resubmitConfirm); };
  const bool saved = co_await model_->save(std::move(ask));
  // When the save did not go through, the page stays; any error has already been shown through the
  // model's changed signal.
  if (!self || !saved) co_return;
  leave(true);
}

// --- In-place updates ------------------------------------------------------------------------

void RoleProfileWizardPage::refreshPicture() {
  // The logo exists only on the first step. Elsewhere nothing needs doing, since introStep() reads
  // the picture from the model when it is built.
  if (!logo_) return;
  logo_->setBusy(model_->form().uploading);
  logo_->setPicture(model_->pickedBytes(), model_->imageUrl());
}

// Both fields are written from the form, so after a new state the old city disappears at once and
// the city field shows as loading until the list comes. Without a state the city field is disabled
// and its placeholder asks for one first.
void RoleProfileWizardPage::refreshCities() {
  const RoleProfileForm& f = model_->form();
  if (stateField_) stateField_->setValue(f.state ? f.state->label : QString());
  if (cityField_) {
    cityField_->setValue(f.city ? f.city->label : QString());
    cityField_->setEnabled(f.state.has_value());
    cityField_->setPlaceholder(f.state ? QStringLiteral("انتخاب شهر") : QStringLiteral("اول استان را انتخاب کنید"));
    cityField_->setLoading(model_->citiesLoading());
  }
}

void RoleProfileWizardPage::refreshPets() {
  if (!petsField_) return;
  petsField_->setValue(petNames(model_->pets(), model_->form().petIds));
  petsField_->setHelperText(petsHelper(model_->form().petIds));
}

// Empties the slot and builds the zone part again from the form. It has three outcomes: hidden
// without at-home service, a notice with a retry button while the stored zones are unknown, or the
// editable section.
void RoleProfileWizardPage::refreshZones() {
  if (!zoneSlot_) return;
  auto* layout = static_cast<QVBoxLayout*>(zoneSlot_->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    // The click that led here may come from a button inside this very widget, so it is deleted
    // later, after its signal has returned. The layout item no longer belongs to the layout after
    // takeAt() and is deleted directly.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const RoleProfileForm& f = model_->form();
  // Switching at-home service off only hides the section; the zones stay in the form and come back
  // when it is switched on again.
  zoneSlot_->setVisible(f.atHome);
  if (!f.atHome) return;
  QPointer<RoleProfileWizardPage> self(this);
  const QString title = model_->texts().zoneTitle;
  if (f.zonesUnknown) {
    // The stored zones were not read: nothing may replace them until they are.
    auto* hint = new AppHint(model_->zonesLoading() ? QStringLiteral("در حال دریافت محدوده‌ی خدمت…")
                                                    : QStringLiteral("محدوده‌ی خدمت دریافت نشد؛ تا دریافت نشود بدون تغییر می‌ماند."),
                             model_->zonesLoading() ? AppHintTone::info : AppHintTone::error);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("roleWizardZonesRetry"));
    // Disabled while a read is running. The model emits zonesChanged at the start and at the end
    // of the read, and each time this part is built again with the right state.
    retry->setEnabled(!model_->zonesLoading());
    connect(retry, &AppButton::pressed, this, [self] {
      if (self) self->model_->retryZones();
    });
    auto* titleText = new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary));
    auto* box = column({titleText, hint, retry});
    box->layout()->setAlignment(retry, Qt::AlignLeading);
    box->setObjectName(QStringLiteral("roleWizardZonesUnknown"));
    layout->addWidget(box);
    return;
  }
  ZoneSectionArgs args;
  args.title = title;
  // The labels keep the order of f.zones, so the index the section passes back addresses the same
  // zone in the model.
  for (const RoleZone& zone : f.zones) args.labels.append(zone.label());
  args.skipped = f.zonesSkipped;
  args.onAdd = [self] {
    if (self) self->addZone();
  };
  // Editing reuses the add path: the index only preselects the city, and the pick then replaces
  // the zones of the picked city.
  args.onEdit = [self](int index) {
    if (self) self->addZone(index);
  };
  args.onRemove = [self](int index) {
    if (self) self->model_->removeZone(index);
  };
  args.onSkip = [self] {
    if (self) self->model_->skipZones();
  };
  auto* section = new ZoneSection(std::move(args));
  section->setObjectName(QStringLiteral("roleWizardZones"));
  layout->addWidget(section);
}

// --- Pickers ---------------------------------------------------------------------------------

QCoro::Task<void> RoleProfileWizardPage::pickImage() {
  // One upload at a time, and none during a save, whose body already holds the picture id it
  // sends.
  if (model_->form().uploading || model_->saving()) co_return;
  QPointer<RoleProfileWizardPage> self(this);
  // The callable is copied out of seams_, so it stays alive through the wait even if the page is
  // destroyed. The other pickers do the same.
  auto pick = seams_.pickImage;
  const QString title = model_->texts().cropTitle;
  const std::optional<AppCroppedImage> image = co_await pick(title);
  if (!self || !image) co_return;
  co_await model_->upload(image->bytes, image->name);
}

QCoro::Task<void> RoleProfileWizardPage::pickState() {
  QPointer<RoleProfileWizardPage> self(this);
  auto pick = seams_.pickOption;
  const QList<CompanionLookupOption> states = model_->states();
  const std::optional<CompanionLookupOption> current = model_->form().state;
  const std::optional<CompanionLookupOption> picked = co_await pick(QStringLiteral("انتخاب استان"), states, current);
  if (!self || !picked) co_return;
  // The model clears the city, loads the new list and emits citiesChanged, which updates both
  // fields.
  co_await model_->chooseState(*picked);
}

QCoro::Task<void> RoleProfileWizardPage::pickCity() {
  // Without a state there is no city list to choose from.
  if (!model_->form().state) co_return;
  QPointer<RoleProfileWizardPage> self(this);
  auto pick = seams_.pickOption;
  const QList<CompanionLookupOption> cities = model_->cities();
  const std::optional<CompanionLookupOption> current = model_->form().city;
  const std::optional<CompanionLookupOption> picked = co_await pick(QStringLiteral("انتخاب شهر"), cities, current);
  if (!self || !picked) co_return;
  model_->chooseCity(*picked);
}

QCoro::Task<void> RoleProfileWizardPage::pickAddress() {
  QPointer<RoleProfileWizardPage> self(this);
  auto pick = seams_.pickAddress;
  const RoleProfileForm& f = model_->form();
  const std::optional<BrivelAddressPickResult> result = co_await pick(f.address, f.latitude, f.longitude);
  if (!self || !result) co_return;
  model_->setAddress(result->address, result->latitude, result->longitude);
  // The text field writes to the form but does not read from it, so the picked address has to be
  // put into it here.
  if (auto* address = findChild<AppTextField*>(QStringLiteral("roleWizardAddress"))) address->setText(model_->form().address);
  if (auto* button = qobject_cast<AppButton*>(locationButton_.data())) button->setLabel(QStringLiteral("موقعیت ثبت شد؛ تغییر روی نقشه"));
}

QCoro::Task<void> RoleProfileWizardPage::pickPets() {
  QPointer<RoleProfileWizardPage> self(this);
  auto pick = seams_.pickMany;
  const QList<CompanionLookupOption> pets = model_->pets();
  const QList<qint64> chosen = model_->form().petIds;
  const std::optional<QList<qint64>> picked = co_await pick(QStringLiteral("حیوانات قابل پذیرش"), pets, chosen);
  if (!self || !picked) co_return;
  // setPets() emits no signal, so the field is refreshed by hand.
  model_->setPets(*picked);
  refreshPets();
}

QCoro::Task<void> RoleProfileWizardPage::addZone(std::optional<int> index) {
  if (model_->form().zonesUnknown) co_return;
  QPointer<RoleProfileWizardPage> self(this);
  std::optional<ServiceZoneCity> city;
  // An index in range preselects that zone's city in the picker. No index, or one that no longer
  // exists, starts with an empty choice.
  if (index && *index >= 0 && *index < model_->form().zones.size()) {
    const RoleZone& zone = model_->form().zones.at(*index);
    city = ServiceZoneCity{int(zone.cityId), zone.cityName, int(zone.stateId), zone.stateName};
  }
  auto pick = seams_.pickZone;
  std::optional<ServiceZonePick> picked;
  std::exception_ptr failure;
  // The picker's look-ups may throw. The exception is kept and handled below, after the check that
  // the page still exists, because the toast needs the page.
  try {
    picked = co_await pick(city);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // A failed look-up must not stand for a city without neighbourhoods.
    showAppToast(this, roleErrorText(failure, QStringLiteral("دریافت محله‌ها انجام نشد؛ دوباره تلاش کنید.")), ToastType::error);
    co_return;
  }
  // A dismissed picker leaves the zones as they were.
  if (picked) model_->addZones(*picked);
}

// --- Steps -----------------------------------------------------------------------------------

QWidget* RoleProfileWizardPage::frame(const QString& heading, const QString& hint, QList<QWidget*> parts) {
  // Lays out a heading, a hint and the parts from top to bottom. Null parts are skipped, which is
  // how steps leave out optional fields, and the final stretch keeps short steps at the top.
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  auto* title = new AppText(heading, AppTextStyles::size16.c(AppColors::textPrimary), 2, body);
  title->setObjectName(QStringLiteral("roleWizardHeading"));
  layout->addWidget(title);
  layout->addWidget(new AppText(hint, AppTextStyles::size12.c(AppColors::textMuted), 3, body));
  for (QWidget* part : parts)
    if (part) layout->addWidget(part);
  layout->addStretch(1);
  return body;
}

AppTextField* RoleProfileWizardPage::field(const QString& name, const QString& label, const QString& hint, QString* target, int lines,
                                           bool leftToRight, bool number) {
  AppTextFieldArgs args;
  args.label = label;
  args.hint = hint;
  args.maxLines = lines;
  if (leftToRight) args.textDirection = Qt::LeftToRight;
  if (number) args.keyboardType = AppKeyboardType::number;
  auto* f = new AppTextField(std::move(args));
  f->setObjectName(name);
  // The text is set before the connection is made, so filling in the stored value does not count
  // as typing.
  f->setText(*target);
  // Writes each change straight into `target`, which must outlive the field. The steps pass
  // members of the model's form; load() assigns to that form in place, so the addresses stay valid
  // as long as the model. `number` only selects the keyboard, and the value remains text.
  connect(f, &AppTextField::changed, this, [target](const QString& text) { *target = text; });
  return f;
}

QWidget* RoleProfileWizardPage::introStep() {
  const RoleWizardTexts& t = model_->texts();
  RoleProfileForm& f = model_->editForm();
  QPointer<RoleProfileWizardPage> self(this);
  SettingsMediaPickerArgs media;
  media.width = 200;
  media.title = QStringLiteral("لوگو");
  media.hint = t.logoCaption;
  media.imageBytes = model_->pickedBytes();
  media.imageUrl = model_->imageUrl();
  media.busy = f.uploading;
  media.onPick = [self] {
    if (self) self->pickImage();
  };
  auto* logo = new SettingsMediaPicker(media);
  logo->setObjectName(QStringLiteral("roleWizardLogo"));
  // Kept so that refreshPicture() can show the preview and the busy state while this step is open.
  logo_ = logo;
  auto* logoRow = new QWidget;
  auto* logoLayout = new QHBoxLayout(logoRow);
  logoLayout->setContentsMargins(0, 0, 0, 0);
  logoLayout->addStretch(1);
  logoLayout->addWidget(logo);
  logoLayout->addStretch(1);

  QWidget* types = nullptr;
  // Only roles with centre types get these chips; otherwise `types` stays null and frame() leaves
  // it out.
  if (model_->descriptor().centreTypes) {
    auto* chips = new AppFlow(AppSpacing::sm);
    for (const RoleCentreType& type : roleCentreTypes()) {
      auto* chip = new AppChoiceChip(type.label, f.typeIds.contains(type.id), AppColors::brand);
      chip->setObjectName(QStringLiteral("roleWizardType%1").arg(type.id));
      connect(chip, &AppChoiceChip::tapped, this, [this, chip, id = type.id] {
        model_->toggleType(id);
        // The chip shows what the form holds after the toggle instead of flipping its own state,
        // so the two cannot drift apart.
        chip->setSelected(model_->form().typeIds.contains(id));
      });
      chips->add(chip);
    }
    types = column({new AppText(QStringLiteral("نوع مرکز"), AppTextStyles::size13.c(AppColors::textPrimary)),
                    new AppText(QStringLiteral("هر مرکز می‌تواند یک یا چند نوع باشد؛ اگر انتخاب نکنید «کلینیک» ثبت می‌شود."),
                                AppTextStyles::size12.c(AppColors::textMuted), 3),
                    chips});
  }
  AppTextField* phone = field(QStringLiteral("roleWizardPhone"), QStringLiteral("شماره‌ی تماس"), QStringLiteral("09123456789"), &f.phone, 1, true);
  return frame(t.introHeading, t.introHint,
               {logoRow, field(QStringLiteral("roleWizardName"), t.nameLabel, t.nameHint, &f.name), types, phone,
                field(QStringLiteral("roleWizardSummary"), QStringLiteral("معرفی کوتاه"), t.summaryHint, &f.summary, 2)});
}

QWidget* RoleProfileWizardPage::locationStep() {
  const RoleWizardTexts& t = model_->texts();
  RoleProfileForm& f = model_->editForm();
  QPointer<RoleProfileWizardPage> self(this);
  AppPickerFieldArgs state;
  state.label = QStringLiteral("استان");
  state.placeholder = QStringLiteral("انتخاب استان");
  auto* stateField = new AppPickerField(state);
  stateField->setObjectName(QStringLiteral("roleWizardState"));
  connect(stateField, &AppPickerField::tapped, this, [self] {
    if (self) self->pickState();
  });
  AppPickerFieldArgs city;
  city.label = QStringLiteral("شهر");
  auto* cityField = new AppPickerField(city);
  cityField->setObjectName(QStringLiteral("roleWizardCity"));
  connect(cityField, &AppPickerField::tapped, this, [self] {
    if (self) self->pickCity();
  });
  // Both pointers must be set before refreshCities(), which fills in the values, the placeholder
  // and the enabled state; with null pointers it would do nothing.
  stateField_ = stateField;
  cityField_ = cityField;
  refreshCities();
  // The latitude alone decides the label, because setAddress() stores the coordinates only as a
  // pair.
  auto* locate = new AppButton(f.latitude ? QStringLiteral("موقعیت ثبت شد؛ تغییر روی نقشه") : QStringLiteral("مشخص کردن موقعیت روی نقشه"),
                               AppButtonVariant::secondary, AppButtonSize::large);
  locate->setIcon(AppIcon::mapPin);
  locate->setObjectName(QStringLiteral("roleWizardLocate"));
  connect(locate, &AppButton::pressed, this, [self] {
    if (self) self->pickAddress();
  });
  locationButton_ = locate;
  return frame(t.locationHeading, t.locationHint,
               {stateField, cityField, field(QStringLiteral("roleWizardAddress"), QStringLiteral("نشانی"), QStringLiteral("خیابان، پلاک، طبقه"), &f.address, 2),
                locate});
}

QWidget* RoleProfileWizardPage::methodStep() {
  const RolePanelDescriptor& d = model_->descriptor();
  const RoleWizardTexts& t = model_->texts();
  RoleProfileForm& f = model_->editForm();
  QPointer<RoleProfileWizardPage> self(this);

  auto* zoneSlot = new QWidget;
  auto* zoneLayout = new QVBoxLayout(zoneSlot);
  zoneLayout->setContentsMargins(0, 0, 0, 0);
  // Set before refreshZones() is called below, which needs both the slot and its layout.
  zoneSlot_ = zoneSlot;

  QList<QWidget*> switches;
  for (const RoleMethodSwitch& s : t.switches) {
    auto* tile = new AppSwitchTile(s.title, f.method(s.key), s.onText, s.offText);
    tile->setObjectName(QStringLiteral("roleWizardMethod_") + s.wireKey);
    switches.append(tile);
    // The boarding capacity sits directly under the in-person switch it depends on and is visible
    // only while that is on. Hiding it does not clear the number in the form.
    if (d.trainingBoarding && s.key == RoleModeKey::inPerson) {
      AppTextField* capacity = field(QStringLiteral("roleWizardBoardingCapacity"), QStringLiteral("ظرفیت پانسیون (تعداد پت مقیم همزمان)"),
                                     QStringLiteral("0"), &f.boardingCapacity, 1, false, true);
      capacity->setHelperText(QStringLiteral("حداکثر چند پت همزمان در پانسیون می‌مانند. ۰ یعنی محدودیت ندارد."));
      capacity->setVisible(f.inVenue);
      capacityField_ = capacity;
      switches.append(capacity);
    }
    // The form is changed first, because refreshZones() reads atHome from it to show or hide the
    // zone part. The key is copied, as `s` is only valid inside the loop.
    connect(tile, &AppSwitchTile::changed, this, [self, key = s.key](bool on) {
      if (!self) return;
      self->model_->editForm().setMethod(key, on);
      if (key == RoleModeKey::inPerson && self->capacityField_) self->capacityField_->setVisible(on);
      if (key == RoleModeKey::atHome) self->refreshZones();
    });
  }
  auto* methods = new AppCard(column(switches));
  refreshZones();

  auto* minus = new AppIconButton(AppIcon::minus, QStringLiteral("کم کردن"));
  minus->setObjectName(QStringLiteral("roleWizardMaxPetsMinus"));
  auto* plus = new AppIconButton(AppIcon::plus, QStringLiteral("افزودن"));
  plus->setObjectName(QStringLiteral("roleWizardMaxPetsPlus"));
  auto* value = new AppText(faNumber(double(f.maxPets)), AppTextStyles::size16.c(AppColors::textPrimary));
  value->setObjectName(QStringLiteral("roleWizardMaxPets"));
  value->setAlignment(Qt::AlignCenter);
  value->setMinimumWidth(48);
  maxPetsValue_ = value;
  // Minus is enabled from 1 upwards, and step() keeps that rule after each press.
  minus->setEnabled(f.maxPets >= 1);
  const auto step = [self, minus](int by) {
    if (!self) return;
    RoleProfileForm& form = self->model_->editForm();
    // Never falls below 0, which the card's text explains as no overall limit. From 1, a press on
    // minus gives 0 and disables the button; from 0, plus gives 1 and enables it again.
    form.maxPets = std::max<qint64>(0, form.maxPets + by);
    if (self->maxPetsValue_) self->maxPetsValue_->setText(faNumber(double(form.maxPets)));
    minus->setEnabled(form.maxPets >= 1);
  };
  connect(minus, &AppIconButton::pressed, this, [step] { step(-1); });
  connect(plus, &AppIconButton::pressed, this, [step] { step(1); });
  auto* counter = new QWidget;
  auto* counterLayout = new QHBoxLayout(counter);
  counterLayout->setContentsMargins(0, 0, 0, 0);
  counterLayout->addWidget(minus);
  counterLayout->addWidget(value);
  counterLayout->addWidget(plus);
  counterLayout->addStretch(1);
  auto* capacityCard = new AppCard(column({new AppText(t.capacityTitle, AppTextStyles::size14.c(AppColors::textPrimary)),
                                           new AppText(QStringLiteral("چند حیوان را همزمان می‌پذیرید؟ (۰ = سقف کلی ندارم؛ هر بازه‌ی ساعت کاری ظرفیت خودش را دارد)"),
                                                       AppTextStyles::size12.c(AppColors::textMuted), 3),
                                           counter}));

  auto* facilities = new AppFlow(AppSpacing::sm);
  // Each row ties a chip to a bool of the form through a member pointer, so one handler serves
  // them all. A new facility needs a row here and a flag in RoleProfileForm.
  const struct {
    const char* name;
    QString label;
    bool RoleProfileForm::*flag;
  } chips[] = {{"roleWizardParking", QStringLiteral("پارکینگ"), &RoleProfileForm::parking},
               {"roleWizardWaitingRoom", QStringLiteral("اتاق انتظار"), &RoleProfileForm::waitingRoom},
               {"roleWizardCamera", QStringLiteral("دوربین مداربسته"), &RoleProfileForm::camera}};
  for (const auto& c : chips) {
    auto* chip = new AppChoiceChip(c.label, f.*(c.flag), AppColors::brand);
    chip->setObjectName(QLatin1String(c.name));
    // The flag's member pointer is copied into the handler because this table is gone when the
    // function returns.
    connect(chip, &AppChoiceChip::tapped, this, [self, chip, flag = c.flag] {
      if (!self) return;
      RoleProfileForm& form = self->model_->editForm();
      form.*flag = !(form.*flag);
      chip->setSelected(form.*flag);
    });
    facilities->add(chip);
  }
  QWidget* pets = nullptr;
  // Without a pet list, after an empty answer for example, there is nothing to choose from and the
  // field is left out; the ids already in the form stay untouched.
  if (!model_->pets().isEmpty()) {
    AppPickerFieldArgs args;
    args.label = QStringLiteral("چه حیواناتی را می‌پذیرید؟");
    args.placeholder = QStringLiteral("انتخاب نوع حیوان");
    args.value = petNames(model_->pets(), f.petIds);
    args.helperText = petsHelper(f.petIds);
    auto* petsField = new AppPickerField(args);
    petsField->setObjectName(QStringLiteral("roleWizardPets"));
    connect(petsField, &AppPickerField::tapped, this, [self] {
      if (self) self->pickPets();
    });
    petsField_ = petsField;
    pets = petsField;
  }
  return frame(QStringLiteral("خدمت را چگونه ارائه می‌دهید؟"), QStringLiteral("حداقل یک روش را فعال کنید. هر کدام را که انجام نمی‌دهید خاموش بگذارید."),
               {methods, zoneSlot, capacityCard, new AppText(QStringLiteral("امکانات"), AppTextStyles::size14.c(AppColors::textPrimary)), facilities,
                pets});
}

// Binds each field directly to the form. The addresses on the web are set left to right, and the
// year opens the number keyboard but is kept as text like the rest.
QWidget* RoleProfileWizardPage::rulesStep() {
  const RoleWizardTexts& t = model_->texts();
  RoleProfileForm& f = model_->editForm();
  return frame(QStringLiteral("توضیحات و قوانین (اختیاری)"),
               QStringLiteral("می‌توانید این مرحله را رد کنید، ولی توضیح و قوانین روشن، اعتماد مشتری را بیشتر می‌کند."),
               {field(QStringLiteral("roleWizardDescription"), t.aboutLabel, QStringLiteral("سابقه، تجهیزات، تخصص‌ها"), &f.description, 4),
                field(QStringLiteral("roleWizardRegulations"), QStringLiteral("قوانین"),
                      QStringLiteral("مثال: حیوان باید واکسینه باشد؛ تأخیر بیش از ۱۵ دقیقه نوبت را لغو می‌کند"), &f.regulations, 4),
                field(QStringLiteral("roleWizardYear"), QStringLiteral("سال تأسیس یا سابقه"), QStringLiteral("سال شروع فعالیت؛ مثال: 1395"), &f.year, 1,
                      false, true),
                field(QStringLiteral("roleWizardLicense"), QStringLiteral("شماره‌ی مجوز"), QStringLiteral("اختیاری"), &f.license),
                field(QStringLiteral("roleWizardInstagram"), QStringLiteral("نشانی اینستاگرام"), QStringLiteral("https://instagram.com/…"), &f.instagram, 1,
                      true),
                field(QStringLiteral("roleWizardWebsite"), QStringLiteral("وب‌سایت"), QStringLiteral("https://…"), &f.website, 1, true)});
}

// Shows the form as plain rows. The rows are copies made while building; since showStep() builds
// the step anew on each entry, changes made on an earlier step appear after returning.
QWidget* RoleProfileWizardPage::reviewStep() {
  const RolePanelDescriptor& d = model_->descriptor();
  const RoleWizardTexts& t = model_->texts();
  const RoleProfileForm& f = model_->form();
  ReviewHeaderArgs header;
  header.name = f.name.trimmed();
  header.subtitle = f.summary.trimmed();
  header.imageBytes = model_->pickedBytes().value_or(QByteArray());
  // A newly picked picture wins; the stored address is used only when there are no picked bytes.
  header.imageUrl = header.imageBytes.isEmpty() ? model_->imageUrl().value_or(QString()) : QString();
  header.icon = AppIcon::paw;
  auto* head = new ReviewHeader(header);
  head->setObjectName(QStringLiteral("roleWizardReviewHeader"));
  const auto section = [this](const QString& title, AppIcon icon, QList<ReviewRow> rows, int step) {
    auto* s = new ReviewSection(title, icon, std::move(rows));
    s->setObjectName(QStringLiteral("roleWizardReview%1").arg(step));
    // The edit action leads back to the step with this number. It lies before the review, so
    // goTo() moves there without validating.
    connect(s, &ReviewSection::editRequested, this, [this, step] { model_->goTo(step); });
    return s;
  };
  QList<ReviewRow> method;
  if (d.centreTypes) method.append({QStringLiteral("نوع مرکز"), roleCentreTypesLine(f)});
  method.append({QStringLiteral("روش‌ها"), roleMethodsLine(d, f)});
  // Zones are listed only with at-home service on, even if the form still holds some from before
  // it was switched off.
  if (f.atHome) method.append({QStringLiteral("محدوده خدمت"), roleZonesLine(f)});
  method.append({t.capacityReviewLabel, roleCapacityLine(f.maxPets)});
  method.append({QStringLiteral("امکانات"), roleFacilitiesLine(f)});
  method.append({QStringLiteral("حیوانات قابل پذیرش"), petNames(model_->pets(), f.petIds)});
  return frame(QStringLiteral("یک بار دیگر نگاه کنید"),
               QStringLiteral("همه‌ی اطلاعاتی که وارد کرده‌اید اینجاست. اگر چیزی درست نیست، «ویرایش» همان بخش را بزنید؛ در غیر این صورت ثبت کنید."),
               {head,
                section(QStringLiteral("معرفی"), AppIcon::user,
                        {{QStringLiteral("نام"), f.name}, {QStringLiteral("شماره‌ی تماس"), f.phone}, {QStringLiteral("معرفی کوتاه"), f.summary}}, 0),
                section(QStringLiteral("موقعیت"), AppIcon::mapPin,
                        {{QStringLiteral("استان"), f.state ? f.state->label : QString()},
                         {QStringLiteral("شهر"), f.city ? f.city->label : QString()},
                         {QStringLiteral("نشانی"), f.address},
                         {QStringLiteral("موقعیت روی نقشه"), rolePointLine(f)}},
                        1),
                section(QStringLiteral("روش خدمت"), AppIcon::sliders, method, 2),
                section(QStringLiteral("توضیحات و قوانین"), AppIcon::document,
                        {{t.aboutLabel, f.description},
                         {QStringLiteral("قوانین"), f.regulations},
                         {QStringLiteral("سال تأسیس یا سابقه"), f.year},
                         {QStringLiteral("شماره‌ی مجوز"), f.license},
                         {QStringLiteral("اینستاگرام"), f.instagram},
                         {QStringLiteral("وب‌سایت"), f.website}},
                        3),
                new AppHint(t.reviewHint, AppHintTone::info)});
}

// Returns a factory for the router. It captures a pointer to the session, so the session must
// outlive the factory and its pages. Each call makes a new page without a parent, which the caller
// has to place, and the empty seams get their defaults in the constructor.
std::function<QWidget*(bool edit, int step, bool fromCompanion)> roleProfileWizardRoute(RolePanelSession& session) {
  RolePanelSession* s = &session;
  return [s](bool edit, int step, bool fromCompanion) -> QWidget* {
    return new RoleProfileWizardPage(*s, RoleWizardOptions{.edit = edit, .step = step, .fromCompanion = fromCompanion});
  };
}

}  // namespace brivel
