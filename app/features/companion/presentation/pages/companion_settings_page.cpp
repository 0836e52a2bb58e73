/*
 * Shows a centre's settings in one form and saves them back through the repository. load() fetches
 * the record into data_ and form_, and render() then picks the skeleton, the error state or the
 * body, which is built once and afterwards updated in place. Edits go into form_, while a picked
 * picture is uploaded at once and its id waits in uploaded_ until save() prepares a record from
 * data_, form_ and uploaded_. The coroutines hold a QPointer to the page and check it after
 * waiting, because the page may be gone by then. saving_ and uploading_ keep saves and uploads
 * from overlapping, and loadGeneration_ makes an outdated load drop its answer.
 */
#include "app/features/companion/presentation/pages/companion_settings_page.h"

#include <QBoxLayout>
#include <QSizePolicy>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/map/presentation/app_address_field.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/settings_body.h"
#include "app/core/widgets/settings_error_state.h"
#include "app/core/widgets/settings_fields.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/settings_read_only_row.h"
#include "app/core/widgets/settings_save_bar.h"
#include "app/core/widgets/settings_section.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {
namespace {

using T = CompanionSettingsText;

// Compared with the width of the whole page, not of the row, which is narrower by whatever
// surrounds it.
constexpr int kSettingsPicturesSideBySide = 1024;
constexpr int kSettingsPicturesGap = 12;

// Digits, "+", "-" and blanks: what a public phone number is written with.
class CompanionPhoneFormatter final : public TextInputFormatter {
 public:
  // One character outside the set turns down the whole edit rather than being dropped from it.
  // isDigit() accepts any Unicode decimal digit, so Persian digits pass as well as Latin ones:
  // "021-۱۲۳" is accepted, "021x" is not.
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override {
    for (const QChar c : edited.text)
      if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char(' ')) return std::nullopt;
    return edited;
  }
};

// The two picture tiles: side by side once the page is 1024 px wide, each half the row less the
// gap; on a narrower page one above the other, each the full width.
class CompanionSettingsPictures : public QWidget {
 public:
  CompanionSettingsPictures(SettingsMediaPicker* cover, SettingsMediaPicker* profile, QWidget* page, QWidget* parent = nullptr)
      : QWidget(parent), cover_(cover), profile_(profile), page_(page) {
    // The tiles take their width from this row, never the row from the tiles.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(kSettingsPicturesGap);
    // Adding the tiles to the layout makes them children of this row, which then owns them.
    box_->addWidget(cover, 1);
    box_->addWidget(profile, 1);
    // The row's own resize events are not enough: the page can cross the 1024 px limit while the
    // row keeps its width, so the page is watched too.
    if (page_) page_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The page already has its new size here, but the row may still have its old one. If the
    // layout then changes the row, resizeEvent arranges the tiles again with the final width.
    if (watched == page_ && event->type() == QEvent::Resize) arrange(width());
    return QWidget::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent* event) override {
    arrange(event->size().width());
    QWidget::resizeEvent(event);
  }

 private:
  // Decides the direction by the page's width but shares out the row's width. With a page of 1100
  // px and a row of 812 px the tiles stand side by side at (812 - 12) / 2 = 400 px each; with a
  // page of 1023 px they are stacked at the full row width. Without a page the row's own width
  // decides.
  void arrange(int width) {
    // The layout mirrors a left-to-right row in a right-to-left page: the cover comes first.
    const bool sideBySide = (page_ ? page_->width() : width) >= kSettingsPicturesSideBySide;
    box_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int each = sideBySide ? (width - kSettingsPicturesGap) / 2 : width;
    // A row not yet laid out can be narrower than the gap, which would make the half negative: a
    // width of 0 gives -6, raised here to 0.
    cover_->setFixedWidth(qMax(0, each));
    profile_->setFixedWidth(qMax(0, each));
  }

  SettingsMediaPicker* cover_;
  SettingsMediaPicker* profile_;
  QPointer<QWidget> page_;
  QBoxLayout* box_;
};

