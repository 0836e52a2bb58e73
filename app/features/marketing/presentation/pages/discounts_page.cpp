/*
 * Builds the discounts screen from the state its cubit emits, and holds the small helpers that
 * word and date a discount. A state change reaches render, which either updates the shown list in
 * place through refilter or swaps in a new page: a skeleton, an error or what buildLoaded makes.
 * The grid's builder and refilter share one list of rows through a shared pointer, so a group
 * change needs no new grid. Cards only emit signals; the page answers them with the discount the
 * card holds at that moment. Editing and deleting run as coroutines that wait for a sheet or a
 * dialog, so they hold the page or the cubit weakly.
 */
#include "app/features/marketing/presentation/pages/discounts_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"

namespace brivel {

namespace {

AppIcon scopeIcon(std::optional<DiscountScope> scope) {
  if (!scope) return AppIcon::store;
  switch (*scope) {
    case DiscountScope::store: return AppIcon::store;
    case DiscountScope::category: return AppIcon::dashboard;
    case DiscountScope::brand: return AppIcon::tag;
    case DiscountScope::product: return AppIcon::box;
    case DiscountScope::productItem: return AppIcon::folder;
  }
  // Reached only by a value outside the enumerators above; it falls back to the store icon, as a
  // missing scope does.
  return AppIcon::store;
}

}  // namespace

// The percent on a tag-shaped plate: the point on the start side.
class DiscountPercentTag : public QWidget {
 public:
  // The size is fixed because paintEvent places the point and both texts with absolute offsets
  // that suit it.
  DiscountPercentTag() { setFixedSize(68, 60); }
  // The number is formatted once here, so a repaint only has to draw the stored text.
  void setPlate(qint64 percent, AdaptiveColor color) {
    percent_ = formatPersianNumber(double(percent), 0);
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    QPainterPath tag;
    // At 68 by 60 the outline runs (10,0), (68,0), (68,60), (10,60) and ends in the point at
    // (0,30).
    tag.moveTo(10, 0);
    tag.lineTo(w, 0);
    tag.lineTo(w, h);
    tag.lineTo(10, h);
    tag.lineTo(0, h / 2);
    tag.closeSubpath();
    QColor fill = QColor(color_);
    // The plate is a faint wash of the same colour that the text is then drawn in at full
    // strength, so the two stay distinct.
    fill.setAlphaF(0.14);
    p.fillPath(tag, fill);
    p.setPen(QColor(color_));
    QFont big = AppTextStyles::size16.font();
    p.setFont(big);
    // Both text boxes start 6 pixels in, to clear the point. At a height of 60 the number is
    // centred on y 21 and the word below it on y 42.
    p.drawText(QRectF(6, 6, w - 6, h / 2), Qt::AlignCenter, percent_);
    p.setFont(AppTextStyles::size11.font());
    p.drawText(QRectF(6, h / 2, w - 6, h / 2 - 6), Qt::AlignCenter, QStringLiteral("درصد"));
  }

 private:
  QString percent_;
  AdaptiveColor color_ = AppColors::orange;
};

// An icon and a short text in one colour.
class DiscountFact : public QWidget {
 public:
  explicit DiscountFact(AppIcon icon) {
    auto* row = flatRow(this, AppSpacing::xs);
    icon_ = new AppIconView(icon, 16, AppColors::textMuted);
    text_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textMuted));
    row->addWidget(icon_);
    row->addWidget(text_);
  }
  // Icon and text take the colour together, so a recycled card leaves neither in its previous
  // colour.
  void set(const QString& text, AdaptiveColor color) {
    icon_->setColor(color);
    text_->setTextStyle(AppTextStyles::size11.c(color));
    text_->setText(text);
  }

 private:
  AppIconView* icon_;
  AppText* text_;
};

namespace {

tour::CoachTip pageTip(const char16_t* title, const char16_t* body) { return {QString::fromUtf16(title), QString::fromUtf16(body)}; }

}  // namespace

// The result is signed: with today the 10th, a last day on the 13th gives 3, on the 10th gives 0
// and on the 9th gives -1.
std::optional<qint64> discountDaysLeft(const Discount& discount, QDate today) {
  const std::optional<QDate> last = discount.lastActiveDay();
  if (!last) return std::nullopt;
  return today.daysTo(*last);
}

