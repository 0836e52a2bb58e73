/*
 * Runs a five-step wizard in which a provider adds or edits one service: choosing it, pricing its
 * packages, setting its duration, describing it, and reviewing it before the save. The answers
 * live in one shared wizard state object, and the widgets are only a picture of it. User actions
 * change that state and then call render(), which picks the view and either builds the step's body
 * or refills the parts that changed. Loading, saving, the package sheet and the time picker are
 * coroutines that check the page still exists before touching it again. A finished save, or going
 * back from the first step, leaves through the onExit callback.
 */
#include "app/features/role_panel/presentation/role_service_wizard_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/router/app_router.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_package_form.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_package_sheet.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel {
namespace {

// The position of a title is its step number, so this order has to match the cases in stepBody()
// and refreshStep(), the goTo(1) to goTo(3) links of the review, and the step >= 1 && step <= 3
// test.
const QStringList kStepTitles{QStringLiteral("خدمت"), QStringLiteral("بسته"), QStringLiteral("مدت"), QStringLiteral("توضیح"), QStringLiteral("بازبینی")};

// Margins are zero because these columns are nested inside each other: a margin here would be
// added again at each level and push inner parts out of line with outer ones.
QVBoxLayout* columnOf(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  return layout;
}

}  // namespace

// The wizard is started from profile_, not from the moved-from parameter. This relies on profile_
// being declared before wizard_ in the class, as members are initialised in declaration order. The
// descriptor is held by reference and has to outlive the page.
RoleServiceWizardPage::RoleServiceWizardPage(const RolePanelDescriptor& d, std::shared_ptr<RoleRepository> repository, RoleProfile profile,
                                             RoleWizardRoute route, QWidget* parent)
    : QWidget(parent),
      descriptor_(d),
      repository_(std::move(repository)),
      profile_(std::move(profile)),
      wizard_(std::make_shared<RoleServiceWizard>(RoleServiceWizard::start(d, route, profile_.commissionPercent()))) {
  setObjectName(QStringLiteral("roleServiceWizardPage"));
  setLayoutDirection(Qt::RightToLeft);
  stack_ = new QStackedLayout(this);
  placeholder_ = new AppSkeletonList(5);
  stack_->addWidget(placeholder_);
  frame_ = new AppWizard(kStepTitles);
  frame_->setStepTapsEnabled(true);
  stack_->addWidget(frame_);
  connect(frame_, &AppWizard::nextRequested, this, [this] { next(); });
  // Back on the first step leaves the page as not saved; on later steps it moves one step down. It
  // is ignored during a save, so the page is not left while the write is still running.
  connect(frame_, &AppWizard::backRequested, this, [this] {
    if (saving_) return;
    if (wizard_->step == 0) exit(false);
    else goTo(wizard_->step - 1);
  });
  connect(frame_, &AppWizard::stepTapped, this, &RoleServiceWizardPage::goTo);
  // The returned task is dropped on purpose: the coroutine runs on by itself and calls render()
  // when the reads are in. Until then the skeleton, the first widget put in the stack, is what
  // shows.
  load();
}