// An ApiFailure's own sentence; a request that failed without one, the connection sentence.
QString companionSettingsError(std::exception_ptr error) {
  // Rethrowing is the way to learn the type behind an exception_ptr. A null pointer must not be
  // rethrown, so it skips the throw and, like an exception of another type, ends at errorText
  // below.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiFailure& failure) {
    return failure.message();
  } catch (const HttpError& failure) {
    return ApiFailure::fromDio(failure, QStringLiteral("ارتباط با سرور انجام نشد.")).message();
  } catch (...) {
  }
  return errorText(error);
}

}  // namespace

// The real picker, address dialog and router. The router is looked up at each navigation, not when
// the seams are made, so building them needs no router yet.
CompanionSettingsPageSeams CompanionSettingsPageSeams::defaults() {
  CompanionSettingsPageSeams seams;
  seams.pickPicture = [](QWidget* context, AppImageCropPreset preset, QString title) { return pickAndCropImage(context, preset, std::move(title)); };
  seams.pickAddress = [](QWidget* context, QString address, std::optional<double> latitude, std::optional<double> longitude) {
    return showBrivelAddressPicker(context, std::move(address), latitude, longitude);
  };
  seams.navigate = [](const QString& location) { AppRouter::router().go(location); };
  return seams;
}

CompanionSettingsPage::CompanionSettingsPage(std::shared_ptr<CompanionRepository> repository, CompanionSettingsPageSeams seams, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("companionSettingsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The task is not awaited. A QCoro task starts running at once, so load() renders the skeleton
  // before the constructor returns; states_ must therefore exist by now. The coroutine goes on by
  // itself after the task object is dropped.
  load();
}

CompanionSettingsPage::~CompanionSettingsPage() = default;

QCoro::Task<void> CompanionSettingsPage::load() {
  QPointer<CompanionSettingsPage> self(this);
  // A copy of its own keeps the repository alive during the request even if the page is destroyed
  // meanwhile.
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Each load takes a new number. If load 1 is still waiting when load 2 starts, load 1 later
  // finds 1 against 2 and leaves without touching the page, whether it succeeded or failed.
  const quint64 generation = ++loadGeneration_;
  // Fixed before the wait, as it decides both how waiting looks and how a failure is told: a first
  // load shows the skeleton and then a full error state, a reload leaves the form in place and
  // reports by toast.
  const bool first = !data_;
  if (first) {
    loading_ = true;
    loadError_.reset();
    render();
  }
  std::optional<CompanionSettingsData> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->loadSettings();
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest load applies: an older one answering late would bring back older values.
  if (!self || generation != loadGeneration_) co_return;
  loading_ = false;
  if (loaded) {
    // The form must read the record before the next line moves it away.
    form_.apply(*loaded);
    data_ = std::move(loaded);
    loadError_.reset();
  } else if (first) {
    loadError_ = companionSettingsError(failure);
  } else {
    showAppToast(this, companionSettingsError(failure), ToastType::error);
  }
  render();
}

// Safe to call after any change of state, as it works out what to show from data_, loading_ and
// loadError_. Once data_ is set it is not cleared again, so a later failed load cannot bring the
// error state back.
void CompanionSettingsPage::render() {
  if (!data_) {
    if (loading_) {
      // Skips a skeleton that is already up, for instance on the first load, instead of starting
      // it again.
      if (states_->state() != PageState::loading) states_->showLoading(AppPageStates::Loading::skeleton);
    } else {
      auto* error = new SettingsErrorState(loadError_.value_or(QStringLiteral("اطلاعات دریافت نشد.")), [this] { load(); });
      error->setObjectName(QStringLiteral("companionSettingsError"));
      states_->showContent(error);
    }
    Q_EMIT changed();
    return;
  }
  // Rebuilding the body on later renders would throw away the fields with their caret and focus,
  // so the two calls below bring the existing widgets up to date.
  if (!body_) {
    body_ = buildBody();
    states_->showContent(body_);
  }
  showRecord();
  showFormValues();
  Q_EMIT changed();
}

// Needs data_ to be set. It creates the widgets and stores the ones that change later in members;
// the status rows stay empty here until showRecord() fills them, right after in render().
QWidget* CompanionSettingsPage::buildBody() {
  const CompanionSettingsData& d = *data_;
  QPointer<CompanionSettingsPage> self(this);
  SettingsHeaderArgs header;
  header.title = QStringLiteral("تنظیمات مرکز");
  header.subtitle = QStringLiteral("اطلاعات عمومی، تصاویر، موقعیت و نحوه نمایش مرکز");
  header.approved = d.approved;
  header.supportNote = d.approvalValue;
  // Shown only while approved: showRecord follows the record.
  header.onRefresh = [self] {
    if (self) self->load();
  };
  auto* head = new SettingsHeader(header);
  head->setObjectName(QStringLiteral("companionSettingsHeader"));
  header_ = head;

  // Makes a text field bound to one entry of form_. Typing writes straight into that entry, and
  // the entry in fields_ lets showFormValues() write back after a load or save, so a field made
  // here needs no further wiring. The helper captures locals by reference and must not outlive
  // this method, while the connected slot captures by value.
  const auto field = [&](T which, QString label, QString hint, int lines, std::optional<AppKeyboardType> keyboard = std::nullopt) {
    AppTextFieldArgs args;
    args.label = std::move(label);
    args.hint = std::move(hint);
    args.maxLines = lines;
    args.keyboardType = keyboard;
    if (which == T::phone) args.inputFormatters.push_back(std::make_shared<CompanionPhoneFormatter>());
    auto* edit = new AppTextField(args);
    // Filled before changed is connected, so the initial text is not reported back as an edit.
    edit->setText(form_.edited(which));
    connect(edit, &AppTextField::changed, this, [this, which](const QString& text) { form_[which].edited = text; });
    fields_.insert(which, edit);
    return edit;
  };
  auto* name = field(T::name, QStringLiteral("نام نمایشی کلینیک"), QStringLiteral("نام کلینیک یا مرکز"), 1);
  name->setObjectName(QStringLiteral("companionSettingsName"));
  auto* phone = field(T::phone, QStringLiteral("تلفن تماس عمومی"), QStringLiteral("021 یا 09..."), 1, AppKeyboardType::phone);
  phone->setObjectName(QStringLiteral("companionSettingsPhone"));
  auto* summary = field(T::summary, QStringLiteral("خلاصه فعالیت"), QStringLiteral("معرفی کوتاه برای کارت کلینیک"), 2);
  summary->setObjectName(QStringLiteral("companionSettingsSummary"));
  auto* description = field(T::description, QStringLiteral("توضیحات کامل و قوانین"), QStringLiteral("معرفی مرکز، امکانات و قوانین داخلی"), 5);
  description->setObjectName(QStringLiteral("companionSettingsDescription"));
  auto* general = new SettingsSection(QStringLiteral("اطلاعات عمومی"), QStringLiteral("مشخصاتی که کاربران در صفحه کلینیک مشاهده می\u200cکنند"), AppIcon::store,
                                      new SettingsFields({name, phone, summary, description}), AppColors::brand);

  // The address is not in fields_: it changes through the picker, together with latitude and
  // longitude, which have no field of their own on the page.
  address_ = new AppAddressField(QStringLiteral("نشانی دقیق"), form_.edited(T::address), [self] {
    if (self) self->pickAddress();
  });
  address_->setObjectName(QStringLiteral("companionSettingsAddress"));
  auto* place = new SettingsSection(QStringLiteral("آدرس و موقعیت"), QStringLiteral("برای نمایش مرکز و محاسبه فاصله کاربران"), AppIcon::mapPin, address_,
                                    AppColors::success);

  auto* statusRows = new QWidget;
  statusRows_ = new QVBoxLayout(statusRows);
  statusRows_->setContentsMargins(0, 0, 0, 0);
  statusRows_->setSpacing(AppSpacing::md);
  auto* status = new SettingsSection(QStringLiteral("وضعیت مرکز"), QStringLiteral("این مقادیر را فقط پشتیبانی بریول تعیین می\u200cکند"), AppIcon::info,
                                     statusRows, AppColors::warning);

  saveBar_ = new SettingsSaveBar(
      false, [self] { if (self) self->save(); },
      [this] { seams_.navigate(QStringLiteral("/profiles")); }, QStringLiteral("ثبت تغییرات کلینیک"));
  saveBar_->setObjectName(QStringLiteral("companionSettingsSaveBar"));

  auto* pictures = new SettingsSection(QStringLiteral("تصاویر و هویت بصری"), QStringLiteral("تصویر پروفایل و کاور صفحه کلینیک"), AppIcon::image,
                                       picturesBlock(), AppColors::violet);
  const auto step = [](const char16_t* title, const char16_t* body, QWidget* child) -> QWidget* {
    return new tour::Coach(0, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
  };
  auto* body = new SettingsBody(
      {step(u"وضعیت تأیید مرکز", u"اینجا می\u200cبینید تنظیمات مرکز تأیید شده یا در حال بررسی است. بعد از هر ذخیره، بریول دوباره بررسی می\u200cکند.", head),
       step(u"تصاویر مرکز", u"تصویر پروفایل و کاور صفحه\u200cی مرکز را اینجا عوض کنید.", pictures),
       step(u"اطلاعات عمومی", u"نام، تلفن و معرفی مرکز که مشتریان در صفحه\u200cی مرکز می\u200cبینند. فیلدهای ستارهدار الزامیاند.", general),
       step(u"آدرس و موقعیت", u"نشانی و نقطه\u200cی مرکز روی نقشه؛ برای نمایش و محاسبه\u200cی فاصله لازم است.", place), status,
       step(u"ثبت تغییرات", u"بعد از ویرایش، این دکمه را بزنید. تغییرات تا ثبت نشده ذخیره نمی\u200cشود.", saveBar_)},
      [self]() -> QCoro::Task<void> {
        // Awaiting the load keeps this task unfinished until the reload has ended. If the page is
        // gone it ends at once.
        if (self) co_await self->load();
      });
  body->setObjectName(QStringLiteral("companionSettingsBody"));
  return new tour::CoachHost(QStringLiteral("companion.settings"), body);
}

QWidget* CompanionSettingsPage::picturesBlock() {
  QPointer<CompanionSettingsPage> self(this);
  const auto tile = [&](CompanionMediaKind kind, QString title, QString hint) {
    SettingsMediaPickerArgs args;
    args.title = std::move(title);
    args.hint = std::move(hint);
    args.imageUrl = shownPictureUrl(kind);
    // The kind is captured by value, so both tiles share pickImage() and differ just in the key
    // used for pictures_, picked_ and uploaded_.
    args.onPick = [self, kind] {
      if (self) self->pickImage(kind);
    };
    auto* picker = new SettingsMediaPicker(args);
    pictures_.insert(kind, picker);
    return picker;
  };
  auto* cover = tile(CompanionMediaKind::cover, QStringLiteral("کاور صفحه"), QStringLiteral("پیشنهاد: 16:9"));
  cover->setObjectName(QStringLiteral("companionSettingsCover"));
  auto* profile = tile(CompanionMediaKind::profile, QStringLiteral("تصویر پروفایل"), QStringLiteral("پیشنهاد: مربع"));
  profile->setObjectName(QStringLiteral("companionSettingsProfilePicture"));
  return new CompanionSettingsPictures(cover, profile, this);
}

// Needs data_ to be set. The header is updated on each call, the status rows are rebuilt just when
// one of their values has changed.
void CompanionSettingsPage::showRecord() {
  // What support decides and the review state follow every load and save.
  const CompanionSettingsData& d = *data_;
  if (header_) {
    header_->setApproval(d.approved, d.approvalValue);
    // Refresh is offered for an approved record only; since save() clears the approval, the button
    // disappears after a successful save.
    if (header_->refreshButton()) header_->refreshButton()->setVisible(d.approved);
  }
  if (!statusRows_) return;
  // Blanks around the code are not shown, and a code made of blanks counts as none: the row below
  // is left out.
  const QString referral = d.referralCode.trimmed();
  const auto shown = std::make_tuple(d.active, d.showToSite, referral);
  // The count check makes the first call fill the rows even if shownStatus_ already equals the
  // record's values.
  if (shownStatus_ == shown && statusRows_->count() > 0) return;
  shownStatus_ = shown;
  // takeAt() hands over the layout item but does not delete the widget in it, so both are deleted
  // here. Without the first delete the old rows would stay on screen under the new ones.
  while (QLayoutItem* item = statusRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* active = new SettingsReadOnlyRow(AppIcon::check, QStringLiteral("فعال بودن مرکز"), QStringLiteral("مرکز فعال می\u200cتواند رزرو و سفارش بگیرد"),
                                         d.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), d.active ? AppColors::success : AppColors::danger);
  active->setObjectName(QStringLiteral("companionSettingsActive"));
  statusRows_->addWidget(active);
  auto* site = new SettingsReadOnlyRow(AppIcon::store, QStringLiteral("نمایش در سایت"), QStringLiteral("نمایش مرکز در فهرست عمومی بریول"),
                                       d.showToSite ? QStringLiteral("نمایش داده می\u200cشود") : QStringLiteral("پنهان"),
                                       d.showToSite ? AppColors::success : AppColors::warning);
  site->setObjectName(QStringLiteral("companionSettingsShowToSite"));
  statusRows_->addWidget(site);
  if (!referral.isEmpty()) {
    auto* code = new SettingsReadOnlyRow(AppIcon::tag, QStringLiteral("کد معرف مرکز"), QStringLiteral("برای دعوت مشتریان و همکاران"), referral,
                                         AppColors::brand);
    code->setObjectName(QStringLiteral("companionSettingsReferral"));
    statusRows_->addWidget(code);
  }
}

// The address from the record, not a picture picked since; showFormValues() puts the picked bytes
// before it.
std::optional<QString> CompanionSettingsPage::shownPictureUrl(CompanionMediaKind kind) const {
  if (!data_) return std::nullopt;
  return kind == CompanionMediaKind::cover ? data_->backgroundPictureUrl : data_->pictureUrl;
}

void CompanionSettingsPage::showFormValues() {
  // Only texts that differ: a field the user is typing in keeps its caret.
  for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
    if (it.value()->text() != form_.edited(it.key())) it.value()->setText(form_.edited(it.key()));
  if (address_ && address_->value() != form_.edited(T::address)) address_->setValue(form_.edited(T::address));
  for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
    // Bytes picked on this page are passed along with the record's address. They survive a reload,
    // since load() leaves picked_ alone, and go away with a successful save.
    const auto bytes = picked_.constFind(it.key());
    it.value()->setPicture(bytes != picked_.cend() ? std::optional<QByteArray>(*bytes) : std::nullopt, shownPictureUrl(it.key()));
  }
  setBusy();
}

// Derives the busy look from saving_ and uploading_, so it must be called after either changes.
// While the cover uploads, the save bar and the cover tile are busy and the profile tile is not;
// while saving, uploading_ is empty, equals no key, and just the save bar is busy.
void CompanionSettingsPage::setBusy() {
  if (saveBar_) saveBar_->setBusy(saving_ || uploading_.has_value());
  for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) it.value()->setBusy(uploading_ == it.key());
}

