/*
 * Fills a scrolling list with reserve cards and defines two scenes that wait on it. Building the
 * view starts a coroutine that loads one role panel after another, then refreshes the staff
 * session and adds the reserves entrusted to it. Small helpers turn each reserve into the card's
 * text. The scenes do not talk to the coroutine: they spin the event loop and search the widget
 * tree for badges, object names and the sheet, so a renamed object or a changed card type breaks
 * them.
 */
#include "tools/reserve_kit/reserve_kit_role_section.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QScrollArea>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pieces.h"
#include "backend/dev_backend.h"

namespace brivel::reservekit {
namespace {

QString faAmount(double amount) { return toPersianDigits(formatAmount(amount)) + QStringLiteral(" تومان"); }
QString fa(qint64 n) { return toPersianDigits(QString::number(n)); }

// Where the reserve happens, in the role's words.
QString placeOf(const RoleReserve& r) {
  // The mode's own chip text wins. Without a mode, only a role whose descriptor has a pickup flag
  // can tell the place, and there home service is tested before pickup, so a reserve with both set
  // reads as at the customer's home.
  if (const RoleMode* mode = r.roleMode()) return mode->chip;
  if (r.descriptor && r.descriptor->pickupFlag) {
    if (r.isHomeService) return QStringLiteral("در منزل مشتری");
    return r.pickupRequested ? QStringLiteral("در سالن، با رفت و برگشت پت") : QStringLiteral("در سالن");
  }
  return QStringLiteral("مشخص نشده");
}

// What the getters say at `now`, one short phrase each.
QStringList gettersOf(const RoleReserve& r, const QDateTime& now) {
  // The tests are independent, so one reserve can yield several phrases or none; card() leaves the
  // line out when the list is empty. Rescheduling and debt are asked without a time, the rest
  // depend on `now`.
  QStringList out;
  if (const auto left = r.remaining(now)) out.append(QStringLiteral("مهلت پاسخ: ") + remainingText(*left));
  if (r.canComplete(now)) out.append(QStringLiteral("قابل تکمیل"));
  if (r.canJoinCall(now)) out.append(QStringLiteral("تماس باز است"));
  if (r.isResident(now)) out.append(QStringLiteral("پت در پانسیون است"));
  if (r.canReschedule()) out.append(QStringLiteral("قابل جابه‌جایی"));
  if (r.debtOpen()) out.append(QStringLiteral("بدهی باز"));
  return out;
}

// Collects the parts that just some reserves have. A boarding stay gives days × daily price and
// then the period's price from basePrice(), which is not multiplied out here; a trip adds its paid
// mark and driver when present; the address needs home service as well as a non-empty value.
QStringList extrasOf(const RoleReserve& r) {
  QStringList out;
  if (r.boarding)
    out.append(QStringLiteral("پانسیون ") + fa(r.boarding->stayDays) + QStringLiteral(" روز × ") + faAmount(r.boarding->dailyPrice) +
               QStringLiteral("؛ دوره ") + faAmount(r.basePrice()));
  if (r.linkedTrip)
    out.append(QStringLiteral("پت‌ولان ") + faAmount(r.linkedTrip->price) + (r.linkedTrip->isPaid ? QStringLiteral("، پرداخت شده") : QString()) +
               (r.linkedTrip->driverName.isEmpty() ? QString() : QStringLiteral("، راننده ") + r.linkedTrip->driverName));
  if (r.pickupRequested) out.append(QStringLiteral("رفت و برگشت پت"));
  if (r.isHomeService && !r.addressValue.isEmpty()) out.append(r.addressValue);
  return out;
}

class RoleKitView : public QWidget {
 public:
  explicit RoleKitView(const ReserveKitContext& context) : context_(context) {
    setObjectName(QStringLiteral("roleKit"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the holder follow the viewport's width, so the cards stretch with the page and the list
    // scrolls by height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(AppSpacing::sm);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
    // Runs up to its first suspension inside the constructor. The returned task is dropped, which
    // does not stop a QCoro coroutine: it goes on from the event loop, possibly after this view is
    // gone.
    fill(list);
  }

 private:
  // The account's profiles of each role and their paid reserves, as the panels read them.
  QCoro::Task<void> fill(QVBoxLayout* list) {
    // Turns null when the view is destroyed. It has to be tested after a wait and before `list`,
    // `waiting` or `context_` is touched, since the widgets die with the view.
    QPointer<RoleKitView> self(this);
    auto* waiting = new AppText(QStringLiteral("در حال دریافت رزروها…"), AppTextStyles::size13.c(AppColors::textSecondary), 1);
    list->addWidget(waiting);
    int shown = 0;
    for (const RolePanelDescriptor* d : rolePanels()) {
      const std::shared_ptr<RoleRepository> repository = RoleRepository::create(*d, DioClient::instance().httpClient());
      QList<RoleReserve> reserves;
      try {
        const QList<RoleProfile> profiles = co_await repository->loadProfiles();
        // The reserves are gathered outside the try block, so when a later profile fails, those
        // already read are still shown. Nothing of the view is used between these waits; the check
        // of `self` follows the block.
        for (const RoleProfile& profile : profiles) reserves.append(co_await repository->loadReserves(profile.id));
      } catch (...) {
        // An account without this role's panel has nothing to list.
      }
      if (!self) co_return;
      if (reserves.isEmpty()) continue;
      // The back end's clock, not the machine's, decides what counts as due or open. It is read
      // once per role, so the heading and all its cards agree on the time.
      const QDateTime now = QDateTime::fromMSecsSinceEpoch(context_.backend.nowMs(), Qt::UTC);
      // The waiting label stays the last item, so inserting at count() - 1 puts each widget just
      // above it in reading order. With the label alone the count is 1 and the heading goes to 0;
      // the first card then goes to 1 and the label moves to 2.
      list->insertWidget(list->count() - 1,
                         new AppText(QStringLiteral("رزروهای ") + d->label + QStringLiteral(" · ساعت کیت ") + toPersianDigits(formatTehranDateTime(now)),
                                     AppTextStyles::size14.c(AppColors::textSecondary), 1));
      for (const RoleReserve& r : reserves) {
        list->insertWidget(list->count() - 1, card(r, now));
        ++shown;
      }
    }
    // A staff member: the reserves entrusted to it, each opening its role's sheet in operator mode.
    StaffSession& staff = StaffSession::instance();
    co_await staff.refresh();
    // The refresh is another wait, so the view may have gone in the meantime.
    if (!self) co_return;
    if (!staff.reserves().isEmpty()) {
      const QDateTime now = QDateTime::fromMSecsSinceEpoch(context_.backend.nowMs(), Qt::UTC);
      list->insertWidget(list->count() - 1, new AppText(QStringLiteral("سپرده‌شده به شما (اپراتور) · ") + staff.centersLabel(),
                                                        AppTextStyles::size14.c(AppColors::textSecondary), 1));
      for (const StaffReserve& entrusted : staff.reserves()) {
        // The raw JSON is parsed with the descriptor of its kind, giving the same type the role
        // panels use, so card() can draw both.
        const RoleReserve r = RoleReserve::fromJson(staffRoleDescriptor(entrusted.kind), entrusted.raw);
        QWidget* shownCard = card(r, now);
        // The second scene finds entrusted cards by this prefix and prefers one id, so the name
        // must change in both places.
        shownCard->setObjectName(QStringLiteral("roleKitStaff_") + QString::number(entrusted.id));
        if (auto* tappable = qobject_cast<AppCard*>(shownCard)) {
          tappable->setTappable(true);
          QPointer<RoleKitView> view(this);
          // `entrusted` is copied into the lambda because the loop variable refers into the
          // session's list, which may have changed by the time of a tap.
          connect(tappable, &AppCard::tapped, this, [view, entrusted] {
            if (view) openStaffReserve(view, StaffSession::instance(), entrusted);
          });
        }
        list->insertWidget(list->count() - 1, shownCard);
        ++shown;
      }
    }
    // The label now serves as the empty message. `shown` counts role and entrusted cards together,
    // so a single card of either sort hides it.
    waiting->setText(shown == 0 ? QStringLiteral("این حساب رزرو پرداخت‌شده‌ی کلینیک، مربی یا آرایشگاه ندارد.") : QString());
    waiting->setVisible(shown == 0);
    // The stretch keeps a short list at the top. It must come after all insertions, which rely on
    // the label being the last item.
    list->addStretch(1);
  }

  // Builds one card from top to bottom: code, booker and state badge, then the summary, then the
  // getters and extras if there are some. Cards are not made tappable here; fill() does that for
  // entrusted ones.
  QWidget* card(const RoleReserve& r, const QDateTime& now) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xxs);
    auto* head = new QHBoxLayout;
    head->setSpacing(AppSpacing::sm);
    // A reserve without a code is named by its id, so id 42 reads "رزرو #۴۲".
    const QString code = r.reserveCode.isEmpty() ? QStringLiteral("رزرو #") + fa(r.id) : r.reserveCode;
    head->addWidget(new AppText(code + QStringLiteral(" · ") + r.bookerName, AppTextStyles::size13.c(AppColors::textPrimary), 1, content), 1);
    auto* badge = new StatusBadge(reserveStateLabel(r.state()), reserveStateColor(r.state()), {}, content);
    badge->setObjectName(QStringLiteral("roleKitState_") + QString::number(r.id));
    head->addWidget(badge);
    column->addLayout(head);
    const int active = int(r.activeItems().size());
    QString lines = r.serviceNames();
    // The count appears only when some lines are inactive: two active of three adds "(۲ از ۳ خط
    // فعال)", three of three adds nothing.
    if (active != r.items.size()) lines += QStringLiteral(" (") + fa(active) + QStringLiteral(" از ") + fa(r.items.size()) + QStringLiteral(" خط فعال)");
    column->addWidget(new AppText(toPersianDigits(r.doDateText()) + QStringLiteral(" · ") + placeOf(r) + QStringLiteral(" · ") + lines + QStringLiteral(" · ") + faAmount(r.price),
                                  AppTextStyles::size11.c(AppColors::textSecondary), 2, content));
    const QStringList getters = gettersOf(r, now);
    if (!getters.isEmpty())
      column->addWidget(new AppText(getters.join(QStringLiteral(" · ")), AppTextStyles::size11.c(AppColors::info), 1, content));
    const QStringList extras = extrasOf(r);
    if (!extras.isEmpty()) column->addWidget(new AppText(extras.join(QStringLiteral(" · ")), AppTextStyles::size11.c(AppColors::success), 2, content));
    AppCardArgs args;
    args.shadow = false;
    args.style.padding = QMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    return new AppCard(content, args);
  }

