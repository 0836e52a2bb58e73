/*
 * Collects a training school's details over four wizard steps and sends them as one draft. Input
 * lives in the page's members and in the RulesController, and the step builders make fresh widgets
 * from them, so a step can be rebuilt without losing what was entered. load() fills the members
 * and takes the baseline for the unsaved-input check, render() creates the wizard once, and
 * showStep() swaps the step body. Moves forward pass through schoolWizardProblem(), and save()
 * runs the same checks again before it uploads and sends. Coroutines hold a QPointer to the page
 * and test it after a wait before they touch members, because the page may be destroyed meanwhile.
 */
#include "app/features/companion/presentation/pages/companion_school_wizard_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/app_address_field.h"
#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/motion/pressable.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_rules_editor.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/rules_controller.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/venue_wizard_parts.h"

namespace brivel {
namespace {

const QString kNotLoaded = QStringLiteral("مشخصات این مدرسه بارگذاری نشده است؛ برای ذخیره، اول آن را دوباره بارگذاری کنید.");

// Gives the pickers for state and city the text to show for an option.
QString optionName(const SchoolOption& option) { return option.name; }

}  // namespace

// Checks run in the order the fields appear and stop at the first failure, so the user sees one
// problem at a time. With no picture and no name, for example, only the picture is asked for.
std::optional<QString> schoolWizardProblem(int step, const SchoolWizardFields& f) {
  switch (step) {
    case 0:
      if (!f.hasPicture) return QStringLiteral("تصویر مدرسه را انتخاب کنید.");
      if (f.name.trimmed().isEmpty()) return QStringLiteral("نام مدرسه را وارد کنید.");
      return std::nullopt;
    case 1:
      if (!f.stateChosen || !f.cityChosen) return QStringLiteral("استان و شهر را انتخاب کنید.");
      if (f.address.trimmed().isEmpty()) return QStringLiteral("نشانی مدرسه را وارد کنید.");
      // Tests that both coordinates are present, not their values: a latitude of 0.0 counts as
      // set.
      if (!f.latitude || !f.longitude) return kSchoolPointText;
      return std::nullopt;
    case 2:
      if (f.rules.isEmpty()) return QStringLiteral("حداقل یک قانون بنویسید.");
      return std::nullopt;
    // The review step has no fields of its own, so it has nothing to check.
    default: return std::nullopt;
  }
}

QString addSchoolTopic(const QString& description, const QString& topic) {
  const QString trimmed = description.trimmed();
  // The description goes back untrimmed here, so addTopic() can compare it with the old text and
  // see that nothing changed. The match is a plain substring search: a topic inside a longer
  // sentence counts as already there.
  if (trimmed.contains(topic)) return description;
  return trimmed.isEmpty() ? topic : trimmed + QStringLiteral("، ") + topic;
}

// Seams left empty by the caller get the real router, pickers and dialogs here; ones that are set
// stay as given. This has to come before load() and before a step is shown, since the page's
// methods call the seams without testing them.
CompanionSchoolWizardPage::CompanionSchoolWizardPage(int id, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                                     CompanionSchoolWizardSeams seams, QWidget* parent)
    : QWidget(parent),
      id_(id),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)),
      rules_(new RulesController(this)) {
  setObjectName(QStringLiteral("companionSchoolWizardPage"));
  // Copied so that the exit lambda does not capture the page and can run without it.
  const int routeId = id_;
  if (!seams_.exit)
    seams_.exit = [routeId](bool saved) {
      AppRouter& router = AppRouter::router();
      // With a page beneath, the result is handed back by pop. Otherwise the route decides: id 0
      // goes to "/school" and id 7 to "/school/detail/7".
      if (router.canPop())
        router.pop(saved);
      else
        router.go(routeId < 1 ? QStringLiteral("/school") : QStringLiteral("/school/detail/") + QString::number(routeId));
    };
  if (!seams_.pickImage)
    seams_.pickImage = [](QWidget* context) { return pickAndCropImage(context, AppImageCropPreset::landscape, QStringLiteral("برش تصویر مدرسه")); };
  if (!seams_.pickAddress) seams_.pickAddress = showBrivelAddressPicker;
  QPointer<CompanionSchoolWizardPage> guarded(this);
  // The guard asks through a QPointer, so after the page is gone it gets false, meaning nothing is
  // left to lose.
  guardUnsavedInput(this, [guarded] { return guarded && guarded->hasUnsavedInput(); });
  if (!seams_.support)
    seams_.support = [](QWidget* contextWidget, QString message) -> QCoro::Task<void> {
      // The widget may be destroyed while the dialog is open, so it is tested again before the
      // call is started.
      QPointer<QWidget> context(contextWidget);
      const ConfirmArgs ask{QStringLiteral("ثبت مدرسه ممکن نیست"), message, QStringLiteral("تماس با پشتیبانی"), false};
      const bool call = co_await confirmAppAction(contextWidget, ask);
      if (context && call) callBrivelSupport(context);
    };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The returned task is dropped on purpose: a QCoro task starts at once and keeps running without
  // an owner. The constructor returns at the first real wait, with loading_ still true.
  load();
}