QCoro::Task<void> CompanionSettingsPage::save() {
  // A save during an upload would leave out the id still on its way, so it waits until the upload
  // has ended.
  if (!data_ || saving_ || uploading_) co_return;
  const CompanionSettingsSave prepared = prepareCompanionSettingsSave(*data_, form_, uploaded_);
  if (prepared.error) {
    showAppToast(this, *prepared.error, ToastType::error);
    co_return;
  }
  QPointer<CompanionSettingsPage> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Set before the first wait, so that a second press meanwhile returns at the guard above.
  saving_ = true;
  setBusy();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await repository->saveSettings(prepared.record);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the error dialog is awaited, so the page is not left busy while the dialog is
  // open. picked_ and uploaded_ are kept on failure, and a new attempt sends the same picture ids
  // without another upload.
  saving_ = false;
  if (failure) {
    setBusy();
    Q_EMIT changed();
    // The form stays as typed.
    co_await showApiErrorDialog(this, failure, QStringLiteral("خطای ذخیره تنظیمات مرکز"));
    co_return;
  }
  // Back to review; support's own flags stay as they were.
  CompanionSettingsData saved = prepared.record;
  saved.approved = false;
  saved.approvalValue.clear();
  // The form settles on the record before the record is moved into data_.
  form_.settle(saved);
  data_ = std::move(saved);
  // The two maps are emptied together: an id left in uploaded_ would go into the next save again.
  picked_.clear();
  uploaded_.clear();
  ++loadGeneration_;  // a load that started before the save would bring back the old record
  render();
  showAppToast(this, QStringLiteral("تنظیمات ذخیره شد و برای بازبینی مجدد ارسال شد."), ToastType::success);
}

