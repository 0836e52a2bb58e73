/*
 * Guides a seller through four setup steps and hides itself once all are done. Construction starts
 * three network reads for the profile, delivery and bank card states, while the product step
 * follows the count given by the owner. A new state or count leads to render(), which throws the
 * card away and builds another from steps(). Clicking an open row calls runStep(), which navigates
 * through the push and go seams or opens a sheet asking how to add the first product. When the
 * store wizard returns, the profile is read again.
 */
#include "app/features/dashboard/presentation/widgets/seller_setup_checklist.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/preferences.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/delivery/data/delivery_repository.h"
#include "app/features/finance/data/finance_repository.h"
#include "app/features/store/data/store_repository.h"

namespace brivel {

namespace {

// Plain UTF-16 pointers let the table be constexpr; the QStrings are made when a row is built.
struct StepText {
  const char16_t* title;
  const char16_t* description;
  AppIcon icon;
};

// Indexed by step number, so the order must match steps() and the switch in runStep(): 0 profile,
// 1 delivery, 2 product, 3 bank card.
constexpr StepText kStepTexts[SellerSetupChecklist::kSteps] = {
    {u"مشخصات فروشگاه را وارد کنید", u"نام، نشانی و موقعیت روی نقشه را وارد و ذخیره کنید", AppIcon::store},
    {u"روش ارسال تعریف کنید", u"بدون روش ارسال فعال، مشتری نمی\u200cتواند سفارش دهد", AppIcon::car},
    {u"اولین محصول را اضافه کنید", u"هوشمند با عکس از قفسه یا دستی از کاتالوگ", AppIcon::box},
    {u"کارت بانکی برای تسویه ثبت کنید", u"درآمد فروش به این کارت واریز می\u200cشود", AppIcon::card},
};

// The title of a done step: muted and struck through.
class StruckTitle : public QWidget {
 public:
  explicit StruckTitle(QString text) : text_(std::move(text)) {
    QFont f = AppTextStyles::size13.font();
    f.setStrikeOut(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height() + 4}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(AppColors::textMuted));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, text_);
  }

 private:
  QString text_;
};

// One step; an open one runs its action on a click, Enter or Space.
class StepRow : public QWidget {
 public:
  // A done row drops its action, and both input handlers test action_, so it ignores clicks and
  // keys; it also gets no description, arrow, hand cursor or focus.
  StepRow(const StepText& text, bool done, std::function<void()> action) : action_(done ? nullptr : std::move(action)) {
    setObjectName(done ? QStringLiteral("setupStepDone") : QStringLiteral("setupStepOpen"));
    auto* row = flatRow(this, AppSpacing::md);
    row->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    row->addWidget(new AppIconView(done ? AppIcon::check : text.icon, 20, done ? AppColors::success : AppColors::orange), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = flatColumn(texts, 2);
    const QString title = QString::fromUtf16(text.title);
    if (done) {
      column->addWidget(new StruckTitle(title));
    } else {
      column->addWidget(new AppText(title, AppTextStyles::size13.c(AppColors::textPrimary), 2));
      column->addWidget(new AppText(QString::fromUtf16(text.description), AppTextStyles::size11.c(AppColors::textMuted), 2));
    }
    row->addWidget(texts, 1);
    if (!done) {
      row->addWidget(new AppIconView(AppIcon::chevronLeft, 16, AppColors::textMuted), 0, Qt::AlignVCenter);
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setAccessibleName(title);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the row does nothing, so dragging off it cancels the click.
    if (action_ && rect().contains(event->position().toPoint())) action_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (action_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
      action_();
      return;
    }
    // Other keys go to the base class, which ignores them so that they travel on to the parent.
    QWidget::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::brand), 1.5));
    // The 1 px inset leaves room for the 1.5 px stroke, which reaches 0.75 px to either side of
    // its path.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }

 private:
  std::function<void()> action_;
};

// The thin bar filled to the share of done steps.
class StepProgress : public QWidget {
 public:
  explicit StepProgress(qreal share) : share_(share) { setFixedHeight(6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(AppColors::surfaceAlt));
    p.drawRoundedRect(rect(), 3, 3);
    QRectF filled(rect());
    filled.setWidth(filled.width() * share_);
    // In a right-to-left layout the fill grows from the right edge. QRect::right() is left + width
    // - 1, so for a 200 px bar 199 + 1 gives the true edge, and with 2 of 4 steps done the fill
    // covers 100 to 200.
    if (layoutDirection() == Qt::RightToLeft) filled.moveRight(rect().right() + 1);
    p.setBrush(QColor(AppColors::success));
    p.drawRoundedRect(filled, 3, 3);
  }

 private:
  qreal share_;
};