CompanionSchoolWizardPage::~CompanionSchoolWizardPage() = default;

QString CompanionSchoolWizardPage::name() const { return name_; }
QString CompanionSchoolWizardPage::description() const { return description_; }

// Snapshot for schoolWizardProblem(). A picture already stored with the school counts as much as a
// newly picked one, so an edit need not pick one again.
SchoolWizardFields CompanionSchoolWizardPage::fields() const {
  SchoolWizardFields f;
  f.hasPicture = newPicture_.has_value() || existingPictureId_.has_value();
  f.name = name_;
  f.stateChosen = state_.has_value();
  f.cityChosen = city_.has_value();
  f.address = address_;
  f.latitude = latitude_;
  f.longitude = longitude_;
  f.rules = rules_->rules();
  return f;
}

// Builds the draft both for sending and for comparing with the baseline. Missing values become 0;
// save() sends a draft only after the checks have found a state, a city and both coordinates. The
// id is that of the loaded school, or 0 for a new one.
SchoolDraft CompanionSchoolWizardPage::currentDraft() const {
  SchoolDraft draft;
  draft.id = loaded_ ? loaded_->id : 0;
  draft.name = name_;
  draft.description = description_;
  draft.address = address_;
  draft.rules = rules_->text();
  draft.stateId = state_ ? int(state_->id) : 0;
  draft.cityId = city_ ? int(city_->id) : 0;
  draft.latitude = latitude_.value_or(0);
  draft.longitude = longitude_.value_or(0);
  // Holds the stored picture only. A newly picked one has no id until it is uploaded, so save()
  // puts that id in, and hasUnsavedInput() looks at newPicture_ separately.
  draft.pictureId = existingPictureId_;
  return draft;
}

bool CompanionSchoolWizardPage::hasUnsavedInput() const {
  // There is nothing to compare before a load has succeeded, and after a save the fields still
  // differ from the baseline although they are stored, hence saved_.
  if (loading_ || saved_ || !baseline_) return false;
  return newPicture_.has_value() || currentDraft() != *baseline_;
}

QString CompanionSchoolWizardPage::submitLabel() const { return editing() ? QStringLiteral("ذخیره\u200cی مدرسه") : QStringLiteral("ثبت مدرسه"); }

