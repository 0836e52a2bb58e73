/*
 * Loads one school with its courses and enrolments and draws them as a page of replaceable blocks.
 * A load fetches the three in turn, stores them together and calls render, which rebuilds the
 * header, notice and course section from the members. The two switches go through run, which locks
 * them while a write is under way and reloads after success, while the course and edit pages are
 * pushed on the router and followed by a reload. Since the widget may be destroyed during any
 * wait, the coroutines hold a guarded pointer and test it before touching members again.
 */
#include "app/features/companion/presentation/pages/companion_school_page.h"
#include "app/features/companion/presentation/widgets/school_dashboard_card.h"
#include "app/features/companion/presentation/widgets/school_fill_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/school_gallery_sheet.h"

namespace brivel {
namespace {

constexpr int kSchoolPageMaxWidth = 1080;
// Shown by load when the repository reports public courses only and neither list request has
// produced an error to show instead.
const QString kPublicCoursesNotice = QStringLiteral(
    "سرور مدیریت دوره\u200cها را برای این حساب نپذیرفت؛ فقط دوره\u200cهای فعالِ عمومی نشان داده می\u200cشود و ویرایش دوره تا تأیید نمایندگی ممکن نیست.");

// Takes the location by value so the string lives in the coroutine's frame until the push has
// finished.
QCoro::Task<QVariant> schoolRouterPush(QString location) { co_return co_await AppRouter::router().push(std::move(location)); }

QString amount(double value) { return formatPersianNumber(value, 0); }

// Rounds to tenths before formatting: 4.26 becomes 42.6, then 43, then 4.3.
QString oneDecimal(double value) { return formatPersianNumber(qRound(value * 10) / 10.0, 1); }

// An unknown type leaves the switch and takes the danger colour, which together with the alert
// icon below makes such a course stand out on its card.
AdaptiveColor typeColor(SchoolCourseType type) {
  switch (type) {
    case SchoolCourseType::video: return AppColors::info;
    case SchoolCourseType::inPerson: return AppColors::violet;
    case SchoolCourseType::unknown: break;
  }
  return AppColors::danger;
}

AppIcon typeIcon(SchoolCourseType type) {
  switch (type) {
    case SchoolCourseType::video: return AppIcon::video;
    case SchoolCourseType::inPerson: return AppIcon::users;
    case SchoolCourseType::unknown: break;
  }
  return AppIcon::alert;
}


QWidget* statCell(AppIcon icon, AdaptiveColor color, int value, const QString& label, const QString& name) {
  auto* cell = new QWidget;
  cell->setObjectName(name);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new AppIconView(icon, 16, color), 0, Qt::AlignHCenter);
  auto* number = new AppText(formatPersianNumber(value, 0), AppTextStyles::size14.c(AppColors::textPrimary));
  number->setObjectName(QStringLiteral("schoolStatValue"));
  number->setAlignment(Qt::AlignHCenter);
  column->addWidget(number);
  auto* caption = new AppText(label, AppTextStyles::size12.c(AppColors::textSecondary));
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);
  return cell;
}

}  // namespace

// The figures describe the lists passed in, not totals kept by the server, so a list that failed
// to load counts as 0.
SchoolPageCounts schoolPageCounts(const QList<CompanionSchoolCourse>& courses, const QList<CompanionSchoolReserve>& enrolments) {
  SchoolPageCounts counts;
  for (const CompanionSchoolCourse& course : courses) counts.activeCourses += course.active ? 1 : 0;
  counts.enrolments = int(enrolments.size());
  // The three conditions are joined before the choice of 1 or 0, so an enrolment that is both paid
  // and reserved still adds one.
  for (const CompanionSchoolReserve& r : enrolments)
    counts.paid += r.status == SchoolReserveStatus::paid || r.status == SchoolReserveStatus::started || r.isReserved ? 1 : 0;
  return counts;
}