// Used for the first read and for both retry buttons. The QPointer and the generation number
// decide at the end whether the result still has a place to go.
QCoro::Task<void> RoleServiceWizardPage::load() {
  QPointer<RoleServiceWizardPage> self(this);
  // Only the newest load may apply its result. If a retry starts load 2 while load 1 is waiting,
  // load 1 later finds 1 != 2 and drops what it read.
  const int generation = ++loadGeneration_;
  // Held in the coroutine's own frame, because the page, and its repository_ member with it, may
  // be destroyed during an await.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 owner = profile_.id;
  // The four reads go out together (tasks start at once) and are all awaited before anything
  // is decided; the people are optional, a failed read leaves them out.
  QCoro::Task<QList<RoleCatalogItem>> catalogRead = repository->loadCatalog();
  QCoro::Task<QList<RoleService>> servicesRead = repository->loadServices(owner);
  QCoro::Task<QList<RoleStaff>> staffRead = repository->loadStaff(owner);
  QCoro::Task<QJsonObject> userRead = repository->loadCurrentUser();
  QList<RoleCatalogItem> catalog;
  QList<RoleService> services;
  QList<RoleStaff> staff;
  QJsonObject user;
  // Keeps the first failure of the two required reads, the catalog and the services. When both
  // fail, the catalog's error is the one reported.
  std::exception_ptr failure;
  try {
    catalog = co_await std::move(catalogRead);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    services = co_await std::move(servicesRead);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    // A failure here is swallowed and leaves the list empty, as with the user read below: choosing
    // a person is optional and must not block the wizard.
    staff = co_await std::move(staffRead);
  } catch (...) {
  }
  try {
    user = co_await std::move(userRead);
  } catch (...) {
  }
  // This has to come before the first use of a member after the awaits, since the page may be gone
  // by now.
  if (!self || generation != loadGeneration_) co_return;
  // Nothing raises this flag again, so the skeleton belongs to the first load only. During a retry
  // the current view stays up until the answer arrives.
  loading_ = false;
  builtStep_ = -1;  // what was read may differ in any part: the step is built afresh
  if (failure) {
    // Only the error is set; the answers already in the wizard stay as they were. render() decides
    // between the full error view and the frame's error line.
    wizard_->error = roleErrorText(failure, QStringLiteral("دریافت اطلاعات انجام نشد."));
  } else {
    wizard_->loaded(std::move(catalog), std::move(services), peopleFrom(descriptor_, user, staff));
  }
  render();
}

// Brings the screen in line with the state and is called after each change to it. It shows one of
// three views: the skeleton, the full-page error, or the wizard frame.
void RoleServiceWizardPage::render() {
  if (loading_) {
    stack_->setCurrentWidget(placeholder_);
    return;
  }
  // The full error view is for a load that left nothing to choose from. An empty catalog without
  // an error passes on to the frame, where serviceStep() explains it and offers its own retry.
  if (wizard_->catalog.isEmpty() && wizard_->error && wizard_->step == 0) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    // Each failure brings a new text, so the view is replaced instead of piling up in the stack.
    // On the first failure the pointer is null and the delete does nothing.
    delete failed_;
    failed_ = new AppEmptyState(AppIcon::alertCircle, *wizard_->error, std::nullopt, retry);
    stack_->addWidget(failed_);
    stack_->setCurrentWidget(failed_);
    return;
  }
  stack_->setCurrentWidget(frame_);
  frame_->setNextLabel(wizard_->nextLabel());
  frame_->setBusy(saving_);
  frame_->setError(wizard_->error.value_or(QString()));
  // A new body is built only when the step number changed, when load() reset builtStep_ to -1, or
  // when the frame has no body. Picking a tile on step 0 therefore only refreshes, while going to
  // step 2 builds that step from the state.
  if (wizard_->step != builtStep_ || !frame_->body()) {
    builtStep_ = wizard_->step;
    frame_->setStep(wizard_->step, stepBody());
  } else {
    refreshStep();
  }
}

// Builds the whole body of the current step from the wizard state, so a step that was left and
// reopened shows the earlier answers again.
QWidget* RoleServiceWizardPage::stepBody() {
  // The pointers are cleared first because not every step fills them. Otherwise refreshStep()
  // could refill a slot of the previous body if that still exists.
  intro_.clear();
  choices_.clear();
  addPackage_.clear();
  durationHint_.clear();
  // Remembers which variant of the intro this body is built with, so refreshStep() can tell when
  // it has to change.
  shownOnline_ = wizard_->online;
  auto* body = new QWidget;
  QVBoxLayout* column = columnOf(body);
  const QString name = wizard_->serviceName();
  // Steps 1 to 3 carry the chosen service as a reminder. Step 0 is where it is chosen, and the
  // review names it in its own intro.
  if (wizard_->step >= 1 && wizard_->step <= 3 && !name.isEmpty()) column->addWidget(new WizardChosenService(name, wizard_->servicePicture()));
  switch (wizard_->step) {
    case 0: column->addWidget(serviceStep()); break;
    case 1: column->addWidget(packagesStep()); break;
    case 2: column->addWidget(durationStep()); break;
    case 3: column->addWidget(extraStep()); break;
    default: column->addWidget(reviewStep()); break;
  }
  column->addStretch(1);
  return body;
}

// --- In-place updates ------------------------------------------------------------------------

