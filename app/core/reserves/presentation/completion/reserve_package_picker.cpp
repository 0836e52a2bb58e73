/*
 * Lets a user tick packages from a shared catalogue in a sheet and, for stays and schools, create
 * or edit catalogue rows through a dialog. Searching, opening a service and ticking change plain
 * state and then call refresh(), which redraws header, list and footer from it; a state change
 * without refresh() does not show. edit() loops between the dialog and save(), which sets the busy
 * flag, sends the row, reloads the catalogue and refills the shared list. Both hold the picker by
 * QPointer, since it can be destroyed while they wait. showReservePackageChoices() unpacks the
 * list that confirm() closes the sheet with.
 */
#include "app/core/reserves/presentation/completion/reserve_package_picker.h"

#include <QHBoxLayout>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/reserves/presentation/completion/reserve_catalog_search.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kPickerThumb = 64;
// Inclusive upper bound checked by read(). At 10^15 it stays below 2^53, so a single price
// survives the conversion to double made for formatAmount().
constexpr qint64 kMaxExtraPrice = 1'000'000'000'000'000;
// Counted in UTF-16 units, as QString::size() does, after trimming.
constexpr int kMaxExtraName = 300;

QString pickerToman(qint64 amount) { return formatAmount(double(amount)) + QStringLiteral(" تومان"); }

// The HTTP status of a request failure; none for a lost answer or a failure that is no request's.
struct PickerFailure {
  // Separates a request that got no answer (true, no status) from a failure that was no request at
  // all (false, no status).
  bool request = false;
  std::optional<int> status;
};

// An exception_ptr cannot be inspected directly, so it is rethrown here and sorted by the catch
// clauses. Anything but an ApiFailure falls through to the default, request = false.
PickerFailure pickerFailureOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiFailure& api) {
    return {true, api.statusCode()};
  } catch (...) {
  }
  return {};
}

// True when the server may have stored the save although it failed: no status, or a status such as
// 503. A 422 is a clear refusal and gives false, and so does a failure that came from no request.
bool pickerOutcomeUnknown(const PickerFailure& failure) { return failure.request && (!failure.status || *failure.status >= 500); }

// A row tapped as a whole: a card with a thumbnail, the service and its package count, a chevron.
class PickerServiceCard : public QWidget {
 public:
  PickerServiceCard(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QWidget::mouseReleaseEvent(event);
    // A release outside the card cancels the tap, as with a button. The callback makes refresh()
    // discard this very card, which is why the old list is removed with deleteLater() and not at
    // once.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

ReservePackagePicker::ReservePackagePicker(ReservePackagePickerArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("reservePackagePicker"));
  setLayoutDirection(Qt::RightToLeft);
  // visibleRows() and newlyChosen() dereference the catalogue without a check, so a missing one
  // becomes an empty list here.
  if (!args_.catalog) args_.catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::sm);
  back_ = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت به خدمات"), {}, this);
  back_->setObjectName(QStringLiteral("pickerBack"));
  // Going back clears only the open service; the search text and the ticks stay.
  connect(back_, &AppIconButton::pressed, this, [this] { chooseService(std::nullopt); });
  header->addWidget(back_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  title_ = new AppText(QString(), AppTextStyles::size16.c(AppColors::textPrimary), 1, this);
  title_->setObjectName(QStringLiteral("pickerTitle"));
  hint_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 0, this);
  hint_->setObjectName(QStringLiteral("pickerHint"));
  texts->addWidget(title_);
  texts->addWidget(hint_);
  header->addLayout(texts, 1);
  close_ = new AppIconButton(AppIcon::close, QStringLiteral("بستن انتخاب پکیج"), {}, this);
  close_->setObjectName(QStringLiteral("pickerClose"));
  connect(close_, &AppIconButton::pressed, this, [this] { dismiss(); });
  header->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(header);

  AppTextFieldArgs search;
  search.label = QStringLiteral("جست\u200cوجوی خدمات و پکیج\u200cها");
  search.prefixIcon = AppIcon::search;
  searchField_ = new AppTextField(search, this);
  searchField_->setObjectName(QStringLiteral("pickerSearch"));
  connect(searchField_, &AppTextField::changed, this, &ReservePackagePicker::setSearch);
  connect(searchField_, &AppTextField::submitted, this, [this] { searchField_->editor()->clearFocus(); });
  column->addWidget(searchField_);

