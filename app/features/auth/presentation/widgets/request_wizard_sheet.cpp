/*
 * Asks which kind of panel the user wants and then opens the matching form. runNewRequest() awaits
 * showRequestWizard(), which puts a RequestWizardSheet on the overlay host; the sheet closes
 * itself with the choice packed in a QVariant, which is unpacked again on the other side. The
 * driver and store kinds finish on the first page, while companion leads to a second page of
 * services. The choice then decides the route to push, and the value that route returns becomes
 * the result. The overloads that take names only convert them to kinds first.
 */
#include "app/features/auth/presentation/widgets/request_wizard_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantMap>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

AppTextStyle medium(AppTextStyle style) {
  style.weight = QFont::Medium;
  return style;
}

AdaptiveColor kindColor(RequestKind kind) {
  switch (kind) {
    case RequestKind::driver: return AppColors::orange;
    case RequestKind::store: return AppColors::brand;
    case RequestKind::companion: return AppColors::success;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new kind is not handled.
  return AppColors::brand;
}

// The wizard names the centre by what it offers rather than by the panel's title.
QString wizardTitle(RequestKind kind) {
  return kind == RequestKind::companion ? QStringLiteral("خدمات حیوانات خانگی") : requestKindInfo(kind).title;
}
QString wizardLine(RequestKind kind) {
  return kind == RequestKind::companion ? QStringLiteral("کلینیک، مربی، پانسیون، آرایشگاه، مدرسه") : requestKindInfo(kind).subtitle;
}

// An icon box beside a title and a line, the body of the kind cards and the new-request card.
QWidget* iconRow(AppIcon icon, std::optional<AdaptiveColor> color, const QString& title, const QString& line) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(new AppIconBox(icon, 44, color), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  auto* heading = new AppText(title, medium(AppTextStyles::size14.c(AppColors::textPrimary)), 1);
  heading->setObjectName(QStringLiteral("rowTitle"));
  texts->addWidget(heading);
  auto* body = new AppText(line, AppTextStyles::size12.c(AppColors::textSecondary), 0);
  body->setObjectName(QStringLiteral("rowLine"));
  texts->addWidget(body);
  layout->addLayout(texts, 1);
  return row;
}

QWidget* header(const QString& title, const QString& line) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::xs);
  auto* heading = new AppText(title, medium(AppTextStyles::size16.c(AppColors::textPrimary)), 0);
  heading->setObjectName(QStringLiteral("wizardTitle"));
  layout->addWidget(heading);
  auto* body = new AppText(line, AppTextStyles::size13.c(AppColors::textSecondary), 0);
  body->setObjectName(QStringLiteral("wizardLine"));
  layout->addWidget(body);
  return box;
}

AppCardArgs tappableCard() {
  AppCardArgs args;
  args.tappable = true;
  return args;
}

}  // namespace

AppIcon requestKindIcon(RequestKind kind) {
  switch (kind) {
    case RequestKind::driver: return AppIcon::car;
    case RequestKind::store: return AppIcon::store;
    case RequestKind::companion: return AppIcon::paw;
  }
  return AppIcon::plus;
}

// The content is built in the initialiser because AppCard takes it in its constructor. The card
// does not open the wizard itself; whoever shows it has to react to the tap.
NewRequestCard::NewRequestCard(QWidget* parent)
    : AppCard(iconRow(AppIcon::plus, AppColors::brand, QStringLiteral("ثبت درخواست پنل"),
                      QStringLiteral("راننده، فروشگاه، کلینیک، مربی، پانسیون و ...؛ بعد از تأیید بریول پنلتان باز می\u200cشود.")),
              tappableCard(), parent) {
  setObjectName(QStringLiteral("newRequestCard"));
}

// --- The sheet ---------------------------------------------------------------------------------