QWidget* RoleServiceWizardPage::slotFor(QVBoxLayout* column, QPointer<QWidget>& slot) {
  // The slot is a fixed holder with a layout of its own. refill() swaps only what is inside, so
  // the content keeps its place among its neighbours in the column.
  slot = new QWidget;
  columnOf(slot);
  column->addWidget(slot);
  return slot;
}

// Swaps what `slot` shows for `content`. The control that had the focus in it hands it to the
// control in the same place of the new content (the tiles keep their order), so a keyboard
// user stays on the tile just pressed and the view does not move.
void RoleServiceWizardPage::refill(QWidget* slot, QWidget* content) {
  QLayout* layout = slot->layout();
  QWidget* focused = QApplication::focusWidget();
  int focusAt = -1;
  if (focused && slot->isAncestorOf(focused)) {
    const QList<QWidget*> before = focusable(slot);
    // The position is taken before anything is deleted. It stays -1 if the focused control is not
    // a tab stop, and then no control of the new content gets the focus.
    focusAt = int(before.indexOf(focused));
    // Parks the focus on the slot itself, so that deleting the focused control does not leave Qt
    // to move the focus to some other widget.
    slot->setFocus(Qt::OtherFocusReason);
  }
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deleting a layout item does not delete the widget it manages, so both are deleted, the
    // widget first while the item can still name it.
    delete item->widget();
    delete item;
  }
  layout->addWidget(content);
  if (focusAt < 0) return;
  const QList<QWidget*> after = focusable(slot);
  if (after.isEmpty()) return;
  // The new content may be shorter. With three controls and the focus on index 2, a refill with
  // two gives min(2, 1) = 1, the last one.
  after.at(std::min<qsizetype>(focusAt, after.size() - 1))->setFocus(Qt::OtherFocusReason);
}

// Lists the enabled tab stops below the slot in object-tree order, not by position on screen.
// refill() compares indexes between two such lists, so both have to come from here.
QList<QWidget*> RoleServiceWizardPage::focusable(QWidget* slot) {
  QList<QWidget*> found;
  for (QWidget* w : slot->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) found.append(w);
  return found;
}

// Updates the parts of the open step that depend on a choice. The null checks matter: with an
// empty catalog, for example, step 0 is built without a choices slot. The review has no such part;
// its lines are built anew each time it is opened.
void RoleServiceWizardPage::refreshStep() {
  switch (wizard_->step) {
    case 0:
      // Adopting an online-only service turns the wizard online: its intro follows.
      if (intro_ && shownOnline_ != wizard_->online) {
        shownOnline_ = wizard_->online;
        refill(intro_, serviceIntro());
      }
      if (choices_) refill(choices_, catalogGrid());
      break;
    case 1:
      if (choices_) refill(choices_, packageTiles());
      if (addPackage_) {
        // The button sits outside the slot and is changed in place, so it keeps its focus and its
        // connection. Label and variant follow the same rule as in packagesStep(), and the two
        // have to stay alike.
        const bool none = wizard_->packages.isEmpty();
        addPackage_->setLabel(none ? QStringLiteral("افزودن اولین بسته") : QStringLiteral("افزودن بسته‌ی دیگر"));
        addPackage_->setVariant(none ? AppButtonVariant::primary : AppButtonVariant::secondary);
      }
      break;
    case 2:
      if (choices_) refill(choices_, durationGrid());
      if (durationHint_) durationHint_->setText(durationHintText());
      break;
    case 3:
      // Only the cards are replaced. The description field is outside the slot, so its cursor and
      // text are left alone when a person is toggled.
      if (choices_) refill(choices_, peopleCards());
      break;
    default: break;
  }
}