// The price comes first and is the one fact without a condition. The others are left out when
// their data is absent, so the card has no blank entries.
QList<SchoolCourseFact> schoolCourseFacts(const CompanionSchoolCourse& c) {
  QList<SchoolCourseFact> facts;
  facts.append({AppIcon::banknote, amount(c.price) + QStringLiteral(" تومان")});
  // The weekly rhythm is added for a course with at least one session that is not a single-session
  // one: 8 sessions at 2 a week give both parts, while a single-session course gives just its
  // count.
  if (c.courseType == SchoolCourseType::inPerson) {
    QString text = formatPersianNumber(double(c.sessionCount)) + QStringLiteral(" جلسه");
    // An unknown rhythm (0) says nothing.
    if (c.sessionCount >= 1 && !c.isSingleSession && c.sessionsPerWeek > 0)
      text += QStringLiteral(" • ") + formatPersianNumber(c.sessionsPerWeek, 1) + QStringLiteral(" در هفته");
    facts.append({AppIcon::calendar, text});
  }
  if (c.courseType == SchoolCourseType::video) {
    // Inactive videos are left out, so a course with 5 videos of which 3 are active shows 3.
    const qsizetype active = std::count_if(c.videos.cbegin(), c.videos.cend(), [](const SchoolVideo& v) { return v.active; });
    facts.append({AppIcon::video, formatPersianNumber(double(active)) + QStringLiteral(" ویدیو")});
  }
  // Levels 1 and 2 have their own words and anything higher reads as advanced. A level of 0 or
  // less adds no fact.
  if (c.level > 0)
    facts.append({AppIcon::chart, QStringLiteral("سطح ") + (c.level == 1 ? QStringLiteral("مقدماتی") : c.level == 2 ? QStringLiteral("متوسط") : QStringLiteral("پیشرفته"))});
  if (!c.prerequisiteCourseName.isEmpty()) facts.append({AppIcon::document, QStringLiteral("پیشنیاز: ") + c.prerequisiteCourseName});
  if (c.rateCount > 0)
    facts.append({AppIcon::star, oneDecimal(c.rateAvg) + QStringLiteral(" از ۵ · ") + formatPersianNumber(double(c.rateCount)) + QStringLiteral(" نظر")});
  // The present enrolment price appears only when it exists and differs from the base price. With
  // a base of 1000 and a present price of 750, both are listed, the second with the remaining
  // sessions if they are known.
  if (c.enrollPrice && *c.enrollPrice != c.price) {
    QString text = QStringLiteral("قیمت ثبت\u200cنام الان: ") + amount(*c.enrollPrice) + QStringLiteral(" تومان");
    if (c.remainingSessions) text += QStringLiteral(" (") + formatPersianNumber(double(*c.remainingSessions)) + QStringLiteral(" جلسه\u200cی باقی)");
    facts.append({AppIcon::banknote, text});
  }
  QStringList pets;
  for (const SchoolCoursePet& pet : c.acceptedPets) pets.append(pet.label());
  // The single pet name, with its breed if there is one, is a fallback for when the list of
  // accepted pets is empty; the two sources are not mixed.
  if (pets.isEmpty() && !c.petName.isEmpty()) pets.append(c.petBreedName.isEmpty() ? c.petName : c.petName + QStringLiteral(" • ") + c.petBreedName);
  if (!pets.isEmpty()) facts.append({AppIcon::heart, pets.join(QStringLiteral("، "))});
  return facts;
}

// Turns the seat numbers into the two texts, the full flag and the bar's fill. With 10 seats and 3
// remaining, 7 are used, fill is 0.7 and full stays false.
SchoolCourseCapacity schoolCourseCapacity(const CompanionSchoolCourse& c) {
  SchoolCourseCapacity out;
  // Returns before the seat arithmetic, leaving full false and fill 0, so an unlimited course has
  // an empty bar and is not marked as full.
  if (c.unlimitedCapacity) {
    out.used = QStringLiteral("ظرفیت نامحدود");
    out.remaining = QStringLiteral("بدون محدودیت");
    return out;
  }
  const qint64 used = c.capacity - c.remainingCapacity;
  out.used = QStringLiteral("ظرفیت ") + formatPersianNumber(double(used)) + QStringLiteral(" از ") + formatPersianNumber(double(c.capacity));
  // Decided by the remaining seats alone, so a course with capacity 0 and none remaining is full
  // although its fill is 0.
  out.full = c.remainingCapacity <= 0;
  out.remaining = out.full ? QStringLiteral("ظرفیت تکمیل است") : formatPersianNumber(double(c.remainingCapacity)) + QStringLiteral(" جای خالی");
  // A capacity below 1 skips the division. The clamp holds the fill within 0 to 1 when the
  // remaining number is negative or larger than the capacity.
  out.fill = c.capacity < 1 ? 0 : std::clamp(double(used) / double(c.capacity), 0.0, 1.0);
  return out;
}