  // For other kinds newExtra_ stays null, which refresh() tests before using it.
  if (isStaySchool(args_.kind)) {
    newExtra_ = new AppButton(QStringLiteral("تعریف خدمت اضافهٔ جدید برای همین مرکز"), AppButtonVariant::tertiary, AppButtonSize::small, this);
    newExtra_->setObjectName(QStringLiteral("pickerNewExtra"));
    newExtra_->setIcon(AppIcon::plus);
    connect(newExtra_, &AppButton::pressed, this, [this] { edit(std::nullopt); });
    column->addWidget(newExtra_, 0, Qt::AlignLeading);
  }
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("pickerBusy"));
  // An empty range makes the bar an endless busy animation, as a save has no measurable progress.
  bar->setRange(0, 0);
  bar->setFixedHeight(3);
  bar->setTextVisible(false);
  progress_ = bar;
  column->addWidget(bar);
  errorHint_ = new AppHint(QString(), AppHintTone::error, this);
  errorHint_->setObjectName(QStringLiteral("pickerError"));
  column->addWidget(errorHint_);

  auto* scroll = new QScrollArea(this);
  // The holder follows the width of the viewport, so with the horizontal bar off the rows are laid
  // out to fit it.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  listLayout_ = new QVBoxLayout(holder);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(holder);
  column->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(AppSpacing::md);
  footerCount_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textSecondary), 1, this);
  footerCount_->setObjectName(QStringLiteral("pickerCount"));
  footerTotal_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::brand), 1, this);
  footerTotal_->setObjectName(QStringLiteral("pickerTotal"));
  footer->addWidget(footerCount_);
  footer->addStretch(1);
  footer->addWidget(footerTotal_);
  column->addLayout(footer);
  add_ = new AppButton(QStringLiteral("افزودن پکیج\u200cهای انتخاب\u200cشده"), AppButtonVariant::primary, AppButtonSize::large, this);
  add_->setObjectName(QStringLiteral("pickerAdd"));
  add_->setExpand(true);
  connect(add_, &AppButton::pressed, this, &ReservePackagePicker::confirm);
  column->addWidget(add_);
  // Must come last: refresh() uses the widgets created above without null checks, newExtra_
  // excepted, and fills the texts left empty so far.
  refresh();
}

// An empty search is contained in every string, so it lets the whole catalogue through. Because
// the service name is part of the searched text, typing a service's name shows all its packages.
QList<ReserveCompletionPackage> ReservePackagePicker::visibleRows() const {
  const QString needle = search_.toLower();
  QList<ReserveCompletionPackage> rows;
  for (const ReserveCompletionPackage& row : *args_.catalog)
    if ((row.name + QLatin1Char(' ') + row.serviceName).toLower().contains(needle)) rows.append(row);
  return rows;
}

// Distinct service names in the order of their first visible row, so the search narrows the
// services too.
QStringList ReservePackagePicker::services() const {
  QStringList names;
  for (const ReserveCompletionPackage& row : visibleRows())
    if (!names.contains(row.serviceName)) names.append(row.serviceName);
  return names;
}

// Stays and schools have no service step: their rows are listed at once, whatever service_ holds.
bool ReservePackagePicker::serviceMode() const { return !service_ && !isStaySchool(args_.kind); }

// Packages already in the reserve count along with the fresh ticks: with a limit of 5, 3 chosen
// and 2 ticked reach it. A kind without a limit never does.
bool ReservePackagePicker::limitReached() const {
  const std::optional<int> limit = reservePackageLimit(args_.kind);
  return limit && ticked_.size() + args_.chosenIds.size() >= *limit;
}

// Walks the catalogue and not the ticks, so the result has catalogue order, and a ticked id whose
// row is gone is left out. The search plays no part: ticks hidden by it still count in the total
// and are still returned.
QList<ReserveCompletionPackage> ReservePackagePicker::newlyChosen() const {
  QList<ReserveCompletionPackage> rows;
  for (const ReserveCompletionPackage& row : *args_.catalog)
    if (ticked_.contains(row.id)) rows.append(row);
  return rows;
}

void ReservePackagePicker::setSearch(const QString& text) {
  search_ = text;
  refresh();
}

void ReservePackagePicker::chooseService(const std::optional<QString>& service) {
  service_ = service;
  refresh();
}