RequestWizardSheet::RequestWizardSheet(QList<RequestKind> kinds, bool isProvider, QWidget* parent)
    : QWidget(parent), isProvider_(isProvider), steps_(new QStackedWidget) {
  setObjectName(QStringLiteral("requestWizard"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  layout->addWidget(steps_);
  // The order matters: showKinds() and tapKind() address the pages by index, 0 for the kinds and 1
  // for the services.
  steps_->addWidget(buildKinds(kinds));
  steps_->addWidget(buildServices());
  showKinds();
}

QWidget* RequestWizardSheet::buildKinds(const QList<RequestKind>& kinds) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(header(QStringLiteral("چه پنلی می\u200cخواهید؟"),
                           QStringLiteral("درخواستتان را ثبت می\u200cکنید و بعد از تأیید بریول، پنل برایتان باز می\u200cشود.")));
  for (RequestKind kind : kinds) {
    auto* card = new AppCard(iconRow(requestKindIcon(kind), kindColor(kind), wizardTitle(kind), wizardLine(kind)), tappableCard());
    card->setObjectName(QStringLiteral("requestKind_") + requestKindInfo(kind).name);
    // The kind is captured by value, because the loop variable is gone by the time the card is
    // tapped.
    connect(card, &AppCard::tapped, this, [this, kind] { tapKind(kind); });
    kindCards_.append(card);
    layout->addWidget(card);
  }
  layout->addStretch(1);
  return page;
}

// Builds one of two variants, fixed by isProvider_ at construction. A provider picks a single
// service and the tap itself finishes; others mark several chips and confirm with the continue
// button, which exists only for them.
QWidget* RequestWizardSheet::buildServices() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(isProvider_ ? header(QStringLiteral("کدام خدمت را می\u200cخواهید بسازید؟"),
                                         QStringLiteral("نمایندگی دارید؛ فرم ساخت همان خدمت باز می\u200cشود."))
                                : header(QStringLiteral("کدام خدمت\u200cها را ارائه می\u200cدهید؟"),
                                         QStringLiteral("هر چند مورد که لازم است انتخاب کنید.")));
  // Two rows (three and two), so every chip shows on a narrow window too.
  auto* chipRows = new QVBoxLayout;
  chipRows->setSpacing(AppSpacing::sm);
  QHBoxLayout* chipRow = nullptr;
  const QStringList labels = requestServiceLabels();
  for (int i = 0; i < labels.size(); ++i) {
    // With five labels, rows start at 0 and 3 and are closed by a stretch after 2 and 4, which
    // packs the chips at the row's leading edge. Labels beyond the fifth would all join the second
    // row.
    if (i == 0 || i == 3) {
      chipRow = new QHBoxLayout;
      chipRow->setSpacing(AppSpacing::sm);
      chipRows->addLayout(chipRow);
    }
    const QString label = labels[i];
    auto* chip = new AppChoiceChip(label);
    chip->setObjectName(QStringLiteral("requestService"));
    connect(chip, &AppChoiceChip::tapped, this, [this, label] { tapService(label); });
    chips_.append(chip);
    chipRow->addWidget(chip);
    if (i == 2 || i == labels.size() - 1) chipRow->addStretch(1);
  }
  layout->addLayout(chipRows);
  layout->addStretch(1);
  if (!isProvider_) {
    continue_ = new AppButton(QStringLiteral("ادامه و تکمیل فرم درخواست"), AppButtonVariant::primary, AppButtonSize::large);
    continue_->setObjectName(QStringLiteral("requestContinue"));
    continue_->setExpand(true);
    connect(continue_, &AppButton::pressed, this, [this] {
      // An empty selection never closes the sheet, whatever the button's enabled state.
      if (!chosen_.isEmpty()) finish(RequestChoice(RequestKind::companion, chosenServices()));
    });
    layout->addWidget(continue_);
  }
  back_ = new AppButton(QStringLiteral("بازگشت"), AppButtonVariant::tertiary, AppButtonSize::large);
  back_->setObjectName(QStringLiteral("requestBack"));
  back_->setExpand(true);
  connect(back_, &AppButton::pressed, this, &RequestWizardSheet::showKinds);
  layout->addWidget(back_);
  return page;
}

// Leaves chosen_ untouched, so services marked before going back are still marked when the user
// returns to the second page.
void RequestWizardSheet::showKinds() {
  step_ = 1;
  steps_->setCurrentIndex(0);
}

void RequestWizardSheet::tapKind(RequestKind kind) {
  if (kind != RequestKind::companion) {
    finish(RequestChoice(kind));
    return;
  }
  step_ = 2;
  steps_->setCurrentIndex(1);
  // Needed on each entry: it gives the chips and the continue button their state, including the
  // disabled button when nothing has been chosen yet.
  refreshServices();
}

void RequestWizardSheet::tapService(const QString& service) {
  if (isProvider_) {
    finish(RequestChoice(RequestKind::companion, {service}));
    return;
  }
  // remove() returns true only if the service was in the set, so this one line toggles: the first
  // tap adds the service, the second takes it out.
  if (!chosen_.remove(service)) chosen_.insert(service);
  refreshServices();
}