// Fills the empty seams first, because the page later calls push without checking it. The loading
// skeleton is already in place when the first load starts at the end.
CompanionSchoolPage::CompanionSchoolPage(int id, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                         CompanionSchoolPageSeams seams, QWidget* parent)
    : QWidget(parent),
      id_(id),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("companionSchoolPage"));
  if (!seams_.push) seams_.push = schoolRouterPush;
  if (!seams_.gallery) {
    // The closure holds the repository and the writes themselves rather than the page, so it does
    // not reach back into a page that may have gone.
    std::shared_ptr<CompanionSchoolRepository> schools = repository_;
    std::shared_ptr<SchoolWrites> writes = writes_;
    seams_.gallery = [schools, writes](QWidget* context, CompanionSchool school) { return showSchoolGallerySheet(context, schools, writes, std::move(school)); };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The shell and the enrolments page follow the school this page shows.
  if (id_ >= 1) (seams_.school ? *seams_.school : SelectedSchool::instance()).open(id_);
  // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
  // the members and render.
  load();
}

CompanionSchoolPage::~CompanionSchoolPage() = default;

// Redraws from the courses already in memory and sends no request. During the first load render
// returns early, and the filter takes effect once the school arrives.
void CompanionSchoolPage::setTypeFilter(std::optional<SchoolCourseType> type) {
  typeFilter_ = type;
  render();
}

// Fetches the school, then its courses, then its enrolments. Only a missing school ends the load
// early; a failed list becomes a notice and the page still opens. The results stay in locals until
// the last request is over.
QCoro::Task<void> CompanionSchoolPage::load() {
  QPointer<CompanionSchoolPage> self(this);
  // A local copy keeps the repository alive through the waits even if the page, and with it
  // repository_, is destroyed.
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  // Each load takes the next number and gives up when the member has moved on. If load 4 is still
  // waiting when load 5 starts, load 4 finds 5 on resuming and returns without changing anything.
  const quint64 generation = ++generation_;
  const int id = id_;
  std::optional<CompanionSchool> school;
  std::exception_ptr failure;
  try {
    school = co_await repository->loadSchool(id);
  } catch (...) {
    // The exception is kept rather than handled here, so success and failure both pass the same
    // check below before any member is touched.
    failure = std::current_exception();
  }
  // The pointer is tested first, since reading generation_ through a destroyed page would be
  // invalid. The same check follows each of the three requests.
  if (!self || generation != self->generation_) co_return;
  // An earlier school_ is left as it is, so a failed reload keeps the content on screen; render
  // shows error_ only when there is no school at all.
  if (!school) {
    error_ = schoolErrorText(failure);
    loading_ = false;
    render();
    co_return;
  }
  std::optional<QString> notice;
  QList<CompanionSchoolCourse> courses;
  std::exception_ptr coursesFailure;
  try {
    courses = co_await repository->loadCourses(school->id);
  } catch (...) {
    coursesFailure = std::current_exception();
  }
  if (!self || generation != self->generation_) co_return;
  // One notice is shown at most, and the first cause wins: a failure of the courses, then a
  // failure of the enrolments, then the public-only message.
  if (coursesFailure) notice = schoolErrorText(coursesFailure, QStringLiteral("دریافت دوره\u200cها انجام نشد."));
  const bool publicOnly = repository->publicCoursesOnly();
  QList<CompanionSchoolReserve> enrolments;
  std::exception_ptr enrolmentsFailure;
  try {
    const SchoolReservesResult result = co_await repository->loadReserves(qint64(school->id), std::nullopt, std::nullopt, 1, 100);
    enrolments = result.items;
  } catch (...) {
    enrolmentsFailure = std::current_exception();
  }
  if (!self || generation != self->generation_) co_return;
  if (enrolmentsFailure && !notice) notice = schoolErrorText(enrolmentsFailure, QStringLiteral("دریافت ثبت\u200cنام\u200cها انجام نشد."));
  if (publicOnly && !notice) notice = kPublicCoursesNotice;
  // There is no wait between these assignments, so the school, lists and notice come from the same
  // load. A list whose request failed is stored empty, replacing the earlier one.
  school_ = std::move(school);
  courses_ = std::move(courses);
  enrolments_ = std::move(enrolments);
  notice_ = std::move(notice);
  error_.reset();
  loading_ = false;
  render();
}

