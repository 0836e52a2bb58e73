/*
 * Shows an editor for one service, package, team member or boarding centre and hands the changed
 * draft to its view model. The view model loads the draft and the look-ups and signals changes;
 * render answers with a spinner, a load error or the form. On the first draft, initialize copies
 * its values into members and buildForm creates the fixed fields, once. The parts that depend on
 * changing choices live in slots, which fillSlots empties and refills. Saving runs validate, then
 * editedDraft, then the view model, and closes the sheet with true on success.
 * showCompanionEntityEditor is the entry point and sends boarding centres to the wizard page
 * instead.
 */
#include "app/features/companion/presentation/widgets/companion_entity_editor_sheet.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_editor_view_model.h"
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"
#include "app/features/companion/presentation/widgets/companion_module_sheets.h"
#include "app/features/companion/presentation/widgets/companion_option_search_sheet.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

constexpr int kEditorMaxWidth = 720;
constexpr int kEditorTwoColumns = 560;

// The noun used in the sheet's title and on the save button of a new entry.
QString editorNoun(CompanionModule module) {
  switch (module) {
    case CompanionModule::services: return QStringLiteral("خدمت");
    case CompanionModule::packages: return QStringLiteral("پکیج");
    case CompanionModule::team: return QStringLiteral("عضو تیم");
    case CompanionModule::pansions: return QStringLiteral("پانسیون");
    default: break;
  }
  return QStringLiteral("مورد");
}

// Empties a layout whose direct items are widgets; it does not descend into nested layouts, so
// wrap such content in a holder widget first. Deletion is deferred because a refill can run inside
// a signal of a widget being removed, as when a tapped service card leads to fillSlots. Hiding
// keeps the old widget from being painted until it is gone.
void editorClear(QVBoxLayout* layout) {
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// Side by side from 560 px, else one above the other.
class EditorTwoColumns : public QWidget {
 public:
  // The layout takes over both widgets, so callers may create them without a parent. Equal stretch
  // gives them equal shares of the row.
  EditorTwoColumns(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    layout_->addWidget(first, 1);
    layout_->addWidget(second, 1);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Decided by this widget's own width, not the window's: at 559 px the two are stacked with a
    // 16 px gap, at 560 px they sit side by side with 14 px.
    const bool wide = width() >= kEditorTwoColumns;
    layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(wide ? 14 : 16);
  }

 private:
  QBoxLayout* layout_;
};

QWidget* editorSwitch(const QString& label, bool value, std::function<void(bool)> onChanged, const QString& name, QWidget* parent) {
  auto* tile = new AppSwitchTile(label, value, QStringLiteral("فعال"), QStringLiteral("غیرفعال"), {}, parent);
  tile->setObjectName(name);
  QObject::connect(tile, &AppSwitchTile::changed, tile, [tile, onChanged](bool on) {
    // The tile is updated here because setFlag stores the value without redrawing the form.
    tile->setValue(on);
    onChanged(on);
  });
  return tile;
}

// Three states: no value means the invitation is unanswered, true that it was accepted, false that
// it was declined.
QWidget* editorInviteState(std::optional<bool> accepted, QWidget* parent) {
  // `!accepted` asks whether there is an answer at all; the answer itself is `*accepted`. The
  // order matters, since an empty optional must not be dereferenced.
  const AdaptiveColor tone = !accepted ? AppColors::warning : *accepted ? AppColors::success : AppColors::danger;
  auto* box = new CompanionTintBox(tone, 0.08, 0.3, 12, parent);
  box->setObjectName(QStringLiteral("editorInviteState"));
  box->contentLayout()->setContentsMargins(12, 10, 12, 10);
  auto* line = new QHBoxLayout;
  line->addWidget(new AppText(QStringLiteral("وضعیت دعوت"), AppTextStyles::size13.c(AppColors::textPrimary), 1, box), 1);
  line->addWidget(new AppIconView(!accepted ? AppIcon::clock : *accepted ? AppIcon::check : AppIcon::close, 16, tone, box));
  line->addWidget(new AppText(!accepted ? QStringLiteral("در انتظار پذیرش دعوت") : *accepted ? QStringLiteral("دعوت پذیرفته شده") : QStringLiteral("دعوت رد شده"),
                              AppTextStyles::size12.c(tone), 1, box));
  box->contentLayout()->addLayout(line);
  return box;
}

// The label of option `id`, or none.
std::optional<QString> editorLabelOf(const QList<CompanionLookupOption>& options, int id) {
  for (const CompanionLookupOption& o : options)
    if (o.id == id) return o.label;
  return std::nullopt;
}

}  // namespace