// Checks neither the limit nor availability. packageEntry() enforces both by giving a tap handler
// only to rows that may change, so another caller has to check for itself.
void ReservePackagePicker::toggle(qint64 id) {
  if (ticked_.contains(id))
    ticked_.removeAll(id);
  else
    ticked_.append(id);
  refresh();
}

void ReservePackagePicker::confirm() {
  // The same condition that disables the button in refresh(), kept here because confirm() is
  // public and can be called without it.
  if (ticked_.isEmpty() || busy_) return;
  // The variant holds a QList<ReserveCompletionPackage>; showReservePackageChoices() reads back
  // exactly that type, so the two must change together.
  OverlayHost::close(this, QVariant::fromValue(newlyChosen()));
}

// Needs at least one row, because the picture comes from rows.first(). refresh() ensures it by
// taking the names and the rows from the same visible set. Count and lowest price therefore cover
// only the rows that match the search.
QWidget* ReservePackagePicker::serviceEntry(const QString& service, const QList<ReserveCompletionPackage>& rows, QWidget* parent) {
  auto* card = new PickerServiceCard([this, service] { chooseService(service); }, parent);
  card->setObjectName(QStringLiteral("pickerService"));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  const ReserveCompletionPackage& first = rows.first();
  row->addWidget(new VenueServiceThumb(first.servicePictureUrl ? first.servicePictureUrl : first.pictureUrl, AppIcon::box, AppColors::brand,
                                       kPickerThumb, content));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(service, AppTextStyles::size14.c(AppColors::textPrimary), 1, content));
  QString count = toPersianDigits(QString::number(rows.size())) + QStringLiteral(" پکیج");
  std::optional<qint64> lowest;
  for (const ReserveCompletionPackage& r : rows)
    if (r.unavailableReason.isEmpty()) lowest = std::min(lowest.value_or(r.price), r.price);
  if (lowest) count += QStringLiteral(" · از ") + pickerToman(*lowest);
  auto* countText = new AppText(count, AppTextStyles::size12.c(AppColors::textSecondary), 1, content);
  countText->setObjectName(QStringLiteral("pickerServiceCount"));
  texts->addWidget(countText);
  row->addLayout(texts, 1);
  row->addWidget(new AppIconView(endChevron(Qt::RightToLeft), 18, AppColors::textMuted, content));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  AppCardArgs cardArgs;
  cardArgs.shadow = false;
  auto* frame = new AppCard(content, cardArgs, card);
  // Mouse events pass by the frame and everything in it to the card beneath, which handles the tap
  // as a whole.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(frame);
  return card;
}

QWidget* ReservePackagePicker::packageEntry(const ReserveCompletionPackage& row, QWidget* parent) {
  const bool inReserve = args_.chosenIds.contains(row.id);
  const bool isTicked = ticked_.contains(row.id);
  // A non-empty note also blocks the tap. Being in the reserve already takes precedence over the
  // catalogue's own reason.
  QString note = inReserve ? QStringLiteral("در رزرو انتخاب شده") : row.unavailableReason;
  // At the limit a ticked row stays tappable, otherwise the user could not untick one package to
  // make room for another.
  const bool tappable = !busy_ && note.isEmpty() && (!limitReached() || isTicked);
  // The limit can be dereferenced here because limitReached() is true only when one exists.
  if (note.isEmpty() && !tappable && limitReached())
    note = QStringLiteral("حداکثر ") + toPersianDigits(QString::number(*reservePackageLimit(args_.kind))) + QStringLiteral(" پکیج قابل انتخاب است");

  auto* trailing = new QWidget;
  auto* tail = new QHBoxLayout(trailing);
  tail->setContentsMargins(0, 0, 0, 0);
  tail->setSpacing(AppSpacing::xs);
  // The edit button sits apart from the row's tap, so a row that is unavailable or already in the
  // reserve can still be edited.
  if (isStaySchool(args_.kind)) {
    auto* editButton = new AppIconButton(AppIcon::edit, QStringLiteral("ویرایش کاتالوگ خدمت"), {}, trailing);
    editButton->setObjectName(QStringLiteral("pickerEditExtra"));
    editButton->setEnabled(!busy_);
    // The row is captured by value: a reload replaces the catalogue's contents, and a reference
    // into it would dangle.
    connect(editButton, &AppIconButton::pressed, this, [this, row] { edit(row); });
    tail->addWidget(editButton);
  }
  auto* mark = new AppIconView(inReserve || isTicked ? AppIcon::check : AppIcon::circle, 20,
                               inReserve || isTicked ? AppColors::brand : AppColors::textMuted, trailing);
  mark->setObjectName(inReserve || isTicked ? QStringLiteral("pickerMarkOn") : QStringLiteral("pickerMarkOff"));
  tail->addWidget(mark);

  CompletionPackageTileArgs tile;
  tile.package = row;
  tile.selected = inReserve || isTicked;
  tile.note = note;
  tile.trailing = trailing;
  // Without onTap the tile has no toggle. The id alone is captured, as toggle() needs nothing else
  // of the row.
  if (tappable) {
    const qint64 id = row.id;
    tile.onTap = [this, id] { toggle(id); };
  }
  auto* entry = new CompletionPackageTile(tile, parent);
  entry->setObjectName(QStringLiteral("pickerPackage_") + QString::number(row.id));
  return entry;
}