// Expiry is judged by the exact moment and nearness by calendar days, which is why both times are
// passed. Three days left counts as near and four does not; a discount without a last day is never
// near.
bool discountEndIsNear(const Discount& discount, const QDateTime& nowUtc, QDate today) {
  const std::optional<qint64> left = discountDaysLeft(discount, today);
  return !discount.isExpired(nowUtc) && left && *left <= 3;
}

QString discountTitle(const Discount& discount) {
  const std::optional<DiscountScope> scope = discount.scope();
  QString title = scope ? discountScopeLabel(*scope) : QStringLiteral("تخفیف");
  // An empty optional compares unequal to the store scope, so a discount without a scope still
  // gets its target's name after the general word.
  if (scope != DiscountScope::store && discount.targetName) title += QStringLiteral(" · ") + *discount.targetName;
  return title;
}

// The text also tells the user that prices in this scope will be recalculated while earlier orders
// stay as they are.
QString discountDeleteQuestion(const Discount& discount) {
  return QStringLiteral("تخفیف ") + QString::number(discount.percent) +
         QStringLiteral("٪ حذف شود؟ قیمت کالاهای این دامنه دوباره محاسبه می\u200cشود؛ سفارش\u200cهای قبلی تغییر نمی\u200cکنند.");
}

// Builds the widgets once with neutral contents and leaves everything that depends on the discount
// to fill, so new and recycled cards go through the same code.
DiscountCard::DiscountCard(const Discount& discount, bool busy, const QDateTime& nowUtc, QDate today, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discountCard"));
  auto* inner = new QWidget;
  auto* column = flatColumn(inner, AppSpacing::sm);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::sm);
  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  tag_ = new DiscountPercentTag;
  topRow->addWidget(tag_, 0, Qt::AlignTop);
  auto* info = new QWidget;
  auto* infoColumn = flatColumn(info, AppSpacing::xs);
  auto* head = new QWidget;
  auto* headRow = flatRow(head, AppSpacing::xs);
  scopeIcon_ = new AppIconView(AppIcon::store, 16, AppColors::textMuted);
  headRow->addWidget(scopeIcon_, 0, Qt::AlignTop);
  title_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 2);
  title_->setObjectName(QStringLiteral("discountTitle"));
  headRow->addWidget(title_, 1);
  badge_ = new StatusBadge(QString(), AppColors::textMuted);
  headRow->addWidget(badge_, 0, Qt::AlignTop);
  infoColumn->addWidget(head);
  auto* facts = new QWidget;
  auto* factRow = flatRow(facts, AppSpacing::md);
  group_ = new DiscountFact(AppIcon::percent);
  factRow->addWidget(group_);
  end_ = new DiscountFact(AppIcon::clock);
  factRow->addWidget(end_);
  factRow->addStretch(1);
  infoColumn->addWidget(facts);
  topRow->addWidget(info, 1);
  column->addWidget(top);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  // A plain widget does not paint its palette's window colour unless this is on; without it the
  // separator would not show.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::border));
  line->setPalette(palette);
  column->addWidget(line);
  auto* actions = new QWidget;
  auto* actionRow = flatRow(actions, AppSpacing::sm);
  switch_ = new AppSwitch(false);
  switch_->setObjectName(QStringLiteral("discountSwitch"));
  // The signals carry no discount. The receiver asks the card for its current one, so the
  // connections stay right after the card is refilled.
  connect(switch_, &AppSwitch::changed, this, [this] { Q_EMIT toggled(); });
  actionRow->addWidget(switch_);
  actionRow->addStretch(1);
  edit_ = new AppButton(QStringLiteral("ویرایش"), AppButtonVariant::tertiary, AppButtonSize::small);
  edit_->setObjectName(QStringLiteral("discountEdit"));
  connect(edit_, &AppButton::pressed, this, [this] { Q_EMIT editPressed(); });
  actionRow->addWidget(edit_);
  auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"), AppIconButtonStyle{.color = AppColors::danger});
  remove->setObjectName(QStringLiteral("discountDelete"));
  connect(remove, &AppIconButton::pressed, this, [this] { Q_EMIT deletePressed(); });
  delete_ = remove;
  actionRow->addWidget(remove);
  column->addWidget(actions);

  card_ = new AppCard(inner);
  flatColumn(this, 0)->addWidget(card_);
  // Must come last, since fill uses the child widgets made above. The card is not visible yet, so
  // the switch takes its value without sliding.
  fill(discount, busy, nowUtc, today);
}