QWidget* RoleServiceWizardPage::serviceIntro() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  if (wizard_->online) {
    column->addWidget(new WizardIntro(AppIcon::video, QStringLiteral("مشاوره‌ی آنلاین درباره‌ی چیست؟"),
                                      QStringLiteral("موضوع مشاوره را انتخاب کنید. مشتری بعد از پرداخت با شما گفتگو می‌کند و در زمان نوبت تماس صوتی می‌گیرد.")));
    // The warning needs a profile with a positive id whose online mode is off; it is advice and
    // does not stop the wizard.
    if (profile_.id > 0 && !profile_.serviceOnline) {
      column->addWidget(new AppHint(QStringLiteral("شیوه‌ی «آنلاین» در مشخصات شما خاموش است؛ بدون روشن‌کردنش مشتری نمی‌تواند مشاوره‌ی آنلاین رزرو کند. "
                                                   "روشن‌کردن آن، مثل هر ویرایش مشخصات، پروفایل را دوباره به تأیید مدیر می‌برد."),
                                    AppHintTone::warning));
      auto* turnOn = new AppButton(QStringLiteral("روشن‌کردن آنلاین در مشخصات"), AppButtonVariant::secondary, AppButtonSize::small);
      // The root is copied into the handler, giving a path of the form root +
      // "/wizard?edit=1&step=2".
      connect(turnOn, &AppButton::pressed, this, [root = descriptor_.root] { AppRouter::router().go(root + QStringLiteral("/wizard?edit=1&step=2")); });
      column->addWidget(turnOn, 0, Qt::AlignLeading);
    }
  } else {
    column->addWidget(new WizardIntro(roleServiceIcon(descriptor_), QStringLiteral("چه خدمتی انجام می‌دهید؟"),
                                      QStringLiteral("یک خدمت را انتخاب کنید. فقط خدمت‌هایی که بریول تعریف کرده نمایش داده می‌شود. خدمتی که قبلاً اضافه "
                                                     "کرده‌اید را بزنید تا بسته‌ی دیگری به همان خدمت اضافه کنید.")));
  }
  return box;
}

QWidget* RoleServiceWizardPage::serviceStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  slotFor(column, intro_)->layout()->addWidget(serviceIntro());
  if (wizard_->locked())
    column->addWidget(new AppHint(QStringLiteral("خدمتِ ثبت‌شده را نمی‌شود عوض کرد. اگر اشتباه انتخاب کرده‌اید، آن را حذف کنید و دوباره بسازید."),
                                  AppHintTone::info));
  // Returns before the choices slot is made, so choices_ stays null for this body. A later load
  // resets builtStep_, and the step is then built again with the grid.
  if (wizard_->catalog.isEmpty()) {
    column->addWidget(new AppHint(QStringLiteral("فعلاً خدمتی برای انتخاب وجود ندارد؛ با پشتیبانی تماس بگیرید. ") + repository_->catalogInfo(),
                                  AppHintTone::warning));
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary);
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    column->addWidget(retry, 0, Qt::AlignLeading);
    return box;
  }
  slotFor(column, choices_)->layout()->addWidget(catalogGrid());
  return box;
}

QWidget* RoleServiceWizardPage::catalogGrid() {
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  const bool locked = wizard_->locked();
  for (qsizetype i = 0; i < wizard_->catalog.size(); ++i) {
    // A copy, because the tile's handler keeps it and must not depend on the catalog list, which a
    // later load may replace.
    const RoleCatalogItem item = wizard_->catalog.at(i);
    const bool selected = wizard_->picked && wizard_->picked->id == item.id;
    // The selected mark wins over the added one: an item that is both in use and picked gives
    // selected = true and added = false.
    const bool added = wizard_->usedAssistanceIds.contains(item.id) && !selected;
    const bool unavailable = !item.available;
    // The last flag is true for an unavailable item and, when the wizard is locked, for each item
    // except the selected one.
    auto* tile = new RoleCatalogTile(descriptor_, item, selected, added, unavailable, unavailable || (locked && !selected));
    connect(tile, &RoleCatalogTile::tapped, this, [this, item] { pick(item); });
    // Two tiles to a row: item 5 goes to row 2, column 1. The page runs right to left, so column 0
    // is on the right.
    grid->addWidget(tile, int(i / 2), int(i % 2));
  }
  return box;
}