// The two ways out of the sheet, the picture picker and the router, are held as functions, so a
// caller can pass others without changing the editor.
CompanionEditorSeams CompanionEditorSeams::defaults() {
  CompanionEditorSeams seams;
  seams.pickPicture = [](QWidget* context) { return pickAndCropImage(context, AppImageCropPreset::square, QStringLiteral("برش تصویر پکیج")); };
  seams.push = [](QString location) { return AppRouter::router().push(std::move(location)); };
  return seams;
}

// A null repository is replaced by the default one. The view model is built from the member
// repository_, the parameter having been moved from, so repository_ must stay declared before
// viewModel_ in the class.
CompanionEntityEditorSheet::CompanionEntityEditorSheet(CompanionModule module, int id, std::shared_ptr<CompanionRepository> repository,
                                                       CompanionEditorSeams seams, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      seams_(std::move(seams)),
      module_(module),
      id_(id),
      viewModel_(new CompanionEditorViewModel(repository_, module, id, this)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("companionEntityEditor"));
  column_->setContentsMargins(16, 4, 16, 16);
  column_->setSpacing(14);
  // Connected ahead of load so that none of its signals is missed. The render in between puts the
  // spinner up first.
  connect(viewModel_, &CompanionEditorViewModel::changed, this, &CompanionEntityEditorSheet::render);
  render();
  viewModel_->load();
}

CompanionEntityEditorSheet::~CompanionEntityEditorSheet() = default;

// Null when the current module's form has no field under this key.
AppTextField* CompanionEntityEditorSheet::field(const QString& key) const { return fields_.value(key); }

// Runs on every change signal of the view model. Without a draft it rebuilds the placeholder; with
// one it creates the form the first time and afterwards refreshes only the slots.
void CompanionEntityEditorSheet::render() {
  const std::optional<CompanionEntityDraft>& draft = viewModel_->draft();
  if (!draft) {
    editorClear(column_);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("editorLoading"));
    holder->setFixedHeight(300);
    auto* inner = new QVBoxLayout(holder);
    // Having neither a load under way nor an error is the state of the constructor's first render,
    // before load is called, so it also counts as loading.
    if (viewModel_->isLoading() || !viewModel_->error()) {
      inner->addWidget(new AppSpinner(26, 2.5, AppColors::brand, holder), 0, Qt::AlignCenter);
    } else {
      // The draft could not be read: its error and a retry, never a form that would create.
      inner->addStretch(1);
      auto* text = new AppText(*viewModel_->error(), AppTextStyles::size13.c(AppColors::danger), 0, holder);
      text->setObjectName(QStringLiteral("editorLoadError"));
      text->setAlignment(Qt::AlignHCenter);
      inner->addWidget(text);
      auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium, holder);
      retry->setObjectName(QStringLiteral("editorRetry"));
      connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
      inner->addWidget(retry, 0, Qt::AlignHCenter);
      inner->addStretch(1);
    }
    column_->addWidget(holder);
    companionRefitSheet(this);
    Q_EMIT changed();
    return;
  }
  // The form is built once. Rebuilding it on later signals would throw away typed text and the
  // cursor, and initialize would overwrite the owner's choices with the loaded ones.
  if (!initialized_) {
    editorClear(column_);
    initialize(*draft);
    buildForm();
  }
  fillSlots();
  companionRefitSheet(this);
  Q_EMIT changed();
}

// Copies the loaded draft into the members the form edits. From here on they hold the owner's
// choices, and the draft stays as loaded until editedDraft combines the two.
void CompanionEntityEditorSheet::initialize(const CompanionEntityDraft& d) {
  initialized_ = true;
  sizes_ = parsePetSizes(d.petSize);
  active_ = d.active;
  singlePackage_ = d.isSinglePackage;
  school_ = d.isSchool;
  showToSite_ = d.showToSite;
  // Ids below 1 stand for no choice: 0 becomes an empty optional, 7 stays 7. editedDraft turns an
  // empty optional back into 0.
  const auto set = [](int v) { return v >= 1 ? std::optional<int>(v) : std::nullopt; };
  assistanceId_ = set(d.assistanceId);
  packageServiceId_ = set(d.companionAssistanceId);
  companionTypeId_ = set(d.companionTypeId);
  stateId_ = set(d.stateId);
  cityId_ = set(d.cityId);
  // The order is kept because the first id is the main expertise.
  expertiseIds_ = d.expertiseIds;
  pictureId_ = d.pictureId;
  if (module_ == CompanionModule::packages) {
    // The modes the package's service offers seed a package stored with one price only.
    QList<int> modes;
    // A package without a matching service leaves the list empty.
    for (const CompanionLookupOption& o : viewModel_->lookups().packageServices)
      if (o.id == d.companionAssistanceId) modes = o.children;
    pricing_ = new PackageModePricingController(d.packageTypes, d.price, d.prePaymentPrice, modes, this);
  }
}