// Redraws everything that depends on state. The list is rebuilt whole and not patched, so pointers
// to its entries must not be kept across a call.
void ReservePackagePicker::refresh() {
  const bool staySchool = isStaySchool(args_.kind);
  back_->setVisible(service_.has_value());
  title_->setText(service_ ? *service_ : QStringLiteral("انتخاب خدمات و پکیج\u200cها"));
  hint_->setText(serviceMode() ? QStringLiteral("ابتدا خدمت را انتخاب کنید؛ سپس پکیج\u200cهای آن را علامت بزنید.")
                               : QStringLiteral("می\u200cتوانید چند پکیج را انتخاب و یکجا اضافه کنید."));
  if (newExtra_) newExtra_->setEnabled(!busy_);
  close_->setEnabled(!busy_);
  progress_->setVisible(busy_);
  errorHint_->setVisible(error_.has_value());
  if (error_) errorHint_->setText(*error_);

  if (list_) {
    list_->hide();
    // refresh() often runs inside a signal or mouse handler of a widget in this list, and deleting
    // it at once would destroy the sender under its own handler. It is hidden first so that old
    // and new list do not show together.
    list_->deleteLater();
  }
  auto* list = new QWidget(listLayout_->parentWidget());
  list_ = list;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  const QList<ReserveCompletionPackage> visible = visibleRows();
  const QStringList names = services();
  if (names.isEmpty()) {
    auto* none = new AppText(QStringLiteral("خدمت یا پکیجی پیدا نشد."), AppTextStyles::size13.c(AppColors::textSecondary), 1, list);
    none->setObjectName(QStringLiteral("pickerEmpty"));
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none);
  } else if (serviceMode()) {
    for (const QString& name : names) {
      QList<ReserveCompletionPackage> rows;
      for (const ReserveCompletionPackage& row : visible)
        if (row.serviceName == name) rows.append(row);
      column->addWidget(serviceEntry(name, rows, list));
    }
  } else {
    for (const ReserveCompletionPackage& row : visible)
      if (staySchool || row.serviceName == service_) column->addWidget(packageEntry(row, list));
  }
  column->addStretch(1);
  listLayout_->addWidget(list);

  // Sums the ticks across all services, not only the one open.
  qint64 total = 0;
  for (const ReserveCompletionPackage& row : newlyChosen()) total += row.price;
  footerCount_->setText(toPersianDigits(QString::number(ticked_.size())) + QStringLiteral(" پکیج تازه انتخاب\u200cشده"));
  footerTotal_->setText(pickerToman(total));
  add_->setEnabled(!ticked_.isEmpty() && !busy_);
}

void ReservePackagePicker::dismiss() {
  if (!busy_) OverlayHost::dismiss(this);
}

// Escape is accepted even while busy, when dismiss() does nothing, so it does not travel on to a
// parent widget that might act on it.
void ReservePackagePicker::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

