/*
 * Builds the sheet about a consultation's customer: contact details, pets, their histories and a
 * way to add a record. The sheet first draws what its arguments carry, then loads pet profiles in
 * the background and draws again with them. Adding a record opens a second sheet whose submit
 * calls back into this one, which posts the record and, when the answer is lost, counts matching
 * records to learn whether it was stored. After each save attempt the content is rebuilt and the
 * profiles reloaded. Any await may outlive a widget, so coroutines hold a QPointer and check it
 * before touching members.
 */
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"
#include "app/core/utils/state_error.h"
#include "app/features/operator/data/operator_repository.h"

namespace brivel {

namespace {

// A client passed in the arguments takes precedence over the app's shared one.
HttpClient& customerSheetClient(HttpClient* given) { return given ? *given : DioClient::instance().httpClient(); }

AdaptiveColor timelineColor(ConsultationTimelineKind kind) {
  switch (kind) {
    case ConsultationTimelineKind::record: return AppColors::brand;
    case ConsultationTimelineKind::clinicVisit: return AppColors::success;
    case ConsultationTimelineKind::pastConsultation: return AppColors::violet;
  }
  // Reached by kinds the switch does not list.
  return AppColors::info;
}

// A record as the operator repository stores it: the title, and after a blank line the description.
QString consultationRecordText(const QString& title, const QString& description) {
  // Must give exactly the stored form, because saveRecord finds a lost record by comparing this
  // text. " Checkup " with a blank description gives "Checkup"; with "fine" it gives "Checkup", a
  // blank line and "fine".
  QString text = title.trimmed();
  if (const QString detail = description.trimmed(); !detail.isEmpty()) text += QStringLiteral("\n\n") + detail;
  return text;
}

QFrame* timelineDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  // HexArgb keeps the colour's alpha, which the plain colour name would drop.
  line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(AppColors::border).name(QColor::HexArgb)));
  return line;
}

}  // namespace

// --- Timeline ----------------------------------------------------------------------------------

ConsultationTimelineList::ConsultationTimelineList(const QList<ConsultationTimelineItem>& items, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("consultationTimeline"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // Covers a pet without entries as well as one that petsArea found no profile for.
  if (items.isEmpty()) {
    column->addWidget(new AppText(QStringLiteral("سابقه\u200cای ثبت نشده است."), AppTextStyles::size13.c(AppColors::textMuted), 1, this));
    return;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    const ConsultationTimelineItem& item = items[i];
    // Lines go between entries: three items get two.
    if (i > 0) column->addWidget(timelineDivider(this));
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("timelineEntry"));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(AppSpacing::xxs);
    auto* top = new QHBoxLayout();
    top->addWidget(new StatusBadge(consultationTimelineLabel(item.kind), timelineColor(item.kind), {}, block));
    top->addStretch(1);
    // An undated entry keeps its badge and leaves the date out.
    if (item.date.isValid())
      top->addWidget(new AppText(formatJalali(item.date.toString(Qt::ISODate)), AppTextStyles::size12.c(AppColors::textSecondary), 1, block));
    lines->addLayout(top);
    lines->addWidget(new AppText(item.title, AppTextStyles::size13.c(AppColors::textPrimary), 0, block));
    // Subtitle first, then note; an empty one adds no label and so no gap.
    for (const QString& extra : {item.subtitle, item.note})
      if (!extra.isEmpty()) lines->addWidget(new AppText(extra, AppTextStyles::size12.c(AppColors::textMuted), 0, block));
    column->addWidget(block);
  }
}

// --- Add-record sheet --------------------------------------------------------------------------