QWidget* RoleServiceWizardPage::packagesStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  column->addWidget(new WizardIntro(AppIcon::box, QStringLiteral("بسته‌ها و قیمت"),
                                    QStringLiteral("هر «بسته» یک نسخه از این خدمت با نام و قیمت خودش است. حداقل یک بسته لازم است.")));
  slotFor(column, choices_)->layout()->addWidget(packageTiles());
  const bool none = wizard_->packages.isEmpty();
  auto* add = new AppButton(none ? QStringLiteral("افزودن اولین بسته") : QStringLiteral("افزودن بسته‌ی دیگر"),
                            none ? AppButtonVariant::primary : AppButtonVariant::secondary, AppButtonSize::large);
  add->setObjectName(QStringLiteral("roleWizardAddPackage"));
  add->setIcon(AppIcon::plus);
  // No index means a new package; the tiles pass theirs to edit an existing one.
  connect(add, &AppButton::pressed, this, [this] { editPackage(std::nullopt); });
  column->addWidget(add);
  addPackage_ = add;
  return box;
}

QWidget* RoleServiceWizardPage::packageTiles() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  for (qsizetype i = 0; i < wizard_->packages.size(); ++i) {
    const RolePackage& p = wizard_->packages.at(i);
    auto* tile = new RolePackageTile(descriptor_, p, p.needsPrepayFix(wizard_->percent()));
    // The handlers hold a position, not a package. That works because each package change ends in
    // render(), which rebuilds the tiles: once package 0 is removed, the former package 1 gets a
    // tile with index 0.
    connect(tile, &RolePackageTile::tapped, this, [this, i] { editPackage(i); });
    connect(tile, &RolePackageTile::removeRequested, this, [this, i] { removePackage(i); });
    column->addWidget(tile);
  }
  return box;
}

// Shared by durationStep() and refreshStep(), so the hint reads the same when built and when
// updated after a pick.
QString RoleServiceWizardPage::durationHintText() const {
  return QStringLiteral("هر نوبت ") + durationText(wizard_->duration) +
         QStringLiteral(" از تقویم شما را می‌گیرد. کمتر از واقعیت بنویسید، نوبت‌ها روی هم می‌افتند؛ بیشتر بنویسید، ظرفیت هدر می‌رود.");
}

QWidget* RoleServiceWizardPage::durationStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  column->addWidget(new WizardIntro(AppIcon::clock, QStringLiteral("هر نوبت چقدر طول می‌کشد؟"),
                                    QStringLiteral("زمان کامل انجام این خدمت برای یک حیوان، از شروع تا تحویل. این مدت در تقویم شما برای هر نوبت رزرو می‌شود.")));
  slotFor(column, choices_)->layout()->addWidget(durationGrid());
  auto* hint = new AppHint(durationHintText(), AppHintTone::info);
  column->addWidget(hint);
  durationHint_ = hint;
  return box;
}

QWidget* RoleServiceWizardPage::durationGrid() {
  auto* grid = new DurationGrid(DurationGrid::kPresets, wizard_->duration, wizard_->customDuration);
  connect(grid, &DurationGrid::picked, this, [this](int minutes) {
    // The false marks a preset; pickCustomDuration() passes true. The grid gets this mark back as
    // its third argument when it is rebuilt.
    wizard_->setDuration(minutes, false);
    render();
  });
  connect(grid, &DurationGrid::customTapped, this, [this] { pickCustomDuration(); });
  return grid;
}

QWidget* RoleServiceWizardPage::extraStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  column->addWidget(new WizardIntro(AppIcon::notePad, QStringLiteral("توضیح و مسئول انجام (اختیاری)"),
                                    QStringLiteral("این مرحله را می‌توانید رد کنید؛ ولی توضیح خوب انتخاب را برای مشتری راحت‌تر می‌کند.")));
  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("درباره‌ی این خدمت"), .hint = QStringLiteral("مثال: یک نوبت کامل با توضیح"), .maxLines = 4});
  description_->setObjectName(QStringLiteral("roleWizardDescription"));
  description_->setText(wizard_->description);
  // Typing goes straight into the state without render(), so the field is not rebuilt under the
  // cursor. Coming back to this step fills the field from the same text.
  connect(description_, &AppTextField::changed, this, [this](const QString& t) { wizard_->description = t; });
  column->addWidget(description_);
  column->addWidget(new WizardLabel(QStringLiteral("چه کسانی این خدمت را انجام می‌دهند؟"),
                                    QStringLiteral("می‌توانید کسی را انتخاب نکنید، یا زمان‌های رزروشده‌ی این خدمت را به یک یا چند نفر اختصاص بدهید.")));
  slotFor(column, choices_)->layout()->addWidget(peopleCards());
  return box;
}