// Creates a text field and registers it in fields_ under its key, which also selects the keyboard
// and formatters. buildForm's fill, validate and editedDraft find the field by the same key, so a
// renamed key has to change in all of them.
AppTextField* CompanionEntityEditorSheet::addField(const QString& key, const QString& label, const QString& hint, int lines, QWidget* parent) {
  AppTextFieldArgs args;
  args.label = label;
  args.hint = hint;
  args.maxLines = lines;
  if (lines > 1) args.keyboardType = AppKeyboardType::multiline;
  if (key == QLatin1String("phone")) {
    args.keyboardType = AppKeyboardType::phone;
    args.inputFormatters.push_back(std::make_shared<LatinDigitsFormatter>());
    // A phone number reads left to right even inside a right-to-left form.
    args.textDirection = Qt::LeftToRight;
  }
  if (key == QLatin1String("price") || key == QLatin1String("schoolPrice")) {
    args.keyboardType = AppKeyboardType::number;
    // The amounts are formatted text, so editedDraft reads them back with parseAmount rather than
    // a plain number conversion.
    args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
  }
  auto* f = new AppTextField(args, parent);
  f->setObjectName(QStringLiteral("editorField_") + key);
  fields_.insert(key, f);
  return f;
}

// A titled frame around the given widgets. The frame is a child of form_, so form_ must exist
// before the first call.
QWidget* CompanionEntityEditorSheet::section(const QString& title, const QString& subtitle, QList<QWidget*> children) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14, form_);
  box->contentLayout()->setContentsMargins(14, 12, 14, 14);
  box->contentLayout()->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new AppIconBox(AppIcon::box, 36, AppColors::brand, {}, box));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1, box));
  texts->addWidget(new AppText(subtitle, AppTextStyles::size11.c(AppColors::textSecondary), 2, box));
  head->addLayout(texts, 1);
  box->contentLayout()->addLayout(head);
  for (QWidget* child : children) {
    // The children arrive with form_ as parent or with none; here they become the frame's own and
    // are deleted with it.
    child->setParent(box);
    box->contentLayout()->addWidget(child);
  }
  return box;
}