ConsultationRecordSheet::ConsultationRecordSheet(QString petName, Save save, QWidget* toastContext, QWidget* parent)
    : QWidget(parent), save_(std::move(save)), toastContext_(toastContext) {
  setObjectName(QStringLiteral("consultationRecordSheet"));
  // The name is not needed inside: addRecord puts it in the frame's title.
  Q_UNUSED(petName);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  title_ = new AppTextField({.label = QStringLiteral("عنوان سابقه"), .hint = QStringLiteral("مثلاً معاینه\u200cی مشاوره\u200cای")}, this);
  title_->setObjectName(QStringLiteral("recordTitle"));
  description_ = new AppTextField({.label = QStringLiteral("شرح (اختیاری)"),
                                   .hint = QStringLiteral("جزئیات مشاهده\u200cشده در همین مشاوره…"),
                                   .keyboardType = AppKeyboardType::multiline,
                                   .maxLines = 4},
                                  this);
  description_->setObjectName(QStringLiteral("recordDescription"));
  submit_ = new AppButton(QStringLiteral("ثبت سابقه"), AppButtonVariant::primary, AppButtonSize::medium, this);
  submit_->setObjectName(QStringLiteral("recordSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(title_);
  column->addWidget(description_);
  column->addWidget(submit_);
}

// Locks the form, runs the save callback and closes the sheet on success; on failure the form
// opens again with its text still there.
QCoro::Task<void> ConsultationRecordSheet::submit() {
  const QString title = title_->text().trimmed();
  // A blank title or a second press during a save is ignored, so one entry is not sent twice.
  if (title.isEmpty() || saving_) co_return;
  QPointer<ConsultationRecordSheet> self(this);
  saving_ = true;
  submit_->setLoading(true);
  title_->setEnabled(false);
  description_->setEnabled(false);
  // Copied into this coroutine's frame because the callback is itself a coroutine that reads its
  // captures from the callable. If the sheet closes mid-save, save_ goes with it while this copy
  // stays.
  const Save save = save_;
  // Keeping the exception lets success and failure share the check and the unlocking below.
  std::exception_ptr failed;
  try {
    co_await save(title, description_->text().trimmed());
  } catch (...) {
    failed = std::current_exception();
  }
  // The sheet was closed during the save; its fields are gone, and the callback has already told
  // the outcome on the customer sheet.
  if (!self) co_return;
  saving_ = false;
  submit_->setLoading(false);
  title_->setEnabled(true);
  description_->setEnabled(true);
  if (failed) {
    showAppToast(toastContext_ ? toastContext_.data() : this, errorText(failed), ToastType::error);  // the sheet stays with what was typed
    co_return;
  }
  OverlayHost::close(this, true);
}

// --- Customer sheet ----------------------------------------------------------------------------

ConsultationCustomerSheet::ConsultationCustomerSheet(ConsultationCustomerSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("consultationCustomerSheet"));
  setLayoutDirection(Qt::RightToLeft);
  column_->setContentsMargins(0, 0, 0, 0);
  // Drawn before loading, so the pets from the arguments show at once and remain if the load
  // fails.
  rebuild();
  // Not awaited: the task starts at once and finishes on its own, drawing again when it has
  // profiles.
  loadProfiles();
}

ConsultationCustomerSheet::~ConsultationCustomerSheet() = default;

// Loaded profiles replace the pets from the arguments; until then those are shown.
QList<CompanionReservationPet> ConsultationCustomerSheet::shownPets() const {
  if (!profiles_) return args_.pets;
  QList<CompanionReservationPet> pets;
  for (const auto& p : *profiles_) pets.append(p.pet);
  return pets;
}

QCoro::Task<void> ConsultationCustomerSheet::loadProfiles() {
  // Without a purchase there are no profiles to ask for, and petsArea falls back to a records list
  // for each pet.
  if (args_.purchaseId <= 0) co_return;
  QPointer<ConsultationCustomerSheet> self(this);
  // With loads 1 and 2 under way generation_ is 2, so answer 1 is dropped whenever it arrives.
  const quint64 generation = ++generation_;
  auto repo = std::make_shared<CompanionConsultationRepository>(customerSheetClient(args_.http));
  const std::optional<QList<ConsultationPetProfile>> loaded = co_await repo->loadPetProfiles(args_.purchaseId);
  // Only the newest reload applies: an older one answering late would bring back a stale file.
  if (!self || generation != generation_ || !loaded || loaded->isEmpty()) co_return;
  // A failed or empty answer has returned before this point, so it cannot wipe the pets already on
  // screen.
  profiles_ = *loaded;
  rebuild();
}

// Counts the pet's records whose whole text equals `text`. An empty optional means the file could
// not be read, which callers must keep apart from a count of 0. After its awaits it uses only
// parameters and locals, as the sheet may be gone by then.
QCoro::Task<std::optional<int>> ConsultationCustomerSheet::countRecords(qint64 petId, QString text) {
  HttpClient* client = &customerSheetClient(args_.http);
  if (args_.purchaseId > 0) {
    // The profiles carry each record as the one text it was stored as.
    auto repo = std::make_shared<CompanionConsultationRepository>(*client);
    const std::optional<QList<ConsultationPetProfile>> profiles = co_await repo->loadPetProfiles(args_.purchaseId);
    if (!profiles) co_return std::nullopt;
    // Only entries of the record kind count; a clinic visit or past consultation with the same
    // title must not pass for the saved record.
    int count = 0;
    for (const ConsultationPetProfile& profile : *profiles)
      if (profile.pet.id == petId)
        for (const ConsultationTimelineItem& item : profile.timeline)
          if (item.kind == ConsultationTimelineKind::record && item.title.trimmed() == text) ++count;
    co_return count;
  }
  std::optional<QList<OperatorPetRecord>> records;
  try {
    OperatorRepository repo(*client);
    // A throw here leaves `records` empty, which the check below turns into "could not be read".
    records = co_await repo.loadPetRecordsStrict(petId);
  } catch (...) {
  }
  if (!records) co_return std::nullopt;
  // This source gives title and description apart, so they are joined into the stored form before
  // comparing.
  int count = 0;
  for (const OperatorPetRecord& record : *records)
    if (consultationRecordText(record.title, record.description) == text) ++count;
  co_return count;
}

// Posts a record at most once per call. It counts equal records before sending and, if no answer
// came, counts again: a higher number means the record was stored. Returning normally means saved,
// or that the sheet was closed meanwhile; otherwise it throws.
QCoro::Task<void> ConsultationCustomerSheet::saveRecord(qint64 petId, QString title, QString description) {
  QPointer<ConsultationCustomerSheet> self(this);
  HttpClient* client = &customerSheetClient(args_.http);
  const QString text = consultationRecordText(title, description);
  // With 1 equal record before, 2 now means stored and 1 means not. If the earlier count could not
  // be read, any equal record is taken as the stored one.
  const auto stored = [](int now, std::optional<int> before) { return before ? now > *before : now > 0; };
  // An earlier attempt whose answer was lost: look before sending again.
  if (uncertain_ && uncertain_->petId == petId) {
    // Copied because uncertain_ is cleared before the values are used.
    const UncertainRecord earlier = *uncertain_;
    const std::optional<int> now = co_await countRecords(petId, earlier.text);
    if (!self) co_return;
    // While the file cannot be read nothing is sent, and uncertain_ stays set so the next attempt
    // looks again.
    if (!now) throw StateError(kRecordUnknown);
    uncertain_.reset();
    // The earlier attempt did arrive and this is the same text, so sending again would create a
    // duplicate. If it did not arrive, or the text was changed since, the normal save below runs.
    if (stored(*now, earlier.before) && earlier.text == text) co_return;
  }
  // An unreadable count does not stop the save; it only makes the later comparison weaker.
  const std::optional<int> before = co_await countRecords(petId, text);
  if (!self) co_return;
  std::exception_ptr failure;
  try {
    OperatorRepository repo(*client);
    // Sent once: the sheet settles a lost answer against its own read of the file.
    co_await repo.postPetRecord(petId, title, description);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a failure that leaves the outcome open goes on to the check; success returns and a
  // definite refusal is thrown on as it is.
  if (!failure || !writeOutcomeUnknown(failure)) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  if (!self) co_return;
  // No answer: the record may be stored. Read the file again before saying it failed.
  const std::optional<int> now = co_await countRecords(petId, text);
  if (!self) co_return;
  // The record is there although the answer was lost, so this counts as a success.
  if (now && stored(*now, before)) co_return;
  // Neither stored nor refused can be shown. The old count is remembered with the text, so a retry
  // compares against the state before this sending.
  if (!now) {
    uncertain_ = UncertainRecord{petId, text, before};
    throw StateError(kRecordUnknown);
  }
  // The file was read and the count did not grow, so the original failure stands.
  std::rethrow_exception(failure);
}

QCoro::Task<void> ConsultationCustomerSheet::addRecord(CompanionReservationPet pet) {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  QPointer<ConsultationCustomerSheet> self(this);
  // A shared box, because the callback is made before the sheet it has to watch. It is filled
  // right after the sheet exists and turns null when that sheet is destroyed.
  auto recordSheet = std::make_shared<QPointer<QWidget>>();
  // The save outlives the add-record sheet: closed mid-save, the file is still reloaded and the
  // outcome told here.
  auto save = [self, recordSheet, pet](QString title, QString description) -> QCoro::Task<void> {
    if (!self) co_return;
    // Held back so that the redraw and reload happen for a failure too.
    std::exception_ptr failure;
    try {
      co_await self->saveRecord(pet.id, title, description);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // Whatever the outcome, the file is read again: it shows what the server holds.
    if (!failure) self->added_[pet.id] += 1;
    // Redraws at once from what is known, which gives pets without profiles a fresh records list;
    // loadProfiles then draws again if newer profiles arrive.
    self->rebuild();
    self->loadProfiles();
    if (!failure) {
      showAppToast(self, QStringLiteral("سابقه در پرونده ") + pet.name + QStringLiteral(" ثبت شد."), ToastType::success);
      co_return;
    }
    // While the record sheet is open its own submit shows the error, so telling it here as well
    // would show it twice.
    if (!*recordSheet) showAppToast(self, errorText(failure), ToastType::error);
    // Thrown on so that submit keeps the sheet open.
    std::rethrow_exception(failure);
  };
  auto* sheetContent = new ConsultationRecordSheet(pet.name, save, this);
  *recordSheet = sheetContent;
  ReserveSheetFrameArgs frame{.title = QStringLiteral("ثبت سابقه برای ") + pet.name,
                              .child = sheetContent,
                              .color = AppColors::brand,
                              .icon = AppIcon::notePad};
  const SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  co_await host->showSheet(new ReserveSheetFrame(frame), sheet);
}

void ConsultationCustomerSheet::rebuild() {
  // Nothing to remove on the first run. Later the old content leaves the tree at once but is
  // deleted later, so a handler of one of its buttons can still finish.
  if (content_) {
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(customerSection(content_));
  column->addWidget(petsArea(content_));
  column_->addWidget(content_);
  // Emitted after the new content is in place, so a listener sees the finished layout.
  Q_EMIT changed();
}

QWidget* ConsultationCustomerSheet::customerSection(QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  ReserveImageFallback fallback{.icon = AppIcon::user, .initial = nameInitial(args_.customerName), .tint = AppColors::tintFor(args_.customerName)};
  row->addWidget(new ReserveNetworkImage(args_.customerPictureUrl, 64, fallback, true, header));
  row->addWidget(new AppText(args_.customerName, AppTextStyles::size16.c(AppColors::textPrimary), 1, header), 1);
  QList<QWidget*> rows{new ReserveDetailRow(QStringLiteral("نام و نام خانوادگی"), args_.customerName),
                       new ReserveDetailRow(QStringLiteral("شماره همراه"), args_.customerMobile)};
  // The call button needs both the permission and a number that is not blank.
  if (args_.allowOutsideCall && !args_.customerMobile.trimmed().isEmpty()) {
    auto* call = new AppButton(QStringLiteral("تماس خارج از برنامه با ") + args_.customerName, AppButtonVariant::secondary, AppButtonSize::medium);
    call->setObjectName(QStringLiteral("customerOutsideCall"));
    call->setIcon(AppIcon::phone);
    call->setExpand(true);
    // Reads the number when pressed, from the sheet's own arguments.
    connect(call, &AppButton::pressed, this, [this] { dialConsultationCustomer(this, args_.customerMobile); });
    rows.append(call);
  }
  return new ReserveDetailSection(QStringLiteral("مشخصات مشتری"), AppIcon::user, rows, header, std::nullopt, parent);
}

QWidget* ConsultationCustomerSheet::petsArea(QWidget* parent) {
  auto* area = new QWidget(parent);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  const QList<CompanionReservationPet> pets = shownPets();
  // Without pets a hint replaces the whole area, so there is no names line and no way to add a
  // record.
  if (pets.isEmpty()) {
    auto* none = new AppHint(kNoPets, AppHintTone::info, area);
    none->setObjectName(QStringLiteral("customerNoPets"));
    column->addWidget(none);
    return area;
  }
  QStringList names;
  for (const auto& p : pets) names << p.name;
  auto* line = new QHBoxLayout();
  // With pets chosen for the consultation the line says whom it is for. Otherwise it lists the
  // pets as the customer's, and the badge below says that none was specified.
  auto* namesText = new AppText((args_.hasSelectedPets ? QStringLiteral("برای: ") : QStringLiteral("پت\u200cهای مشتری: ")) + names.join(QStringLiteral("، ")),
                                AppTextStyles::size13.c(AppColors::textPrimary), 2, area);
  namesText->setObjectName(QStringLiteral("customerPetsLine"));
  line->addWidget(namesText, 1);
  if (!args_.hasSelectedPets) {
    auto* badge = new StatusBadge(QStringLiteral("پت مشخص نشده"), AppColors::warning, {}, area);
    badge->setObjectName(QStringLiteral("customerPetsUnknown"));
    line->addWidget(badge);
  }
  column->addLayout(line);
  for (const CompanionReservationPet& pet : pets) {
    // Disease and medicine share one hint, a line each; blank values add nothing, and with both
    // blank there is no hint.
    QStringList warnings;
    if (!pet.specificDisease.trimmed().isEmpty()) warnings << QStringLiteral("بیماری خاص: ") + pet.specificDisease.trimmed();
    if (!pet.specificMedicine.trimmed().isEmpty()) warnings << QStringLiteral("داروی خاص: ") + pet.specificMedicine.trimmed();
    if (!warnings.isEmpty()) {
      auto* warn = new AppHint(warnings.join(QLatin1Char('\n')), AppHintTone::error, area);
      warn->setObjectName(QStringLiteral("petWarning-%1").arg(pet.id));
      column->addWidget(warn);
    }
    column->addWidget(new ReservePetFileSection(pet, args_.showMedicalFile, int(pets.size()), area));
    // History and the add button need permission for the medical file and a real id to read and
    // save by; the pet's section above is shown either way.
    if (!args_.showMedicalFile || pet.id <= 0) continue;
    QWidget* history = nullptr;
    if (profiles_) {
      QList<ConsultationTimelineItem> items;
      // A pet without a matching profile leaves the list empty, and the timeline then shows its
      // empty message.
      for (const auto& p : *profiles_)
        if (p.pet.id == pet.id) items = p.timeline;
      history = new ConsultationTimelineList(items);
    } else {
      history = new PetRecordsList(pet.id, args_.http);
      // The name carries the number of records saved from this sheet: after one save for pet 7,
      // petRecords-7-0 becomes petRecords-7-1, which tells the new list from the old.
      history->setObjectName(QStringLiteral("petRecords-%1-%2").arg(pet.id).arg(added_.value(pet.id)));
    }
    auto* add = new AppButton(QStringLiteral("ثبت سابقه برای ") + pet.name, AppButtonVariant::secondary, AppButtonSize::medium);
    add->setObjectName(QStringLiteral("petAddRecord-%1").arg(pet.id));
    add->setIcon(AppIcon::plus);
    add->setExpand(true);
    // The pet is copied into the handler, since the list it comes from ends with this function,
    // long before a press.
    connect(add, &AppButton::pressed, this, [this, pet] { addRecord(pet); });
    auto* section = new ReserveDetailSection(QStringLiteral("سوابق بالینی ") + pet.name, AppIcon::history, {history, add}, nullptr, std::nullopt, area);
    section->setObjectName(QStringLiteral("petHistory-%1").arg(pet.id));
    column->addWidget(section);
  }
  return area;
}

QCoro::Task<void> showConsultationCustomerSheet(QWidget* context, ConsultationCustomerSheetArgs args) {
  OverlayHost* host = OverlayHost::of(context);
  // Checked before the sheet is created: it has no parent at first, so without a host nothing
  // would take it over.
  if (!host) co_return;
  ReserveSheetFrameArgs frame{.title = ConsultationCustomerSheet::kTitle,
                              .child = new ConsultationCustomerSheet(std::move(args)),
                              .color = AppColors::brand,
                              .icon = AppIcon::folder};
  const SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  // Resumes the caller when the sheet has been closed.
  co_await host->showSheet(new ReserveSheetFrame(frame), sheet);
}

}  // namespace brivel