QWidget* RoleServiceWizardPage::peopleCards() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  if (wizard_->people.isEmpty())
    column->addWidget(new AppHint(QStringLiteral("فعلاً کسی برای انتخاب نیست؛ بعداً از بخش «پرسنل» همکار دعوت کنید و به این خدمت وصل کنید."), AppHintTone::info));
  for (const WizardPerson& person : wizard_->people) {
    // Selection is looked up by id, so a chosen person stays chosen when the cards are rebuilt.
    auto* card = new PersonPickCard(person, wizard_->userIds.contains(person.id));
    connect(card, &PersonPickCard::tapped, this, [this, id = person.id] { toggleUser(id); });
    column->addWidget(card);
  }
  return box;
}

QWidget* RoleServiceWizardPage::reviewStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = columnOf(box);
  column->addWidget(new WizardIntro(roleServiceIcon(descriptor_), wizard_->serviceName(), QStringLiteral("یک بار دیگر نگاه کنید؛ برای اصلاح، «ویرایش» را بزنید.")));
  auto* packages = new QWidget;
  QVBoxLayout* packageLines = columnOf(packages);
  for (const RolePackage& p : wizard_->packages)
    packageLines->addWidget(new WizardReviewLine(p.name + QStringLiteral(" — ") + RolePackageTile::lineOf(descriptor_, p), RolePackageTile::priceOf(descriptor_, p)));
  auto* packageSection = new WizardReviewSection(AppIcon::box, QStringLiteral("بسته‌ها و قیمت"), packages);
  connect(packageSection, &WizardReviewSection::editRequested, this, [this] { goTo(1); });
  column->addWidget(packageSection);
  auto* duration = new WizardReviewSection(AppIcon::clock, QStringLiteral("مدت هر نوبت"), new WizardReviewLine(QStringLiteral("زمان"), durationText(wizard_->duration)));
  connect(duration, &WizardReviewSection::editRequested, this, [this] { goTo(2); });
  column->addWidget(duration);
  auto* extra = new QWidget;
  QVBoxLayout* extraLines = columnOf(extra);
  // Trimmed for display only: a description of three spaces reads as "no description" here, while
  // the stored text is unchanged.
  const QString text = wizard_->description.trimmed();
  extraLines->addWidget(new AppText(text.isEmpty() ? QStringLiteral("بدون توضیح") : text,
                                    AppTextStyles::size12.c(text.isEmpty() ? AppColors::textMuted : AppColors::textPrimary), 0));
  // Every chosen id, a person no longer listed as well: it is still sent.
  for (const qint64 id : wizard_->userIds) {
    // Starts as the plain number and is replaced by the name if the person is listed. An id of 42
    // without a match, for instance after the optional staff read failed, is shown by its number.
    QString shown = QStringLiteral("کاربر شماره‌ی ") + faNumber(double(id));
    for (const WizardPerson& person : wizard_->people)
      if (person.id == id) shown = PersonPickCard::nameText(person);
    extraLines->addWidget(new WizardReviewLine(QStringLiteral("مسئول"), shown));
  }
  if (wizard_->userIds.isEmpty()) extraLines->addWidget(new AppText(QStringLiteral("مسئول مشخصی انتخاب نشده"), AppTextStyles::size12.c(AppColors::textMuted), 1));
  auto* extraSection = new WizardReviewSection(AppIcon::notePad, QStringLiteral("توضیح و مسئول انجام"), extra);
  connect(extraSection, &WizardReviewSection::editRequested, this, [this] { goTo(3); });
  column->addWidget(extraSection);
  column->addWidget(new AppHint(QStringLiteral("بعد از ثبت، مدیر بریول خدمت را بررسی می‌کند. تا تأیید، مشتری آن را نمی‌بیند و رزرو نمی‌کند."), AppHintTone::info));
  return box;
}

// The wizard decides what forward means: true asks for the save, and otherwise render() shows
// whatever the call changed.
QCoro::Task<void> RoleServiceWizardPage::next() {
  if (saving_) co_return;
  if (wizard_->next()) {
    co_await save();
    co_return;
  }
  render();
}

