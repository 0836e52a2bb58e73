/*
 * Runs the step-by-step form that registers a boarding centre or edits an existing one.
 * PansionWizardState holds the entered values and emits changed, which leads to render(); that
 * chooses between the skeleton, the load error and the wizard, and showStep() builds the current
 * step's widgets from the state. Fields write back into the state, so a step can be thrown away
 * and rebuilt at any time. Pickers and dialogs are coroutines that test the page after waiting. A
 * snapshot of the values first read tells whether leaving would lose input.
 */
#include "app/features/companion/presentation/pages/pansion_wizard_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/app_address_field.h"
#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/motion/pressable.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_rules_editor.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/rules_controller.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"
#include "app/features/companion/presentation/widgets/pansion_centre_details_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"
#include "app/features/companion/presentation/widgets/pansion_species_sheet.h"
#include "app/features/companion/presentation/widgets/venue_wizard_parts.h"

namespace brivel {
namespace {

// The texts double as keys: introStep() searches the description for them and hands them to
// addAmenity(). Its chips are paired with this list by index, so the order must be the same in
// both places.
const QStringList kWizardAmenities{QStringLiteral("دوربین مداربسته"), QStringLiteral("حیاط بازی"),     QStringLiteral("مربی اختصاصی"),
                                   QStringLiteral("تهویه مطبوع"),    QStringLiteral("پیاده\u200cروی روزانه"), QStringLiteral("غذای اختصاصی"),
                                   QStringLiteral("نظارت دامپزشک"),   QStringLiteral("گزارش تصویری روزانه")};

// A kind of centre to choose: icon above the title and subtitle, tinted while selected.
QWidget* wizardChoice(AppIcon icon, const QString& title, const QString& subtitle, bool selected, std::function<void()> onTap, const QString& name) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, 14, 12, 14);
  column->setSpacing(4);
  auto* glyph = new AppIconView(icon, 28, selected ? AppColors::brand : AppColors::textMuted);
  glyph->setFixedSize(28, 28);
  column->addWidget(glyph, 0, Qt::AlignHCenter);
  auto* t = new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 2);
  t->setAlignment(Qt::AlignHCenter);
  column->addWidget(t);
  auto* s = new AppText(subtitle, AppTextStyles::size11.c(AppColors::textMuted), 2);
  s->setAlignment(Qt::AlignHCenter);
  column->addWidget(s);
  column->addStretch(1);
  // The card's frame does not pass on the texts' height for a width: room for two lines each on
  // a narrow window.
  body->setMinimumHeight(150);
  AppCardArgs args;
  args.tappable = true;
  args.highlighted = selected;
  args.shadow = false;
  if (selected) args.borderColor = AppColors::brand;
  auto* card = new AppCard(body, args);
  card->setObjectName(name);
  // Published as a dynamic property so that the choice can be read from the card by its object
  // name, without knowing its colours.
  card->setProperty("selected", selected);
  // The connection keeps its own copy of onTap and ends with the card. onTap is called without a
  // test, so callers must pass a function that is not empty.
  QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

// The main picture at 16:9: the picked bytes, else the loaded picture (nothing while it loads or
// when it fails); with neither, the stand-in icon and caption when one is given.
PansionCoverPicture* wizardPicture(const QByteArray& bytes, const std::optional<QString>& url, const QString& standIn) {
  // An address made of blanks counts as no picture.
  const bool has = !bytes.isEmpty() || (url && !url->trimmed().isEmpty());
  // The review step passes no caption and so gets null when there is no picture; the intro step
  // passes one and always gets a tile.
  if (!has && standIn.isEmpty()) return nullptr;
  PansionCoverArgs args{.aspect = 16.0 / 9.0};
  if (!has) {
    args.tint = AppColors::textMuted;
    args.icon = AppIcon::image;
    args.iconSize = 36;
    args.caption = standIn;
  }
  auto* picture = new PansionCoverPicture(args);
  // Picked bytes go before the address, so a new picture is seen in place of the one loaded with
  // the centre.
  if (!bytes.isEmpty())
    picture->setBytes(bytes);
  else
    picture->setUrl(url);
  return picture;
}

// A fixed tile of the new centre's gallery row.
PansionCoverPicture* wizardGalleryTile() {
  auto* tile = new PansionCoverPicture(PansionCoverArgs{.radius = 8, .tint = AppColors::textMuted, .icon = AppIcon::imagePlus, .iconSize = 26});
  // The same size as the uploading tile in introStep(), and the width given to wrapTiles() there,
  // so the row does not shift when one tile takes another's place.
  tile->setFixedSize(96, 72);
  return tile;
}

}  // namespace