// Picks, checks and uploads one picture. Only the id is kept for save(); the centre's record is
// not touched here.
QCoro::Task<void> CompanionSettingsPage::pickImage(CompanionMediaKind kind) {
  if (uploading_ || saving_) co_return;
  QPointer<CompanionSettingsPage> self(this);
  const bool profile = kind == CompanionMediaKind::profile;
  const QString title = profile ? QStringLiteral("برش تصویر پروفایل مرکز") : QStringLiteral("برش تصویر کاور مرکز");
  const std::optional<AppCroppedImage> picked =
      co_await seams_.pickPicture(this, profile ? AppImageCropPreset::circle : AppImageCropPreset::landscape, title);
  // Closing the picker without a picture ends quietly, with no toast and no change.
  if (!self || !picked) co_return;
  if (const std::optional<QString> problem = companionPictureProblem(picked->bytes)) {
    showAppToast(this, *problem, ToastType::error);
    co_return;
  }
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Set only now, after picking and checking, so the page does not look busy while the picker is
  // open. From here until the reset below, further picks and saves are refused.
  uploading_ = kind;
  setBusy();
  Q_EMIT changed();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadCompanionImage(picked->bytes, picked->name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  uploading_.reset();
  // The id decides, not the absence of an exception. Bytes and id are stored as a pair, so the
  // tile shows the picture that will be saved; after a failure an earlier pick of the same kind
  // stays valid.
  if (id) {
    picked_.insert(kind, picked->bytes);
    uploaded_.insert(kind, *id);
  } else {
    showAppToast(this, companionSettingsError(failure), ToastType::error);
  }
  // Must follow the reset of uploading_, because it ends in setBusy(), which takes the busy look
  // off the tile and the save bar.
  showFormValues();
  Q_EMIT changed();
}

QCoro::Task<void> CompanionSettingsPage::pickAddress() {
  QPointer<CompanionSettingsPage> self(this);
  // The form holds coordinates as text; an entry that yields no number reaches the picker as an
  // empty optional.
  const std::optional<double> latitude = companionSettingsNumber(form_.edited(T::latitude));
  const std::optional<double> longitude = companionSettingsNumber(form_.edited(T::longitude));
  const std::optional<BrivelAddressPickResult> result = co_await seams_.pickAddress(this, form_.edited(T::address), latitude, longitude);
  if (!self || !result) co_return;
  // The three entries change together, so the address text and the point on the map stay in step.
  // Nothing is sent until save().
  form_[T::address].edited = result->address;
  // Fixed notation with six decimals, about 0.1 m of latitude: 35.7 becomes "35.700000".
  // QString::number() ignores the locale, so the text has Latin digits and a dot even on a Persian
  // system.
  form_[T::latitude].edited = QString::number(result->latitude, 'f', 6);
  form_[T::longitude].edited = QString::number(result->longitude, 'f', 6);
  showFormValues();
  Q_EMIT changed();
}

}  // namespace brivel