// Results are gathered in locals and applied together at the end, so a failure halfway, such as
// states() throwing after the school arrived, leaves the fields and baseline as they were. The
// local shared_ptr keeps the repository alive if the page is destroyed during a wait.
QCoro::Task<void> CompanionSchoolWizardPage::load() {
  QPointer<CompanionSchoolWizardPage> self(this);
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  const int id = id_;
  std::optional<CompanionSchool> school;
  QList<SchoolOption> states;
  QList<SchoolOption> cities;
  std::exception_ptr failure;
  try {
    if (id >= 1) school = co_await repository->loadSchool(id);
    states = co_await repository->states();
    // Cities belong to a state, so a new school, or one with no state id, starts with an empty
    // list.
    if (school && school->stateId > 0) cities = co_await repository->cities(school->stateId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  loading_ = false;
  if (failure) {
    message_ = schoolErrorText(failure);
    // The wizard is shown even after a failure, with the error in it. loaded_ stays empty, and for
    // an edit that makes save() refuse and the review step offer a reload.
    render();
    co_return;
  }
  loaded_ = school;
  stateOptions_ = states;
  cities_ = cities;
  if (school) {
    name_ = school->name;
    description_ = school->description;
    address_ = school->address;
    latitude_ = school->latitude;
    longitude_ = school->longitude;
    rules_->setText(school->regulations);
    existingPictureId_ = school->pictureId;
    existingPictureUrl_ = school->pictureUrl;
    // The draft needs the whole option, name included, so the ids are looked up in the lists. An
    // id found in neither list leaves the choice empty, and the location step then asks for it.
    for (const SchoolOption& s : stateOptions_)
      if (s.id == school->stateId && !state_) state_ = s;
    for (const SchoolOption& c : cities_)
      if (c.id == school->cityId && !city_) city_ = c;
  }
  // Taken from the fields after they are filled, not from the school itself, so both sides of the
  // later comparison go through the same conversions. A state id without a matching option is 0 on
  // both sides and does not count as a change.
  baseline_ = currentDraft();
  message_.reset();
  render();
}

// Changes the error line without rebuilding the step, so focus and cursor stay where they are. Use
// showStep() instead when the step itself has to change.
void CompanionSchoolWizardPage::setMessage(std::optional<QString> message) {
  message_ = std::move(message);
  if (wizard_) wizard_->setError(message_.value_or(QString()));
}

void CompanionSchoolWizardPage::render() {
  auto* states = static_cast<AppPageStates*>(states_);
  if (loading_) return;
  // Built on the first render only; a reload comes back here and just refreshes the current step,
  // so the signals are connected once.
  if (!wizard_) {
    wizard_ = new AppWizard(kSchoolWizardSteps);
    wizard_->setObjectName(QStringLiteral("schoolWizard"));
    wizard_->setStepTapsEnabled(true);
    connect(wizard_, &AppWizard::nextRequested, this, [this] { next(); });
    connect(wizard_, &AppWizard::backRequested, this, [this] { back(); });
    connect(wizard_, &AppWizard::stepTapped, this, [this](int index) {
      // Leaving the step is blocked while a save runs, as in back().
      if (!saving_) goTo(index);
    });
    states->showContent(wizard_);
  }
  showStep();
}

// Rebuilds the body of the current step from the members and passes label, busy state and error to
// the wizard. Widgets of the earlier body are replaced, so a change that should keep the focus
// goes through a refresh method instead.
void CompanionSchoolWizardPage::showStep() {
  if (!wizard_) return;
  QWidget* body = nullptr;
  switch (step_) {
    case 0: body = introStep(); break;
    case 1: body = locationStep(); break;
    case 2: body = rulesStep(); break;
    default: body = reviewStep(); break;
  }
  wizard_->setNextLabel(step_ == 3 ? std::optional<QString>(submitLabel()) : std::nullopt);
  wizard_->setBusy(saving_);
  wizard_->setError(message_.value_or(QString()));
  wizard_->setStep(step_, body);
}

// Going back is free; going forward checks each step passed over and stops at the first incomplete
// one. A jump from step 0 to 3 with no city chosen passes step 0, fails step 1 and lands there
// with its message.
void CompanionSchoolWizardPage::goTo(int target) {
  target = std::clamp(target, 0, 3);
  const SchoolWizardFields f = fields();
  for (int s = step_; s < target; ++s) {
    if (const std::optional<QString> problem = schoolWizardProblem(s, f)) {
      step_ = s;
      message_ = problem;
      showStep();
      return;
    }
  }
  // Focus is taken from the field while it still exists, before showStep() replaces the body.
  // Focus outside this page is left alone.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  step_ = target;
  message_.reset();
  showStep();
}

// The review step has no check of its own, so from step 3 control goes on to save().
QCoro::Task<void> CompanionSchoolWizardPage::next() {
  if (saving_) co_return;
  if (const std::optional<QString> problem = schoolWizardProblem(step_, fields())) {
    setMessage(problem);
    co_return;
  }
  if (step_ < 3) {
    goTo(step_ + 1);
    co_return;
  }
  co_await save();
}

void CompanionSchoolWizardPage::back() {
  if (saving_) return;
  if (step_ == 0) {
    // Leaves without a save; exit gets false so the page beneath knows nothing was stored.
    seams_.exit(false);
    return;
  }
  goTo(step_ - 1);
}

QCoro::Task<void> CompanionSchoolWizardPage::save() {
  if (saving_) co_return;
  QPointer<CompanionSchoolWizardPage> self(this);
  // An edit whose school never loaded is not sent as a new school.
  if (id_ >= 1 && !loaded_) {
    setMessage(kNotLoaded);
    showStep();
    co_return;
  }
  // Checked again from the start, because save() can be called from any step and a reload may have
  // changed the fields. Empty rules, for example, bring the user back to step 2. An edit also
  // names the step in the message; a new school gets the bare problem text.
  const SchoolWizardFields f = fields();
  for (int s = 0; s < 3; ++s) {
    if (const std::optional<QString> problem = schoolWizardProblem(s, f)) {
      step_ = s;
      message_ = editing() ? QStringLiteral("برای ذخیره\u200cی مدرسه، مرحله\u200cی «") + kSchoolWizardSteps[s] + QStringLiteral("» کامل نیست: ") + *problem : *problem;
      showStep();
      co_return;
    }
  }
  // Set before showStep(), which reads it to mark the wizard busy and to build the input fields
  // disabled.
  saving_ = true;
  message_.reset();
  showStep();
  // Everything needed after the waits is copied here, so the upload and the save can finish even
  // if the page is destroyed meanwhile.
  std::shared_ptr<SchoolWrites> writes = writes_;
  const bool fresh = !editing();
  SchoolDraft draft = currentDraft();
  const std::optional<AppCroppedImage> picture = newPicture_;
  std::optional<int> uploaded = uploadedPictureId_;
  // Kept for after the handler, since C++ does not allow co_await inside a catch block and the
  // support dialog below is awaited.
  std::exception_ptr failure;
  try {
    if (picture && !uploaded) {
      uploaded = co_await writes->uploadSchoolPicture(picture->bytes, picture->name);
      // Stored right after the upload, before the school is sent. If the upload returns 41 and
      // saveSchool() then fails, the retry finds 41 here, skips the upload and sends the same id.
      if (self) self->uploadedPictureId_ = uploaded;
    }
    if (uploaded) draft.pictureId = uploaded;
    co_await writes->saveSchool(draft);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  if (!failure) {
    // Must be set before exit, or the leave guard would still see the fields as unsaved and ask
    // the user about leaving.
    saved_ = true;
    showAppToast(this, fresh ? QStringLiteral("مدرسه ثبت شد و پس از تأیید بریول فعال می\u200cشود.") : QStringLiteral("مشخصات مدرسه ذخیره شد."), ToastType::success);
    seams_.exit(true);
    co_return;
  }
  const QString text = schoolErrorText(failure, fresh ? QStringLiteral("ثبت مدرسه انجام نشد.") : QStringLiteral("ذخیره\u200cی مدرسه انجام نشد."));
  message_ = text;
  showStep();
  // Decided by the wording of the error: a text that mentions support also opens the support
  // dialog. Changing those texts changes when the dialog appears. The callable is copied because
  // the page, and seams_ with it, may go while the dialog is open.
  if (text.contains(QStringLiteral("پشتیبان"))) {
    std::function<QCoro::Task<void>(QWidget*, QString)> support = seams_.support;
    co_await support(this, text);
  }
}

QCoro::Task<void> CompanionSchoolWizardPage::pickImage() {
  if (saving_) co_return;
  QPointer<CompanionSchoolWizardPage> self(this);
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget*)> pick = seams_.pickImage;
  const std::optional<AppCroppedImage> picked = co_await pick(this);
  // A cancelled pick keeps the earlier picture and its upload id.
  if (!self || !picked) co_return;
  newPicture_ = picked;
  uploadedPictureId_.reset();  // another picture: it is uploaded on the next save
  // On the first step the cover is updated in place, so a name being typed keeps its focus. Where
  // no cover exists, the step is rebuilt.
  if (picture_) picture_->setBytes(picked->bytes);
  else showStep();
}

// Clears the city first, since it belongs to the former state; picking the same state again clears
// it too.
QCoro::Task<void> CompanionSchoolWizardPage::chooseState(SchoolOption state) {
  QPointer<CompanionSchoolWizardPage> self(this);
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  state_ = state;
  city_.reset();
  cities_.clear();
  // A ticket for this request, not the load() method. If state A gets 1 and state B then gets 2,
  // A's answer finds 2 in cityLoads_ and is dropped, even when it arrives last or failed.
  const quint64 load = ++cityLoads_;
  // Shows the new state at once, with the city field disabled until its list arrives.
  refreshCity();
  QList<SchoolOption> cities;
  bool failed = false;
  try {
    cities = co_await repository->cities(state.id);
  } catch (...) {
    failed = true;
  }
  // Only the cities of the state chosen last apply.
  if (!self || load != self->cityLoads_) co_return;
  if (failed)
    setMessage(QStringLiteral("فهرست شهرها دریافت نشد."));
  else
    cities_ = cities;
  refreshCity();
}

QCoro::Task<void> CompanionSchoolWizardPage::pickState() {
  QPointer<CompanionSchoolWizardPage> self(this);
  const QList<SchoolOption> options = stateOptions_;
  const std::optional<PickerResult<SchoolOption>> picked = co_await showAppPicker<SchoolOption>(this, options, optionName, QStringLiteral("انتخاب استان"), state_);
  // Closing the picker, or a result without a value, leaves the state and city untouched.
  if (!self || !picked || !picked->value) co_return;
  co_await chooseState(*picked->value);
}

QCoro::Task<void> CompanionSchoolWizardPage::pickCity() {
  QPointer<CompanionSchoolWizardPage> self(this);
  const QList<SchoolOption> options = cities_;
  const std::optional<PickerResult<SchoolOption>> picked = co_await showAppPicker<SchoolOption>(this, options, optionName, QStringLiteral("انتخاب شهر"), city_);
  if (!self || !picked || !picked->value) co_return;
  city_ = *picked->value;
  refreshCity();
}

QCoro::Task<void> CompanionSchoolWizardPage::pickAddress() {
  if (saving_) co_return;
  QPointer<CompanionSchoolWizardPage> self(this);
  auto pick = seams_.pickAddress;
  // Address and point are copied so the picker opens on the values of this moment.
  const QString address = address_;
  const std::optional<double> latitude = latitude_, longitude = longitude_;
  const std::optional<BrivelAddressPickResult> result = co_await pick(this, address, latitude, longitude);
  if (!self || !result) co_return;
  address_ = result->address;
  // A result without a point keeps the point there was.
  if (!(result->latitude == 0 && result->longitude == 0)) {
    latitude_ = result->latitude;
    longitude_ = result->longitude;
  }
  // The field exists only while the location step is shown; elsewhere the members alone are
  // updated.
  if (addressField_) addressField_->setValue(address_);
  refreshPoint();
}

// Only adds: tapping a chip whose topic is already in the text does nothing and does not remove
// it.
void CompanionSchoolWizardPage::addTopic(const QString& topic) {
  const QString next = addSchoolTopic(description_, topic);
  if (next == description_) return;
  // Set before the field's text, so a change signal from setText() would only write the same value
  // back.
  description_ = next;
  if (auto* field = findChild<AppTextField*>(QStringLiteral("schoolWizardDescription"))) {
    field->setText(description_);
    // Puts the cursor after the added topic, so typing goes on from there.
    if (QPlainTextEdit* edit = field->textEdit()) edit->moveCursor(QTextCursor::End);
  }
  refreshTopics();
}

// Updates both pickers of the location step in place. Without a city field that step is not on
// screen and there is nothing to update.
void CompanionSchoolWizardPage::refreshCity() {
  if (!cityField_) return;
  cityField_->setValue(city_ ? city_->name : QString());
  cityField_->setPlaceholder(state_ ? QStringLiteral("انتخاب شهر") : QStringLiteral("اول استان را انتخاب کنید"));
  // An empty list means no state yet, a request still running or a failed one; in all three there
  // is nothing to pick from.
  cityField_->setEnabled(!cities_.isEmpty());
  if (auto* stateField = findChild<AppPickerField*>(QStringLiteral("schoolWizardState"))) stateField->setValue(state_ ? state_->name : QString());
}

// Shows exactly one of the two hints; one coordinate alone counts as no point.
void CompanionSchoolWizardPage::refreshPoint() {
  const bool set = latitude_ && longitude_;
  if (pointMissing_) pointMissing_->setVisible(!set);
  if (pointSet_) pointSet_->setVisible(set);
}

// Chip i stands for kSchoolTopics[i], an order rulesStep() sets up. Selection is read from the
// text itself, so typing a topic by hand selects its chip and deleting it clears the chip.
void CompanionSchoolWizardPage::refreshTopics() {
  for (int i = 0; i < topicChips_.size() && i < kSchoolTopics.size(); ++i)
    if (topicChips_[i]) topicChips_[i]->setSelected(description_.contains(kSchoolTopics[i]));
}

QWidget* CompanionSchoolWizardPage::introStep() {
  QPointer<CompanionSchoolWizardPage> self(this);
  auto* cover = new PansionCoverPicture(PansionCoverArgs{.radius = 16, .tint = AppColors::brand, .icon = AppIcon::imagePlus, .iconSize = 26,
                                                         .caption = QStringLiteral("افزودن تصویر مدرسه")});
  cover->setObjectName(QStringLiteral("schoolWizardPicture"));
  cover->setFixedHeight(176);
  if (newPicture_)
    cover->setBytes(newPicture_->bytes);
  else
    cover->setUrl(existingPictureUrl_);
  // Kept so pickImage() can show a new picture without rebuilding the step.
  picture_ = cover;
  auto* tile = new Pressable(cover, [self] {
    if (self) self->pickImage();
  });
  tile->setObjectName(QStringLiteral("schoolWizardPictureTile"));
  auto* hint = new AppText(QStringLiteral("یک عکس روشن از فضای مدرسه انتخاب کنید"), AppTextStyles::size12.c(AppColors::textMuted));
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام مدرسه");
  nameArgs.hint = QStringLiteral("مثال: مدرسه\u200cی تربیت سگ بریول");
  auto* name = new AppTextField(nameArgs);
  name->setObjectName(QStringLiteral("schoolWizardName"));
  name->setText(name_);
  name->setEnabled(!saving_);
  // Stored on each change, because the widget is discarded when the step is left.
  connect(name, &AppTextField::changed, this, [this](const QString& text) { name_ = text; });
  return wizardColumn({wizardCard({wizardTitle(QStringLiteral("مدرسه\u200cی شما را چطور معرفی کنیم؟"), QStringLiteral("تصویر و نام مدرسه اولین چیزی است که صاحبان پت می\u200cبینند.")),
                                   tile, hint, name})});
}

QWidget* CompanionSchoolWizardPage::locationStep() {
  QPointer<CompanionSchoolWizardPage> self(this);
  AppPickerFieldArgs stateArgs;
  stateArgs.label = QStringLiteral("استان");
  stateArgs.placeholder = QStringLiteral("انتخاب استان");
  stateArgs.value = state_ ? state_->name : QString();
  auto* stateField = new AppPickerField(stateArgs);
  stateField->setObjectName(QStringLiteral("schoolWizardState"));
  // The picker runs as a detached coroutine; the guard covers a tap that arrives after the page is
  // gone.
  connect(stateField, &AppPickerField::tapped, this, [self] {
    if (self) self->pickState();
  });
  AppPickerFieldArgs cityArgs;
  cityArgs.label = QStringLiteral("شهر");
  auto* cityField = new AppPickerField(cityArgs);
  cityField->setObjectName(QStringLiteral("schoolWizardCity"));
  connect(cityField, &AppPickerField::tapped, this, [self] {
    if (self) self->pickCity();
  });
  cityField_ = cityField;
  auto* address = new AppAddressField(QStringLiteral("نشانی و موقعیت روی نقشه"), address_, [self] {
    if (self) self->pickAddress();
  }, !saving_);
  address->setObjectName(QStringLiteral("schoolWizardAddress"));
  addressField_ = address;
  auto* missing = new AppHint(QStringLiteral("موقعیت دقیق مدرسه ثبت نشده؛ روی نشانی بزنید و نقطه را روی نقشه انتخاب کنید."), AppHintTone::warning);
  missing->setObjectName(QStringLiteral("schoolWizardPointMissing"));
  auto* set = new AppHint(QStringLiteral("موقعیت مدرسه روی نقشه ثبت شد."), AppHintTone::success);
  set->setObjectName(QStringLiteral("schoolWizardPointSet"));
  pointMissing_ = missing;
  pointSet_ = set;
  QWidget* column = wizardColumn({wizardCard({wizardTitle(QStringLiteral("مدرسه کجاست؟"), QStringLiteral("برای دوره\u200cهای حضوری، کاربران با همین نشانی به شما می\u200cرسند.")),
                                              stateField, cityField, address, missing, set})});
  // Sets the city's value, placeholder and enabled state, which cityArgs left out. The state field
  // already has its value from stateArgs, since the column is not yet part of the page when this
  // runs.
  refreshCity();
  refreshPoint();
  return column;
}

QWidget* CompanionSchoolWizardPage::rulesStep() {
  // The editor works on the page's own controller, so the rules outlive the editor and need no
  // change handler here.
  auto* editor = new AppRulesEditor(rules_, !saving_);
  editor->setObjectName(QStringLiteral("schoolWizardRules"));
  AppTextFieldArgs args;
  args.label = QStringLiteral("توضیحات مدرسه");
  args.hint = QStringLiteral("مثال: مدرسه\u200cای با مربیان دارای گواهی رفتارشناسی؛ دوره\u200cهای تربیت پایه و اجتماعی\u200cسازی بهصورت حضوری و آنلاین...");
  args.maxLines = 5;
  auto* description = new AppTextField(args);
  description->setObjectName(QStringLiteral("schoolWizardDescription"));
  description->setText(description_);
  description->setEnabled(!saving_);
  connect(description, &AppTextField::changed, this, [this](const QString& text) {
    description_ = text;
    refreshTopics();
  });
  auto* chips = new AppFlow(8);
  chips->setObjectName(QStringLiteral("schoolWizardTopics"));
  // Chips of an earlier build are dropped first; otherwise the new ones would be appended behind
  // them and no longer match their topic's index.
  topicChips_.clear();
  for (const QString& topic : kSchoolTopics) {
    auto* chip = new AppChoiceChip(topic, description_.contains(topic));
    connect(chip, &AppChoiceChip::tapped, this, [this, topic] { addTopic(topic); });
    topicChips_.append(chip);
    chips->add(chip);
  }
  return wizardColumn(
      {wizardCard({wizardTitle(QStringLiteral("قوانین شرکت در دوره\u200cها"),
                               QStringLiteral("هر قانون را در یک خط جدا بنویسید؛ مثلاً «کارت واکسیناسیون و حضور صاحب پت در جلسه\u200cی نخست الزامی است». برای قانون بعدی "
                                              "دکمه\u200cی افزودن را بزنید.")),
                   editor}),
       wizardCard({wizardTitle(QStringLiteral("درباره\u200cی مدرسه"),
                               QStringLiteral("این متن در صفحه\u200cی مدرسه به صاحبان پت نشان داده می\u200cشود. بنویسید چه دوره\u200cهایی دارید، مربیان چه تجربه\u200cای دارند و "
                                              "روش آموزش شما چیست. (اختیاری)")),
                   description, wizardSub(QStringLiteral("موضوعات رایج (برای افزودن به متن بزنید)")), chips})});
}

// Preview made from the current fields. Trimming here is for display only; the draft carries the
// text as entered.
QWidget* CompanionSchoolWizardPage::reviewStep() {
  auto* cover = new PansionCoverPicture(PansionCoverArgs{.radius = 10, .tint = AppColors::violet, .icon = AppIcon::school, .iconSize = 36});
  cover->setObjectName(QStringLiteral("schoolWizardPreview"));
  cover->setFixedHeight(140);
  if (newPicture_)
    cover->setBytes(newPicture_->bytes);
  else
    cover->setUrl(existingPictureUrl_);
  QStringList place;
  if (state_) place.append(state_->name);
  if (city_) place.append(city_->name);
  const QString shownName = name_.trimmed().isEmpty() ? QStringLiteral("نام مدرسه") : name_.trimmed();
  auto* previewName = new AppText(shownName, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  previewName->setObjectName(QStringLiteral("schoolWizardPreviewName"));
  QList<QWidget*> preview{cover, previewName};
  if (!place.isEmpty()) preview.append(new AppText(place.join(QStringLiteral("، ")), AppTextStyles::size12.c(AppColors::textSecondary)));
  const auto row = [](const QString& label, const QString& value) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new AppText(label, AppTextStyles::size12.c(AppColors::textMuted)));
    // The stretch of 1 gives the value the width the label leaves. An empty value shows a dash, so
    // the row does not look broken.
    line->addWidget(new AppText(value.isEmpty() ? QStringLiteral("—") : value, AppTextStyles::size13.c(AppColors::textPrimary), 3), 1);
    return box;
  };
  preview.append(row(QStringLiteral("نشانی"), address_.trimmed()));
  if (!description_.trimmed().isEmpty()) preview.append(row(QStringLiteral("درباره\u200cی مدرسه"), description_.trimmed()));
  QList<QWidget*> rules{wizardTitle(QStringLiteral("قوانین شرکت در دوره\u200cها"), QString())};
  for (const QString& rule : rules_->rules()) rules.append(new AppText(QStringLiteral("✓ ") + rule, AppTextStyles::size13.c(AppColors::textPrimary), 3));
  QList<QWidget*> parts{wizardTitle(QStringLiteral("همینطور دیده می\u200cشود"), QStringLiteral("اگر همه\u200cچیز درست است، «") + submitLabel() + QStringLiteral("» را بزنید.")),
                        wizardCard(preview), wizardCard(rules)};
  // For new schools only. An edit that failed to load is not editing() either, so the id is tested
  // as well; it gets the reload button below instead.
  if (!editing() && id_ < 1) {
    auto* hint = new AppHint(QStringLiteral("بعد از ثبت، مدرسه برای بررسی به بریول می\u200cرود و تا تأیید غیرفعال است. در این مدت می\u200cتوانید دوره\u200cها را آماده کنید."),
                             AppHintTone::info);
    hint->setObjectName(QStringLiteral("schoolWizardReviewHint"));
    parts.append(hint);
  }
  if (id_ >= 1 && !loaded_) {
    auto* reload = new AppButton(QStringLiteral("بارگذاری دوباره\u200cی مدرسه"), AppButtonVariant::secondary);
    reload->setObjectName(QStringLiteral("schoolWizardReload"));
    QPointer<CompanionSchoolWizardPage> self(this);
    connect(reload, &AppButton::pressed, this, [self] {
      // A reload that succeeds overwrites the name, description, address, point and rules typed so
      // far, but keeps a newly picked picture. It also sets loaded_, which lets save() go ahead
      // and removes this button on the next build.
      if (self) self->load();
    });
    parts.append(reload);
  }
  return wizardColumn(parts);
}

}  // namespace brivel