CompanionPansionWizardPage::CompanionPansionWizardPage(int id, std::shared_ptr<CompanionPansionRepository> repository,
                                                       std::shared_ptr<PansionCentreWrites> writes, QWidget* parent)
    : QWidget(parent), states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("pansionWizardPage"));
  // The state reaches the page only through these callbacks. They hold a QPointer because a
  // request can finish after the page has closed, and then they do nothing.
  QPointer<CompanionPansionWizardPage> self(this);
  PansionWizardState::Host host;
  host.confirm = [self](QString title, QString message, QString label) -> QCoro::Task<bool> {
    // With the page gone nobody can agree, so the question counts as declined.
    if (!self) co_return false;
    co_return co_await confirmAppAction(self, ConfirmArgs{title, message, label, false});
  };
  host.toast = [self](QString text, PansionWizardState::ToastKind kind) {
    if (self) showAppToast(self, text, kind == PansionWizardState::ToastKind::warning ? ToastType::warning : ToastType::error);
  };
  host.roleRefused = [self](QString message) {
    if (self) self->offerSupport(message);
  };
  host.exit = [self](bool saved) {
    if (self) self->exit(saved);
  };
  // The state is a child of the page and ends with it. Missing repositories are replaced by the
  // default ones here, so the state gets both in any case.
  state_ = new PansionWizardState(id, repository ? std::move(repository) : makePansionRepository(),
                                  writes ? std::move(writes) : std::make_shared<PansionCentreWrites>(DioClient::instance().httpClient()), std::move(host), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before load() is called at the end of the constructor, so that a change signalled at
  // once during loading is already drawn.
  connect(state_, &PansionWizardState::changed, this, &CompanionPansionWizardPage::render);
  QPointer<CompanionPansionWizardPage> guarded(this);
  // The guard asks at the moment of leaving, and a page that no longer exists has nothing to lose.
  guardUnsavedInput(this, [guarded] { return guarded && guarded->hasUnsavedInput(); });
  state_->load();
}

CompanionPansionWizardPage::Entered CompanionPansionWizardPage::entered() const {
  // The pet rows and gallery ids are held beside the draft, so they are listed separately; a value
  // left out here would not be noticed as unsaved.
  return Entered{state_->draft(), state_->petRows(), state_->galleryIds};
}

bool CompanionPansionWizardPage::hasUnsavedInput() const {
  // Before the first read there is nothing to compare with, and after a save the differences from
  // read_ are no longer unsaved.
  if (!read_ || state_->saved()) return false;
  const Entered now = entered();
  // Values are compared, not keystrokes: a name changed from "A" to "B" and back to "A" leaves
  // nothing unsaved.
  return now.draft != read_->draft || now.petRows != read_->petRows || now.galleryIds != read_->galleryIds;
}

CompanionPansionWizardPage::~CompanionPansionWizardPage() = default;

void CompanionPansionWizardPage::exit(bool saved) {
  AppRouter& router = AppRouter::router();
  // When a page lies beneath, it receives `saved` as the result. When the wizard is the first page
  // there is nothing to pop to, so the router goes to the centres' page and the result is dropped.
  if (router.canPop())
    router.pop(saved);
  else
    router.go(QStringLiteral("/pansion"));
}

// The message is taken by value because the coroutine still needs its frame's copy after the
// caller has returned.
QCoro::Task<void> CompanionPansionWizardPage::offerSupport(QString message) {
  QPointer<CompanionPansionWizardPage> self(this);
  const bool call = co_await confirmAppAction(this, ConfirmArgs{QStringLiteral("نقش پانسیون لازم است"), message, QStringLiteral("تماس با پشتیبانی"), false});
  if (self && call) callBrivelSupport(this);
}