QCoro::Task<void> ReservePackagePicker::edit(std::optional<ReserveCompletionPackage> row) {
  // busy_ is set by save() and not while the dialog is open, so this only refuses an edit during a
  // running save.
  if (busy_) co_return;
  QPointer<ReservePackagePicker> self(this);
  const std::optional<qint64> id = row ? std::optional<qint64>(row->id) : std::nullopt;
  // A save that failed opens the dialog again with what was entered and why it failed.
  std::optional<ReserveCatalogEdit> typed;
  QString failure;
  for (;;) {
    // Looked up again on each round, since the picker has been through two waits by then.
    auto* host = OverlayHost::of(self);
    if (!host) co_return;
    DialogArgs dialog{.maxWidth = 460};
    auto* form = new ReserveCatalogEditDialog(row, typed, failure);
    const OverlayResult result = co_await host->showDialog(form, dialog);
    // An empty result means the dialog was cancelled. An error from an earlier round then stays
    // visible in the picker until the next save resets it.
    if (!self || !result) co_return;
    const ReserveCatalogEdit chosen = result->value<ReserveCatalogEdit>();
    const bool saved = co_await self->save(chosen, id);
    if (!self || saved) co_return;
    // The next dialog is filled from typed in place of row, while id still names the row being
    // edited, or none for a new one.
    typed = chosen;
    failure = self->error_.value_or(QString());
  }
}