// Has three outcomes: it leaves the skeleton alone during a first load, shows the error with a
// retry button when there is no school, or refreshes the content blocks. It may be called at any
// time, as it reads nothing but members.
void CompanionSchoolPage::render() {
  auto* states = static_cast<AppPageStates*>(states_);
  if (loading_ && !school_) return;
  if (!school_) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("schoolPageRetry"));
    QPointer<CompanionSchoolPage> self(this);
    connect(retry, &AppButton::pressed, this, [self] {
      if (!self) return;
      // loading_ must be true again before the load, otherwise a render in the meantime, such as
      // one from setTypeFilter, would replace the skeleton with the old error.
      self->loading_ = true;
      static_cast<AppPageStates*>(self->states_)->showLoading(AppPageStates::Loading::skeleton);
      self->load();
    });
    auto* empty = new AppEmptyState(AppIcon::alertCircle, error_.value_or(QString()), std::nullopt, retry);
    empty->setObjectName(QStringLiteral("schoolPageError"));
    states->showEmpty(empty);
    return;
  }
  if (!content_) {
    // These empty widgets give the page its four blocks in order. The header, notice and section
    // ones are replaced further down in the same call.
    headerBlock_ = new QWidget;
    // Made once with the content, so a reload keeps its first figures and asks nothing more.
    dashboardBlock_ = seams_.teaching ? static_cast<QWidget*>(new SchoolDashboardCard(id_, *seams_.teaching)) : new QWidget;
    noticeBlock_ = new QWidget;
    sectionBlock_ = new QWidget;
    AppPageArgs args;
    args.maxWidth = kSchoolPageMaxWidth;
    QPointer<CompanionSchoolPage> self(this);
    // This lambda is a coroutine with a capture, so it reads self before its first suspension and
    // not after it.
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->load();
    };
    content_ = new AppPage({headerBlock_, dashboardBlock_, noticeBlock_, sectionBlock_}, args);
    content_->setObjectName(QStringLiteral("schoolPageContent"));
    states->showContent(content_);
  }
  // Takes the member by reference and moves it on to the new widget, because the next render must
  // name the block that is then in the page. The dashboard block is not passed through here, which
  // is what keeps it across reloads.
  const auto replace = [this](QWidget*& block, QWidget* next) {
    content_->replaceBlock(block, next);
    block = next;
  };
  replace(headerBlock_, header());
  // Without a notice an empty widget fills the place, so the block exists for a later render to
  // replace.
  QWidget* notice = new QWidget;
  if (notice_) {
    delete notice;
    notice = new AppHint(*notice_, AppHintTone::warning);
    notice->setObjectName(QStringLiteral("schoolPageNotice"));
  }
  replace(noticeBlock_, notice);
  replace(sectionBlock_, courseSection());
}