// Builds the module's fixed fields and the empty slots, then writes the draft's texts into the
// fields. It needs initialize to have run, because the selectors, switches and pricing field start
// from the members set there. fillSlots has to follow, or the slots and the footer stay blank.
void CompanionEntityEditorSheet::buildForm() {
  const CompanionEntityDraft& d = *viewModel_->draft();
  const CompanionEditorLookups& lookups = viewModel_->lookups();
  // The callbacks hold a QPointer, not `this`, so one that arrives after the sheet is gone does
  // nothing.
  QPointer<CompanionEntityEditorSheet> self(this);
  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("editorForm"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // Makes an empty holder and stores its layout in the member passed by address. A slot member
  // that is set tells fillSlots that this form has that part. The returned holder still has to be
  // placed by the caller.
  const auto slot = [&](QVBoxLayout** into) {
    auto* holder = new QWidget(form_);
    *into = new QVBoxLayout(holder);
    (*into)->setContentsMargins(0, 0, 0, 0);
    return holder;
  };
  // Turns a flag's key into the callback of its switch. The key is captured by value because the
  // callback outlives this function.
  const auto flag = [self](const QString& key) {
    return [self, key](bool on) {
      if (self) self->setFlag(key, on);
    };
  };
  // Each case lays out one module; the keys and slots it leaves out are skipped later by null
  // checks.
  switch (module_) {
    case CompanionModule::services:
      column->addWidget(new CompanionLookupField(QStringLiteral("خدمت پایه"), QStringLiteral("انتخاب خدمت پایه"), AppIcon::heart, assistanceId_.value_or(0),
                                                 lookups.assistances, [self](int id) { if (self) self->chooseAssistance(id); }, form_));
      column->addWidget(new CompanionLookupField(QStringLiteral("نوع کلینیک / نمایندگی"), QStringLiteral("انتخاب نوع کلینیک / نمایندگی"), AppIcon::store,
                                                 companionTypeId_.value_or(0), lookups.companionTypes,
                                                 [self](int id) { if (self) self->chooseCompanionType(id); }, form_));
      column->addWidget(editorSwitch(QStringLiteral("پکیج تکخدمتی"), singlePackage_, flag(QStringLiteral("single")), QStringLiteral("editorSingle"), form_));
      column->addWidget(editorSwitch(QStringLiteral("وضعیت فعال"), active_, flag(QStringLiteral("active")), QStringLiteral("editorActive"), form_));
      break;
    case CompanionModule::packages: {
      auto* intro = new CompanionTintBox(AppColors::brand, 0.07, 0.0, 12, form_);
      intro->contentLayout()->setContentsMargins(12, 10, 12, 10);
      intro->contentLayout()->addWidget(new AppText(QStringLiteral("پکیج، یک گزینه قابل رزرو برای یکی از خدمات فعال شماست. ابتدا خدمت مرتبط را انتخاب کنید و سپس قیمت و "
                                                                   "پیش\u200cپرداخت را وارد کنید."),
                                                    AppTextStyles::size12.c(AppColors::textPrimary), 0, intro));
      column->addWidget(intro);
      AppTextField* name = addField(QStringLiteral("name"), QStringLiteral("نام پکیج"), QStringLiteral("مثلاً پکیج ماهانه واکسیناسیون"), 1, form_);
      // The picture and the service strip are slots, since uploading and choosing change how they
      // look, while the name field stays in place and keeps its text.
      column->addWidget(section(QStringLiteral("تصویر و مشخصات پکیج"), QStringLiteral("یک تصویر واضح و نام کوتاه برای پکیج انتخاب کنید."), {slot(&picture_), name}));
      column->addWidget(section(QStringLiteral("انتخاب خدمت مرتبط"), QStringLiteral("پکیج برای یکی از خدماتی که قبلاً اضافه کرده\u200cاید ثبت می\u200cشود."), {slot(&services_)}));
      auto* sizes = new PetSizeSelector(sizes_, [self](QStringList chosen) { if (self) self->setSizes(std::move(chosen)); });
      sizes->setObjectName(QStringLiteral("editorSizes"));
      AppTextField* about = addField(QStringLiteral("description"), QStringLiteral("توضیحات پکیج"), QStringLiteral("محتوا، مزایا و شرایط استفاده از این پکیج"), 4, form_);
      // PackageModePricingField works on pricing_, which initialize creates for this module alone.
      column->addWidget(section(QStringLiteral("قیمتگذاری پکیج"), QStringLiteral("برای هر نحوه ارائه، قیمت و بیعانه را جدا مشخص کنید."),
                                {sizes, new PackageModePricingField(pricing_), about}));
      column->addWidget(section(QStringLiteral("وضعیت انتشار"), QStringLiteral("پکیج غیرفعال برای کاربران قابل رزرو نخواهد بود."),
                                {editorSwitch(QStringLiteral("پکیج فعال باشد"), active_, flag(QStringLiteral("active")), QStringLiteral("editorActive"), nullptr)}));
      break;
    }
    case CompanionModule::team: {
      AppTextField* phone = addField(QStringLiteral("phone"), QStringLiteral("شماره موبایل کاربر"), QStringLiteral("0912xxxxxxx"), 1, form_);
      // The phone number identifies whom to invite, so it can be typed only for a new member.
      // validate likewise checks it just for new ones.
      phone->setEnabled(d.id < 1);
      column->addWidget(phone);
      column->addWidget(slot(&expertises_));
      // A new member has no answer to an invitation yet, so the form explains the invitation. For
      // an existing one it shows the answer and the access switch.
      if (d.id < 1) {
        auto* note = new AppText(QStringLiteral("دعوت عضویت برای کاربر ارسال می\u200cشود. دسترسی او پس از پذیرش دعوت فعال خواهد شد."),
                                 AppTextStyles::size12.c(AppColors::textSecondary), 0, form_);
        note->setObjectName(QStringLiteral("editorInviteNote"));
        column->addWidget(note);
      } else {
        column->addWidget(editorInviteState(d.userAccept, form_));
        column->addWidget(editorSwitch(QStringLiteral("دسترسی فعال"), active_, flag(QStringLiteral("active")), QStringLiteral("editorActive"), form_));
      }
      break;
    }
    case CompanionModule::pansions: {
      column->addWidget(addField(QStringLiteral("name"), QStringLiteral("نام پانسیون"), {}, 1, form_));
      auto* state = new CompanionLookupField(QStringLiteral("استان"), QStringLiteral("انتخاب استان"), AppIcon::mapPin, stateId_.value_or(0), lookups.states,
                                             [self](int id) { if (self) self->chooseState(id); }, nullptr);
      // The province field is fixed, but the city field sits in a slot because its options are
      // replaced when another province is chosen.
      column->addWidget(new EditorTwoColumns(state, slot(&cities_), form_));
      column->addWidget(addField(QStringLiteral("address"), QStringLiteral("آدرس کامل"), {}, 2, form_));
      column->addWidget(addField(QStringLiteral("description"), QStringLiteral("معرفی پانسیون"), {}, 4, form_));
      column->addWidget(new EditorTwoColumns(addField(QStringLiteral("price"), QStringLiteral("هزینه پانسیون"), {}, 1, nullptr),
                                             addField(QStringLiteral("schoolPrice"), QStringLiteral("هزینه آموزش"), {}, 1, nullptr), form_));
      column->addWidget(new EditorTwoColumns(addField(QStringLiteral("openHour"), QStringLiteral("ساعت بازگشایی"), QStringLiteral("08:00"), 1, nullptr),
                                             addField(QStringLiteral("closeHour"), QStringLiteral("ساعت بستهشدن"), QStringLiteral("22:00"), 1, nullptr), form_));
      column->addWidget(addField(QStringLiteral("regulations"), QStringLiteral("قوانین"), {}, 4, form_));
      column->addWidget(editorSwitch(QStringLiteral("پانسیون / مدرسه"), school_, flag(QStringLiteral("school")), QStringLiteral("editorSchool"), form_));
      column->addWidget(editorSwitch(QStringLiteral("نمایش در سایت"), showToSite_, flag(QStringLiteral("site")), QStringLiteral("editorSite"), form_));
      column->addWidget(editorSwitch(QStringLiteral("وضعیت فعال"), active_, flag(QStringLiteral("active")), QStringLiteral("editorActive"), form_));
      break;
    }
    default:
      break;
  }
  // Keys without a field in this module are skipped, so one list of calls serves all the forms.
  const auto fill = [&](const char* key, const QString& value) {
    if (AppTextField* f = fields_.value(QLatin1String(key))) f->setText(value);
  };
  fill("name", d.name);
  fill("description", d.description);
  fill("phone", d.phone);
  fill("address", d.address);
  fill("regulations", d.regulations);
  fill("openHour", d.openHour);
  fill("closeHour", d.closeHour);
  // A price of 0 is shown as an empty field. editedDraft reads an empty field as 0 again, so an
  // untouched price makes the round trip unchanged.
  fill("price", d.price > 0 ? formatAmount(d.price) : QString());
  fill("schoolPrice", d.schoolPrice > 0 ? formatAmount(d.schoolPrice) : QString());
  column_->addWidget(form_);
  // The footer is outside form_ and is refilled like a slot, as the error and the button's loading
  // state change.
  auto* footer = new QWidget(this);
  footer_ = new QVBoxLayout(footer);
  footer_->setContentsMargins(0, 0, 0, 0);
  footer_->setSpacing(8);
  column_->addWidget(footer);
}

// Rebuilds the parts that depend on the current choices, look-ups or progress. It reads the
// members and not the old widgets, so a handler must update its member before calling this. A
// loaded draft is required.
void CompanionEntityEditorSheet::fillSlots() {
  QPointer<CompanionEntityEditorSheet> self(this);
  const CompanionEntityDraft& d = *viewModel_->draft();
  const CompanionEditorLookups& lookups = viewModel_->lookups();
  if (cities_) {
    editorClear(cities_);
    cities_->addWidget(new CompanionLookupField(QStringLiteral("شهر"), QStringLiteral("انتخاب شهر"), AppIcon::mapPin, cityId_.value_or(0), lookups.cities,
                                                [self](int id) { if (self) self->chooseCity(id); }));
  }
  if (picture_) {
    editorClear(picture_);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("editorPicture"));
    box->setFixedHeight(138);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // A freshly picked picture wins over the stored one. The address of the stored picture is
    // passed only while there are no picked bytes.
    line->addWidget(companionPackagePicture(pickedBytes_, pickedBytes_.isEmpty() ? d.pictureUrl : std::nullopt, 138, box));
    auto* pick = new AppButton(uploading_ ? QStringLiteral("در حال بارگذاری...") : QStringLiteral("انتخاب تصویر پکیج"), AppButtonVariant::secondary,
                               AppButtonSize::small, box);
    pick->setObjectName(QStringLiteral("editorPickPicture"));
    pick->setIcon(AppIcon::imagePlus);
    pick->setLoading(uploading_);
    connect(pick, &AppButton::pressed, this, [this] { pickPicture(); });
    line->addWidget(pick, 0, Qt::AlignBottom);
    line->addStretch(1);
    picture_->addWidget(box);
  }
  if (services_) {
    editorClear(services_);
    // Without a service to attach it to, a new package cannot be saved, as validate asks for one.
    // The notice says where to add it.
    if (lookups.packageServices.isEmpty()) {
      auto* notice = new AppText(QStringLiteral("هنوز خدمتی ثبت نشده است. ابتدا از بخش خدمات، خدمت موردنظر را اضافه کنید."), AppTextStyles::size12.c(AppColors::warning), 0);
      notice->setObjectName(QStringLiteral("editorNoServices"));
      services_->addWidget(notice);
    } else {
      auto* strip = new QWidget;
      auto* row = new QHBoxLayout(strip);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(9);
      QPointer<QWidget> chosenCard;
      for (const CompanionLookupOption& option : lookups.packageServices) {
        // An empty packageServiceId_ equals no id, so no card is marked before a choice.
        const bool chosen = packageServiceId_ == option.id;
        auto* body = new QWidget;
        auto* inner = new QHBoxLayout(body);
        inner->setContentsMargins(10, 8, 10, 8);
        inner->addWidget(new AppIconView(companionServiceIcon(option.label), 20, AppColors::brand, body));
        inner->addWidget(new AppText(option.label, AppTextStyles::size12.c(AppColors::textPrimary), 2, body), 1);
        if (chosen) inner->addWidget(new AppIconView(AppIcon::check, 16, AppColors::brand, body));
        AppCardArgs args;
        args.tappable = true;
        args.borderColor = chosen ? AppColors::brand : AppColors::border;
        auto* card = new AppCard(body, args);
        card->setObjectName(QStringLiteral("editorService_%1").arg(option.id));
        card->setFixedSize(174, 92);
        if (chosen) chosenCard = card;
        // Copied because `option` refers into the look-up list, which the tap handler must not
        // depend on later.
        const int id = option.id;
        connect(card, &AppCard::tapped, this, [self, id] { if (self) self->choosePackageService(id); });
        row->addWidget(card);
      }
      row->addStretch(1);
      // The cards have a fixed width, so the strip scrolls sideways instead of squeezing them.
      // Five cards with their 9 px gaps need 5 × 174 + 4 × 9 = 906 px, more than kEditorMaxWidth.
      auto* scroll = new QScrollArea;
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setFixedHeight(104);
      scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setWidget(strip);
      services_->addWidget(scroll);
      // An edited package's service may lie past the strip's first screen: bring it into view
      // once the strip is laid out and can scroll.
      if (chosenCard)
        connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll, [scroll, chosenCard] {
          // The card is held by a QPointer because a refill may have removed it. The connection
          // fires once, so later range changes do not pull the strip back after the owner has
          // scrolled.
          if (chosenCard) scroll->ensureWidgetVisible(chosenCard, 0, 0);
        }, Qt::SingleShotConnection);
    }
  }
  if (expertises_) {
    editorClear(expertises_);
    expertises_->addWidget(new AppText(QStringLiteral("تخصص / عنوان شغلی"), AppTextStyles::size13.c(AppColors::textPrimary), 1));
    // The first chosen id supplies the main expertise's label.
    const std::optional<QString> main = expertiseIds_.isEmpty() ? std::nullopt : editorLabelOf(lookups.expertises, expertiseIds_.first());
    // With three chosen, the count reads ۳ از ۱۰. The ten is written into the texts here and in
    // validate, while the limit itself is kMaxExpertises; change them together.
    auto* hint = new AppText(main ? QStringLiteral("تخصص اصلی: ") + *main + QStringLiteral(" · ") + toPersianDigits(QString::number(expertiseIds_.size())) +
                                        QStringLiteral(" از ۱۰")
                                  : QStringLiteral("حداقل یک مورد انتخاب کنید؛ اولین مورد تخصص اصلی می\u200cشود (حداکثر ۱۰)."),
                             AppTextStyles::size11.c(AppColors::textSecondary), 2);
    hint->setObjectName(QStringLiteral("editorExpertiseHint"));
    expertises_->addWidget(hint);
    QList<QWidget*> chips;
    for (const CompanionLookupOption& option : lookups.expertises) {
      auto* chip = new AppChoiceChip(option.label, expertiseIds_.contains(option.id));
      chip->setObjectName(QStringLiteral("editorExpertise_%1").arg(option.id));
      const int id = option.id;
      connect(chip, &AppChoiceChip::tapped, this, [self, id] { if (self) self->toggleExpertise(id); });
      chips.append(chip);
    }
    expertises_->addWidget(new AppChipRow(chips, 0));
  }
  if (footer_) {
    editorClear(footer_);
    // Once the form is up, a view model error appears here above the button, and the form with its
    // entries stays.
    if (viewModel_->error()) {
      auto* error = new AppText(*viewModel_->error(), AppTextStyles::size12.c(AppColors::danger), 0);
      error->setObjectName(QStringLiteral("editorError"));
      error->setAlignment(Qt::AlignHCenter);
      footer_->addWidget(error);
    }
    // Ids below 1 mean a new entry, so the button names what will be created; otherwise it speaks
    // of saving changes.
    auto* submit = new AppButton(id_ < 1 ? QStringLiteral("ثبت ") + editorNoun(module_) : QStringLiteral("ذخیره تغییرات"), AppButtonVariant::primary,
                                 AppButtonSize::large);
    submit->setObjectName(QStringLiteral("editorSave"));
    submit->setIcon(AppIcon::check);
    submit->setExpand(true);
    submit->setLoading(viewModel_->isSaving());
    connect(submit, &AppButton::pressed, this, [this] { save(); });
    footer_->addWidget(submit);
  }
}

