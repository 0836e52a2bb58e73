/*
 * Loads a reserve with its prescription, lets the clinic edit text and pictures, and saves both as
 * one replacement. The view_ field picks the stacked page: load() moves it from loading to error,
 * locked or form, and adding, removing and saving work on the form's fields. State changes are
 * followed by render(), which writes the fields into the widgets and makes the picture tiles anew.
 * The saved text and ids are the baseline for the unsaved-input guard, and move only after a load
 * or a successful save. Coroutines hold a QPointer to the page and check it after each wait before
 * touching members.
 */
#include "app/features/clinic/presentation/clinic_prescription_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_profile_page.h"

namespace brivel {
namespace {

constexpr int kTile = 96;
constexpr int kTilesPerRow = 4;

}  // namespace

// Members initialise in the order they are declared, so repository_ copies the shared pointer
// before role_ takes it by move. The widgets are all built before load() starts, because it runs
// at once up to its first wait and already renders.
ClinicPrescriptionPage::ClinicPrescriptionPage(std::shared_ptr<RoleRepository> repository, qint64 id, QString name, ClinicPrescriptionPageDeps deps,
                                               QWidget* parent)
    : QWidget(parent),
      repository_(std::make_shared<ClinicPrescriptionRepository>(repository)),
      role_(std::move(repository)),
      id_(id),
      name_(std::move(name)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("clinicPrescriptionPage"));
  // Empty functions are replaced here, so later code calls navigate and pickImage without checking
  // them.
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  if (!deps_.pickImage) deps_.pickImage = pickReserveChatPicture;
  stack_ = new QStackedLayout(this);

  spinner_ = new QWidget(this);
  auto* spinnerLayout = new QVBoxLayout(spinner_);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);

  errorPage_ = new QWidget(this);
  errorPage_->setObjectName(QStringLiteral("prescriptionError"));
  new QVBoxLayout(errorPage_);
  stack_->addWidget(errorPage_);

  auto* back = new AppButton(QStringLiteral("بازگشت به رزروها"), AppButtonVariant::primary);
  back->setObjectName(QStringLiteral("prescriptionBack"));
  connect(back, &AppButton::pressed, this, [this] { deps_.navigate(QStringLiteral("/clinic/reserves")); });
  lockedPage_ = new AppEmptyState(AppIcon::alertCircle, kLocked, std::nullopt, back, this);
  lockedPage_->setObjectName(QStringLiteral("prescriptionLocked"));
  stack_->addWidget(lockedPage_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent: setWidget below gives it to the scroll area.
  form_ = new QWidget();
  form_->setObjectName(QStringLiteral("prescriptionForm"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  const QString shown = name_.trimmed().isEmpty() ? QStringLiteral("مشتری") : name_.trimmed();
  column->addWidget(new AppText(QStringLiteral("نسخه‌ی ") + shown, AppTextStyles::size16.c(AppColors::textPrimary), 1, form_));
  state_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 0, form_);
  state_->setObjectName(QStringLiteral("prescriptionState"));
  column->addWidget(state_);
  text_ = new AppTextField({.label = QStringLiteral("متن نسخه"), .hint = QStringLiteral("دارو، دوز و توصیه‌های درمانی…"), .maxLines = 8}, form_);
  text_->setObjectName(QStringLiteral("prescriptionText"));
  // The handler uses counter_, which is made a few lines below, so the field's text must not be
  // set before then.
  connect(text_, &AppTextField::textUpdated, this, [this] { counter_->setText(counterText()); });
  column->addWidget(text_);
  counter_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1, form_);
  counter_->setObjectName(QStringLiteral("prescriptionCounter"));
  column->addWidget(counter_);
  section_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1, form_);
  section_->setObjectName(QStringLiteral("prescriptionSection"));
  column->addWidget(section_);
  tiles_ = new QWidget(form_);
  auto* grid = new QGridLayout(tiles_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(AppSpacing::sm);
  grid->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  column->addWidget(tiles_);
  errorHint_ = new AppHint(QString(), AppHintTone::error, form_);
  errorHint_->setObjectName(QStringLiteral("prescriptionErrorHint"));
  column->addWidget(errorHint_);
  save_ = new AppButton(QStringLiteral("ثبت نسخه"), AppButtonVariant::primary, AppButtonSize::large, form_);
  save_->setObjectName(QStringLiteral("prescriptionSave"));
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(save_);
  column->addStretch(1);
  scroll->setWidget(form_);
  stack_->addWidget(scroll);

  render();
  // The guard function can be asked after the page is gone; it then reports nothing unsaved.
  QPointer<ClinicPrescriptionPage> guarded(this);
  guardUnsavedInput(this, [guarded] { return guarded && guarded->hasUnsavedInput(); }, deps_.leaveGuards);
  load();
}