// Builds a new header from the members at each render. It dereferences school_ without a check, so
// it may be called only once a school is loaded, as render ensures.
QWidget* CompanionSchoolPage::header() {
  const CompanionSchool& school = *school_;
  QPointer<CompanionSchoolPage> self(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* cover = new PansionCoverPicture(PansionCoverArgs{.radius = 10, .tint = AppColors::violet, .icon = AppIcon::school, .iconSize = 40, .gradient = false});
  cover->setObjectName(QStringLiteral("schoolPageCover"));
  cover->setFixedHeight(168);
  cover->setUrl(school.pictureUrl);
  auto* actions = new QWidget;
  auto* actionsRow = new QHBoxLayout(actions);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(8);
  constexpr AdaptiveColor dark{0xFF000000, 0xFF000000};
  // Captures the locals by reference, which holds because it is called only within this method.
  // The tap handler is moved into the connection, where it outlives the call.
  const auto coverAction = [&](AppIcon icon, const QString& tip, const QString& name, std::function<void()> onTap) {
    auto* disc = new TintedFrame(TintedFrameStyle{dark, 0.4, dark, 0, 8});
    disc->setFixedSize(36, 36);
    auto* discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = new AppIconButton(icon, tip, AppIconButtonStyle{36, 16, AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}});
    button->setObjectName(name);
    connect(button, &AppIconButton::pressed, this, std::move(onTap));
    discLayout->addWidget(button);
    actionsRow->addWidget(disc);
  };
  coverAction(AppIcon::edit, QStringLiteral("ویرایش مدرسه"), QStringLiteral("schoolPageEdit"), [self] {
    if (self) self->editSchool();
  });
  coverAction(AppIcon::image, QStringLiteral("گالری تصاویر"), QStringLiteral("schoolPageGallery"), [self] {
    // The gallery takes the school by value, so a reload that replaces school_ while it is open
    // does not change what it was given.
    if (self && self->school_ && self->seams_.gallery) self->seams_.gallery(self, *self->school_);
  });
  cover->setCornerWidget(actions, 12);
  column->addWidget(cover);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(16, 0, 16, 0);
  texts->setSpacing(6);
  auto* name = new AppText(school.name, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  name->setObjectName(QStringLiteral("schoolPageName"));
  texts->addWidget(name);
  if (!school.location().isEmpty()) {
    auto* place = new QHBoxLayout;
    place->setSpacing(4);
    place->addWidget(new AppIconView(AppIcon::mapPin, 14, AppColors::textSecondary));
    place->addWidget(new AppText(school.location(), AppTextStyles::size11.c(AppColors::textSecondary), 1), 1);
    texts->addLayout(place);
  }
  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  // Approval is tested first, so a school with approve set shows as approved whatever rejected()
  // says; one that is neither is still waiting.
  StatusBadge* approval = school.approve     ? new StatusBadge(QStringLiteral("تأیید شده"), AppColors::success)
                          : school.rejected() ? new StatusBadge(QStringLiteral("رد شده"), AppColors::danger)
                                              : new StatusBadge(QStringLiteral("در انتظار تأیید بریول"), AppColors::warning);
  approval->setObjectName(QStringLiteral("schoolPageApproval"));
  badges->addWidget(approval);
  if (school.rateCount > 0) {
    auto* rating = new StatusBadge(QStringLiteral("امتیاز ") + oneDecimal(school.rateAvg) + QStringLiteral(" (") + formatPersianNumber(school.rateCount) + QLatin1Char(')'),
                                   AppColors::warning);
    rating->setObjectName(QStringLiteral("schoolPageRating"));
    badges->addWidget(rating);
  }
  badges->addStretch(1);
  texts->addLayout(badges);

  // Counted over all loaded courses, not the filtered ones, so choosing a type chip leaves these
  // figures alone.
  const SchoolPageCounts counts = schoolPageCounts(courses_, enrolments_);
  auto* strip = new TintedFrame(TintedFrameStyle{AppColors::brand, 0.06, AppColors::brand, 0, 10});
  strip->setObjectName(QStringLiteral("schoolPageStats"));
  auto* cells = new QHBoxLayout(strip);
  cells->setContentsMargins(8, 12, 8, 12);
  const auto divider = [] {
    auto* line = new TintedFrame(TintedFrameStyle{AppColors::border, 1, AppColors::border, 0, 0});
    line->setFixedSize(1, 32);
    return line;
  };
  cells->addWidget(statCell(AppIcon::document, AppColors::info, counts.activeCourses, QStringLiteral("دوره\u200cی فعال"), QStringLiteral("schoolStatCourses")), 1);
  cells->addWidget(divider(), 0, Qt::AlignVCenter);
  cells->addWidget(statCell(AppIcon::users, AppColors::textPrimary, counts.enrolments, QStringLiteral("ثبت\u200cنام"), QStringLiteral("schoolStatEnrolments")), 1);
  cells->addWidget(divider(), 0, Qt::AlignVCenter);
  cells->addWidget(statCell(AppIcon::banknote, AppColors::success, counts.paid, QStringLiteral("پرداخت\u200cشده"), QStringLiteral("schoolStatPaid")), 1);
  texts->addWidget(strip);

  // The enrolment switch exists only for an approved school. Before that its place is taken by the
  // reason for rejection or the waiting hint.
  if (!school.approve) {
    auto* hint = school.rejected() ? new AppHint(QStringLiteral("دلیل رد: ") + school.approvalValue, AppHintTone::error)
                                   : new AppHint(QStringLiteral("مدرسه تا تأیید بریول غیرفعال است و برای کاربران نمایش داده نمی\u200cشود. می\u200cتوانید در این مدت دوره\u200cها را "
                                                                "آماده کنید."),
                                                 AppHintTone::warning);
    hint->setObjectName(QStringLiteral("schoolPageReview"));
    texts->addWidget(hint);
  } else {
    auto* tile = new AppSwitchTile(QStringLiteral("پذیرش ثبت\u200cنام"), school.active, QStringLiteral("مدرسه فعال است"), QStringLiteral("مدرسه غیرفعال است"));
    tile->setObjectName(QStringLiteral("schoolPageSwitch"));
    // The tile is rebuilt with each render, so this takes effect through the renders that run
    // makes when it sets and clears busy_.
    tile->setEnabled(!busy_);
    connect(tile, &AppSwitchTile::changed, this, [self](bool value) {
      if (self) self->setSchoolActive(value);
    });
    texts->addWidget(tile);
  }
  auto* textsBox = new QWidget;
  textsBox->setLayout(texts);
  column->addWidget(textsBox);
  column->addSpacing(4);
  AppCardArgs cardArgs;
  // No padding at the top and sides lets the cover reach the card's edges; the texts bring their
  // own side margins of 16.
  cardArgs.style.padding = QMargins(0, 0, 0, 16);
  auto* card = new AppCard(body, cardArgs);
  card->setObjectName(QStringLiteral("schoolPageHeader"));
  return card;
}

// Builds the type chips, the add button and either the cards or an empty state, from courses_ and
// typeFilter_.
QWidget* CompanionSchoolPage::courseSection() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Counts over the whole list, so the numbers on the chips stay the same whichever filter is
  // chosen.
  const auto countOf = [this](SchoolCourseType type) {
    return int(std::count_if(courses_.cbegin(), courses_.cend(), [type](const CompanionSchoolCourse& c) { return c.courseType == type; }));
  };
  QList<QWidget*> chips;
  auto* all = new AppChoiceChip(QStringLiteral("همه"), !typeFilter_);
  all->setObjectName(QStringLiteral("schoolCoursesChipAll"));
  all->setCount(int(courses_.size()));
  connect(all, &AppChoiceChip::tapped, this, [this] { setTypeFilter(std::nullopt); });
  chips.append(all);
  // Unknown types have no chip and are reached through the first one. With 3 video, 2 in-person
  // and 1 unknown course, the chips read 6, 3 and 2.
  for (const SchoolCourseType type : {SchoolCourseType::video, SchoolCourseType::inPerson}) {
    auto* chip = new AppChoiceChip(schoolCourseTypeLabel(type), typeFilter_ == type);
    chip->setObjectName(QStringLiteral("schoolCoursesChip") + QString::number(schoolCourseTypeId(type)));
    chip->setCount(countOf(type));
    connect(chip, &AppChoiceChip::tapped, this, [this, type] { setTypeFilter(type); });
    chips.append(chip);
  }
  column->addWidget(new AppChipRow(chips));
  auto* add = new AppButton(QStringLiteral("افزودن دوره"), AppButtonVariant::primary);
  add->setIcon(AppIcon::plus);
  add->setObjectName(QStringLiteral("schoolCoursesAdd"));
  QPointer<CompanionSchoolPage> self(this);
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->openCourse(0);
  });
  column->addWidget(add, 0, Qt::AlignLeading);
  QList<CompanionSchoolCourse> shown;
  for (const CompanionSchoolCourse& c : courses_)
    if (!typeFilter_ || c.courseType == *typeFilter_) shown.append(c);
  // An empty school and a filter without matches get different texts, as only the first calls for
  // creating a course. The chips and the add button are already in the column, so they stay
  // usable.
  if (shown.isEmpty()) {
    auto* empty = courses_.isEmpty() ? new AppEmptyState(AppIcon::school, QStringLiteral("هنوز دوره\u200cای تعریف نشده است"), QStringLiteral("با «افزودن دوره» اولین دوره را بسازید."))
                                     : new AppEmptyState(AppIcon::school, QStringLiteral("دوره\u200cای با این نوع پیدا نشد"));
    empty->setObjectName(QStringLiteral("schoolCoursesEmpty"));
    empty->setFixedHeight(220);
    column->addWidget(empty);
    return box;
  }
  QList<QWidget*> cards;
  for (const CompanionSchoolCourse& c : shown) cards.append(courseCard(c));
  auto* grid = new AppCardGrid(cards, 12);
  grid->setObjectName(QStringLiteral("schoolCoursesGrid"));
  column->addWidget(grid);
  return box;
}