// The whole card: its border and fill.
class ChecklistCard : public QWidget {
 public:
  ChecklistCard() { setObjectName(QStringLiteral("sellerSetupChecklist")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::border), 1));
    p.setBrush(QColor(AppColors::surface));
    // Half a pixel of inset centres the 1 px border on the outermost pixels, so it is neither cut
    // off nor smeared over two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

QWidget* divider() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::border));
  line->setPalette(palette);
  return line;
}

}  // namespace

SellerSetupChecklist::SellerSetupChecklist(qint64 productCount, SellerSetupChecklistSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)), productCount_(productCount) {
  setObjectName(QStringLiteral("sellerSetupChecklistHost"));
  // Without a push seam, the nearest enclosing view's router is used, searched for on each call;
  // outside a view it is the application's. The default go below uses the application's router in
  // both cases.
  if (!seams_.push) {
    seams_.push = [this](QString location) -> QCoro::Task<QVariant> {
      RouterView* view = nullptr;
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      co_return co_await (view ? view->router() : AppRouter::router()).push(location);
    };
  }
  if (!seams_.go) seams_.go = [](QString location) { AppRouter::router().go(location); };
  flatColumn(this, 0);
  render();
  // All three at once; each lands on its own.
  loadProfile();
  loadDelivery();
  loadBankCards();
}

HttpClient& SellerSetupChecklist::client() const { return seams_.client ? *seams_.client : DioClient::instance().httpClient(); }

QList<SetupStepState> SellerSetupChecklist::steps() const {
  // This state is derived on the spot and is never loading or failed: a count of 0 is open, 1 or
  // more is done.
  const SetupStepState product = productCount_ > 0 ? SetupStepState::done : SetupStepState::open;
  return {profile_, delivery_, product, bankCard_};
}

int SellerSetupChecklist::doneCount() const {
  int done = 0;
  // The comparison adds 0 or 1, so open, loading and failed steps alike count as not done.
  for (const SetupStepState s : steps()) done += s == SetupStepState::done;
  return done;
}

// One pending read hides the card, so it appears whole instead of changing step by step. A failed
// read does not hide it: done, failed, done, done counts as 3 of 4 and shows the card.
bool SellerSetupChecklist::showsCard() const {
  for (const SetupStepState s : steps())
    if (s == SetupStepState::loading) return false;
  return doneCount() < kSteps;
}

QString SellerSetupChecklist::countText() const { return QString::number(doneCount()) + QStringLiteral(" از ") + QString::number(kSteps); }

void SellerSetupChecklist::setProductCount(qint64 count) {
  // Rebuilding for an equal count would delete the rows for nothing, along with the keyboard focus
  // one of them may hold.
  if (count == productCount_) return;
  productCount_ = count;
  render();
}

void SellerSetupChecklist::set(SetupStepState& slot, SetupStepState value) {
  slot = value;
  render();
}

QCoro::Task<void> SellerSetupChecklist::loadProfile() {
  // The first read may still be out when the wizard returns and starts a second: the first holds 1
  // while the counter is 2, so its late answer is dropped. The test is repeated after the second
  // await, where the same can happen.
  const quint64 generation = ++profileGeneration_;
  QPointer<SellerSetupChecklist> self(this);
  Preferences& preferences = seams_.preferences ? *seams_.preferences : Preferences::instance();
  auto repository = std::make_shared<StoreRepository>(client());
  std::optional<StoreModel> store;
  try {
    store = co_await repository->getStore();
  } catch (...) {
  }
  if (!self || generation != profileGeneration_) co_return;
  if (!store) {
    set(profile_, SetupStepState::failed);
    co_return;
  }
  const QString kind = QStringLiteral("store");
  const bool confirmed = co_await ProfileConfirmation::isConfirmed(kind, store->id, preferences);
  if (!self || generation != profileGeneration_) co_return;
  // Confirmation alone is not enough: an address of blanks trims to empty and keeps the step open,
  // as does a missing map position.
  const bool done = confirmed && !store->address.value_or(QString()).trimmed().isEmpty() && store->latitude && store->longitude;
  set(profile_, done ? SetupStepState::done : SetupStepState::open);
}

QCoro::Task<void> SellerSetupChecklist::loadDelivery() {
  QPointer<SellerSetupChecklist> self(this);
  auto repository = std::make_shared<DeliveryRepository>(client());
  std::optional<bool> active;
  try {
    const QList<DeliveryOption> options = co_await repository->list();
    // `active` stays unset only if the read throws, which tells a failure from an empty list: for
    // that any_of gives false and the step is open.
    active = std::any_of(options.begin(), options.end(), [](const DeliveryOption& o) { return o.active; });
  } catch (...) {
  }
  if (!self) co_return;
  set(delivery_, !active ? SetupStepState::failed : *active ? SetupStepState::done : SetupStepState::open);
}