void CompanionPansionWizardPage::render() {
  auto* states = static_cast<AppPageStates*>(states_);
  if (state_->loading()) {
    // The wizard is replaced by the skeleton, so its pointer is forgotten; the next successful
    // load then builds a new one instead of updating the old.
    wizard_.clear();
    states->showContent(new AppSkeletonList(5));
    return;
  }
  if (state_->loadFailed()) {
    // Nothing is edited until the centre has been read: saving blanks over it would lose it.
    wizard_.clear();
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
    retry->setObjectName(QStringLiteral("pansionWizardRetry"));
    connect(retry, &AppButton::pressed, this, [this] { state_->load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, state_->errorText().value_or(QString()), std::nullopt, retry);
    failed->setObjectName(QStringLiteral("pansionWizardLoadError"));
    states->showContent(failed);
    return;
  }
  // Taken at the first render that shows the form and never again, so later renders caused by
  // edits do not move the point of comparison.
  if (!read_) read_ = entered();
  if (!wizard_) {
    wizard_ = new AppWizard({QStringLiteral("نوع"), QStringLiteral("معرفی"), QStringLiteral("نشانی"), QStringLiteral("شرایط"), QStringLiteral("بازبینی")});
    wizard_->setObjectName(QStringLiteral("pansionWizard"));
    wizard_->setStepTapsEnabled(true);
    connect(wizard_, &AppWizard::nextRequested, this, [this] { state_->next(); });
    connect(wizard_, &AppWizard::backRequested, this, [this] { state_->back(); });
    connect(wizard_, &AppWizard::stepTapped, this, [this](int index) { state_->goTo(index); });
    states->showContent(wizard_);
    // No step has the index -1, so the new wizard's first step is treated as neither shown nor
    // built before.
    shownStep_ = -1;
    builtStep_ = -1;
  }
  // Runs on every change, also when the wizard already exists, so the busy state, the error and
  // the button label follow the state without rebuilding the frame.
  wizard_->setBusy(state_->saving());
  wizard_->setError(state_->errorText().value_or(QString()));
  const int step = state_->step();
  // The last index is kSteps - 1, and there the button names the saving; on earlier steps it only
  // says to continue.
  wizard_->setNextLabel(step == PansionWizardState::kSteps - 1
                            ? std::optional(state_->editing() ? QStringLiteral("ذخیره\u200cی پانسیون") : QStringLiteral("ثبت پانسیون"))
                            : std::optional(QStringLiteral("ادامه")));
  // Moving to another step drops the focus of the field being left. A change within the same step
  // must not do this, since showStep() still has to see which field is being typed in.
  if (step != shownStep_) focusWidget() ? focusWidget()->clearFocus() : void();
  shownStep_ = step;
  showStep();
}

namespace {

// The text field being typed in and where its caret and selection stand, so that a rebuild of
// the same step (an upload finishing, a city look-up answering) leaves the typing where it was.
struct WizardTyping {
  QString field;
  int anchor = 0;
  int position = 0;
};

std::optional<WizardTyping> wizardTyping(QWidget* step) {
  QWidget* focused = QApplication::focusWidget();
  if (!step || !focused || !step->isAncestorOf(focused)) return std::nullopt;
  // The focus may sit on an inner editor, so the search climbs from it to the enclosing
  // AppTextField and stops at the step. A field without an object name is passed over, because the
  // rebuilt one could not be found again.
  for (QWidget* w = focused; w && w != step; w = w->parentWidget()) {
    auto* field = qobject_cast<AppTextField*>(w);
    if (!field || field->objectName().isEmpty()) continue;
    if (QLineEdit* line = field->lineEdit()) {
      // QLineEdit gives the selection's start, not its direction. For a selection from 2 to 5 with
      // the caret at 2, position equals start and the anchor is 5; with the caret at 5 the anchor
      // is 2. Without a selection all three values are the same.
      const bool selected = line->hasSelectedText();
      const int start = selected ? line->selectionStart() : line->cursorPosition();
      const int end = selected ? start + int(line->selectedText().size()) : start;
      // The caret ends where it was: the anchor is the other end of the selection.
      const int position = line->cursorPosition();
      return WizardTyping{field->objectName(), position == start ? end : start, position};
    }
    if (QPlainTextEdit* multi = field->textEdit()) {
      // A text cursor knows its own anchor, so the direction of the selection needs no working out
      // here.
      const QTextCursor cursor = multi->textCursor();
      return WizardTyping{field->objectName(), cursor.anchor(), cursor.position()};
    }
  }
  return std::nullopt;
}

void restoreWizardTyping(QWidget* step, const WizardTyping& typing) {
  // The old widget is gone by now; the new one is recognised by its object name, which must
  // therefore be unique within a step.
  auto* field = step ? step->findChild<AppTextField*>(typing.field) : nullptr;
  if (!field) return;
  if (QLineEdit* line = field->lineEdit()) {
    line->setFocus(Qt::OtherFocusReason);
    const int size = int(line->text().size());
    // The rebuilt field may hold a shorter text. A caret remembered at 9 in a text that now has 6
    // characters goes to 6.
    const int anchor = std::clamp(typing.anchor, 0, size);
    const int position = std::clamp(typing.position, 0, size);
    // For anchor 5 and position 2 the length passed below is -3, which selects backwards and so
    // restores the direction as well.
    if (anchor == position)
      line->setCursorPosition(position);
    else
      line->setSelection(anchor, position - anchor);  // the caret ends at `position`
  } else if (QPlainTextEdit* multi = field->textEdit()) {
    multi->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = multi->textCursor();
    // The character count of a document includes the final paragraph separator, so the last valid
    // caret position is one less; an empty document gives 0.
    const int size = multi->document()->characterCount() - 1;
    // The first move sets anchor and caret together, the second moves the caret alone and thereby
    // makes the selection.
    cursor.setPosition(std::clamp(typing.anchor, 0, size));
    cursor.setPosition(std::clamp(typing.position, 0, size), QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the editor changes only when it is handed back.
    multi->setTextCursor(cursor);
  }
}

}  // namespace

void CompanionPansionWizardPage::showStep() {
  // The same step built again keeps the field being typed in, with its caret.
  std::optional<WizardTyping> typing;
  // Read before setStep() replaces the body, while the old field still has the focus. On a change
  // of step nothing is remembered, so focus is not forced into the new step.
  if (state_->step() == builtStep_) typing = wizardTyping(wizard_->body());
  builtStep_ = state_->step();
  QWidget* body = nullptr;
  switch (state_->step()) {
    case 0: body = typeStep(); break;
    case 1: body = introStep(); break;
    case 2: body = locationStep(); break;
    case 3: body = detailsStep(); break;
    default: body = reviewStep(); break;
  }
  // The new body must be in place before the typing is restored, because a widget outside the
  // window cannot take the focus.
  wizard_->setStep(state_->step(), body);
  if (typing) restoreWizardTyping(body, *typing);
}

QWidget* CompanionPansionWizardPage::typeStep() {
  PansionWizardState& s = *state_;
  auto choice = [this, &s](PansionBoarding kind, AppIcon icon) {
    // `s` is used only while the step is being built; the tap handler, which runs later, goes
    // through state_ instead.
    return wizardChoice(icon, pansionBoardingTitle(kind), pansionBoardingSubtitle(kind), s.boarding() == kind, [this, kind] { state_->tapBoarding(kind); },
                        QStringLiteral("pansionKind") + QString::number(int(kind)));
  };
  auto* grid = new QWidget;
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(10);
  cells->addWidget(choice(PansionBoarding::normal, AppIcon::bed), 0, 0);
  cells->addWidget(choice(PansionBoarding::infectious, AppIcon::shield), 0, 1);
  cells->addWidget(choice(PansionBoarding::nonInfectious, AppIcon::paw), 1, 0);
  // Daycare has its own flag beside the boarding kind, so this card can be selected together with
  // one of the other three.
  cells->addWidget(wizardChoice(AppIcon::sun, QStringLiteral("مهد پت"), QStringLiteral("نگهداری ساعتی در روز"), s.daycare(), [this] { state_->tapDaycare(); },
                                QStringLiteral("pansionKindDaycare")),
                   1, 1);
  QList<QWidget*> parts{wizardCard({wizardTitle(QStringLiteral("چه خدماتی ارائه می\u200cدهید؟"),
                                                QStringLiteral("یک نوع پانسیون را انتخاب کنید و اگر مهد هم دارید «مهد پت» را هم بزنید؛ نیازی به ثبت مرکز جدا نیست.")),
                                    grid})};
  // An existing centre can arrive with no kind at all. This warning stands beside the approval
  // hint below, not in place of it.
  if (s.editing() && !s.boarding() && !s.daycare())
    parts.append(new AppHint(QStringLiteral("نوع این مرکز ثبت نشده است؛ نوع آن را انتخاب کنید."), AppHintTone::warning));
  if (!s.editing()) {
    parts.append(new AppHint(QStringLiteral("پس از ثبت، پانسیون برای بررسی به مدیر بریول ارسال می\u200cشود و تا تأیید فعال و رزروپذیر نخواهد بود."), AppHintTone::info));
  } else if (const std::optional<PansionApproval> approval = s.approval()) {
    // The approval is optional: an edited centre without one gets no hint here. The switch has no
    // default, so a new enum value needs its own case.
    switch (*approval) {
      case PansionApproval::approved:
        parts.append(new AppHint(QStringLiteral("تأیید شده است. ذخیره\u200cی هر تغییر، پانسیون را دوباره برای بررسی می\u200cفرستد و تا تأیید مجدد از رزرو جدید خارج می\u200cشود."),
                                 AppHintTone::success));
        break;
      case PansionApproval::rejected:
        parts.append(new AppHint(QStringLiteral("رد شده: ") + s.rejectionReason().trimmed() + QLatin1Char('\n') +
                                     QStringLiteral("پس از اصلاح، ذخیره کنید تا دوباره بررسی شود."),
                                 AppHintTone::error));
        break;
      case PansionApproval::pending: parts.append(new AppHint(QStringLiteral("در انتظار بررسی مدیر بریول است."), AppHintTone::warning)); break;
    }
  }
  return wizardColumn(parts);
}

QWidget* CompanionPansionWizardPage::introStep() {
  PansionWizardState& s = *state_;
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام پانسیون");
  nameArgs.hint = QStringLiteral("مثال: پانسیون و دهکده حیوانات مهر");
  auto* name = new AppTextField(nameArgs);
  name->setObjectName(QStringLiteral("pansionWizardName"));
  // The text is set before the signal is connected, so filling the field is not taken for typing.
  name->setText(s.name);
  name->setEnabled(!s.saving());
  // A plain assignment without a render: the field already shows the text, and rebuilding the step
  // at every keystroke would be needless work.
  connect(name, &AppTextField::changed, this, [this](const QString& text) { state_->name = text; });

  // Either upload blocks the main picture's tile and its button, so a second picture cannot be
  // picked while one is on its way.
  const bool uploading = s.pictureUploading || s.galleryUploading;
  const bool hasPicture = !s.pickedPicture.isEmpty() || (s.pictureUrl && !s.pictureUrl->trimmed().isEmpty());
  QWidget* tile = nullptr;
  if (s.pictureUploading) {
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("pansionWizardPictureUploading"));
    waiting->setFixedHeight(180);
    auto* centre = new QVBoxLayout(waiting);
    centre->addWidget(new AppSpinner(28, 3, AppColors::brand), 0, Qt::AlignCenter);
    tile = waiting;
  } else {
    PansionCoverPicture* picture = wizardPicture(s.pickedPicture, s.pictureUrl, QStringLiteral("افزودن عکس پانسیون"));
    QPointer<CompanionPansionWizardPage> self(this);
    // While saving or uploading the tile gets an empty function, so it stays visible but has
    // nothing to call.
    auto* pressable = new Pressable(picture, s.saving() || uploading ? std::function<void()>() : [self] {
      if (self) self->pickImage();
    });
    pressable->setObjectName(QStringLiteral("pansionWizardPictureTile"));
    tile = pressable;
  }
  AppButton* change = nullptr;
  // The button offers a change, so it needs a picture to change; without one the tile itself is
  // the way to add it. In that case `change` stays null and goes into the card's list as null.
  if (hasPicture && !uploading) {
    change = new AppButton(QStringLiteral("تغییر عکس"), AppButtonVariant::tertiary, AppButtonSize::small);
    change->setObjectName(QStringLiteral("pansionWizardPicture"));
    change->setEnabled(!s.saving());
    connect(change, &AppButton::pressed, this, [this] { pickImage(); });
  }

  QList<QWidget*> first{wizardTitle(QStringLiteral("پانسیون را معرفی کنید"), QStringLiteral("نام و عکس، اولین چیزی است که صاحبان پت می\u200cبینند.")), name,
                        wizardSub(QStringLiteral("عکس اصلی")), tile, change};
  // The gallery row is part of registering a new centre and is left out when an existing one is
  // edited.
  if (!s.editing()) {
    first.append(wizardSub(QStringLiteral("عکس\u200cهای بیشتر (اختیاری، تا 8 عکس)")));
    QList<QWidget*> tiles;
    for (int i = 0; i < s.galleryPictures.size(); ++i) {
      PansionCoverPicture* picture = wizardGalleryTile();
      picture->setBytes(s.galleryPictures[i]);
      picture->setObjectName(QStringLiteral("pansionWizardGalleryPicture"));
      auto* remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف"), AppIconButtonStyle{22, 13, AppColors::danger});
      remove->setObjectName(QStringLiteral("pansionWizardGalleryRemove"));
      // The handler keeps the picture's index from when the row was built, so the row has to be
      // rebuilt after the list changes; otherwise a later tile would point one place too far.
      connect(remove, &AppIconButton::pressed, this, [this, i] { state_->removeGalleryPicture(i); });
      auto* disc = new TintedFrame(TintedFrameStyle{AppColors::surface, 0.92, AppColors::border, 1, 11});
      disc->setFixedSize(22, 22);
      auto* discLayout = new QVBoxLayout(disc);
      discLayout->setContentsMargins(0, 0, 0, 0);
      discLayout->addWidget(remove);
      picture->setCornerWidget(disc, 4);
      tiles.append(picture);
    }
    // The limit counts the ids, not the shown pictures. At the limit the add tile disappears, and
    // addGalleryImage() checks the same condition again.
    if (s.galleryIds.size() < PansionWizardState::kMaxGallery) {
      QWidget* add = nullptr;
      // The waiting tile takes the place of the add tile and cannot be pressed, so this row starts
      // one gallery upload at a time.
      if (s.galleryUploading) {
        auto* waiting = new TintedFrame(TintedFrameStyle{AppColors::textMuted, 0.12, AppColors::border, 1, 8});
        waiting->setFixedSize(96, 72);
        auto* centre = new QVBoxLayout(waiting);
        centre->addWidget(new AppSpinner(22, 3, AppColors::brand), 0, Qt::AlignCenter);
        add = waiting;
      } else {
        auto* pressable = new Pressable(wizardGalleryTile(), [this] { addGalleryImage(); });
        pressable->setAccessibleName(QStringLiteral("افزودن عکس"));
        add = pressable;
      }
      // Both forms carry the same name, so the tile can be found whether or not an upload is
      // running.
      add->setObjectName(QStringLiteral("pansionWizardGalleryAdd"));
      tiles.append(add);
    }
    auto* gallery = new PansionTileGrid(tiles, 1, 1);
    gallery->wrapTiles(96, 8);
    first.append(gallery);
  }

  AppTextFieldArgs descriptionArgs;
  descriptionArgs.label = QStringLiteral("توضیحات");
  descriptionArgs.hint = QStringLiteral("مثال: حیاط ۲۰۰ متری، نظارت دامپزشک، روزی دو بار پیاده\u200cروی و ارسال عکس برای صاحب پت");
  descriptionArgs.maxLines = 4;
  descriptionArgs.keyboardType = AppKeyboardType::multiline;
  auto* description = new AppTextField(descriptionArgs);
  description->setObjectName(QStringLiteral("pansionWizardDescription"));
  description->setText(s.description);
  description->setEnabled(!s.saving());
  QList<QWidget*> chipTiles;
  QList<AppChoiceChip*> chipList;
  for (const QString& amenity : kWizardAmenities) {
    // There is no separate list of chosen amenities: a chip is selected when the description
    // contains its exact text.
    auto* chip = new AppChoiceChip(amenity, s.description.contains(amenity));
    connect(chip, &AppChoiceChip::tapped, this, [this, amenity] { state_->addAmenity(amenity); });
    chipTiles.append(chip);
    chipList.append(chip);
  }
  // Four a row on a wide card, two on a phone: the longest amenity does not fit four times.
  auto* chipsBox = new PansionTileGrid(chipTiles, 4, 2, 600);
  // Typing does not rebuild the step, so the chips are updated in place. Deleting an amenity's
  // words from the text clears its chip at once. The raw chip pointers are built into the same
  // step body as this field.
  connect(description, &AppTextField::changed, this, [this, chipList](const QString& text) {
    state_->description = text;
    for (int i = 0; i < chipList.size(); ++i) chipList[i]->setSelected(text.contains(kWizardAmenities[i]));
  });
  QList<QWidget*> second{wizardTitle(QStringLiteral("درباره\u200cی پانسیون (اختیاری)"), QStringLiteral("فضا، خدمات و چیزی که شما را متمایز می\u200cکند.")), description,
                         new AppText(QStringLiteral("برای افزودن به متن بزنید:"), AppTextStyles::size12.c(AppColors::textMuted)), chipsBox};
  return wizardColumn({wizardCard(first), wizardCard(second)});
}

QWidget* CompanionPansionWizardPage::locationStep() {
  PansionWizardState& s = *state_;
  auto* province = new AppPickerField(AppPickerFieldArgs{QStringLiteral("استان"), QStringLiteral("انتخاب استان"), s.state() ? s.state()->label : QString()});
  province->setObjectName(QStringLiteral("pansionWizardState"));
  connect(province, &AppPickerField::tapped, this, [this] { pickState(); });
  AppPickerFieldArgs cityArgs{QStringLiteral("شهر"), s.state() ? QStringLiteral("انتخاب شهر") : QStringLiteral("اول استان را انتخاب کنید"),
                              s.city() ? s.city()->label : QString()};
  // The city list stays empty until a province's cities have been read, and the field cannot be
  // opened before that.
  cityArgs.enabled = !s.cities().isEmpty();
  auto* city = new AppPickerField(cityArgs);
  city->setObjectName(QStringLiteral("pansionWizardCity"));
  connect(city, &AppPickerField::tapped, this, [this] { pickCity(); });
  auto* address = new AppAddressField(QStringLiteral("نشانی و موقعیت روی نقشه"), s.address, [this] { pickAddress(); }, !s.saving());
  address->setObjectName(QStringLiteral("pansionWizardAddress"));
  // Both coordinates are needed; an address text alone still shows the request to choose the point
  // on the map.
  const bool hasPoint = s.latitude && s.longitude;
  auto* point = hasPoint ? new AppHint(QStringLiteral("موقعیت پانسیون روی نقشه ثبت شد."), AppHintTone::success)
                         : new AppHint(QStringLiteral("روی نشانی بزنید و نقطه\u200cی دقیق پانسیون را روی نقشه انتخاب کنید."), AppHintTone::warning);
  auto* hours = new QWidget;
  auto* row = new QHBoxLayout(hours);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // One loop builds both fields: true is the opening time and comes first, false the closing time.
  // The same flag tells pickTime() which of the two to change.
  for (const bool opening : {true, false}) {
    auto* field = new AppPickerField(AppPickerFieldArgs{opening ? QStringLiteral("از ساعت") : QStringLiteral("تا ساعت"), QStringLiteral("--:--"),
                                                        PansionWizardState::formatTime(opening ? s.openTime : s.closeTime)});
    field->setObjectName(opening ? QStringLiteral("pansionWizardOpen") : QStringLiteral("pansionWizardClose"));
    connect(field, &AppPickerField::tapped, this, [this, opening] { pickTime(opening); });
    row->addWidget(field, 1);
  }
  return wizardColumn({wizardCard({wizardTitle(QStringLiteral("پانسیون کجاست و کی باز است؟"), QStringLiteral("صاحبان پت با همین نشانی پت خود را به شما می\u200cرسانند.")),
                                   province, city, address, point, wizardSub(QStringLiteral("ساعت پذیرش")), hours})});
}

QWidget* CompanionPansionWizardPage::detailsStep() {
  PansionWizardState& s = *state_;
  QList<QWidget*> rates{wizardTitle(QStringLiteral("تعرفه"), s.servicesTitle())};
  // A pointer to a member names the price that the field reads and writes, so one builder serves
  // the night and the hour. The handler captures that pointer and `this`, not the local reference
  // `s`, because it runs after this method has returned.
  const auto priceField = [this, &s](const QString& label, const QString& hint, QString PansionWizardState::*field, const QString& name) {
    AppTextFieldArgs args;
    args.label = label;
    args.hint = hint;
    args.keyboardType = AppKeyboardType::number;
    args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
    auto* edit = new AppTextField(args);
    edit->setObjectName(name);
    edit->setText(s.*field);
    edit->setEnabled(!s.saving());
    connect(edit, &AppTextField::changed, this, [this, field](const QString& text) { state_->*field = text; });
    return edit;
  };
  // A rate is asked only for a service that is offered. Hiding a field does not clear its text in
  // the state, so it is there again if the service is switched back on.
  if (s.boarding()) {
    rates.append(priceField(QStringLiteral("تعرفه\u200cی هر شب اقامت (تومان)"), QStringLiteral("مثال: 450,000"), &PansionWizardState::nightPrice,
                            QStringLiteral("pansionWizardNight")));
    rates.append(new AppText(QStringLiteral("مبلغ پانسیون = تعرفه × تعداد شب."), AppTextStyles::size12.c(AppColors::textMuted)));
  }
  if (s.daycare()) {
    rates.append(priceField(QStringLiteral("تعرفه\u200cی هر ساعت (تومان)"), QStringLiteral("مثال: 150,000"), &PansionWizardState::hourPrice,
                            QStringLiteral("pansionWizardHour")));
    rates.append(new AppText(QStringLiteral("مبلغ مهد = تعرفه × ساعت\u200cها (رو به بالا)."), AppTextStyles::size12.c(AppColors::textMuted)));
  }
  rates.append(new AppHint(QStringLiteral("این تعرفه\u200cی پایه است. قیمت جدا برای سگ کوچک، سگ بزرگ یا گربه را پایین همین صفحه بگذارید؛ بعداً هم از «پت\u200cهای حاضر» در منوی "
                                          "مرکز قابل تغییر است."),
                           AppHintTone::info));
  QList<QWidget*> species{wizardSub(QStringLiteral("چه حیواناتی را می\u200cپذیرید و با چه قیمتی؟")),
                          new AppHint(QStringLiteral("اگر هیچ پتی روشن نباشد، همه\u200cی پت\u200cها با قیمت پایه\u200cی مرکز پذیرفته می\u200cشوند. اگر فقط برای سایزهای خاص قیمت بگذارید، "
                                                     "بقیه\u200cی سایزها رزرو نمی\u200cشوند؛ برای پوشش آن\u200cها ردیف «همه\u200cی سایزها» را نگه دارید."),
                                      AppHintTone::info)};
  QPointer<CompanionPansionWizardPage> self(this);
  for (const CompanionLookupOption& option : s.speciesOptions()) {
    PansionPetRatesCardArgs args;
    args.pet = option;
    // Taken from the state at each build, so an added, changed or removed rate appears when the
    // step is drawn again.
    args.rows = s.ratesOf(option.id);
    args.showNight = bool(s.boarding());
    args.showHour = s.daycare();
    args.busy = s.saving();
    args.onToggle = [self, option] {
      if (self) self->state_->togglePet(option);
    };
    args.onEdit = [self, option](const PansionPetItem* row) {
      // A null row means a new rate. An existing row is copied, because the dialog stays open
      // longer than this call and the pointer may not last.
      if (self) self->editRate(option.id, option.label, row ? std::optional(*row) : std::nullopt);
    };
    args.onDelete = [self](const PansionPetItem& row) {
      if (self) self->state_->removeRate(row);
    };
    species.append(new PansionPetRatesCard(std::move(args)));
  }
  // The editor works on the state's own rules object, not on a copy, so what is typed outlives the
  // step's widgets and is what the review step lists.
  auto* rules = new AppRulesEditor(&s.rules(), !s.saving());
  rules->setObjectName(QStringLiteral("pansionWizardRules"));
  return wizardColumn({wizardCard(rates), wizardCard(species),
                       wizardCard({wizardSub(QStringLiteral("قوانین")), rules,
                                   new AppText(QStringLiteral("هر قانون را در یک خط جدا بنویسید."), AppTextStyles::size12.c(AppColors::textMuted))})});
}

QWidget* CompanionPansionWizardPage::reviewStep() {
  PansionWizardState& s = *state_;
  const auto summary = [](const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* l = new AppText(label, AppTextStyles::size12.c(AppColors::textMuted));
    l->setFixedWidth(80);
    line->addWidget(l);
    // A value that is empty or only blanks is shown as a dash, so a missing entry is visible
    // instead of leaving a bare label.
    line->addWidget(new AppText(value.trimmed().isEmpty() ? QStringLiteral("—") : value, AppTextStyles::size13.c(AppColors::textPrimary), 4), 1);
    return row;
  };
  QList<QWidget*> first{wizardTitle(QStringLiteral("همه\u200cچیز درست است؟"), QStringLiteral("برای اصلاح هر بخش، روی شماره\u200cی همان مرحله در بالا بزنید.")),
                        wizardPicture(s.pickedPicture, s.pictureUrl, QString()), summary(QStringLiteral("نام"), s.name.trimmed()),
                        summary(QStringLiteral("خدمات"), s.servicesTitle())};
  // The price is converted by priceOf() and formatted again, so the review shows the number as the
  // state reads it, not the raw text of the field.
  if (s.boarding()) first.append(summary(QStringLiteral("هر شب"), formatAmount(double(PansionWizardState::priceOf(s.nightPrice))) + QStringLiteral(" تومان")));
  if (s.daycare()) first.append(summary(QStringLiteral("هر ساعت"), formatAmount(double(PansionWizardState::priceOf(s.hourPrice))) + QStringLiteral(" تومان")));
  // Holds the province, then the city, as far as they are chosen. With neither the joined text is
  // empty and the row shows a dash.
  QStringList place;
  if (s.state()) place.append(s.state()->label);
  if (s.city()) place.append(s.city()->label);
  first.append(summary(QStringLiteral("حیوانات"), s.petNames()));
  first.append(summary(QStringLiteral("شهر"), place.join(QStringLiteral("، "))));
  first.append(summary(QStringLiteral("نشانی"), s.address.trimmed()));
  first.append(summary(QStringLiteral("ساعت"), PansionWizardState::formatTime(s.openTime) + QStringLiteral(" تا ") + PansionWizardState::formatTime(s.closeTime)));
  first.append(summary(QStringLiteral("توضیحات"), s.description.trimmed()));
  // One text a rule: a wrapped rule then starts its own line under the one before it.
  auto* rulesText = new QWidget;
  rulesText->setObjectName(QStringLiteral("pansionWizardReviewRules"));
  auto* ruleLines = new QVBoxLayout(rulesText);
  ruleLines->setContentsMargins(0, 0, 0, 0);
  ruleLines->setSpacing(4);
  const QStringList rules = s.rules().rules();
  // Rules are numbered from 1, so the rule at index 0 is written as "1. " and its text.
  for (int i = 0; i < rules.size(); ++i)
    ruleLines->addWidget(new AppText(QString::number(i + 1) + QStringLiteral(". ") + rules[i], AppTextStyles::size13.c(AppColors::textPrimary), 6));
  if (rules.isEmpty()) ruleLines->addWidget(new AppText(QStringLiteral("—"), AppTextStyles::size13.c(AppColors::textPrimary)));
  return wizardColumn({wizardCard(first), wizardCard({wizardSub(QStringLiteral("قوانین")), rulesText}),
                       new AppHint(s.editing() ? QStringLiteral("با ذخیره، پانسیون دوباره برای بررسی بریول می\u200cرود و تا تأیید مجدد از رزرو جدید خارج می\u200cشود.")
                                               : QStringLiteral("بعد از ثبت، پانسیون برای بررسی به بریول می\u200cرود و تا تأیید غیرفعال است."),
                                   AppHintTone::info)});
}

// --- Pickers ---------------------------------------------------------------------------------

QCoro::Task<void> CompanionPansionWizardPage::pickImage() {
  QPointer<CompanionPansionWizardPage> self(this);
  const std::optional<AppCroppedImage> image = co_await pickAndCropImage(this, AppImageCropPreset::landscape, QStringLiteral("برش تصویر پانسیون"));
  // A closed page and a cancelled picker end the same way, and the picture in the state is
  // untouched.
  if (!self || !image) co_return;
  co_await state_->uploadPicture(image->bytes, image->name);
}

QCoro::Task<void> CompanionPansionWizardPage::addGalleryImage() {
  QPointer<CompanionPansionWizardPage> self(this);
  // Tested before the picker opens, so nobody crops a picture that would then have no place.
  if (state_->galleryIds.size() >= PansionWizardState::kMaxGallery) co_return;
  const std::optional<AppCroppedImage> image = co_await pickAndCropImage(this, AppImageCropPreset::landscape, QStringLiteral("برش تصویر گالری"));
  if (!self || !image) co_return;
  co_await state_->uploadGalleryPicture(image->bytes, image->name);
}

QCoro::Task<void> CompanionPansionWizardPage::pickState() {
  QPointer<CompanionPansionWizardPage> self(this);
  const auto picked = co_await showAppPicker<CompanionLookupOption>(
      this, state_->states(), [](const CompanionLookupOption& o) { return o.label; }, QStringLiteral("انتخاب استان"), state_->state());
  // There are two levels to test: no answer at all, and an answer that holds no value. Neither
  // changes the province.
  if (!self || !picked || !picked->value) co_return;
  co_await state_->chooseState(*picked->value);
}

QCoro::Task<void> CompanionPansionWizardPage::pickCity() {
  QPointer<CompanionPansionWizardPage> self(this);
  const auto picked = co_await showAppPicker<CompanionLookupOption>(
      this, state_->cities(), [](const CompanionLookupOption& o) { return o.label; }, QStringLiteral("انتخاب شهر"), state_->city());
  if (!self || !picked || !picked->value) co_return;
  // The city needs no further look-up here, so this is a plain call, unlike the awaited choice of
  // a province.
  state_->chooseCity(*picked->value);
}

QCoro::Task<void> CompanionPansionWizardPage::pickAddress() {
  QPointer<CompanionPansionWizardPage> self(this);
  const std::optional<BrivelAddressPickResult> result = co_await showBrivelAddressPicker(this, state_->address, state_->latitude, state_->longitude);
  if (!self || !result) co_return;
  // Address and point are replaced together, so the text never belongs to another place than the
  // coordinates.
  state_->address = result->address;
  state_->latitude = result->latitude;
  state_->longitude = result->longitude;
  // These are plain fields that signal nothing by themselves, so the step is redrawn by hand to
  // show the address and the changed hint.
  render();
}

QCoro::Task<void> CompanionPansionWizardPage::pickTime(bool opening) {
  QPointer<CompanionPansionWizardPage> self(this);
  const std::optional<QTime> time =
      co_await showAppTimePicker(this, opening ? QStringLiteral("از ساعت") : QStringLiteral("تا ساعت"), opening ? state_->openTime : state_->closeTime);
  if (!self || !time) co_return;
  (opening ? state_->openTime : state_->closeTime) = *time;
  // As with the address, the assignment alone would leave the old time in the field.
  render();
}

// The label and the row are taken by value, so they stay valid in the coroutine while the dialog
// is open.
QCoro::Task<void> CompanionPansionWizardPage::editRate(int speciesId, QString label, std::optional<PansionPetItem> row) {
  QPointer<CompanionPansionWizardPage> self(this);
  const std::optional<PansionPetRate> rate =
      co_await showPansionPetRateDialog(this, state_->daycare(), bool(state_->boarding()), label, state_->ratesOf(speciesId), row);
  if (!self || !rate) co_return;
  // The pointer refers to this coroutine's copy of the row and is null for a new rate, so
  // applyRate() can tell a change from an addition.
  state_->applyRate(speciesId, row ? &*row : nullptr, *rate);
}

}  // namespace brivel