// Builds one card whose tap opens the course and whose switch changes its active state. The type's
// colour is shared by the icon, the badge and the bar.
QWidget* CompanionSchoolPage::courseCard(const CompanionSchoolCourse& course) {
  QPointer<CompanionSchoolPage> self(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const AdaptiveColor tone = typeColor(course.courseType);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new AppIconBox(typeIcon(course.courseType), 40, tone), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addWidget(new AppText(course.name, AppTextStyles::size14.c(AppColors::textPrimary), 2));
  auto* badgeRow = new QHBoxLayout;
  badgeRow->addWidget(new StatusBadge(schoolCourseTypeLabel(course.courseType), tone));
  badgeRow->addStretch(1);
  titles->addLayout(badgeRow);
  top->addLayout(titles, 1);
  column->addLayout(top);

  auto* facts = new AppFlow(8);
  facts->setObjectName(QStringLiteral("schoolCourseFacts"));
  for (const SchoolCourseFact& fact : schoolCourseFacts(course)) {
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new AppIconView(fact.icon, 16, AppColors::textSecondary));
    row->addWidget(new AppText(fact.text, AppTextStyles::size11.c(AppColors::textSecondary)));
    facts->add(item);
  }
  column->addWidget(facts);

  const SchoolCourseCapacity capacity = schoolCourseCapacity(course);
  auto* capacityRow = new QHBoxLayout;
  capacityRow->addWidget(new AppText(capacity.used, AppTextStyles::size12.c(AppColors::textSecondary)), 1);
  auto* remaining = new AppText(capacity.remaining, AppTextStyles::size12.c(capacity.full ? AppColors::danger : AppColors::success));
  remaining->setObjectName(QStringLiteral("schoolCourseRemaining"));
  capacityRow->addWidget(remaining);
  column->addLayout(capacityRow);
  // The negative spacer takes back part of the column's spacing of 12, which brings the bar closer
  // to the capacity text it belongs to.
  column->addSpacing(-8);
  // A full course drops its type colour for the danger one, matching the remaining text above.
  auto* bar = new SchoolFillBar(capacity.fill, capacity.full ? AppColors::danger : tone);
  bar->setObjectName(QStringLiteral("schoolCourseBar"));
  column->addWidget(bar);
  auto* line = new TintedFrame(TintedFrameStyle{AppColors::border, 1, AppColors::border, 0, 0});
  line->setFixedHeight(1);
  column->addWidget(line);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new AppText(course.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                                AppTextStyles::size12.c(course.active ? AppColors::success : AppColors::textMuted)),
                    1);
  auto* toggle = new AppSwitch(course.active);
  toggle->setObjectName(QStringLiteral("schoolCourseSwitch"));
  toggle->setEnabled(!busy_);
  // The handlers keep a copy of the id, because the course refers to an element of a list local to
  // courseSection, which is gone by the time a tap arrives.
  const qint64 id = course.id;
  connect(toggle, &AppSwitch::changed, this, [self, id](bool value) {
    if (self) self->setCourseActive(id, value);
  });
  bottom->addWidget(toggle);
  column->addLayout(bottom);

  auto* card = new AppCard(body);
  card->setObjectName(QStringLiteral("schoolCourseCard_") + QString::number(course.id));
  card->setTappable(true);
  connect(card, &AppCard::tapped, this, [self, id] {
    if (self) self->openCourse(id);
  });
  return card;
}