// Removing the main expertise promotes the next one. From 4, 9, 2 a tap on 4 leaves 9, 2 with 9 as
// the main one, and a second tap on 4 appends it at the end. A tap beyond the limit changes
// nothing.
void CompanionEntityEditorSheet::toggleExpertise(int id) {
  if (expertiseIds_.contains(id)) expertiseIds_.removeAll(id);
  else if (expertiseIds_.size() >= kMaxExpertises) return;
  else expertiseIds_.append(id);
  fillSlots();
}

void CompanionEntityEditorSheet::chooseState(int id) {
  stateId_ = id >= 1 ? std::optional<int>(id) : std::nullopt;
  // The chosen city belonged to the former province. Emptying it makes validate ask for a new one
  // instead of saving a mismatched pair.
  cityId_.reset();
  viewModel_->loadCities(id);
}

// The refill moves the border and the tick to the tapped card. Prices already entered are left
// alone.
void CompanionEntityEditorSheet::choosePackageService(int id) {
  packageServiceId_ = id;
  fillSlots();
}

// Stores a switch's value under the key given in buildForm. No refill is needed, since the tile
// has already updated itself.
void CompanionEntityEditorSheet::setFlag(const QString& key, bool value) {
  if (key == QLatin1String("active")) active_ = value;
  else if (key == QLatin1String("single")) singlePackage_ = value;
  else if (key == QLatin1String("school")) school_ = value;
  else if (key == QLatin1String("site")) showToSite_ = value;
}

