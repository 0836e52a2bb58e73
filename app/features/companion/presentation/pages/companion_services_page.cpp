/*
 * Shows a centre's in-person services as filterable cards and its online consultation packages in
 * a second tab. Two view models feed the page, one for each list, and their change signals lead to
 * render(), as do tab, group and filter choices. render() keeps a spinner up while the first
 * services load, builds the frame when there is none, then has fillTab() remake tabs, chips and
 * cards from the models and the page's own selections. The search row, the online tab and the
 * package section are held outside that remake. Taps go back to the view models, to the navigate
 * seam or to a details sheet.
 */
#include "app/features/companion/presentation/pages/companion_services_page.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_services_view_model.h"
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/companion/presentation/widgets/companion_service_details_sheet.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/consultation/presentation/widgets/consultation_packages_section.h"

namespace brivel {
namespace {

namespace cs = companion_services;
using tour::Coach;
using tour::CoachHost;
using tour::CoachTip;

constexpr std::chrono::milliseconds kServicesTourDelay{900};

// An id without a case of its own gets the heart, so a group added later still has a tile with an
// icon.
AppIcon serviceGroupIcon(int id) {
  switch (id) {
    case 1: return AppIcon::stethoscope;
    case 2: return AppIcon::bone;
    case 3: return AppIcon::scissors;
    case 10002: return AppIcon::headset;
    default: return AppIcon::heart;
  }
}

// The number is written in Latin digits first and converted afterwards: 12 becomes ۱۲.
QString servicesCount(int n) { return toPersianDigits(QString::number(n)); }

// The square "+" that leads to a new service.
QWidget* addServiceButton(std::function<void()> onTap, QWidget* parent) {
  // Filled in by the call through &plus. The returned box is what goes into the layout, with the
  // button inside it, so each gets its own object name.
  AppIconButton* plus = nullptr;
  QWidget* box = appFilledIconButton(AppIcon::plus, QStringLiteral("افزودن خدمت جدید"), std::move(onTap), parent, &plus);
  box->setObjectName(QStringLiteral("companionServicesAdd"));
  plus->setObjectName(QStringLiteral("companionServicesAddButton"));
  return box;
}

// An unset seam and a seam that returns null both end in a newly made repository. The constructor
// and onlineTab() each call this, so without a seam the package list and the online switch work on
// two separate instances.
std::shared_ptr<CompanionConsultationRepository> servicesConsultation(const CompanionServicesPageSeams& seams) {
  std::shared_ptr<CompanionConsultationRepository> repository = seams.consultation ? seams.consultation() : nullptr;
  return repository ? repository : std::make_shared<CompanionConsultationRepository>();
}

}  // namespace

// Sets navigate alone. The consultation, clock and timers seams are tested where they are used and
// have a fallback, but navigate is called unchecked, so a caller that passes its own seams has to
// fill it.
CompanionServicesPageSeams CompanionServicesPageSeams::defaults() {
  CompanionServicesPageSeams seams;
  seams.navigate = [](const QString& location) { AppRouter::router().go(location); };
  return seams;
}

// The initialisers of viewModel_ and groups_ read the members repository_ and seams_, not the
// parameters, which have been moved from by then. Those two members therefore have to be
// initialised first, an order that the class declaration sets.
CompanionServicesPage::CompanionServicesPage(std::shared_ptr<CompanionRepository> repository, CompanionServicesPageSeams seams, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      seams_(std::move(seams)),
      viewModel_(new CompanionServicesViewModel(repository_, this)),
      groups_(new ConsultationPackageGroupsModel(servicesConsultation(seams_), this)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("companionServicesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before the loads start, so a change signalled during the call to load() already
  // reaches the page.
  connect(viewModel_, &CompanionServicesViewModel::changed, this, &CompanionServicesPage::render);
  connect(groups_, &ConsultationPackageGroupsModel::changed, this, &CompanionServicesPage::groupsChanged);
  // Both loads run on without being awaited; their results arrive through the changed signals.
  viewModel_->load();
  groups_->load();
  // Draws the state the models are in right now, so the page has something to show before any
  // signal comes.
  render();
}

CompanionServicesPage::~CompanionServicesPage() = default;

// The group narrows the list first and the status filter second, in the order inGroup() returns.
// Without a result the list is empty.
QList<CompanionServiceItem> CompanionServicesPage::shownServices() const {
  const QList<CompanionServiceItem> all = viewModel_->result() ? viewModel_->result()->items : QList<CompanionServiceItem>{};
  QList<CompanionServiceItem> shown;
  for (const CompanionServiceItem& item : cs::inGroup(all, selectedGroup_))
    if (cs::matchesServiceFilter(item, filter_)) shown.append(item);
  return shown;
}

// Fetches nothing: both lists are loaded by the constructor, so switching tabs just redraws what
// the models hold.
void CompanionServicesPage::setTab(Tab tab) {
  tab_ = tab;
  render();
}

// 0 stands for all services, the value the first box passes. The status filter is left as it is,
// so group and filter apply together.
void CompanionServicesPage::selectGroup(int groupId) {
  selectedGroup_ = groupId;
  render();
}

void CompanionServicesPage::setFilter(CompanionServiceFilter filter) {
  filter_ = filter;
  render();
}

QCoro::Task<void> CompanionServicesPage::refresh() {
  // Both lists together; the pull ends when both have.
  QCoro::Task<void> groups = groups_->load();
  // Keeps the current search text, so a pull does not widen a searched list. The field does not
  // exist until the content is built. Both loads have started before either is awaited: if they
  // take 300 ms and 500 ms, the pull lasts about 500 ms, not 800.
  QCoro::Task<void> services = viewModel_->load(search_ ? search_->text() : QString());
  co_await std::move(services);
  co_await std::move(groups);
}

// fillTab() hides the tab control on a refused read, so someone already on the online tab would
// otherwise have no way back from it.
void CompanionServicesPage::groupsChanged() {
  // A refused group read leaves the in-person tab alone on the page.
  if (groups_->forbidden()) tab_ = Tab::inPerson;
  render();
}

// The spinner is for loading without a result. A reload over an existing result leaves the cards
// in place, and a first load that ends in an error goes on to the content, where fillTab() adds
// the banner. Both paths emit changed().
void CompanionServicesPage::render() {
  if (!viewModel_->result() && viewModel_->isLoading()) {
    // The package groups can signal while the services are still loading, so this branch may run
    // several times in a row.
    if (states_->state() != PageState::loading) states_->showLoading();
    Q_EMIT changed();
    return;
  }
  // An existing frame is kept and just refilled, which is what preserves the text typed into the
  // search field.
  if (!content_) {
    content_ = buildContent();
    states_->showContent(content_);
  }
  fillTab();
  Q_EMIT changed();
}

// Creates the empty frame and sets tabHolder_, searchRow_, search_ and tabBody_. fillTab() uses
// all of them unchecked, so it must not run before this.
QWidget* CompanionServicesPage::buildContent() {
  QPointer<CompanionServicesPage> self(this);
  auto* tabs = new QWidget;
  tabHolder_ = new QVBoxLayout(tabs);
  tabHolder_->setContentsMargins(0, 0, 0, 0);

  // Sits beside the two holders that fillTab() empties, not inside them, so a redraw does not
  // destroy the field while someone is using it.
  auto* searchRow = new QWidget;
  searchRow_ = searchRow;
  searchRow->setObjectName(QStringLiteral("companionServicesSearchRow"));
  auto* line = new QHBoxLayout(searchRow);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو در خدمات"));
  search_->setObjectName(QStringLiteral("companionServicesSearch"));
  // The search goes to the view model on submit, not on each keystroke.
  connect(search_, &AppSearchField::submitted, this, [this] { viewModel_->load(search_->text()); });
  line->addWidget(new Coach(0, CoachTip{QStringLiteral("جست\u200cوجو در خدمات"), QStringLiteral("نام خدمت را بنویسید و جست\u200cوجو را بزنید.")}, search_), 1);
  // This callback is not tied to the page by a connect() context, so it checks for itself that the
  // page still exists.
  QWidget* add = addServiceButton([self] {
    if (self) self->seams_.navigate(QStringLiteral("/companion/services/new"));
  }, nullptr);
  line->addWidget(new Coach(0,
                            CoachTip{QStringLiteral("افزودن خدمت"),
                                     QStringLiteral("دکمه\u200cی + خدمت تازه را مرحله\u200cبه\u200cمرحله می\u200cسازد. بعد از ثبت، بریول آن را بررسی می\u200cکند و بعد از "
                                                    "تأیید به مشتری نمایش داده می\u200cشود.")},
                            add));

  auto* body = new QWidget;
  tabBody_ = new QVBoxLayout(body);
  tabBody_->setContentsMargins(0, 0, 0, 0);
  tabBody_->setSpacing(12);

  AppPageArgs args;
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->refresh();
  };
  auto* page = new AppPage({tabs, searchRow, body}, args);
  page->setObjectName(QStringLiteral("companionServicesBody"));
  return new CoachHost(QStringLiteral("companion.services"), page, nullptr, kServicesTourDelay);
}

// Expects the frame from buildContent(). The old widgets are thrown away and new ones made from
// the current state, so no chip or card has to be updated in place.
void CompanionServicesPage::fillTab() {
  QPointer<CompanionServicesPage> self(this);
  const QList<CompanionServiceItem> all = viewModel_->result() ? viewModel_->result()->items : QList<CompanionServiceItem>{};
  // A redraw is often started by a signal from one of these very widgets, such as a tapped chip,
  // so deletion waits for the event loop instead of happening inside the widget's own handler.
  // Hiding comes first because the widget would stay visible until then. takeAt() hands over the
  // layout item, which has to be deleted separately.
  const auto clear = [](QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
      delete item;
    }
  };
  // Has to happen before tabBody_ is cleared, or the online tab would be deleted along with the
  // cards. Out of the layout it lives on, hidden, until it is needed again.
  if (online_) {
    tabBody_->removeWidget(online_);
    online_->hide();
  }
  clear(tabHolder_);
  clear(tabBody_);

  // Reads 0 until the groups have arrived. The other tab's number counts the whole service result,
  // whatever group or filter is chosen.
  const int online = int(groups_->groups().size());
  // The values 0 and 1 are translated back into a Tab by the handler below, so the two places must
  // agree.
  auto* segmented = new AppSegmented({{QVariant(0), QStringLiteral("در محل و مرکز (") + servicesCount(int(all.size())) + QLatin1Char(')')},
                                      {QVariant(1), QStringLiteral("آنلاین (") + servicesCount(online) + QLatin1Char(')')}},
                                     QVariant(tab_ == Tab::online ? 1 : 0));
  segmented->setObjectName(QStringLiteral("companionServicesTabs"));
  connect(segmented, &AppSegmented::changed, this, [this](const QVariant& value) { setTab(value.toInt() == 1 ? Tab::online : Tab::inPerson); });
  auto* tabStep = new Coach(0,
                            CoachTip{QStringLiteral("نوع خدمات"),
                                     QStringLiteral("خدمات حضوری (در مرکز یا محل مشتری) و پکیج\u200cهای مشاوره\u200cی آنلاین جدا مدیریت می\u200cشوند.")},
                            segmented);
  tabHolder_->addWidget(tabStep);
  tabStep->setVisible(!groups_->forbidden());
  // Searching and adding here concern in-person services. The row is hidden, not removed, so its
  // text is still there when the tab is opened again.
  searchRow_->setVisible(tab_ == Tab::inPerson);

  if (tab_ == Tab::online) {
    // Order matters: onlineTab() creates the button and list that fillOnlineList() fills, and
    // show() undoes the hide() above, which adding to a layout does not.
    tabBody_->addWidget(onlineTab());
    online_->show();
    fillOnlineList();
    return;
  }

  // Built from all services, not from the chosen group, so the other groups stay on offer after
  // one is picked. With no groups the row is left out.
  const QList<CompanionServiceGroupBox> boxes = cs::serviceGroupBoxes(all);
  if (!boxes.isEmpty()) {
    QList<QWidget*> tiles;
    auto* allBox = new AppFilterBox(QStringLiteral("همه"), AppIcon::dashboard, int(all.size()), selectedGroup_ == 0, [this] { selectGroup(0); });
    allBox->setObjectName(QStringLiteral("companionServicesGroup_0"));
    tiles.append(allBox);
    for (const CompanionServiceGroupBox& box : boxes) {
      // Copied so that the tap handler holds the value itself and not a reference into the loop.
      const int id = box.id;
      auto* tile = new AppFilterBox(box.label(), serviceGroupIcon(id), box.count, selectedGroup_ == id, [this, id] { selectGroup(id); });
      tile->setObjectName(QStringLiteral("companionServicesGroup_%1").arg(id));
      tiles.append(tile);
    }
    auto* row = new AppChipRow(tiles, 0, AppChipRow::kFilterBoxHeight);
    row->setObjectName(QStringLiteral("companionServicesGroups"));
    tabBody_->addWidget(row);
  }

  // Chip counts are taken within the chosen group but ignore the active filter, so each shows what
  // tapping it would give. In a group of 5 services with 3 matching a chip, that chip reads 3 even
  // while another filter is selected.
  const QList<CompanionServiceItem> grouped = cs::inGroup(all, selectedGroup_);
  QList<QWidget*> chips;
  for (const CompanionServiceFilter f : cs::serviceFilters()) {
    auto* chip = new AppChoiceChip(cs::serviceFilterLabel(f), f == filter_);
    chip->setObjectName(QStringLiteral("companionServicesFilter_%1").arg(int(f)));
    chip->setCount(int(std::count_if(grouped.cbegin(), grouped.cend(), [f](const CompanionServiceItem& i) { return cs::matchesServiceFilter(i, f); })));
    connect(chip, &AppChoiceChip::tapped, this, [this, f] { setFilter(f); });
    chips.append(chip);
  }
  auto* chipRow = new AppChipRow(chips, 0);
  chipRow->setObjectName(QStringLiteral("companionServicesFilters"));
  tabBody_->addWidget(chipRow);

  // The banner is added above the list and does not replace it, so services from an earlier result
  // stay visible after a failed reload.
  if (viewModel_->error()) {
    auto* banner = new CompanionTintBox(AppColors::danger, 0.08, 0.4, 12);
    banner->setObjectName(QStringLiteral("companionServicesError"));
    auto* bannerLine = new QHBoxLayout;
    bannerLine->addWidget(new AppText(*viewModel_->error(), AppTextStyles::size12.c(AppColors::danger), 0, banner), 1);
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::tertiary, AppButtonSize::small, banner);
    retry->setObjectName(QStringLiteral("companionServicesRetry"));
    // Uses whatever the field holds now, even text that was not submitted.
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(search_->text()); });
    bannerLine->addWidget(retry);
    banner->contentLayout()->addLayout(bannerLine);
    tabBody_->addWidget(banner);
  }

  const QList<CompanionServiceItem> shown = shownServices();
  if (shown.isEmpty()) {
    // The group decides the wording, not the filtered list: with 4 services in the group and none
    // matching, the text blames the filter; with none in the group, it invites the user to add
    // one.
    auto* empty = grouped.isEmpty()
                      ? new AppEmptyState(AppIcon::heart, QStringLiteral("هنوز خدمتی ثبت نشده است"), QStringLiteral("با دکمه\u200cی + اولین خدمت مرکز را تعریف کنید."))
                      : new AppEmptyState(AppIcon::heart, QStringLiteral("خدمتی با این فیلتر پیدا نشد"));
    empty->setObjectName(QStringLiteral("companionServicesEmpty"));
    empty->setMinimumHeight(280);
    tabBody_->addWidget(empty);
    return;
  }
  QList<QWidget*> cards;
  // The first card alone carries the tour step, so the tour explains the card once however many
  // there are.
  for (qsizetype i = 0; i < shown.size(); ++i) cards.append(serviceCard(shown[i], i == 0));
  auto* grid = new AppCardGrid(cards, 12);
  grid->setObjectName(QStringLiteral("companionServicesGrid"));
  tabBody_->addWidget(grid);
}