QList<qint64> ClinicPrescriptionPage::pictureIds() const {
  QList<qint64> ids;
  for (const Pic& p : pictures_) ids.append(p.id);
  return ids;
}

// Outside the form there is nothing to lose. A running upload counts by itself, since its picture
// joins pictures_ only when it ends. Picture order matters, as the id lists are compared element
// by element.
bool ClinicPrescriptionPage::hasUnsavedInput() const {
  if (view_ != View::form) return false;
  return uploading_ || text_->text().trimmed() != savedText_ || pictureIds() != savedPictures_;
}

// Counts the trimmed text, the same length save() checks against the limit, so surrounding spaces
// do not count.
QString ClinicPrescriptionPage::counterText() const {
  return toPersianDigits(QString::number(text_->text().trimmed().size())) + QStringLiteral(" از ") +
         toPersianDigits(QString::number(ClinicPrescriptionRepository::kMaxText)) + QStringLiteral(" نویسه");
}

QCoro::Task<void> ClinicPrescriptionPage::load() {
  QPointer<ClinicPrescriptionPage> self(this);
  const std::shared_ptr<RoleRepository> role = role_;
  const std::shared_ptr<ClinicPrescriptionRepository> repository = repository_;
  // A newer load() raises the counter, which makes the answers of an older one, its picture
  // addresses included, be dropped.
  const int generation = ++generation_;
  view_ = View::loading;
  render();
  // Both requests go out together (tasks start when made).
  QCoro::Task<RoleReserve> reserveTask = role->loadReserve(id_);
  QCoro::Task<ClinicPrescription> prescriptionTask = repository->loadPrescription(id_);
  std::optional<RoleReserve> reserve;
  std::optional<ClinicPrescription> prescription;
  // Each task is awaited in its own try, so a failed reserve read does not skip waiting for the
  // prescription. The first failure caught is the one shown.
  std::exception_ptr failure;
  try {
    reserve = co_await std::move(reserveTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    prescription = co_await std::move(prescriptionTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  if (failure) {
    loadError_ = roleErrorText(failure, kLoadFailed);
    view_ = View::error;
    render();
    co_return;
  }
  // A reserve with a status below 1, or a cancelled one, ends at the locked page, and the
  // prescription just read is not put in the form.
  if (reserve->status < 1 || reserve->isCancel) {
    view_ = View::locked;
    render();
    co_return;
  }
  text_->setText(prescription->text);
  exists_ = !prescription->isEmpty();
  pictures_.clear();
  for (const ClinicPrescriptionPicture& p : prescription->pictures) pictures_.append({p.id, p.url, {}});
  // The baseline is read back from the field instead of taken from the answer, so whatever the
  // field does to its text does not show up as an unsaved edit.
  savedText_ = text_->text().trimmed();
  savedPictures_ = pictureIds();
  view_ = View::form;
  render();
  // The missing addresses come in any order, each into its own picture.
  for (const ClinicPrescriptionPicture& p : prescription->pictures) {
    if (p.url) continue;
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would die with this temporary at the end of the statement.
    [](QPointer<ClinicPrescriptionPage> page, std::shared_ptr<ClinicPrescriptionRepository> repo, qint64 pictureId, int gen) -> QCoro::Task<void> {
      const std::optional<QString> url = co_await repo->pictureUrl(pictureId);
      if (!page || gen != page->generation_ || !url) co_return;
      // Matched by id, because removals may have shifted the positions during the wait. If the id
      // is no longer there, nothing is filled in.
      for (Pic& pic : page->pictures_)
        if (pic.id == pictureId && !pic.url) pic.url = url;
      page->renderTiles();
    }(self, repository, p.id, generation);
  }
}

QCoro::Task<void> ClinicPrescriptionPage::addPicture() {
  if (uploading_ || view_ != View::form) co_return;
  if (pictures_.size() >= ClinicPrescriptionRepository::kMaxPictures) {
    toast(QStringLiteral("نسخه حداکثر ") + toPersianDigits(QString::number(ClinicPrescriptionRepository::kMaxPictures)) + QStringLiteral(" تصویر دارد."),
          false);
    co_return;
  }
  // The page can be destroyed while the picker or the upload is open, so both waits are followed
  // by a check of self.
  QPointer<ClinicPrescriptionPage> self(this);
  const std::shared_ptr<ClinicPrescriptionRepository> repository = repository_;
  const std::optional<ReserveChatPicked> picked = co_await deps_.pickImage(this);
  // Checked again because another pick may have started its upload while this picker was open.
  if (!self || !picked || uploading_) co_return;
  uploading_ = true;
  render();
  std::optional<int> pictureId;
  std::exception_ptr failure;
  try {
    pictureId = co_await repository->uploadPicture(picked->bytes, picked->fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  uploading_ = false;
  // An id below 1 counts as a failed upload even without an exception. On success the picked bytes
  // stay with the entry, so its tile is drawn from them and needs no address.
  if (failure || !pictureId || *pictureId < 1)
    toast(failure ? roleErrorText(failure, kUploadFailed) : kUploadFailed, true);
  else
    pictures_.append({*pictureId, std::nullopt, picked->bytes});
  render();
}

void ClinicPrescriptionPage::removePicture(int index) {
  if (index < 0 || index >= pictures_.size()) return;
  pictures_.removeAt(index);
  render();
}

QCoro::Task<void> ClinicPrescriptionPage::save() {
  // Saving waits for a running upload, as the new picture's id is not in the list yet and would be
  // left out.
  if (saving_ || uploading_ || view_ != View::form) co_return;
  const QString text = text_->text().trimmed();
  if (text.isEmpty() && pictures_.isEmpty()) {
    error_ = kEmpty;
    render();
    co_return;
  }
  // Exactly 4,000 passes and 4,001 is refused. The size counts UTF-16 units, so a character
  // outside the basic plane takes two.
  if (text.size() > ClinicPrescriptionRepository::kMaxText) {
    error_ = QStringLiteral("متن نسخه حداکثر ") + toPersianDigits(QString::number(ClinicPrescriptionRepository::kMaxText)) + QStringLiteral(" نویسه است.");
    render();
    co_return;
  }
  QPointer<ClinicPrescriptionPage> self(this);
  const std::shared_ptr<ClinicPrescriptionRepository> repository = repository_;
  // The ids and the text are fixed here, before the wait; later edits on the page do not reach
  // this request.
  const QList<qint64> ids = pictureIds();
  saving_ = true;
  error_.reset();
  render();
  std::exception_ptr failure;
  try {
    co_await repository->savePrescription(id_, ids, text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    error_ = roleErrorText(failure, kSaveFailed);
  } else {
    exists_ = true;
    // The baseline becomes what was sent, not what the form holds now: words typed during the save
    // still count as unsaved. A failure leaves the old baseline, so the guard stays up.
    savedText_ = text;
    savedPictures_ = ids;
    toast(kSaved, false);
  }
  render();
}

void ClinicPrescriptionPage::toast(const QString& text, bool error) {
  showAppToast(this, text, error ? ToastType::error : ToastType::success, deps_.timers ? *deps_.timers : TimerSource::system());
}

void ClinicPrescriptionPage::renderTiles() {
  // The tiles are made again: a focused tile hands its focus to the one in its place (the add
  // tile, or the next picture's remove after a removal), so the keyboard stays where it was.
  QWidget* focused = QApplication::focusWidget();
  // The add tile takes no focus while it uploads: its focus comes back once it is done, unless
  // the user has moved on within the page.
  const bool hadFocus = (focused && tiles_->isAncestorOf(focused)) || (tileFocusPending_ && (!focused || !isAncestorOf(focused)));
  // Used up on each pass and set again at the end if the add tile still takes no focus, so the
  // wish survives several passes during one upload.
  tileFocusPending_ = false;
  const QVariant index = hadFocus && focused ? focused->property("pictureIndex") : QVariant();
  // The position of the focused remove dot, read before the old tiles go. It is -1 when focus was
  // on the add tile or is only pending, and focus then goes to the add tile.
  const int focusedRemove = index.isValid() ? index.toInt() : -1;
  auto* grid = static_cast<QGridLayout*>(tiles_->layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  add_ = new RoleGalleryAddTile(uploading_, [this] { addPicture(); }, tiles_, QSize(kTile, kTile));
  add_->setObjectName(QStringLiteral("prescriptionAdd"));
  grid->addWidget(add_, 0, 0);
  QWidget* focusNext = hadFocus ? add_ : nullptr;
  // New widgets join the end of the focus chain: Tab goes text, add, each remove, save.
  QWidget* previous = add_;
  QWidget::setTabOrder(text_, add_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < pictures_.size(); ++i) {
    const Pic& pic = pictures_[i];
    auto* tile = new QWidget(tiles_);
    tile->setObjectName(QStringLiteral("prescriptionThumb"));
    tile->setFixedSize(kTile, kTile);
    // Local bytes come before the address. An image of 1200 by 600 is scaled to 96 by 48 and
    // centred; bytes that do not decode leave the label empty.
    if (!pic.bytes.isEmpty()) {
      auto* image = new QLabel(tile);
      QPixmap pixmap;
      pixmap.loadFromData(pic.bytes);
      image->setPixmap(pixmap.scaled(kTile, kTile, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      image->setAlignment(Qt::AlignCenter);
      image->setGeometry(0, 0, kTile, kTile);
    } else {
      auto* thumb = new VenueServiceThumb(pic.url, AppIcon::image, AppColors::brand, kTile, tile);
      thumb->setGeometry(0, 0, kTile, kTile);
    }
    auto* remove = new AppRemoveDot(tile);
    remove->setObjectName(QStringLiteral("prescriptionRemove"));
    remove->setProperty("pictureIndex", i);
    // The dot sits 6 px from the top and from the trailing edge, which is the left one in a
    // right-to-left layout.
    remove->move(rtl ? 6 : kTile - 6 - AppRemoveDot::kSide, 6);
    // The index holds only for this set of tiles: removePicture() renders after each removal,
    // which gives the remaining dots new ones.
    remove->onTap = [this, i] { removePicture(i); };
    QWidget::setTabOrder(previous, remove);
    previous = remove;
    // Removing picture 0 focuses the new picture 0. With three pictures, removing number 2 leaves
    // 0 and 1, so the last one, 1, takes the focus. With none left it stays on the add tile.
    if (focusedRemove >= 0 && (i == focusedRemove || (i == pictures_.size() - 1 && focusedRemove > i))) focusNext = remove;
    // The add tile holds the first cell, so pictures start one further: picture 2 lands in row 0,
    // column 3, and picture 3 in row 1, column 0.
    grid->addWidget(tile, (i + 1) / kTilesPerRow, (i + 1) % kTilesPerRow);
  }
  QWidget::setTabOrder(previous, save_);
  // A tile with no focus policy cannot take the keyboard now, so the wish is kept for a later
  // pass.
  if (focusNext && focusNext->focusPolicy() == Qt::NoFocus)
    tileFocusPending_ = true;
  else if (focusNext)
    focusNext->setFocus(Qt::TabFocusReason);
}

// Only the form view reaches the code after the switch; the others show their page and return,
// leaving the form's widgets as they were.
void ClinicPrescriptionPage::render() {
  switch (view_) {
    case View::loading: stack_->setCurrentWidget(spinner_); return;
    case View::locked: stack_->setCurrentWidget(lockedPage_); return;
    case View::error: {
      // The error body is built again only when its text differs from the one kept in its
      // property, so a repeated failure with the same text keeps the same retry button.
      if (!errorBody_ || errorBody_->property("errorText").toString() != loadError_) {
        delete errorBody_;
        auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
        retry->setObjectName(QStringLiteral("prescriptionRetry"));
        connect(retry, &AppButton::pressed, this, [this] { load(); });
        errorBody_ = new AppEmptyState(AppIcon::alertCircle, loadError_, std::nullopt, retry, errorPage_);
        errorBody_->setProperty("errorText", loadError_);
        errorPage_->layout()->addWidget(errorBody_);
      }
      stack_->setCurrentWidget(errorPage_);
      return;
    }
    case View::form: break;
  }
  // Index 3 is the scroll area around the form, the fourth page the constructor adds; a page
  // inserted before it would shift this number.
  stack_->setCurrentWidget(stack_->widget(3));
  state_->setText(exists_ ? QStringLiteral("نسخه ثبت شده؛ ویرایش جایگزین قبلی می‌شود.") : QStringLiteral("هنوز نسخه‌ای برای این رزرو نیست."));
  counter_->setText(counterText());
  section_->setText(QStringLiteral("تصویر نسخه (") + toPersianDigits(QString::number(pictures_.size())) + QStringLiteral(" از ") +
                    toPersianDigits(QString::number(ClinicPrescriptionRepository::kMaxPictures)) + QStringLiteral(")"));
  renderTiles();
  errorHint_->setText(error_.value_or(QString()));
  errorHint_->setVisible(error_.has_value());
  save_->setLabel(exists_ ? QStringLiteral("ذخیره‌ی تغییرات نسخه") : QStringLiteral("ثبت نسخه"));
  save_->setLoading(saving_);
  // Both flags block the button here, matching the check at the start of save().
  save_->setEnabled(!saving_ && !uploading_);
}

}  // namespace brivel