QCoro::Task<void> SellerSetupChecklist::loadBankCards() {
  QPointer<SellerSetupChecklist> self(this);
  auto repository = std::make_shared<FinanceRepository>(client());
  std::optional<bool> any;
  try {
    const QList<BankCard> cards = co_await repository->getBankCards();
    any = !cards.isEmpty();
  } catch (...) {
  }
  if (!self) co_return;
  set(bankCard_, !any ? SetupStepState::failed : *any ? SetupStepState::done : SetupStepState::open);
}

QCoro::Task<void> SellerSetupChecklist::runStep(int index) {
  QPointer<SellerSetupChecklist> self(this);
  switch (index) {
    case 0: {
      // The copy keeps the callable alive while the wizard is open, even if the checklist is
      // deleted meanwhile. The default push uses its captured `this` only before its own await.
      const std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
      const QString wizard = QStringLiteral("/store/wizard");
      co_await push(wizard);
      // The wizard's result is not looked at; the store is read afresh, so the step shows what was
      // really saved.
      if (self) co_await self->loadProfile();
      break;
    }
    case 1: seams_.go(QStringLiteral("/delivery")); break;
    case 2: co_await addFirstProduct(); break;
    case 3: seams_.go(QStringLiteral("/finance")); break;
    default: break;
  }
}

QCoro::Task<void> SellerSetupChecklist::addFirstProduct() {
  OverlayHost* host = OverlayHost::of(this);
  // With no overlay host there is nowhere to show the sheet, and the click has no effect.
  if (!host) co_return;
  QPointer<SellerSetupChecklist> self(this);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("firstProductSheet"));
  auto* column = flatColumn(sheet, AppSpacing::sm);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppText(QStringLiteral("اولین محصول را چطور اضافه می\u200cکنید؟"), AppTextStyles::size14.c(AppColors::textPrimary), 2));
  const auto option = [sheet, column](const QString& title, const QString& line, AppIcon icon, bool answer, const QString& name) {
    auto* row = new AppListRow(AppListRowArgs{.title = title, .subtitle = line, .icon = icon, .tappable = true});
    row->setObjectName(name);
    // Each row closes the sheet with its own answer: true for the photo import, false for the
    // catalogue.
    QObject::connect(row, &AppListRow::tapped, sheet, [sheet, answer] { OverlayHost::close(sheet, QVariant(answer)); });
    column->addWidget(row);
  };
  option(QStringLiteral("هوشمند، با عکس از قفسه"), QStringLiteral("از قفسه عکس بگیرید تا محصول\u200cها خودکار شناسایی شوند"), AppIcon::image, true,
         QStringLiteral("firstProductSmart"));
  option(QStringLiteral("دستی، از کاتالوگ بریول"), QStringLiteral("محصول را جست\u200cوجو کنید و قیمت و موجودی بدهید"), AppIcon::box, false,
         QStringLiteral("firstProductManual"));
  const OverlayResult chosen = co_await host->showSheet(sheet);
  // This asks whether there is a result at all, not what it says: the answer false passes and
  // leads to /catalog.
  if (!self || !chosen) co_return;
  self->seams_.go(chosen->toBool() ? QStringLiteral("/products/import") : QStringLiteral("/catalog"));
}

void SellerSetupChecklist::render() {
  // Destroying the card also removes it from this widget's layout, so the new one does not queue
  // up behind it.
  delete card_;
  card_ = nullptr;
  if (!showsCard()) {
    setVisible(false);
    // The signal is sent on this path too, so a listener also learns that the card has gone.
    Q_EMIT rendered();
    return;
  }
  setVisible(true);
  auto* card = new ChecklistCard;
  auto* column = flatColumn(card, AppSpacing::sm);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  auto* head = new QWidget;
  auto* headRow = flatRow(head, AppSpacing::md);
  headRow->addWidget(new AppText(kTitle, AppTextStyles::size14.c(AppColors::textPrimary), 2), 1);
  auto* count = new AppText(countText(), AppTextStyles::size12.c(AppColors::textSecondary));
  count->setObjectName(QStringLiteral("setupCount"));
  headRow->addWidget(count);
  column->addWidget(head);
  // The cast avoids integer division: 3 of 4 gives 0.75, where 3 / 4 would give 0.
  column->addWidget(new StepProgress(qreal(doneCount()) / kSteps));
  const QList<SetupStepState> states = steps();
  QPointer<SellerSetupChecklist> self(this);
  for (int i = 0; i < kSteps; ++i) {
    if (i > 0) column->addWidget(divider());
    // A failed step is passed as not done, so it looks open and can be clicked. The click starts
    // runStep() without waiting for it; the coroutine carries on after the input handler returns.
    column->addWidget(new StepRow(kStepTexts[i], states[i] == SetupStepState::done, [self, i] {
      if (self) self->runStep(i);
    }));
  }
  card_ = card;
  layout()->addWidget(card);
  Q_EMIT rendered();
}

}  // namespace brivel