// Carries out one write at a time for both kinds of switch; a call while another is running
// returns without a toast. The action is taken by value, so its captures live in this coroutine's
// frame until the write ends.
QCoro::Task<void> CompanionSchoolPage::run(std::function<QCoro::Task<void>()> action, QString success) {
  if (busy_) co_return;
  QPointer<CompanionSchoolPage> self(this);
  // Set before the render, so the switches are rebuilt disabled while the write is pending.
  busy_ = true;
  render();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    showAppToast(this, success, ToastType::success);
    // busy_ is still set during the reload, so the switches stay locked until the new state has
    // been read. The page may go during this wait too, hence the second check.
    co_await load();
    if (!self) co_return;
  } else {
    showAppToast(this, schoolErrorText(failure), ToastType::error);
  }
  // Cleared before the last render, which enables the switches again. After a failure that render
  // also puts the tapped switch back, since it is rebuilt from the unchanged members.
  busy_ = false;
  render();
}

QCoro::Task<void> CompanionSchoolPage::setSchoolActive(bool active) {
  // The school check protects the read of school_->id below. run tests busy_ as well, so this test
  // just ends a refused call sooner.
  if (!school_ || busy_) co_return;
  std::shared_ptr<SchoolWrites> writes = writes_;
  const int id = school_->id;
  // A plain lambda that returns the task of the write. It captures the writes object and the id,
  // so it needs nothing from the page once started.
  std::function<QCoro::Task<void>()> action = [writes, id, active]() { return writes->setSchoolActive(id, active); };
  co_await run(std::move(action), active ? QStringLiteral("مدرسه فعال شد.") : QStringLiteral("مدرسه غیرفعال شد."));
}