void RequestWizardSheet::refreshServices() {
  // Chips are matched to the selection by their label text, so the labels must be unique and the
  // same strings that tapService() receives.
  for (AppChoiceChip* chip : chips_) chip->setSelected(chosen_.contains(chip->label()));
  // The provider variant has no continue button, hence the check.
  if (continue_) continue_->setEnabled(!chosen_.isEmpty());
}

void RequestWizardSheet::finish(const RequestChoice& choice) { OverlayHost::close(this, choiceToVariant(choice)); }

// Stores the kind by its name rather than its enum value. The keys and the name must match what
// choiceFromVariant() reads back.
QVariant RequestWizardSheet::choiceToVariant(const RequestChoice& choice) {
  return QVariantMap{{QStringLiteral("kind"), requestKindInfo(choice.kind).name}, {QStringLiteral("services"), choice.services}};
}

// The inverse of choiceToVariant(). A name that matches no kind gives no choice at all, while
// missing services simply give an empty list.
std::optional<RequestChoice> RequestWizardSheet::choiceFromVariant(const QVariant& value) {
  const QVariantMap map = value.toMap();
  const std::optional<RequestKind> kind = requestKindFromName(map.value(QStringLiteral("kind")).toString());
  if (!kind) return std::nullopt;
  return RequestChoice(*kind, map.value(QStringLiteral("services")).toStringList());
}

// --- Opening it --------------------------------------------------------------------------------

QCoro::Task<std::optional<RequestChoice>> showRequestWizard(QWidget* context, QList<RequestKind> kinds, bool isProvider) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) co_return std::nullopt;
  SheetArgs args;
  args.maxHeightFraction = 1.0;
  const OverlayResult chosen = co_await host->showSheet(new RequestWizardSheet(offeredRequestKinds(kinds, isProvider), isProvider), args);
  if (!chosen) co_return std::nullopt;
  co_return RequestWizardSheet::choiceFromVariant(*chosen);
}

namespace {
// Names that match no kind are dropped without notice; the order and any duplicates are kept.
QList<RequestKind> kindsOf(const QStringList& names) {
  QList<RequestKind> kinds;
  for (const QString& name : names)
    if (const auto kind = requestKindFromName(name)) kinds.append(*kind);
  return kinds;
}
}  // namespace

// Not a coroutine itself: it converts the names and hands back the task of the other overload.
QCoro::Task<std::optional<RequestChoice>> showRequestWizard(QWidget* context, QStringList kindNames, bool isProvider) {
  return showRequestWizard(context, kindsOf(kindNames), isProvider);
}

// Returns true only if the pushed page reported success and the context still exists, so a caller
// may touch its widget after true. False covers cancelling, a page left without saving, and a
// context that is gone.
QCoro::Task<bool> runNewRequest(QWidget* context, QList<RequestKind> available, bool isProvider, AppRouter* router) {
  // The context can be destroyed during any of the waits below; the QPointer turns null then,
  // where the raw pointer would dangle.
  QPointer<QWidget> alive(context);
  const std::optional<RequestChoice> choice = co_await showRequestWizard(context, available, isProvider);
  if (!choice || !alive) co_return false;
  // This reference is used after further waits, so a router passed in must outlive the whole task.
  AppRouter& nav = router ? *router : AppRouter::router();
  if (choice->kind == RequestKind::companion && isProvider) {
    // In the provider variant the sheet closes with exactly one service, so the first entry is the
    // whole choice.
    const QString route = providerServiceWizardRoute(choice->services.value(0));
    const QVariant saved = co_await nav.push(route);
    // After this form is saved the app moves on to /pansion and the answer is false although
    // something was saved, so false must not be read as a failure.
    if (saved.toBool() && route == QLatin1String("/pansion/wizard")) {
      nav.go(QStringLiteral("/pansion"));
      co_return false;
    }
    co_return saved.toBool() && alive;
  }
  // The form receives the chosen services as a string list inside a QVariant, as the extra
  // argument of the push.
  QVariant services(choice->services);
  const QVariant sent = co_await nav.push(requestKindRoute(choice->kind), std::move(services));
  co_return sent.toBool() && alive;
}

QCoro::Task<bool> runNewRequest(QWidget* context, QStringList availableNames, bool isProvider, AppRouter* router) {
  return runNewRequest(context, kindsOf(availableNames), isProvider, router);
}

}  // namespace brivel