// Sets every part that depends on the discount, including visibility and enabled state, because
// the card may still show another row's values.
void DiscountCard::fill(const Discount& discount, bool busy, const QDateTime& nowUtc, QDate today) {
  discount_ = discount;
  const bool expired = discount.isExpired(nowUtc);
  near_ = discountEndIsNear(discount, nowUtc, today);
  // Expired wins over active: a discount with its active flag set but its end passed gets the
  // danger colour, the expired label and a switch that is off.
  const AdaptiveColor status = expired ? AppColors::danger : discount.active ? AppColors::success : AppColors::textMuted;
  tag_->setPlate(discount.percent, expired ? AppColors::textMuted : AppColors::orange);
  scopeIcon_->setIcon(scopeIcon(discount.scope()));
  title_->setText(discountTitle(discount));
  badge_->setLabel(expired ? QStringLiteral("منقضی") : discount.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
  badge_->setColor(status);
  // Hiding is enough when there is no group name; the old text may stay in the hidden widget.
  group_->setVisible(discount.groupName.has_value());
  if (discount.groupName) group_->set(*discount.groupName, AppColors::textMuted);
  const std::optional<QDate> last = discount.lastActiveDay();
  end_->set(last ? QStringLiteral("تا پایان ") + formatJalali(last->toString(Qt::ISODate)) : QStringLiteral("بدون تاریخ پایان"),
            near_ ? AppColors::warning : AppColors::textMuted);
  end_->setObjectName(near_ ? QStringLiteral("discountEndNear") : QStringLiteral("discountEnd"));
  // A card taken for another discount shows its switch as it is, without sliding.
  if (isVisible())
    switch_->setValue(discount.active && !expired);
  else
    switch_->setValueAtOnce(discount.active && !expired);
  // An expired discount cannot be switched back on, but it can still be edited or deleted. While
  // busy, all three controls are off.
  switch_->setEnabled(!busy && !expired);
  edit_->setEnabled(!busy);
  delete_->setEnabled(!busy);
  card_->setBorderColor(status.withAlpha(102));
}

DiscountsPage::DiscountsPage(DiscountsPageSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("discountsPage"));
  HttpClient& client = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  // The fallback is written back into the seams, so buildLoaded and openEditor can use the clock
  // without a null check.
  if (!seams_.clock) seams_.clock = &Clock::system();
  cubit_ = new DiscountsCubit(std::make_shared<DiscountRepository>(client), this);

  SellerPageHeaderArgs header;
  header.icon = AppIcon::percent;
  header.title = QStringLiteral("تخفیف\u200cها");
  header.subtitle = QStringLiteral("تخفیف درصدی روی کل فروشگاه، دسته، برند یا محصول");
  header.actionLabel = QStringLiteral("افزودن تخفیف");
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
  // anyone awaiting it.
  header.onAction = [this] { openEditor(); };
  header.titleTip = pageTip(u"تخفیف\u200cها", u"تخفیف درصدی روی کل فروشگاه، یک دسته، برند یا محصول بسازید. سقف درصد مجاز را بریول برای فروشگاه شما تعیین کرده است.");
  header.actionTip = pageTip(u"افزودن تخفیف", u"تخفیف تازه با درصد و بازه\u200cی زمانی تعریف کنید.");
  auto* page = new QWidget;
  auto* column = flatColumn(page, 0);
  column->addWidget(new SellerPageHeader(header));
  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  column->addWidget(stackHost, 1);
  flatColumn(this, 0)->addWidget(new tour::CoachHost(kTourId, page, nullptr, std::chrono::milliseconds(900)));

  // Connected before the load starts, so no change is missed; the render that follows shows the
  // cubit's present state until then.
  connect(cubit_, &DiscountsCubit::changed, this, &DiscountsPage::render);
  render(cubit_->state());
  cubit_->load();
}