// Picks a picture, shows it at once and uploads it in the background of the form. The sheet may be
// closed during either wait, so self is checked after both before a member is touched.
QCoro::Task<void> CompanionEntityEditorSheet::pickPicture() {
  if (uploading_) co_return;
  QPointer<CompanionEntityEditorSheet> self(this);
  // A local copy, so the picker's callable outlives the sheet if that is closed while the picker
  // is open.
  const auto pick = seams_.pickPicture;
  const std::optional<AppCroppedImage> picked = co_await pick(this);
  // No picture means the picker was cancelled; the earlier picture and its id remain.
  if (!self || !picked) co_return;
  pickedBytes_ = picked->bytes;
  // Set after the picker has returned. From now until the upload ends, save refuses and a second
  // pick returns at once.
  uploading_ = true;
  fillSlots();
  CompanionEditorViewModel* viewModel = viewModel_;
  const std::optional<int> id = co_await viewModel->uploadPicture(picked->bytes, picked->name);
  if (!self) co_return;
  uploading_ = false;
  if (id) pictureId_ = *id;
  else pickedBytes_.clear();  // the id is unchanged: the saved picture is what will be kept
  fillSlots();
}

// Returns the first problem as the text to show, or nothing when the entries may be saved. It
// checks the members and field texts, not the loaded draft.
std::optional<QString> CompanionEntityEditorSheet::validate() const {
  const auto text = [this](const char* key) {
    AppTextField* f = fields_.value(QLatin1String(key));
    // A missing field counts as empty text, and surrounding spaces do not count as input.
    return f ? f->text().trimmed() : QString();
  };
  switch (module_) {
    case CompanionModule::services:
      if (!assistanceId_ || !companionTypeId_) return QStringLiteral("خدمت پایه و نوع کلینیک را انتخاب کنید.");
      break;
    case CompanionModule::packages:
      if (!validPetSizes(sizes_)) return QStringLiteral("اندازهٔ پکیج معتبر نیست؛ یک سایز معتبر یا «همه» را انتخاب کنید.");
      if (text("name").isEmpty() || !packageServiceId_) return QStringLiteral("نام پکیج و خدمت مرتبط الزامی است.");
      // The pricing controller checks its own entries for the modes; a missing controller is
      // refused as well.
      if (!pricing_ || !pricing_->validate()) return QStringLiteral("قیمت و بیعانه\u200cی هر نحوه ارائه را درست وارد کنید.");
      break;
    case CompanionModule::team:
      // A length check on the trimmed text: nine characters are refused, ten pass. An existing
      // member's number is not checked because its field is disabled.
      if (id_ < 1 && text("phone").size() < 10) return QStringLiteral("شماره موبایل معتبر وارد کنید.");
      if (expertiseIds_.isEmpty()) return QStringLiteral("تخصص یا عنوان شغلی عضو تیم را انتخاب کنید.");
      // toggleExpertise does not let the list grow past the limit, but a loaded draft may already
      // bring more.
      if (expertiseIds_.size() > kMaxExpertises) return QStringLiteral("حداکثر ۱۰ تخصص می\u200cتوانید انتخاب کنید.");
      break;
    case CompanionModule::pansions:
      if (text("name").isEmpty() || !stateId_ || !cityId_) return QStringLiteral("نام، استان و شهر پانسیون الزامی است.");
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Lays the form's values over the loaded draft through copyWith, which returns a new draft; the
// view model's own stays as it was. It needs a loaded draft.
CompanionEntityDraft CompanionEntityEditorSheet::editedDraft() const {
  const CompanionEntityDraft& loaded = *viewModel_->draft();
  const auto text = [this](const char* key) {
    AppTextField* f = fields_.value(QLatin1String(key));
    // A field absent from this module's form gives no value, which keeps it distinct from a field
    // the owner has emptied.
    return f ? std::optional<QString>(f->text()) : std::nullopt;
  };
  CompanionDraftChanges c;
  c.active = active_;
  c.name = text("name");
  c.description = text("description");
  c.phone = text("phone");
  c.address = text("address");
  c.regulations = text("regulations");
  c.openHour = text("openHour");
  c.closeHour = text("closeHour");
  c.isSinglePackage = singlePackage_;
  c.isSchool = school_;
  c.showToSite = showToSite_;
  // The reverse of initialize: an empty choice goes back to 0.
  c.assistanceId = assistanceId_.value_or(0);
  c.companionAssistanceId = packageServiceId_.value_or(0);
  c.companionTypeId = companionTypeId_.value_or(0);
  c.stateId = stateId_.value_or(0);
  c.cityId = cityId_.value_or(0);
  c.expertiseIds = expertiseIds_;
  c.pictureId = pictureId_;
  // Empty or unreadable text becomes 0, the value buildForm shows as an empty field.
  c.schoolPrice = double(parseAmount(text("schoolPrice").value_or(QString())).value_or(0));
  // A package has prices per mode, so its single price and prepayment are taken from the entry
  // pricing_ names as cheapest, both from the same one. The full list goes along in packageTypes.
  // Other modules read the price field.
  if (module_ == CompanionModule::packages && pricing_) {
    const CompanionPackageModePrice cheapest = pricing_->cheapest().value_or(CompanionPackageModePrice{});
    c.price = cheapest.price;
    c.prePaymentPrice = cheapest.prePaymentPrice;
    c.petSize = joinPetSizes(sizes_);
    c.packageTypes = pricing_->value();
  } else {
    c.price = double(parseAmount(text("price").value_or(QString())).value_or(0));
  }
  return loaded.copyWith(c);
}

// Refuses without a draft, during an upload or with a validation problem, in that order, and then
// waits for the view model.
QCoro::Task<void> CompanionEntityEditorSheet::save() {
  if (!viewModel_->draft()) co_return;
  // Until the upload ends pictureId_ is still the previous one, so saving now would store the old
  // picture.
  if (uploading_) {
    showAppToast(this, QStringLiteral("تا پایان بارگذاری تصویر صبر کنید."), ToastType::error);
    co_return;
  }
  if (const std::optional<QString> problem = validate()) {
    showAppToast(this, *problem, ToastType::error);
    co_return;
  }
  QPointer<CompanionEntityEditorSheet> self(this);
  CompanionEditorViewModel* viewModel = viewModel_;
  const bool saved = co_await viewModel->save(editedDraft());
  // Closes only after a successful save; otherwise the sheet stays open with its entries. The true
  // passed here is what showCompanionEntityEditor returns to its caller. If the sheet was closed
  // during the save, there is nothing left to close.
  if (self && saved) OverlayHost::close(this, true);
}

// Wraps the sheet in a titled body, choosing between adding and editing by the id, as the save
// button does.
QWidget* CompanionEntityEditorSheet::framed(CompanionEntityEditorSheet* sheet) {
  const QString title = (sheet->id_ < 1 ? QStringLiteral("افزودن") : QStringLiteral("ویرایش")) + QLatin1Char(' ') + editorNoun(sheet->module_);
  return new CompanionSheetBody(companionSheetHeader(title), sheet, nullptr, kEditorMaxWidth);
}

// Completes when the editor has closed, with true if something was saved, so the caller knows
// whether to reload. Boarding centres open as a page through the router, the other modules as a
// sheet over `context`.
QCoro::Task<bool> showCompanionEntityEditor(QWidget* context, int id, CompanionModule module, std::shared_ptr<CompanionRepository> repository,
                                            CompanionEditorSeams seams) {
  if (module == CompanionModule::pansions) {
    const QString location = id < 1 ? QStringLiteral("/pansion/wizard") : QStringLiteral("/pansion/wizard?id=") + QString::number(id);
    const auto push = seams.push;
    const QVariant result = co_await push(location);
    // The type is tested first because QVariant::toBool also turns other values, such as a
    // non-zero number, into true. A page left without a result yields false.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
  }
  OverlayHost* host = OverlayHost::of(context);
  // Without an overlay host no sheet can be shown, which counts as not saved.
  if (!host) co_return false;
  SheetArgs args;
  // The outer limit is 760 px, 40 more than the body's own limit set in framed.
  args.maxWidth = kEditorMaxWidth + 40;
  args.maxHeightFraction = 0.92;
  QWidget* sheet = CompanionEntityEditorSheet::framed(new CompanionEntityEditorSheet(module, id, std::move(repository), std::move(seams)));
  const OverlayResult result = co_await host->showSheet(sheet, args);
  // A sheet dismissed without a result counts as not saved.
  co_return result && result->toBool();
}

}  // namespace brivel
