/*
 * Shows an owner's service zones as rows and lets the user add a city, change its neighbourhoods
 * or remove a row. A change sends the complete new list through save(), reads it back and rebuilds
 * the page, so no row is edited in place. Two members keep the coroutines apart: busy_ admits one
 * change at a time and turns reloads away, while loads_ numbers the reads so that a superseded
 * reply is dropped. The page may be destroyed during a co_await, so the code checks a QPointer
 * before touching members again.
 */
#include "app/features/role_panel/presentation/role_zones_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_profile_page.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

RoleZonesPage::RoleZonesPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, RoleZonesSeams seams, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), profile_(std::move(profile)), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("roleZonesPage"));
  // A picker handed in by the caller is used as it is; the default dialog is built only when the
  // seam is empty.
  if (!seams_.pickZone) {
    // The look-ups hold their own share of the repository, so they don't reach it through the
    // page.
    const std::shared_ptr<RoleRepository> repository = repository_;
    seams_.pickZone = [this, repository](std::optional<ServiceZoneCity> city, std::function<QSet<int>(int)> chosen) {
      ZoneLookup cities = [repository](int id) { return repository->loadCities(id); };
      // A failed look-up must not read as a city without neighbourhoods: it reaches the page.
      ZoneLookup neighborhoods = [repository](int id) { return repository->loadNeighborhoodsChecked(id); };
      ZoneStatesLookup states = [repository]() { return repository->loadStates(); };
      return pickServiceZone(this, std::move(city), std::move(cities), std::move(neighborhoods), std::move(states), std::move(chosen));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  body_ = new RolePageBody(QStringLiteral("zones"), [this] { load(); });
  layout->addWidget(body_);
  // Drawn before the request so that the first-load state is visible while zones_ has no value.
  render();
  load();
}

RoleZonesPage::~RoleZonesPage() = default;

QCoro::Task<void> RoleZonesPage::load() {
  if (busy_) co_return;  // the running change reads the list back itself
  QPointer<RoleZonesPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // Each read takes the next number. If read 1 is still waiting when read 2 starts, loads_ is 2
  // and the reply to read 1 is dropped, whichever arrives first.
  const quint64 mine = ++loads_;
  // No value means that the read failed; an owner without zones gives an empty list, which counts
  // as success and draws the page with its add button.
  std::optional<QList<RoleZone>> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadZones(ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || mine != self->loads_) co_return;
  if (fresh) {
    self->zones_ = std::move(fresh);
    self->error_.reset();
  } else {
    self->error_ = roleErrorText(failure, kLoadFailed);
  }
  // A failed reload keeps the zones shown.
  if (fresh || !self->zones_) self->render();
}

// With a valid index the picker opens on that row's city; without one, or with one out of range,
// it gets no city.
QCoro::Task<void> RoleZonesPage::addZone(std::optional<int> index) {
  if (busy_ || !zones_) co_return;
  QPointer<RoleZonesPage> self(this);
  const QList<RoleZone> current = *zones_;
  std::optional<ServiceZoneCity> city;
  if (index && *index >= 0 && *index < current.size()) {
    const RoleZone& zone = current.at(*index);
    city = ServiceZoneCity{int(zone.cityId), zone.cityName, int(zone.stateId), zone.stateName};
  }
  // Captures the copied list, so the answer doesn't depend on the page or on later changes to
  // zones_. A whole-city row has no neighbourhood id and adds nothing, so such a city yields an
  // empty set.
  std::function<QSet<int>(int)> chosen = [current](int cityId) {
    QSet<int> ids;
    for (const RoleZone& zone : current)
      if (zone.cityId == cityId && zone.neighborhoodId) ids.insert(int(*zone.neighborhoodId));
    return ids;
  };
  // Stays set through the picker and the save: the early exits below clear it, and otherwise
  // save() does.
  setBusy(true);
  // A local copy keeps the callable alive in the coroutine frame even if the page and its seams_
  // go away while the picker is open.
  auto pick = seams_.pickZone;
  std::optional<ServiceZonePick> picked;
  std::exception_ptr failure;
  try {
    picked = co_await pick(std::move(city), std::move(chosen));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    self->setBusy(false);
    showAppToast(self, roleErrorText(failure, kLookupFailed), ToastType::error);
    co_return;
  }
  if (!picked) {
    self->setBusy(false);
    co_return;
  }
  RoleZone picked_city;
  picked_city.stateId = picked->city.stateId;
  picked_city.cityId = picked->city.cityId;
  picked_city.stateName = picked->city.stateName;
  picked_city.cityName = picked->city.cityName;
  co_await self->save(replaceCityZones(current, picked_city, picked->rows));
}

QCoro::Task<void> RoleZonesPage::removeZone(int index) {
  if (busy_ || !zones_ || index < 0 || index >= zones_->size()) co_return;
  // Works on a copy, so a failed save leaves the shown list intact. Removing index 1 from three
  // zones sends the first and the third.
  QList<RoleZone> rest = *zones_;
  rest.removeAt(index);
  setBusy(true);
  co_await save(std::move(rest));
}

// Expects busy_ to be set by the caller and clears it on each path where the page still exists.
QCoro::Task<void> RoleZonesPage::save(QList<RoleZone> zones) {
  QPointer<RoleZonesPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  ++loads_;  // a load begun before the change must not show the list it replaced
  std::exception_ptr saveFailure;
  try {
    // The list is not moved here because it is needed again if reading back fails.
    co_await repository->saveZones(ownerId, zones);
  } catch (...) {
    saveFailure = std::current_exception();
  }
  if (!self) co_return;
  if (saveFailure) {
    self->setBusy(false);
    showAppToast(self, roleErrorText(saveFailure), ToastType::error);
    co_return;
  }
  std::optional<QList<RoleZone>> stored;
  try {
    stored = co_await repository->loadZones(ownerId);
  } catch (...) {
  }
  if (!self) co_return;
  if (!stored) {
    // The server keeps exactly what was sent.
    showAppToast(self, kNotRefreshed, ToastType::warning);
    stored = std::move(zones);
  }
  self->zones_ = std::move(stored);
  self->error_.reset();
  // Set directly, not through setBusy(), because render() replaces the controls and applies the
  // flag to the new ones.
  self->busy_ = false;
  self->render();
}

void RoleZonesPage::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* control : controls_)
    if (control) control->setEnabled(!busy);
}