DiscountsPage::~DiscountsPage() = default;

// Gives only cards that exist now, not one per discount, because the grid builds just those on
// screen. isHidden reads the card's own flag, whereas isVisible would also require each ancestor
// to be shown.
QList<DiscountCard*> DiscountsPage::cards() const {
  QList<DiscountCard*> shown;
  if (current_)
    for (DiscountCard* card : current_->findChildren<DiscountCard*>())
      if (!card->isHidden()) shown.append(card);
  return shown;
}

void DiscountsPage::render(const DiscountsState& state) {
  // The in-place update is tried first; it keeps the page and its widgets, and still reports
  // messages and the rendered signal like the full path.
  if (const DiscountsState::Loaded* loaded = state.loaded(); loaded && refilter(*loaded)) {
    showMessages(*loaded);
    Q_EMIT rendered();
    return;
  }
  // Forgotten before anything else is built, so refilter refuses to work on a skeleton, an error
  // or an empty page. buildLoaded sets it again when it makes a grid.
  shownList_.reset();
  QWidget* next = nullptr;
  QPointer<DiscountsCubit> cubit(cubit_);
  if (state.isLoading()) {
    next = new AppSkeletonList(5);
  } else if (const auto* error = std::get_if<DiscountsState::Error>(&state.value)) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("discountsRetry"));
    connect(retry, &AppButton::pressed, this, [cubit] {
      if (cubit) cubit->load();
    });
    auto* empty = new AppEmptyState(AppIcon::alertCircle, error->message, std::nullopt, retry);
    empty->setObjectName(QStringLiteral("discountsError"));
    next = empty;
  } else if (const DiscountsState::Loaded* loaded = state.loaded()) {
    next = buildLoaded(*loaded);
  }
  // A state that matches none of the cases leaves the present page on screen and emits nothing.
  if (!next) return;
  // Deletion waits for the event loop because render can run inside a tap handler of a chip or
  // button on this very page; deleting at once would destroy the sender during its own signal.
  if (current_) current_->deleteLater();
  current_ = next;
  stack_->addWidget(next);
  stack_->setCurrentWidget(next);
  if (const DiscountsState::Loaded* loaded = state.loaded()) showMessages(*loaded);
  Q_EMIT rendered();
}

bool DiscountsPage::refilter(const DiscountsState::Loaded& loaded) {
  // Works only while the page on screen is the one that holds the grid; otherwise the caller
  // builds a new page.
  if (!shownList_ || !grid_ || !listPage_ || current_ != listPage_) return false;
  const DiscountsState::Loaded& shown = *shownList_;
  // These three are built into the page: the chips come from the groups, and the grid's builder
  // captured the busy flag by value. When busy turns from false to true, a rebuild is what
  // disables the cards.
  if (loaded.discounts != shown.discounts || loaded.groups != shown.groups || loaded.busy != shown.busy) return false;
  QList<Discount> visible = loaded.visible();
  // An empty result shows the empty block instead of the grid.
  if (visible.isEmpty()) return false;
  // The reference named shown points into this optional, so the comparison above has to be
  // finished before this assignment.
  shownList_ = loaded;
  // The chip for all groups is stored with an empty id, so an empty filter selects it, while a
  // filter of 7 selects the chip whose id is 7.
  for (const auto& [id, chip] : std::as_const(groupChips_))
    if (chip) chip->setSelected(id == loaded.groupFilter);
  *visible_ = std::move(visible);
  // The grid's builder reads the same list object, which was just overwritten in place; pointing
  // visible_ at a new list would leave the builder on the old rows. The count follows, so the rows
  // are there when the grid asks for them.
  grid_->setCount(int(visible_->size()));
  // A new filter starts at the top of its list, as a page built for it would.
  if (QScrollArea* scroll = listPage_->scrollArea()) scroll->verticalScrollBar()->setValue(0);
  return true;
}

// A state may carry both messages, and then both are shown.
void DiscountsPage::showMessages(const DiscountsState::Loaded& loaded) {
  if (loaded.toast) showAppSnackBar(this, appSnackBar(*loaded.toast));
  if (loaded.warning) showAppSnackBar(this, appSnackBar(*loaded.warning, AppSnackBarArgs{.backgroundColor = AppColors::danger}));
}