// The way to a given step for back, the step taps and the review's edit links. Holding it still
// during a save keeps the frame on the step being saved.
void RoleServiceWizardPage::goTo(int step) {
  if (saving_) return;
  wizard_->goTo(step);
  render();
}

void RoleServiceWizardPage::pick(const RoleCatalogItem& item) {
  wizard_->pick(item);
  render();
}

QCoro::Task<void> RoleServiceWizardPage::editPackage(std::optional<qsizetype> index) {
  QPointer<RoleServiceWizardPage> self(this);
  // A copy of the package handed to the sheet, so the list itself does not change while the sheet
  // is open. It stays empty when no index was given.
  std::optional<RolePackage> current;
  if (index && *index < wizard_->packages.size()) current = wizard_->packages.at(*index);
  QList<int> profileModes;
  for (const RoleMode* mode : profile_.modes()) profileModes.append(mode->id);
  const QList<int> allowed = wizard_->allowedModes();
  const double percent = wizard_->percent();
  const QString name = wizard_->serviceName();
  const std::optional<RolePackage> edited = co_await showRolePackageSheet(this, descriptor_, allowed, percent, current, profileModes, repository_, name);
  // A closed sheet without a result, or a page that went away meanwhile, leaves the packages as
  // they were.
  if (!self || !edited) co_return;
  wizard_->putPackage(index, *edited);
  render();
}

void RoleServiceWizardPage::removePackage(qsizetype index) {
  wizard_->removePackage(index);
  render();
}

void RoleServiceWizardPage::toggleUser(qint64 userId) {
  wizard_->toggleUser(userId);
  render();
}

QCoro::Task<void> RoleServiceWizardPage::pickCustomDuration() {
  QPointer<RoleServiceWizardPage> self(this);
  // The picker works in a time of day, so the minutes are limited to what one can hold: 1439
  // becomes 23:59 and 90 becomes 1:30. A duration of 5 opens the picker at 0:10.
  const int minutes = std::clamp(wizard_->duration, 10, 1439);
  const QTime initial(minutes / 60, minutes % 60);
  const std::optional<QTime> chosen = co_await showAppTimePicker(this, QStringLiteral("مدت خدمت (ساعت و دقیقه)"), initial);
  if (!self || !chosen) co_return;
  // The time of day is read back as a length: 2:15 gives 2 * 60 + 15 = 135 minutes, marked as
  // custom.
  wizard_->setDuration(chosen->hour() * 60 + chosen->minute(), true);
  render();
}

QCoro::Task<bool> RoleServiceWizardPage::save() {
  if (saving_) co_return false;
  QPointer<RoleServiceWizardPage> self(this);
  // Raised before the first await, so a second press returns at the top and moving between steps
  // is blocked until the write has ended.
  saving_ = true;
  wizard_->error.reset();
  frame_->setBusy(true);
  frame_->setError(QString());
  // The coroutine holds its own references, so the write can run to its end even if the page is
  // closed meanwhile.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const std::shared_ptr<RoleServiceWizard> wizard = wizard_;
  // The same object goes into each attempt from this page, which lets a retry build on what the
  // earlier one recorded.
  const std::shared_ptr<RoleSaveDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await saveRoleService(repository, profile_.id, wizard, doubts);
  } catch (...) {
    failure = std::current_exception();
  }
  // The page is gone, so no member may be touched; the caller still learns whether the write
  // succeeded.
  if (!self) co_return !failure;
  saving_ = false;
  if (failure) {
    // The page stays on the review with its answers, the error is shown in the frame, and the save
    // can be pressed again.
    wizard_->error = roleErrorText(failure, QStringLiteral("ثبت انجام نشد؛ دوباره تلاش کنید."));
    render();
    co_return false;
  }
  showAppToast(this, wizard_->savedToast(), ToastType::success);
  // Comes last because the callback may take the page down; nothing after it uses a member.
  exit(true);
  co_return true;
}

void RoleServiceWizardPage::exit(bool saved) {
  // The callback is optional, and calling an empty std::function would throw. Without one the page
  // simply stays open.
  if (onExit) onExit(saved);
}

}  // namespace brivel