QCoro::Task<bool> ReservePackagePicker::save(ReserveCatalogEdit edit, std::optional<qint64> id) {
  QPointer<ReservePackagePicker> self(this);
  busy_ = true;
  error_.reset();
  refresh();
  // Everything needed after the first wait is copied out of args_, because the picker may be gone
  // by then. The shared pointers keep the list and the repository alive.
  const ReserveCatalog catalog = args_.catalog;
  const std::shared_ptr<ReserveCompletionRepository> repository = args_.repository;
  const ReserveKind kind = args_.kind;
  const qint64 venueId = args_.venueId;
  // Must be collected before the request: afterwards a new row could not be told from those that
  // were already there.
  QSet<qint64> before;
  for (const ReserveCompletionPackage& row : *catalog) before.insert(row.id);
  std::exception_ptr failure;
  std::exception_ptr saveFailure;
  QList<ReserveCompletionPackage> fresh;
  try {
    try {
      co_await repository->saveCatalog(kind, venueId, edit.active, edit.name, id, edit.price);
    } catch (...) {
      // co_await is not allowed inside a catch handler, so the failure is stored and the reload
      // happens after the block.
      saveFailure = std::current_exception();
    }
    // A save whose answer was lost may still be stored: the reloaded catalogue decides. Any
    // other refusal stands as it is.
    if (saveFailure && !pickerOutcomeUnknown(pickerFailureOf(saveFailure))) std::rethrow_exception(saveFailure);
    fresh = co_await repository->catalog(kind, venueId);
    if (saveFailure) {
      // Stored means: the edited row, or for a new one a row that was not there before, with the
      // same trimmed name and price. Otherwise the user's next save sends it again.
      const bool stored = std::any_of(fresh.cbegin(), fresh.cend(), [&](const ReserveCompletionPackage& row) {
        // A lost answer for a new row "Bath" at 200: with ids 1 and 2 before and 1, 2 and 3 now,
        // only row 3 is a candidate, and it counts as stored if name and price match. An existing
        // row of the same name and price does not.
        const bool same = id ? row.id == *id : !before.contains(row.id);
        return same && row.name.trimmed() == edit.name && row.price == edit.price;
      });
      if (!stored) std::rethrow_exception(saveFailure);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The list is shared with the form: refilled in place, also when the picker is gone.
  if (!fresh.isEmpty() || !failure) *catalog = fresh;
  // From here on members are used, so a destroyed picker ends the coroutine; the shared list has
  // already been refilled.
  if (!self) co_return !failure;
  // After a successful save a tick survives only if its row is still there and available: ticks 4
  // and 7, with 7 now carrying a reason, become 4. After a failure the ticks stay as they were.
  if (!failure || !fresh.isEmpty()) {
    QList<qint64> kept;
    for (const qint64 ticked : ticked_)
      if (std::any_of(fresh.cbegin(), fresh.cend(), [&](const ReserveCompletionPackage& row) { return row.id == ticked && row.unavailableReason.isEmpty(); }))
        kept.append(ticked);
    if (!failure) ticked_ = kept;
  }
  if (failure) error_ = errorText(failure);
  // Cleared before refresh(), which would otherwise draw the controls disabled again.
  busy_ = false;
  refresh();
  co_return !failure;
}

// --- The catalogue edit dialog -----------------------------------------------------------------

std::optional<ReserveCatalogEdit> ReserveCatalogEditDialog::read(bool active, const QString& name, const QString& price) {
  const QString trimmed = name.trimmed();
  const std::optional<qint64> amount = parseAmount(price);
  // Trimming comes first, so a name of blanks counts as empty and outer spaces do not use up the
  // 300. A price of 0 is valid, and so is the upper bound itself.
  if (trimmed.isEmpty() || trimmed.size() > kMaxExtraName || !amount || *amount < 0 || *amount > kMaxExtraPrice) return std::nullopt;
  return ReserveCatalogEdit{active, trimmed, *amount};
}

ReserveCatalogEditDialog::ReserveCatalogEditDialog(std::optional<ReserveCompletionPackage> row, std::optional<ReserveCatalogEdit> typed,
                                                   const QString& failure, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reserveCatalogEditDialog"));
  setLayoutDirection(Qt::RightToLeft);
  auto* frame = new AppDialogFrame(QStringLiteral("خدمت اضافهٔ مرکز"), this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* body = new QWidget;
  body->setMinimumWidth(0);  // up to the dialog's 460; narrower windows get a narrower dialog
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام خدمت (حداکثر ۳۰۰ کاراکتر)");
  name_ = new AppTextField(nameArgs, body);
  name_->setObjectName(QStringLiteral("catalogEditName"));
  // What the user typed before a failed save wins over the stored row; a new service starts blank.
  if (typed) name_->setText(typed->name);
  else if (row) name_->setText(row->name);
  column->addWidget(name_);
  AppTextFieldArgs priceArgs;
  priceArgs.label = QStringLiteral("قیمت (تومان)");
  priceArgs.keyboardType = AppKeyboardType::number;
  priceArgs.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
  price_ = new AppTextField(priceArgs, body);
  price_->setObjectName(QStringLiteral("catalogEditPrice"));
  if (typed) price_->setText(formatAmount(double(typed->price)));
  else if (row) price_->setText(formatAmount(double(row->price)));
  column->addWidget(price_);
  // Typed state first. Otherwise a new service starts active, and an existing one is active when
  // it has no reason for being unavailable.
  const bool active = typed ? typed->active : !row || row->unavailableReason.isEmpty();
  active_ = new AppSwitchTile(QStringLiteral("فعال"), active, QString(), QString(), {}, body);
  active_->setObjectName(QStringLiteral("catalogEditActive"));
  column->addWidget(active_);
  error_ = new AppHint(kInvalid, AppHintTone::error, body);
  error_->setObjectName(QStringLiteral("catalogEditError"));
  // The hint is built with the validation text but hidden; it opens visible only when a previous
  // save failed, with that failure's text.
  if (failure.isEmpty()) error_->hide();
  else error_->setText(failure);
  column->addWidget(error_);
  frame->setBody(body);
  AppButton* cancel = appTextButton(QStringLiteral("انصراف"));
  cancel->setObjectName(QStringLiteral("catalogEditCancel"));
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  auto* save = new AppButton(QStringLiteral("ذخیرهٔ خدمت"), AppButtonVariant::primary, AppButtonSize::medium);
  save->setObjectName(QStringLiteral("catalogEditSave"));
  connect(save, &AppButton::pressed, this, &ReserveCatalogEditDialog::save);
  frame->addAction(cancel);
  frame->addAction(save);
}

void ReserveCatalogEditDialog::save() {
  const std::optional<ReserveCatalogEdit> edit = read(active_->value(), name_->text(), price_->text());
  if (!edit) {
    // Replaces the text of an earlier failed save, if one is showing. The dialog stays open with
    // the input untouched.
    error_->setText(kInvalid);
    error_->show();
    return;
  }
  OverlayHost::close(this, QVariant::fromValue(*edit));
}

QCoro::Task<std::optional<QList<ReserveCompletionPackage>>> showReservePackageChoices(QWidget* context, ReservePackagePickerArgs args) {
  auto* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  // Esc and the backdrop go through the picker, which stays open while a save waits.
  SheetArgs sheet{.dismissible = false, .heightFraction = 0.9, .maxWidth = 960};
  const OverlayResult result = co_await host->showSheet(new ReservePackagePicker(std::move(args)), sheet);
  if (!result) co_return std::nullopt;
  // The caller can tell a closed picker (none) from a confirmed one (a list).
  co_return result->value<QList<ReserveCompletionPackage>>();
}

}  // namespace brivel