// Returns a page that render still has to put on the stack, and records the chips, grid and page
// that refilter later updates.
QWidget* DiscountsPage::buildLoaded(const DiscountsState::Loaded& loaded) {
  // Held weakly because the tap handlers and the refresh task below can run or resume after the
  // cubit is gone.
  QPointer<DiscountsCubit> cubit(cubit_);
  // Without this the list would keep entries for the chips of earlier pages and grow with each
  // rebuild.
  groupChips_.clear();
  QList<QWidget*> blocks;
  const bool availableOnly = cubit_->availableOnly();
  auto* onlyActive = new AppChoiceChip(QStringLiteral("فعال"), availableOnly);
  onlyActive->setObjectName(QStringLiteral("discountsAvailable"));
  auto* all = new AppChoiceChip(QStringLiteral("همه (شامل غیرفعال و منقضی)"), !availableOnly);
  all->setObjectName(QStringLiteral("discountsAll"));
  connect(onlyActive, &AppChoiceChip::tapped, this, [cubit] {
    if (cubit) cubit->setAvailableOnly(true);
  });
  connect(all, &AppChoiceChip::tapped, this, [cubit] {
    if (cubit) cubit->setAvailableOnly(false);
  });
  blocks << new AppChipRow({onlyActive, all});

  if (!loaded.groups.isEmpty()) {
    QList<QWidget*> chips;
    auto* every = new AppChoiceChip(QStringLiteral("همه گروه\u200cها"), !loaded.groupFilter);
    every->setObjectName(QStringLiteral("discountGroupAll"));
    groupChips_.append({std::nullopt, every});
    connect(every, &AppChoiceChip::tapped, this, [cubit] {
      if (cubit) cubit->setFilter(std::nullopt);
    });
    chips << every;
    for (const DiscountGroup& group : loaded.groups) {
      auto* chip = new AppChoiceChip(discountGroupLabel(group), loaded.groupFilter == group.id);
      chip->setObjectName(QStringLiteral("discountGroupChip"));
      // Copied for the handler, since the group belongs to a state that may no longer exist when
      // the chip is tapped.
      const qint64 id = group.id;
      groupChips_.append({id, chip});
      connect(chip, &AppChoiceChip::tapped, this, [cubit, id] {
        if (cubit) cubit->setFilter(id);
      });
      chips << chip;
    }
    blocks << new AppChipRow(chips);
  }

  QList<Discount> visible = loaded.visible();
  // This branch leaves shownList_ unset, so the next loaded state goes through a full render even
  // if only the group filter changed.
  if (visible.isEmpty()) {
    auto* add = new AppButton(QStringLiteral("افزودن تخفیف"), AppButtonVariant::primary, AppButtonSize::medium);
    connect(add, &AppButton::pressed, this, [this] { openEditor(); });
    auto* empty = new AppEmptyState(AppIcon::percent, availableOnly ? QStringLiteral("تخفیف فعالی وجود ندارد") : QStringLiteral("تخفیفی ثبت نشده است"),
                                    QStringLiteral("با «افزودن تخفیف» یک تخفیف درصدی روی فروشگاه، دسته، برند یا محصول بسازید."), add);
    empty->setObjectName(QStringLiteral("discountsEmpty"));
    empty->setFixedHeight(320);
    blocks << empty;
  } else {
    // Taken once for the whole grid, so its cards judge expiry and nearness against the same
    // moment, whenever they scroll into view.
    const QDateTime nowUtc = seams_.clock->now().toUTC();
    const QDate today = seams_.clock->now().date();
    const bool busy = loaded.busy;
    QPointer<DiscountsPage> self(this);
    // Read before the next line moves the list away.
    const int count = int(visible.size());
    visible_ = std::make_shared<QList<Discount>>(std::move(visible));
    // The builder gets a read-only handle to the shared list; changes come only through visible_
    // in refilter.
    const std::shared_ptr<const QList<Discount>> rows = visible_;
    // Only the cards on screen are built, so a chip change over a long list stays quick.
    auto* grid = new AppCardGrid(
        count,
        [self, cubit, rows, busy, nowUtc, today](QWidget* recycled, int index) -> QWidget* {
          // The bound is the list's present size, not the count the grid was made with: after a
          // filter cuts 40 rows to 3, a request for index 10 gives no card.
          if (!self || index < 0 || index >= rows->size()) return nullptr;
          const Discount& d = (*rows)[index];
          // Cards that left the screen are filled again for the discounts coming onto it.
          if (auto* card = qobject_cast<DiscountCard*>(recycled)) {
            // Only the contents change here. The signals were connected when the card was made,
            // and connecting them again would run each handler twice.
            card->fill(d, busy, nowUtc, today);
            return card;
          }
          auto* card = new DiscountCard(d, busy, nowUtc, today);
          // Reads the discount from the card at the time of the signal; capturing d would act on
          // the first row the card ever showed.
          QObject::connect(card, &DiscountCard::toggled, self, [cubit, card] {
            if (cubit) cubit->toggleActive(card->discount());
          });
          QObject::connect(card, &DiscountCard::editPressed, self, [self, card] {
            if (self) self->openEditor(card->discount());
          });
          QObject::connect(card, &DiscountCard::deletePressed, self, [self, card] {
            if (self) self->confirmDelete(card->discount());
          });
          return card;
        },
        AppSpacing::md);
    blocks << grid;
    grid_ = grid;
    // From here on refilter may update this page in place.
    shownList_ = loaded;
  }
  // The load is awaited, so the refresh task ends when the load does.
  auto* listPage = new AppPage(blocks, AppPageArgs{.onRefresh = [cubit]() -> QCoro::Task<void> {
                                 if (cubit) co_await cubit->load(std::nullopt, true);
                               }});
  listPage_ = listPage;
  return listPage;
}

