/*
 * Shows the centres an admin may work in while acting for another provider, opens the chosen one,
 * and lets the admin exit or end the cooperation. The model fills its list from the centres the
 * membership carries or, when there are none, by reading the granted scopes, then emits changed;
 * the page answers by rebuilding its body from the model's state. Operations that wait copy the
 * acting membership first and, after the wait, check that the model still exists before touching
 * its fields. Navigation and session changes go through the injected deps.
 */
#include "app/features/provider_team/presentation/provider_staff_hub_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/json_read.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/provider_team/data/provider_team_repository.h"

namespace brivel {

namespace {

const QString kCentresFailed = QStringLiteral("دریافت مرکزها انجام نشد.");
const QString kStore = QStringLiteral("Store");

// The scopes read one by one, in the order their entries are shown.
const QStringList& readOrder() {
  static const QStringList order = {QStringLiteral("Clinic"), QStringLiteral("Groomer"), QStringLiteral("Coach"),
                                    QStringLiteral("Pansion"), kStore, QStringLiteral("School")};
  return order;
}

// Scope and id together identify an entry. A repeat replaces the earlier one in place, so the
// first position and the last values survive: Clinic 5 "A", Clinic 7, Clinic 5 "B" gives Clinic 5
// "B", Clinic 7.
void putEntry(QList<ProviderHubEntry>& entries, const ProviderHubEntry& entry) {
  for (ProviderHubEntry& kept : entries)
    if (kept.scope == entry.scope && kept.id == entry.id) {
      kept = entry;
      return;
    }
  entries.append(entry);
}

}  // namespace

// client, acting and goTo are used unchecked by the model and must be set; setStoreId and
// openProfile may be empty, as open() tests them first.
ProviderStaffHubDeps ProviderStaffHubDeps::processDefaults() {
  ProviderStaffHubDeps deps;
  deps.client = &DioClient::instance().httpClient();
  deps.acting = &ProviderActing::instance();
  deps.setStoreId = [](std::optional<QString> id) { DioClient::instance().setStoreId(std::move(id)); };
  // Through the app's router only when there is one: a router of a test's own shows this page
  // too, and it must not make the process router on the way.
  deps.goTo = [](const QString& location) {
    if (AppRouter* router = AppRouter::existing()) router->go(location);
  };
  // Store and Pansion have no branch because open() does not call this for them.
  deps.openProfile = [](const QString& scope, int id) {
    if (scope == QLatin1String("Clinic")) ClinicSession::instance().open(id);
    else if (scope == QLatin1String("Coach")) CoachSession::instance().open(id);
    else if (scope == QLatin1String("Groomer")) GroomerSession::instance().open(id);
    else if (scope == QLatin1String("School")) SelectedSchool::instance().open(id);
  };
  return deps;
}

ProviderStaffHubModel::ProviderStaffHubModel(ProviderStaffHubDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

std::optional<QString> ProviderStaffHubModel::scopeLabelOf(const QString& scope) {
  return scopeLabel(scope);
}

// Builds the list without any request. A centre counts when its scope is both granted by the
// membership and present in the label table, so one of a scope the role lacks is dropped.
QList<ProviderHubEntry> ProviderStaffHubModel::entriesOf(const ProviderMembership& membership) {
  QList<ProviderHubEntry> entries;
  for (const ProviderMembershipCenter& center : membership.centers()) {
    if (!membership.scopes().contains(center.scope) || !scopeLabelOf(center.scope)) continue;
    putEntry(entries, ProviderHubEntry{center.id, std::nullopt, center.label(), center.scope});
  }
  // A granted store may be known just by its id. With Store granted, store id 8 and a single
  // centre Clinic 5, the result is Clinic 5 followed by Store 8 under a generic name; if the
  // centres already hold Store 8, nothing is added.
  if (membership.scopes().contains(kStore) && membership.storeId()) {
    const bool known = std::any_of(entries.cbegin(), entries.cend(),
                                   [&](const ProviderHubEntry& e) { return e.scope == kStore && e.id == *membership.storeId(); });
    if (!known) entries.append(ProviderHubEntry{*membership.storeId(), std::nullopt, QStringLiteral("فروشگاه"), kStore});
  }
  return entries;
}

// Reports the Store label when the role grants Store but the loaded list has no store entry.
// Before the first list arrives it reports nothing, so a pending load is not mistaken for a
// missing centre. The label is dereferenced directly, so Store has to stay in the label table.
QStringList ProviderStaffHubModel::missingScopes() const {
  const std::optional<ProviderMembership>& membership = deps_.acting->membership();
  if (!membership || !centers_ || !membership->scopes().contains(kStore)) return {};
  const bool store = std::any_of(centers_->cbegin(), centers_->cend(), [](const ProviderHubEntry& e) { return e.scope == kStore; });
  return store ? QStringList() : QStringList{*scopeLabelOf(kStore)};
}

// Both ids must match, and having no membership on either side counts as different. Callers use it
// after a wait to drop answers that belong to a membership the user has since left.
bool ProviderStaffHubModel::sameMembership(const std::optional<ProviderMembership>& before) const {
  const std::optional<ProviderMembership>& now = deps_.acting->membership();
  return before && now && before->providerId() == now->providerId() && before->providerUserId() == now->providerUserId();
}

QCoro::Task<QList<ProviderHubEntry>> ProviderStaffHubModel::currentStore(std::optional<int> storeId) {
  HttpClient& client = *deps_.client;
  // Never fails: without a readable store the membership's store id stands in.
  std::optional<int> id;
  QString name;
  try {
    const QString path = QStringLiteral("/api/Seller/Store/Current");
    const HttpResponse response = co_await client.get(path);
    QJsonValue data = response.data;
    // The store may sit under "data" or be the answer itself; both shapes are accepted.
    if (data.isObject() && data.toObject().value(QStringLiteral("data")).isObject()) data = data.toObject().value(QStringLiteral("data"));
    if (data.isObject()) {
      // Text that is no number converts to 0 and fails the range test together with real zeros and
      // negatives. The upper bound protects the narrowing to int: 2147483648 is refused rather
      // than wrapped.
      const qint64 read = jsonText(data.toObject().value(QStringLiteral("id"))).toLongLong();
      if (read > 0 && read <= std::numeric_limits<int>::max()) {
        id = int(read);
        name = jsonText(data.toObject().value(QStringLiteral("name")));
      }
    }
  } catch (...) {
  }
  if (id) co_return QList<ProviderHubEntry>{{*id, std::nullopt, name, kStore}};
  if (storeId) co_return QList<ProviderHubEntry>{{*storeId, std::nullopt, QString(), kStore}};
  co_return QList<ProviderHubEntry>{};
}

// The scope is taken by value so the coroutine owns it across the wait. Apart from Store, a failed
// read is passed on to load(), which collects it.
QCoro::Task<QList<ProviderHubEntry>> ProviderStaffHubModel::panelsOf(QString scope) {
  if (scope == kStore) {
    std::optional<int> storeId;
    if (deps_.acting->membership()) storeId = deps_.acting->membership()->storeId();
    co_return co_await currentStore(storeId);
  }
  QList<ProviderHubEntry> entries;
  const QList<QJsonObject> rows = co_await loadProviderPanels(*deps_.client, scope);
  for (const QJsonObject& row : rows) {
    const std::optional<qint64> id = jsonPositiveId(row.value(QStringLiteral("id")));
    // A row without a positive id that fits an int is skipped, since the entry could not be
    // opened; the other rows still count.
    if (!id || *id > std::numeric_limits<int>::max()) continue;
    std::optional<QString> image;
    if (const std::optional<QString> path = jsonPicturePath(row.value(QStringLiteral("picture")))) image = DioClient::fileUrl(*path);
    entries.append(ProviderHubEntry{int(*id), image, jsonText(row.value(QStringLiteral("name"))), scope});
  }
  co_return entries;
}

// Fills centers_ or error_ for the acting membership and emits changed. The copy of the membership
// is needed because the acting one can be replaced while the reads are pending.
QCoro::Task<void> ProviderStaffHubModel::load() {
  const std::optional<ProviderMembership> membership = deps_.acting->membership();
  if (!membership) co_return;
  QPointer<ProviderStaffHubModel> self(this);
  // Each run takes a new number, also one that ends without a request. If run 1 is still waiting
  // when run 2 starts, run 1 later finds 1 != 2 and drops its answer.
  const int number = ++loads_;
  // This tests the carried centres before filtering. If entriesOf() then rejects them all, the
  // list is empty and the scopes are not read instead.
  if (!membership->centers().isEmpty()) {
    centers_ = entriesOf(*membership);
    error_.reset();
    Q_EMIT changed();
    co_return;
  }
  // Started together, gathered in the table's order.
  std::vector<QCoro::Task<QList<ProviderHubEntry>>> reads;
  // A QCoro task starts running when it is called, so this loop launches the reads side by side
  // and the one below just collects them.
  for (const QString& scope : readOrder())
    if (membership->scopes().contains(scope)) reads.push_back(panelsOf(scope));
  QList<ProviderHubEntry> entries;
  std::exception_ptr failure;
  for (QCoro::Task<QList<ProviderHubEntry>>& read : reads) {
    try {
      entries += co_await std::move(read);
    } catch (...) {
      // The first failure is kept and the loop goes on, so the remaining reads are awaited too. If
      // Clinic answers and Coach fails, the whole load counts as failed and no partial list is
      // stored.
      if (!failure) failure = std::current_exception();
    }
  }
  // Answers for a membership that has changed, or of an older load, are dropped.
  if (!self || number != loads_ || !sameMembership(membership)) co_return;
  if (failure) {
    // centers_ is left alone, so a list loaded earlier stays on screen; the page shows the error
    // when it has no list.
    error_ = errorText(failure, kCentresFailed);
  } else {
    centers_ = entries;
    error_.reset();
  }
  Q_EMIT changed();
}

// Re-reads the memberships, re-enters the acting one with fresh data and reloads its centres. If
// it is no longer in the list, acting ends. A call during a running refresh returns at once.
QCoro::Task<void> ProviderStaffHubModel::refresh() {
  const std::optional<ProviderMembership> before = deps_.acting->membership();
  if (!before || refreshing_) co_return;
  QPointer<ProviderStaffHubModel> self(this);
  refreshing_ = true;
  ProviderTeamRepository repository(*deps_.client, deps_.acting);
  std::optional<QList<ProviderMembership>> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await repository.memberships();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the membership check, because an early return there would otherwise block later
  // refreshes.
  refreshing_ = false;
  if (!sameMembership(before)) co_return;
  if (failure) {
    Q_EMIT toast(errorText(failure), ToastType::error);
    co_return;
  }
  for (const ProviderMembership& m : *fresh)
    if (m.providerUserId() == before->providerUserId() && m.providerId() == before->providerId()) {
      // Entering comes before load(), which takes its scopes and centres from the acting
      // membership.
      deps_.acting->enter(m);
      co_await load();
      co_return;
    }
  exit();
}

// Opens an entry's panel. The store id or profile is set before navigating, so the target page
// starts with it in place. Clinic 12 opens profile 12 and goes to "/clinic", while School 12 goes
// to "/school/detail/12".
void ProviderStaffHubModel::open(const ProviderHubEntry& entry) {
  const QString id = QString::number(entry.id);
  if (entry.scope == kStore) {
    if (deps_.setStoreId) deps_.setStoreId(id);
    deps_.goTo(QStringLiteral("/dashboard"));
  } else if (entry.scope == QLatin1String("Pansion")) {
    deps_.goTo(QStringLiteral("/pansion"));
  } else if (entry.scope == QLatin1String("School")) {
    if (deps_.openProfile) deps_.openProfile(entry.scope, entry.id);
    deps_.goTo(QStringLiteral("/school/detail/") + id);
  } else {
    if (deps_.openProfile) deps_.openProfile(entry.scope, entry.id);
    deps_.goTo(QLatin1Char('/') + entry.scope.toLower());
  }
}

// Ends acting without sending a leave request, so the membership itself remains. Acting ends
// before the navigation, so the profiles page opens outside it.
void ProviderStaffHubModel::exit() {
  deps_.acting->exit();
  deps_.goTo(QStringLiteral("/profiles"));
}

// Ends the cooperation on the server, then locally. leaveInDoubt_ outlives the call: it records
// that an earlier request may have been stored without a readable answer, so the next attempt
// reads the memberships before sending anything.
QCoro::Task<void> ProviderStaffHubModel::leave() {
  const std::optional<ProviderMembership> membership = deps_.acting->membership();
  if (!membership || leaving_) co_return;
  QPointer<ProviderStaffHubModel> self(this);
  leaving_ = true;
  Q_EMIT changed();
  ProviderTeamRepository repository(*deps_.client, deps_.acting);
  // If the user leaves provider-user 7 and the list now holds just 9, the leave was stored; if 7
  // is still there, it was not.
  const auto stillMember = [&](const QList<ProviderMembership>& list) {
    return std::any_of(list.cbegin(), list.cend(), [&](const ProviderMembership& m) { return m.providerUserId() == membership->providerUserId(); });
  };
  bool left = false;
  std::exception_ptr failure;
  // After an unknown outcome the memberships say whether the leave was stored.
  if (leaveInDoubt_) {
    try {
      left = !stillMember(co_await repository.memberships());
      // Reached when the list was read. A membership still present then leads to a new request
      // below; if the read threw, the doubt stays and no request is sent in this call.
      leaveInDoubt_ = false;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
  }
  if (!left && !leaveInDoubt_) {
    try {
      co_await repository.leave(membership->providerUserId());
      left = true;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // For a failure that leaves the outcome open, the memberships are asked at once. When that
    // read fails as well, the doubt is kept for the next press and the user gets the text for an
    // unknown result.
    if (!left && writeOutcomeUnknown(failure)) {
      leaveInDoubt_ = true;
      try {
        left = !stillMember(co_await repository.memberships());
        leaveInDoubt_ = false;
      } catch (...) {
      }
      if (!self) co_return;
    }
  }
  leaving_ = false;
  if (!left) {
    Q_EMIT toast(leaveInDoubt_ ? kLeaveUnknown : errorText(failure, QStringLiteral("ترک همکاری انجام نشد.")), ToastType::error);
    Q_EMIT changed();
    co_return;
  }
  // Only now, so a failure never leaves the user outside acting with the hub gone.
  if (sameMembership(membership)) deps_.acting->exit();
  Q_EMIT toast(QStringLiteral("همکاری پایان یافت."), ToastType::success);
  deps_.goTo(QStringLiteral("/profiles"));
}

// --- The page ------------------------------------------------------------------------------------

ProviderStaffHubPage::ProviderStaffHubPage(ProviderStaffHubDeps deps, QWidget* parent)
    : QWidget(parent), model_(new ProviderStaffHubModel(std::move(deps), this)) {
  setObjectName(QStringLiteral("providerStaffHubPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // May be empty here; the title then has no provider name, and the page goes back further down.
  const std::optional<ProviderMembership>& membership = model_->deps().acting->membership();

  auto* bar = new QWidget;
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::sm);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("خروج از حالت ادمین"));
  back->setObjectName(QStringLiteral("hubExit"));
  connect(back, &AppIconButton::pressed, this, [this] { model_->exit(); });
  barRow->addWidget(back);
  auto* title = new AppText(QStringLiteral("پنل ") + (membership ? membership->providerName() : QString()), AppTextStyles::size16.c(AppColors::textPrimary));
  title->setObjectName(QStringLiteral("hubTitle"));
  barRow->addWidget(title, 1);
  layout->addWidget(bar);
  body_ = new QVBoxLayout;
  layout->addLayout(body_, 1);

  // Connected before load() is called, because load() emits changed before any wait when the
  // membership carries its centres.
  connect(model_, &ProviderStaffHubModel::changed, this, &ProviderStaffHubPage::render);
  connect(model_, &ProviderStaffHubModel::toast, this, [this](const QString& text, ToastType type) { showAppToast(this, text, type); });
  // Permissions may have changed while the app was in the background, so returning to it re-reads
  // the membership.
  connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, [this] { model_->refresh(); });
  if (!membership) {
    // Nothing to show without acting: back to the hub after this frame.
    QTimer::singleShot(0, this, [this] { model_->deps().goTo(QStringLiteral("/profiles")); });
    return;
  }
  // Draws the spinner first, since there is neither a list nor an error yet.
  render();
  model_->load();
}

// Asks for confirmation before handing over to the model. The name shown comes from a copy of the
// membership, and a press while a leave is running is ignored.
QCoro::Task<void> ProviderStaffHubPage::leave() {
  const std::optional<ProviderMembership> membership = model_->deps().acting->membership();
  if (!membership || model_->isLeaving()) co_return;
  QPointer<ProviderStaffHubPage> self(this);
  // Made before the wait: g++ 12 destroys temporaries of a co_await expression twice.
  const ConfirmArgs args{QStringLiteral("ترک همکاری"), QStringLiteral("دسترسی شما به پنل این ارائه\u200cدهنده قطع می\u200cشود."),
                         QStringLiteral("ترک همکاری با ") + membership->providerName()};
  QCoro::Task<bool> asked = confirmAppAction(this, args);
  const bool confirmed = co_await std::move(asked);
  // The page may be gone by the time the dialog closes, so self is tested before model_ is
  // touched.
  if (!self || !confirmed) co_return;
  co_await model_->leave();
}

// Rebuilds the whole body from the model: a spinner or an error with retry while there is no list,
// otherwise the page of entries. Without a membership the body stays empty.
void ProviderStaffHubPage::render() {
  if (shown_) {
    body_->removeWidget(shown_);
    // Deleted later rather than at once, because a press on a button inside the old body can lead
    // here while its signal is still being delivered. leaveButton_ pointed into that body and is
    // cleared with it.
    shown_->deleteLater();
    shown_ = nullptr;
    leaveButton_ = nullptr;
  }
  const std::optional<ProviderMembership>& membership = model_->deps().acting->membership();
  if (!membership) return;
  if (!model_->centers()) {
    if (model_->error()) {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
      retry->setObjectName(QStringLiteral("hubRetry"));
      connect(retry, &AppButton::pressed, this, [this] { model_->load(); });
      shown_ = new AppEmptyState(AppIcon::alertCircle, *model_->error(), std::nullopt, retry);
    } else {
      shown_ = new QWidget;
      auto* spin = new QVBoxLayout(shown_);
      spin->addWidget(new AppSpinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
    }
    body_->addWidget(shown_, 1);
    return;
  }
  QList<QWidget*> blocks;
  blocks.append(new AppHint(membership->roleName().isEmpty()
                                ? QStringLiteral("شما ادمین این پنل هستید و فقط بخش\u200cهایی را می\u200cبینید که مالک برایتان باز کرده است.")
                                : QStringLiteral("نقش شما «") + membership->roleName() +
                                      QStringLiteral("» است و فقط بخش\u200cهایی را می\u200cبینید که مالک برای این نقش باز کرده است."),
                            AppHintTone::info));
  const QStringList missing = model_->missingScopes();
  // When Store is missing, the warning further down explains the empty list, so this state is left
  // out.
  if (model_->centers()->isEmpty() && missing.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::store, QStringLiteral("مرکزی برای نقش شما پیدا نشد"), QStringLiteral("اگر مالک دسترسی تازه داده، صفحه را پایین بکشید."));
    empty->setObjectName(QStringLiteral("hubEmpty"));
    empty->setFixedHeight(240);
    blocks.append(empty);
  }
  for (const ProviderHubEntry& entry : *model_->centers()) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new ReserveNetworkImage(entry.image, 48, ReserveImageFallback{.icon = AppIcon::store}));
    // Falls back to the raw scope when the table has no label for it. An entry without a name,
    // such as a store known by id alone, shows this label on both lines.
    const QString label = ProviderStaffHubModel::scopeLabelOf(entry.scope).value_or(entry.scope);
    auto* texts = new QWidget;
    auto* lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(new AppText(entry.name.isEmpty() ? label : entry.name, AppTextStyles::size14.c(AppColors::textPrimary)));
    lines->addWidget(new AppText(label, AppTextStyles::size12.c(AppColors::textSecondary)));
    row->addWidget(texts, 1);
    // Points to the row's end, as the chrome's own arrows do in the mirrored layout.
    row->addWidget(new AppIconView(AppIcon::chevronRight, 18, AppColors::textMuted));
    auto* card = new AppCard(body, AppCardArgs{.tappable = true});
    card->setObjectName(QStringLiteral("hubEntry:") + entry.scope + QLatin1Char(':') + QString::number(entry.id));
    // The handler keeps its own copy of the entry, since the loop variable refers into the model's
    // list, which a reload replaces.
    connect(card, &AppCard::tapped, this, [this, entry] { model_->open(entry); });
    blocks.append(card);
  }
  if (!missing.isEmpty()) {
    auto* hint = new AppHint(QStringLiteral("دسترسی ") + missing.join(QStringLiteral(" و ")) + QStringLiteral(" برای ادمین\u200cها در این نسخه\u200cی اپ هنوز باز نشده است."),
                             AppHintTone::warning);
    hint->setObjectName(QStringLiteral("hubMissing"));
    blocks.append(hint);
  }
  leaveButton_ = new AppButton(QStringLiteral("ترک همکاری"), AppButtonVariant::destructiveSecondary, AppButtonSize::large);
  leaveButton_->setObjectName(QStringLiteral("hubLeave"));
  leaveButton_->setExpand(true);
  // Read from the model at each rebuild, so the button shows progress when leave() starts and
  // becomes usable again after a failure.
  leaveButton_->setLoading(model_->isLeaving());
  leaveButton_->setEnabled(!model_->isLeaving());
  connect(leaveButton_, &AppButton::pressed, this, [this] { leave(); });
  blocks.append(leaveButton_);
  AppPageArgs args;
  args.maxWidth = 560;
  args.spacing = 12;
  // Captures the model rather than the page and returns the refresh task, so the caller can wait
  // for its end.
  args.onRefresh = [model = model_] { return model->refresh(); };
  shown_ = new AppPage(blocks, args);
  shown_->setObjectName(QStringLiteral("hubList"));
  body_->addWidget(shown_, 1);
}

}  // namespace brivel