  // Held by reference, so the context given to make() must outlive the view; fill() reads it again
  // after its network waits.
  const ReserveKitContext& context_;
};

}  // namespace

ReserveKitSection roleKitSection() {
  ReserveKitSection section;
  section.id = QStringLiteral("role");
  section.title = QStringLiteral("رزرو نقش‌ها");
  section.make = [](const ReserveKitContext& context) -> QWidget* { return new RoleKitView(context); };
  section.scenes = {{QStringLiteral("role-reserves"), [](const ReserveKitContext&, QWidget* view) -> std::optional<QString> {
                       // The reserves come over HTTP: wait for the first card.
                       QElapsedTimer waited;
                       waited.start();
                       while (view && !view->findChild<StatusBadge*>() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                       // Looks at the tree again instead of the clock, so a card that arrived in
                       // the last turn still counts.
                       if (!view || !view->findChild<StatusBadge*>()) return QStringLiteral("no role reserves for this account");
                       return std::nullopt;
                     }},
                    // An entrusted groomer or clinic reserve in operator mode (--account staff).
                    {QStringLiteral("role-sheet-operator"), [](const ReserveKitContext&, QWidget* view) -> std::optional<QString> {
                       QElapsedTimer waited;
                       // One timer bounds both waits. If the card takes 3 of its 8 seconds, the
                       // sheet has 9 left of the 12.
                       waited.start();
                       AppCard* entrusted = nullptr;
                       // The seed's clinic reserve that is ready to complete, else the first entrusted one.
                       const auto find = [&] {
                         // The preferred card is returned at once, otherwise the first match.
                         // fill() adds all entrusted cards without a wait in between, so the first
                         // successful search already sees the whole set.
                         AppCard* first = nullptr;
                         for (AppCard* c : view->findChildren<AppCard*>()) {
                           if (c->objectName() == QLatin1String("roleKitStaff_8001")) return c;
                           if (!first && c->objectName().startsWith(QLatin1String("roleKitStaff_"))) first = c;
                         }
                         return first;
                       };
                       while (view && !(entrusted = find()) && waited.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                       if (!entrusted) return QStringLiteral("no entrusted reserve (--account staff)");
                       // Emitting the signal runs the handler that fill() connected, without
                       // needing a mouse event or a visible card.
                       Q_EMIT entrusted->tapped();
                       while (!view->window()->findChild<RoleReserveSheet*>() && waited.elapsed() < 12000)
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                       if (!view->window()->findChild<RoleReserveSheet*>()) return QStringLiteral("the sheet did not open");
                       // Spins for another 1.5 seconds after the sheet appears. The timer starts
                       // invalid, so the first pass enters without asking for elapsed() and starts
                       // it in the body.
                       for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 1500;) {
                         if (!settle.isValid()) settle.start();
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                       }
                       return std::nullopt;
                     }}};
  return section;
}

}  // namespace brivel::reservekit