// Makes the tab on first use and returns the same widget afterwards, so the online switch is not
// set up again on every redraw.
QWidget* CompanionServicesPage::onlineTab() {
  if (online_) return online_;
  QPointer<CompanionServicesPage> self(this);
  online_ = new QWidget;
  online_->setObjectName(QStringLiteral("companionServicesOnline"));
  auto* column = new QVBoxLayout(online_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Clock and timers come from the seams when given, otherwise from the system. The pointers are
  // not owned here, so whoever supplies them must keep them alive.
  onlineSwitch_ = new ConsultationOnlineSwitch(servicesConsultation(seams_), seams_.clock ? *seams_.clock : Clock::system(),
                                               seams_.timers ? *seams_.timers : TimerSource::system());
  column->addWidget(onlineSwitch_);
  newPackage_ = new AppButton(QStringLiteral("پکیج مشاوره جدید"), AppButtonVariant::primary);
  newPackage_->setObjectName(QStringLiteral("companionServicesNewPackage"));
  newPackage_->setIcon(AppIcon::plus);
  // The check repeats what the disabled state in fillOnlineList() shows, for a press that arrives
  // before the button has been updated. An edit without a value starts a new package.
  connect(newPackage_, &AppButton::pressed, this, [self] {
    if (self && !self->groups_->busy()) self->groups_->edit(std::nullopt);
  });
  column->addWidget(newPackage_, 0, Qt::AlignLeading);
  auto* list = new QWidget(online_);
  onlineList_ = new QVBoxLayout(list);
  onlineList_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(list);
  return online_;
}

// Needs the widgets made by onlineTab(). Exactly one of four things ends up in the list: spinner,
// error, empty state or the package section.
void CompanionServicesPage::fillOnlineList() {
  newPackage_->setEnabled(!groups_->busy());
  // The section keeps its cards (and their pictures) across reloads; the rest is made again.
  while (QLayoutItem* item = onlineList_->takeAt(0)) {
    // Taking an item out of a layout leaves its widget alive, so the section survives when its
    // item is deleted below.
    if (QWidget* w = item->widget(); w && w != section_) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // It is out of the layout now but still a child of the list, so it would show behind a spinner
  // or error if left visible.
  if (section_) section_->hide();
  // The order of the tests counts. An unfinished or failed load may also have no groups, and
  // testing for emptiness first would claim that there are no packages.
  if (!groups_->loaded()) {
    onlineList_->addWidget(new AppSpinner(28, 2.6, AppColors::brand), 0, Qt::AlignHCenter);
  } else if (groups_->errorText()) {
    onlineList_->addWidget(new AppHint(*groups_->errorText(), AppHintTone::error));
  } else if (groups_->groups().isEmpty()) {
    onlineList_->addWidget(consultationNoPackagesState(280));
  } else {
    // Made at the first non-empty list; later lists are handed to the same section together with
    // the busy state.
    if (!section_) section_ = consultationPackagesSection(*groups_);
    else section_->setGroups(groups_->groups(), groups_->busy());
    onlineList_->addWidget(section_);
    section_->show();
  }
}

// Handlers keep a copy of the item or its id, since the card outlives the reference passed in.
// Approval shows twice, as a tag while it is pending and as the border colour.
QWidget* CompanionServicesPage::serviceCard(const CompanionServiceItem& item, bool first) {
  QPointer<CompanionServicesPage> self(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(companionServiceImage(item.pictureUrl, 56, body), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(item.name, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  // A service without a summary falls back to its mode labels, joined by a dot. If there are none
  // either, the second line is left out.
  const QString second = !item.summary.isEmpty() ? item.summary : cs::serviceModeLabels(item).join(QStringLiteral(" · "));
  if (!second.isEmpty()) texts->addWidget(new AppText(second, AppTextStyles::size12.c(AppColors::textSecondary), 2, body));
  texts->addStretch(1);
  top->addLayout(texts, 1);
  const int id = item.id;
  auto* menu = new AppOverflowMenu({AppMenuAction{QStringLiteral("ویرایش"), [self, id] {
                                                    if (self) self->seams_.navigate(QStringLiteral("/companion/services/%1/edit").arg(id));
                                                  }},
                                    AppMenuAction{QStringLiteral("حذف"), [self, item] {
                                                    if (self) self->deleteService(item);
                                                  },
                                                  AppColors::danger}},
                                   {}, body);
  menu->setObjectName(QStringLiteral("companionServiceMenu_%1").arg(id));
  top->addWidget(menu, 0, Qt::AlignTop);
  column->addLayout(top);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  bottom->addWidget(companionServiceTag(item.isSinglePackage ? QStringLiteral("تکانتخابی") : QStringLiteral("چندانتخابی"), AppColors::info, body));
  if (!item.approved) bottom->addWidget(companionServiceTag(QStringLiteral("در حال بررسی"), AppColors::warning, body));
  bottom->addStretch(1);
  bottom->addWidget(new AppText(item.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                                AppTextStyles::size12.c(item.active ? AppColors::success : AppColors::textMuted), 1, body));
  // While a change to this service is running, the spinner takes the place of the switch, so it
  // cannot be flipped again midway. Other cards keep theirs.
  if (viewModel_->busy().contains(id)) {
    auto* spinner = new AppSpinner(18, 2, AppColors::brand, body);
    spinner->setObjectName(QStringLiteral("companionServiceBusy_%1").arg(id));
    bottom->addWidget(spinner);
  } else {
    auto* toggle = new AppSwitch(item.active, {}, body);
    toggle->setObjectName(QStringLiteral("companionServiceSwitch_%1").arg(id));
    // Passes the item as drawn together with the wanted state. The card itself is not altered
    // here; the next redraw sets the switch from the model's item.
    connect(toggle, &AppSwitch::changed, this, [this, item](bool on) { viewModel_->setActive(item, on); });
    bottom->addWidget(toggle);
  }
  column->addLayout(bottom);

  AppCardArgs args;
  args.tappable = true;
  args.borderColor = item.approved ? AppColors::brand : AppColors::warning;
  auto* card = new AppCard(body, args);
  card->setObjectName(QStringLiteral("companionServiceCard_%1").arg(id));
  connect(card, &AppCard::tapped, this, [self, item] {
    if (self) self->showDetails(item);
  });
  // The tour wrapper goes around the finished card, so the first card looks and reacts like the
  // rest.
  if (!first) return card;
  return new Coach(0,
                   CoachTip{QStringLiteral("کارت خدمت"),
                            QStringLiteral("نام، قیمت و وضعیت خدمت. کلید روی کارت آن را فعال یا غیرفعال می\u200cکند؛ جزئیات، ویرایش و حذف هم از همین کارت "
                                           "است. «در حال بررسی» یعنی هنوز تأیید بریول را نگرفته.")},
                   card);
}

// The item is taken by value because the coroutine is suspended while the question is open, and a
// redraw meanwhile may destroy the card it came from.
QCoro::Task<void> CompanionServicesPage::deleteService(CompanionServiceItem item) {
  QPointer<CompanionServicesPage> self(this);
  ConfirmArgs ask;
  ask.title = QStringLiteral("حذف خدمت");
  ask.message = QStringLiteral("آیا خدمت «") + item.name + QStringLiteral("» حذف شود؟");
  ask.confirmLabel = QStringLiteral("حذف خدمت");
  const bool yes = co_await confirmAppAction(this, ask);
  // The page can be closed while the question is open, so self is tested before any member is
  // read.
  if (!self || !yes) co_return;
  CompanionServicesViewModel* viewModel = viewModel_;
  co_await viewModel->remove(item);
}

// Takes the item by value for the same reason as deleteService(): it has to last as long as the
// sheet is open. Without an overlay host nothing happens.
QCoro::Task<void> CompanionServicesPage::showDetails(CompanionServiceItem item) {
  QPointer<CompanionServicesPage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  // The sheet belongs to the overlay and not to the page, so the loader watches the view model
  // itself and returns an empty list once that is gone.
  QPointer<CompanionServicesViewModel> viewModel(viewModel_);
  const int id = item.id;
  CompanionPackagesLoader loader = [viewModel, id]() -> QCoro::Task<QList<CompanionServicePackageDraft>> {
    if (!viewModel) co_return QList<CompanionServicePackageDraft>{};
    co_return co_await viewModel->loadPackages(id);
  };
  // Both actions close the sheet first and act on the next turn of the event loop.
  QPointer<CompanionServiceDetailsSheet> sheet;
  // sheet is still null while these callbacks are being created, so they capture it by reference;
  // a copy would stay null and the sheet would never be dismissed.
  sheet = new CompanionServiceDetailsSheet(
      item, loader,
      [self, id, &sheet] {
        if (sheet) OverlayHost::dismiss(sheet);
        QTimer::singleShot(0, self, [self, id] {
          if (self) self->seams_.navigate(QStringLiteral("/companion/services/%1/edit").arg(id));
        });
      },
      [self, item, &sheet] {
        if (sheet) OverlayHost::dismiss(sheet);
        QTimer::singleShot(0, self, [self, item] {
          if (self) self->deleteService(item);
        });
      });
  SheetArgs args;
  args.maxWidth = 760;
  args.maxHeightFraction = 0.88;
  // Awaiting here keeps this coroutine's frame alive, and with it the sheet variable that both
  // callbacks refer to.
  co_await host->showSheet(CompanionServiceDetailsSheet::framed(sheet), args);
}

}  // namespace brivel
