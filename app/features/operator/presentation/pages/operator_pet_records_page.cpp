/*
 * Turns the operator's reserves into a searchable list of pets. load() fetches the reserves,
 * operatorPetsOf() folds them into one entry per pet, and render() redraws the body from the
 * loading flag, the error, the pets and the search text. Typing in the search repeats only the
 * last step, on the pets already held. A generation counter lets the newest load win when several
 * overlap. The view model serves just the records sheet that a tapped card opens.
 */
#include "app/features/operator/presentation/pages/operator_pet_records_page.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"

namespace brivel {

namespace {

constexpr int kPetsMaxWidth = 900;

QWidget* petsStep(const QString& title, const QString& body, QWidget* child) { return new tour::Coach(0, tour::CoachTip{title, body}, child); }

}  // namespace

// Folds the list in one pass, with places mapping a pet id to its index in the result. For
// reserves of pets 7, 9, 7 the first two are appended at 0 and 1, and the third overwrites index
// 0, which gives 7 with its last details, then 9. "Last" means last in the given list; no dates
// are compared.
QList<PetRecordsSheetArgs> operatorPetsOf(const QList<OperatorReserveItem>& reserves) {
  QList<PetRecordsSheetArgs> pets;
  QHash<qint64, qsizetype> places;
  for (const OperatorReserveItem& item : reserves) {
    // Reserves without a usable pet id are skipped; kept, they would have no key of their own to
    // be grouped by.
    if (!item.userPetId || *item.userPetId < 1) continue;
    const PetRecordsSheetArgs pet = PetRecordsSheetArgs::of(item);
    if (const auto at = places.constFind(pet.userPetId); at != places.cend()) {
      pets[*at] = pet;
      continue;
    }
    // Taken before the append, the size is the index that the new pet is about to get.
    places.insert(pet.userPetId, pets.size());
    pets.append(pet);
  }
  return pets;
}

// The query is trimmed and lowered once, then looked for anywhere in the three texts: " MILO "
// becomes "milo" and finds "Milo" as a pet or an owner. The order of the input is kept.
QList<PetRecordsSheetArgs> filterOperatorPets(const QList<PetRecordsSheetArgs>& pets, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return pets;
  QList<PetRecordsSheetArgs> found;
  for (const PetRecordsSheetArgs& pet : pets)
    if (pet.petName.toLower().contains(q) || pet.bookerName.toLower().contains(q) || pet.bookerMobile.contains(q)) found.append(pet);
  return found;
}

OperatorPetRecordsPage::OperatorPetRecordsPage(OperatorPetRecordsPageDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("operatorPetRecordsPage"));
  // Filled in before the repository, whose default is built on this client.
  if (!deps_.client) deps_.client = &DioClient::instance().httpClient();
  if (!deps_.repository) deps_.repository = std::make_shared<OperatorRepository>(*deps_.client);
  // Never loaded here: the records sheet reads and adds through it.
  viewModel_ = new OperatorDashboardViewModel(deps_.repository, deps_.clock ? *deps_.clock : Clock::system(), this);

  auto* title = new QWidget;
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(AppSpacing::md);
  titleRow->addWidget(new AppIconBox(AppIcon::paw, 40, AppColors::brand));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(new AppText(QStringLiteral("پرونده\u200cهای پزشکی پت\u200cها"), AppTextStyles::size16.c(AppColors::textPrimary), 1));
  // Left empty here; render() writes the loading text or the count into it.
  subtitle_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  subtitle_->setObjectName(QStringLiteral("operatorPetsSubtitle"));
  names->addWidget(subtitle_);
  titleRow->addLayout(names, 1);

  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو با نام پت، نام صاحب پت یا شماره تماس..."));
  search_->setObjectName(QStringLiteral("operatorPetsSearch"));
  // A change of the text redraws from the pets in memory and sends no request.
  connect(search_, &AppSearchField::changed, this, [this] { render(); });

  body_ = new QWidget;
  bodyColumn_ = new QVBoxLayout(body_);
  bodyColumn_->setContentsMargins(0, 0, 0, AppSpacing::xl);
  bodyColumn_->setSpacing(10);
  AppPageArgs args;
  args.maxWidth = kPetsMaxWidth;
  QPointer<OperatorPetRecordsPage> self(this);
  // The callback holds the page weakly, so a refresh after the page is gone ends at once.
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  auto* page = new AppPage({title, petsStep(QStringLiteral("جست\u200cوجوی پت"), QStringLiteral("با نام پت، نام صاحب یا شماره\u200cی تماس پرونده را پیدا کنید."), search_), body_},
                           args);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new tour::CoachHost(QStringLiteral("operator.records"), page, this, std::chrono::milliseconds(900)));
  // render() uses the subtitle, the search field and the body column, so it can run only after all
  // three exist. loading_ starts out true, which makes this first draw the spinner.
  render();
  load();
}

OperatorPetRecordsPage::~OperatorPetRecordsPage() = default;

// Filtered afresh from pets_ on each call, so it always matches the current search text.
QList<PetRecordsSheetArgs> OperatorPetRecordsPage::shown() const { return filterOperatorPets(pets_, search_->text()); }