void RoleZonesPage::render() {
  // The list must hold only the controls of the page being built, since setBusy() walks it.
  controls_.clear();
  if (!zones_) {
    body_->showFirstLoad(error_);
    Q_EMIT rendered();
    return;
  }
  const RoleProfilePageTexts& texts = roleProfilePageTexts(repository_->descriptor());
  QList<QWidget*> blocks;
  auto* header = new AppSectionHeader(texts.zonesHeader);
  header->setObjectName(QStringLiteral("zonesHeader"));
  blocks.append(header);
  auto* intro = new AppText(texts.zonesIntro, AppTextStyles::size12.c(AppColors::textMuted), 4);
  intro->setObjectName(QStringLiteral("zonesIntro"));
  blocks.append(intro);
  if (texts.zonesAtHomeHint && !profile_.serviceAtHome) {
    auto* hint = new AppHint(QStringLiteral("شیوه‌ی «در محل مشتری» در مشخصات شما خاموش است؛ محدوده‌ی ثبت‌شده بدون روشن‌کردن آن اثری ندارد."), AppHintTone::info);
    hint->setObjectName(QStringLiteral("zonesAtHomeHint"));
    blocks.append(hint);
  }
  QPointer<RoleZonesPage> self(this);
  QList<QWidget*> rows;
  for (int i = 0; i < zones_->size(); ++i) {
    const RoleZone& zone = zones_->at(i);
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"));
    remove->setObjectName(QStringLiteral("zoneRemove"));
    AppListRowArgs args;
    args.title = zone.label();
    args.subtitle = zone.neighborhoodId ? QStringLiteral("برای ویرایش محله‌های این شهر لمس کنید") : QStringLiteral("کل شهر؛ برای انتخاب محله لمس کنید");
    args.icon = AppIcon::mapPin;
    args.trailing = remove;
    args.tappable = true;
    auto* row = new AppListRow(args);
    row->setObjectName(QStringLiteral("zoneRow"));
    // The index is taken by value and refers to zones_ as drawn. It stays valid because a new list
    // is always followed by render(), which makes new rows.
    connect(row, &AppListRow::tapped, row, [self, i] {
      if (self) self->addZone(i);
    });
    connect(remove, &AppIconButton::pressed, remove, [self, i] {
      if (self) self->removeZone(i);
    });
    // Only the row is registered, not its remove button; a press on that button during a change
    // still stops at the busy_ check in removeZone().
    controls_.append(row);
    rows.append(row);
  }
  auto* grid = new AppCardGrid(rows, 12);
  grid->setObjectName(QStringLiteral("zonesGrid"));
  blocks.append(grid);
  auto* add = new AppButton(QStringLiteral("افزودن شهر"), AppButtonVariant::secondary, AppButtonSize::medium);
  add->setObjectName(QStringLiteral("zonesAdd"));
  connect(add, &AppButton::pressed, add, [self] {
    if (self) self->addZone();
  });
  controls_.append(add);
  auto* addRow = new QWidget;
  auto* line = new QHBoxLayout(addRow);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(add);
  line->addStretch(1);
  blocks.append(addRow);
  AppPageArgs args;
  args.spacing = 12;
  // Hands the load's task to the page; during a change that task ends at once without a request.
  args.onRefresh = [this] { return load(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("zonesList"));
  body_->showContent(page);
  // A read begun before a change can finish while the picker is open, so freshly built controls
  // must take over the current busy state.
  setBusy(busy_);
  Q_EMIT rendered();
}

}  // namespace brivel