// The discount is taken by value because the sheet stays open across event loop turns, in which
// the card it came from may be refilled or deleted.
QCoro::Task<void> DiscountsPage::openEditor(std::optional<Discount> discount) {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  QPointer<DiscountsPage> self(this);
  QPointer<DiscountsCubit> cubit(cubit_);
  const QList<DiscountGroup> groups = cubit_->state().loaded() ? cubit_->state().loaded()->groups : QList<DiscountGroup>();
  // The answer is empty for a stored discount and otherwise holds the text of the failure. With a
  // discount given it is replaced, without one a new one is created.
  DiscountSubmit submit = [cubit, discount](DiscountDraft draft) -> QCoro::Task<std::optional<QString>> {
    if (!cubit) co_return DiscountsCubit::kLoadFailed;
    bool done = false;
    if (discount)
      done = co_await cubit->replace(*discount, draft);
    else
      done = co_await cubit->create(draft);
    if (done) co_return std::nullopt;
    // Checked again because the page and its cubit may have been destroyed during the await.
    if (!cubit) co_return std::nullopt;
    const DiscountsState::Loaded* loaded = cubit->state().loaded();
    // The cubit's own warning is preferred; the general failure text is used when the state is not
    // loaded or has no warning.
    co_return loaded && loaded->warning ? loaded->warning : std::optional<QString>(QStringLiteral("ثبت تخفیف ناموفق بود."));
  };
  auto* sheet = new DiscountFormSheet(discount, groups, cubit_->repository(), std::move(submit), seams_.clock);
  sheet_ = sheet;
  SheetArgs args;
  args.maxWidth = 760;
  args.maxHeightFraction = 1.0;
  // Nothing after this touches the page, so it may be closed while the sheet is open.
  co_await host->showSheet(sheet, args);
}

// Takes its own copy, so the discount removed is the one the question named, even if the card
// shows another by the time the user answers.
QCoro::Task<void> DiscountsPage::confirmDelete(Discount discount) {
  QPointer<DiscountsPage> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف تخفیف"), .message = discountDeleteQuestion(discount), .confirmLabel = QStringLiteral("حذف")};
  const bool yes = co_await confirmAppAction(this, ask);
  // The page is tested before its cubit is used, since it may have gone while the dialog was open.
  if (!self || !yes) co_return;
  co_await self->cubit_->remove(discount.id);
}

}  // namespace brivel