// Each call takes a new generation and compares it after the wait. If load 1 is still running when
// load 2 starts, the counter stands at 2, so 1 is dropped whenever it ends and cannot overwrite
// the newer result or clear its spinner.
QCoro::Task<void> OperatorPetRecordsPage::load() {
  QPointer<OperatorPetRecordsPage> self(this);
  const int generation = ++generation_;
  loading_ = true;
  error_.reset();
  render();
  // The local copy lives in the coroutine and keeps the repository alive during the wait, even if
  // the page and its deps_ are destroyed.
  const std::shared_ptr<OperatorRepository> repository = deps_.repository;
  // The exception is stored and not handled in the catch, so that success and failure both pass
  // the check below before any member is touched.
  std::exception_ptr failure;
  QList<OperatorReserveItem> reserves;
  try {
    reserves = co_await repository->loadReserves();
  } catch (...) {
    failure = std::current_exception();
  }
  // self has to be tested first: the page may have been deleted during the wait, and reading
  // generation_ would then reach into freed memory.
  if (!self || generation != self->generation_) co_return;
  self->loading_ = false;
  // A failure keeps the pets counted but shows the error.
  if (failure) self->error_ = errorText(failure);
  else self->pets_ = operatorPetsOf(reserves);
  self->render();
}

// The pet is taken by value, so it stays valid for as long as the sheet is awaited.
QCoro::Task<void> OperatorPetRecordsPage::openPet(PetRecordsSheetArgs pet) { co_await showPetRecordsSheet(this, std::move(pet), viewModel_); }

// Empties the body and fills it with exactly one of four views, tested in this order: spinner,
// error, empty state, cards. Because loading comes first, a reload replaces the cards with the
// spinner until it ends.
void OperatorPetRecordsPage::render() {
  // Counts all loaded pets, not the ones that match the search.
  subtitle_->setText(loading_ ? QStringLiteral("در حال بارگذاری...") : toPersianDigits(QString::number(pets_.size())) + QStringLiteral(" پت با رزرو مجاز"));
  while (QLayoutItem* item = bodyColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deletion is deferred because render() can run from a signal of a widget being removed: the
      // retry button calls load(), which renders at once. Hiding it first takes it off the screen
      // meanwhile.
      w->deleteLater();
    }
    // takeAt() hands the layout item to the caller, and the item does not own its widget, so both
    // have to be released.
    delete item;
  }
  if (loading_) {
    bodyColumn_->addWidget(new AppSpinner(28, 2.5, AppColors::brand), 0, Qt::AlignCenter);
    return;
  }
  if (error_) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("operatorPetsError"));
    auto* column = new QVBoxLayout(box);
    column->addWidget(new AppIconView(AppIcon::cloudOff, 38, AppColors::danger), 0, Qt::AlignHCenter);
    auto* text = new AppText(QStringLiteral("خطا در دریافت فهرست پت\u200cها: ") + *error_, AppTextStyles::size13.c(AppColors::textPrimary), 3);
    text->setObjectName(QStringLiteral("operatorPetsErrorText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("operatorPetsRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    bodyColumn_->addWidget(box);
    return;
  }
  const QList<PetRecordsSheetArgs> pets = shown();
  if (pets.isEmpty()) {
    // With no pets at all the text says so; with pets loaded but none matching, it speaks of the
    // search.
    auto* empty = new AppEmptyState(AppIcon::paw, pets_.isEmpty() ? kNoPets : kNoMatch);
    empty->setObjectName(QStringLiteral("operatorPetsEmpty"));
    bodyColumn_->addWidget(empty);
    return;
  }
  for (qsizetype i = 0; i < pets.size(); ++i) {
    QWidget* card = petCard(pets[i]);
    // The tour tip goes on the first card alone, as one example for the list.
    bodyColumn_->addWidget(i == 0 ? petsStep(QStringLiteral("پرونده\u200cی پت"),
                                             QStringLiteral("با لمس هر پت، پرونده\u200cی بالینی و پزشکی او (سوابق و یادداشت\u200cها) باز می\u200cشود."), card)
                                  : card);
  }
}

QWidget* OperatorPetRecordsPage::petCard(const PetRecordsSheetArgs& pet) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  // The picture when it loads; the name's first letter (or "؟") otherwise.
  auto* avatar = new ReserveNetworkImage(
      pet.petPictureUrl, 48, {.initial = nameInitial(pet.petName), .tint = AppColors::tintFor(pet.petName), .initialSize = 16}, true);
  avatar->setObjectName(QStringLiteral("operatorPetAvatar"));
  row->addWidget(avatar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xs);
  auto* top = new QHBoxLayout;
  top->addWidget(new AppText(pet.petName, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  if (!pet.petBreed.isEmpty()) top->addWidget(new AppInfoChip(AppIcon::tag, pet.petBreed, AppColors::violet));
  top->addStretch(1);
  texts->addLayout(top);
  auto* owner = new QHBoxLayout;
  owner->setSpacing(10);
  if (!pet.bookerName.isEmpty()) owner->addWidget(new AppInfoChip(AppIcon::user, pet.bookerName, AppColors::textSecondary));
  // Persian digits are for display; the search compares the mobile as stored in pet.
  if (!pet.bookerMobile.isEmpty()) owner->addWidget(new AppInfoChip(AppIcon::phone, toPersianDigits(pet.bookerMobile), AppColors::textSecondary));
  owner->addStretch(1);
  texts->addLayout(owner);
  row->addLayout(texts, 1);
  // The chevron is chosen by layout direction, so it points towards the row's end in right-to-left
  // layouts too.
  row->addWidget(new AppIconView(endChevron(layoutDirection()), 18, AppColors::textMuted));
  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(body, args);
  card->setObjectName(QStringLiteral("operatorPet_%1").arg(pet.userPetId));
  QPointer<OperatorPetRecordsPage> self(this);
  // pet is captured by value, since the reference points into a list local to render() that is
  // gone before a tap arrives.
  connect(card, &AppCard::tapped, this, [self, pet] {
    if (self) self->openPet(pet);
  });
  return card;
}

}  // namespace brivel