// Course switches go through the repository and not through SchoolWrites, but they share run and
// its lock with the school's switch.
QCoro::Task<void> CompanionSchoolPage::setCourseActive(qint64 courseId, bool active) {
  if (busy_) co_return;
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  std::function<QCoro::Task<void>()> action = [repository, courseId, active]() { return repository->setCourseActive(courseId, active); };
  co_await run(std::move(action), active ? QStringLiteral("دوره فعال شد.") : QStringLiteral("دوره غیرفعال شد."));
}

// An id of 0 stands for a new course and leads to a different path. For school 7, id 42 gives
// "/school/course/42?schoolId=7" and id 0 gives "/school/courses/0?schoolId=7".
QCoro::Task<void> CompanionSchoolPage::openCourse(qint64 courseId) {
  QPointer<CompanionSchoolPage> self(this);
  const QString location = (courseId != 0 ? QStringLiteral("/school/course/") : QStringLiteral("/school/courses/")) + QString::number(courseId) +
                           QStringLiteral("?schoolId=") + QString::number(id_);
  // The function is copied into the frame, because the page and its seams may be destroyed while
  // the pushed page is open.
  std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
  co_await push(location);
  if (!self) co_return;
  // Reloads whatever the pushed page returned, since its result is not looked at. This path does
  // not set busy_.
  co_await load();
}

// Uses the id the page was opened with, so it does not depend on a loaded school. As with
// openCourse, it waits for the push to end and then reloads if the page is still there.
QCoro::Task<void> CompanionSchoolPage::editSchool() {
  QPointer<CompanionSchoolPage> self(this);
  std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
  co_await push(QStringLiteral("/school/wizard?id=") + QString::number(id_));
  if (!self) co_return;
  co_await load();
}

}  // namespace brivel
