/*
 * Paints bank cards and arranges them under a header, as a wrapping grid in a wide window or as
 * one swipeable page per card in a narrow one. New cards enter through setCards, which rebuilds
 * the card widgets; relayout then picks the mode from the window's width, and placeCards sets the
 * geometry. The card area has no logic of its own: the section watches it through an event filter
 * and turns its mouse events into a drag offset, which goToPage hands over to the slide animation.
 * Edit and delete run back to the owner through callbacks. Geometry is mostly worked out left to
 * right and mirrored at the end for right-to-left layouts.
 */
#include "app/core/finance/widgets/finance_bank_cards.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/finance/finance_cards.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_card_face.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr int kPad = 16;

AppIconButtonStyle roundAction() {
  AppIconButtonStyle style;
  style.size = 30;
  style.iconSize = 16;
  style.color = AdaptiveColor::fixed(kWhite);
  return style;
}

struct Pill {
  QString text;
  QColor colour;
};

// Pending leaves the switch on purpose, so the last return also serves a value that no case names.
Pill pillOf(const FinanceBankCard& card) {
  switch (reviewOf(card)) {
    case FinanceCardReview::approved: return {QStringLiteral("تأییدشده"), QColor(0x22, 0xC5, 0x5E)};
    case FinanceCardReview::rejected: return {QStringLiteral("رد شده"), QColor(0xEF, 0x44, 0x44)};
    case FinanceCardReview::pending: break;
  }
  return {QStringLiteral("در انتظار تأیید"), QColor(0xF5, 0x9E, 0x0B)};
}

// The box sits left when exactly one of "right-to-left" and "at start" holds: at the end side that
// is right in a left-to-right layout and left in a right-to-left one. `anchor` must therefore come
// unmirrored. The painter's state is restored, so the caller's font and pen survive.
void paintPill(QPainter& painter, const QRectF& anchor, const Pill& pill, bool atStart, Qt::LayoutDirection direction) {
  QFont font = AppTextStyles::size11.font();
  const qreal w = QFontMetricsF(font).horizontalAdvance(pill.text) + 16;
  const bool left = (direction == Qt::RightToLeft) != atStart;
  const QRectF box(left ? anchor.left() : anchor.right() - w, anchor.center().y() - 11, w, 22);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = pill.colour;
  fill.setAlpha(220);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 11, 11);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, pill.text);
  painter.restore();
}

}  // namespace

// --- FinanceBankCardVisual -----------------------------------------------------------------

FinanceBankCardVisual::FinanceBankCardVisual(FinanceBankCard card, std::function<void()> onEdit, std::function<void()> onDelete,
                                             QWidget* parent)
    : QWidget(parent), card_(std::move(card)), style_(new AnimatedBankStyle(kColourMs, QEasingCurve::Linear, this)) {
  setObjectName(QStringLiteral("financeBankCard"));
  style_->setTarget(BankVisualStyle::fromName(card_.bankName));
  connect(style_, &AnimatedBankStyle::changed, this, qOverload<>(&QWidget::update));
  // A button exists only when its callback is set. resizeEvent and paintEvent take a null pointer
  // to mean that no room is needed for it.
  if (onEdit) {
    edit_ = new AppIconButton(AppIcon::edit, QStringLiteral("ویرایش کارت"), roundAction(), this);
    edit_->setObjectName(QStringLiteral("financeCardEdit"));
    connect(edit_, &AppIconButton::pressed, this, onEdit);
  }
  if (onDelete) {
    delete_ = new AppIconButton(AppIcon::trash, QStringLiteral("حذف کارت"), roundAction(), this);
    delete_->setObjectName(QStringLiteral("financeCardDelete"));
    connect(delete_, &AppIconButton::pressed, this, onDelete);
  }
}

QString FinanceBankCardVisual::bankTitle() const {
  const QString name = card_.bankName.trimmed();
  return name.isEmpty() ? QStringLiteral("کارت بانکی") : name;
}

QString FinanceBankCardVisual::statePill() const { return pillOf(card_).text; }

// An empty result tells paintEvent to leave out the line and let the holder row move down to the
// bottom.
QString FinanceBankCardVisual::reasonLine() const {
  const QString reason = card_.adminDetail.trimmed();
  return reason.isEmpty() ? QString() : QStringLiteral("علت رد: ") + reason;
}

// Gives the colours the card is heading for, not the blend on screen, so the answer doesn't change
// while a fade runs.
const BankVisualStyle& FinanceBankCardVisual::colours() const { return style_->target(); }

void FinanceBankCardVisual::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The actions at the header's end, delete outermost.
  int x = width() - 4 - kPad;
  // Works inwards from the end, with 4 for the face's inset and kPad for its padding. With
  // 30-pixel buttons in a width of 300, delete starts at 300 - 20 - 30 = 250 and edit at 250 - 6 -
  // 30 = 214; visualRect then mirrors both. Top 2 + 12 is where paintEvent puts the bank tile, so
  // they share a row.
  for (AppIconButton* button : {delete_, edit_}) {
    if (!button) continue;
    x -= button->sizeHint().width();
    button->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(QPoint(x, 2 + 12), button->sizeHint())));
    x -= 6;
  }
}

void FinanceBankCardVisual::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Qt::LayoutDirection dir = layoutDirection();
  const QRectF face = QRectF(rect()).adjusted(4, 2, -4, -kCardShadow);
  paintCardBackground(painter, face, style_->current(), dir);
  const QRectF inner = face.adjusted(kPad, 12, -kPad, -12);
  // Rectangles below are laid out left to right and pass through this before use. Those that span
  // the full inner width go without it, as equal insets on both sides make them their own mirror
  // image.
  auto mirrored = [&](QRectF r) { return QRectF(QStyle::visualRect(dir, rect(), r.toRect())); };

  // Header: a bank tile and the name, leaving room for the actions.
  const QRectF tile(inner.left(), inner.top(), 30, 30);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 46));
  painter.drawRoundedRect(mirrored(tile), 8, 8);
  paintAppIcon(painter, AppIcon::card, mirrored(tile.adjusted(6, 6, -6, -6)), Qt::white, 1.6);
  // 36 is a 30-pixel button and its 6-pixel gap, so these numbers have to change together with
  // roundAction and resizeEvent. The 38 taken off the name is the tile's 30 plus a gap of 8.
  const int actions = (edit_ ? 36 : 0) + (delete_ ? 36 : 0);
  const QRectF nameBox(tile.right() + 8, inner.top(), inner.width() - 38 - actions, 30);
  painter.setFont(AppTextStyles::size13.font());
  painter.setPen(Qt::white);
  const QString name = QFontMetrics(painter.font()).elidedText(bankTitle(), Qt::ElideRight, int(nameBox.width()));
  painter.drawText(mirrored(nameBox), int(Qt::AlignVCenter | startSide(dir)), name);

  paintCardChip(painter, mirrored(QRectF(inner.left(), inner.top() + 40, 38, 28)).topLeft(), dir);
  QFont number = AppTextStyles::size20.font();
  number.setWeight(QFont::Medium);
  paintFittedLine(painter, QRectF(inner.left(), inner.top() + 76, inner.width(), 30), formatCard(card_.cardNumber), number,
                  Qt::white, Qt::AlignHCenter | Qt::AlignVCenter, 2);
  paintFittedLine(painter, QRectF(inner.left(), inner.top() + 106, inner.width(), 18), formatSheba(card_.shebaNumber),
                  AppTextStyles::size11.font(), QColor(255, 255, 255, 210), Qt::AlignHCenter | Qt::AlignVCenter);

  const QString reason = reasonLine();
  // The reason line takes 16 pixels and a gap of 2. The rows above are measured from the top but
  // the holder row from the bottom, so a smaller card height would push them into each other.
  const qreal bottom = reason.isEmpty() ? inner.bottom() : inner.bottom() - 18;
  const QRectF holderRow(inner.left(), bottom - 24, inner.width(), 24);
  painter.setFont(AppTextStyles::size12.font());
  painter.setPen(Qt::white);
  const QString holder = card_.cardHolderName.trimmed().isEmpty() ? QStringLiteral("دارنده کارت") : card_.cardHolderName.trimmed();
  // 110 pixels at the end are kept for the pill, and the name is elided to what remains.
  painter.drawText(mirrored(QRectF(holderRow.left(), holderRow.top(), holderRow.width() - 110, holderRow.height())),
                   int(Qt::AlignVCenter | startSide(dir)),
                   QFontMetrics(painter.font()).elidedText(holder, Qt::ElideRight, int(holderRow.width() - 110)));
  paintPill(painter, holderRow, pillOf(card_), false, dir);
  if (!reason.isEmpty()) {
    painter.setFont(AppTextStyles::size11.font());
    painter.setPen(QColor(255, 255, 255, 220));
    const QRectF line(inner.left(), inner.bottom() - 16, inner.width(), 16);
    painter.drawText(line, int(Qt::AlignVCenter | startSide(dir)),
                     QFontMetrics(painter.font()).elidedText(reason, Qt::ElideRight, int(line.width())));
  }
}

// --- FinanceBankCardsSection ---------------------------------------------------------------

// One dot per card, the current one wide; widths change over 200 ms.
class FinanceCardDots : public QWidget {
 public:
  explicit FinanceCardDots(QWidget* parent) : QWidget(parent), motion_(new MotionAnimation(200, this)) {
    setObjectName(QStringLiteral("financeCardDots"));
    setFixedHeight(6);
    connect(motion_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }
  void setState(int count, int current) {
    if (count == count_ && current == current_) return;
    // A changed count makes the previous dot equal the current one, so no width moves; the old
    // index may no longer stand for the same card.
    previous_ = count == count_ ? current_ : current;
    count_ = count;
    current_ = current;
    motion_->play();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest t is 1 and the final widths show. During a page change one dot shrinks from 20 to 6
    // while another grows from 6 to 20, both 13 at t = 0.5, so the total stays the same and the
    // row doesn't shift. The colour changes at once.
    const qreal t = motion_->state() == QAbstractAnimation::Running ? MotionCurves::standard().valueForProgress(motion_->t()) : 1;
    QList<qreal> widths;
    qreal total = 0;
    for (int i = 0; i < count_; ++i) {
      const qreal from = i == previous_ ? 20 : 6;
      const qreal to = i == current_ ? 20 : 6;
      widths << from + (to - from) * t;
      total += widths.back() + (i > 0 ? 6 : 0);
    }
    qreal x = (width() - total) / 2;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count_; ++i) {
      painter.setBrush(i == current_ ? AppColors::brand.resolved() : AppColors::outline.resolved());
      const QRectF dot(x, 0, widths[i], 6);
      painter.drawRoundedRect(QRectF(QStyle::visualRect(layoutDirection(), rect(), dot.toRect())), 3, 3);
      x += widths[i] + 6;
    }
  }

 private:
  MotionAnimation* motion_;
  int count_ = 0;
  int current_ = 0;
  int previous_ = 0;
};

namespace {

// The card area: a wrapping grid of fixed cards, or one card per page.
class CardArea : public QWidget {
 public:
  explicit CardArea(FinanceBankCardsSection* section) : QWidget(section), section_(section) {}
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return heightFor(width); }
  QSize sizeHint() const override { return {width(), heightFor(width())}; }
  // Has to be set before a layout asks for a size, since calling an empty std::function throws.
  // The section does so before it adds the area to its column.
  std::function<int(int)> heightFor;

 private:
  FinanceBankCardsSection* section_;
};

}  // namespace

FinanceBankCardsSection::FinanceBankCardsSection(std::function<void()> onAdd, CardAction onEdit, CardAction onDelete, QWidget* parent)
    : QWidget(parent), onAdd_(std::move(onAdd)), onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("financeBankCards"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();
  QBoxLayout* head = financeRow(AppSpacing::sm);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(AppSpacing::xxs);
  titles->addWidget(new AppText(QStringLiteral("کارت\u200cهای بانکی"), financeTitleStyle(), 1, surface));
  summary_ = new AppText(QString(), financeMutedStyle(), 1, surface);
  summary_->setObjectName(QStringLiteral("financeCardSummary"));
  titles->addWidget(summary_);
  head->addLayout(titles, 1);
  add_ = new AppButton(QStringLiteral("افزودن کارت"), AppButtonVariant::secondary, AppButtonSize::small, surface);
  add_->setObjectName(QStringLiteral("financeAddCard"));
  add_->setIcon(AppIcon::plus);
  connect(add_, &AppButton::pressed, this, [this] {
    if (onAdd_) onAdd_();
  });
  head->addWidget(add_, 0, Qt::AlignVCenter);
  column->addLayout(head);

  auto* empty = new TintedFrame(financeTileLook(), surface);
  empty->setObjectName(QStringLiteral("financeCardsEmpty"));
  auto* emptyRow = new QHBoxLayout(empty);
  emptyRow->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  emptyRow->addWidget(new AppIconView(AppIcon::card, 22, AppColors::textSecondary, empty));
  emptyRow->addWidget(new AppText(QStringLiteral("هنوز کارت بانکی ثبت نشده است"), financeMutedStyle(), 1, empty), 1);
  empty_ = empty;
  column->addWidget(empty_);

  auto* area = new CardArea(this);
  area->setParent(surface);
  area->heightFor = [this](int width) {
    if (visuals_.isEmpty()) return 0;
    if (!grid_) return FinanceBankCardVisual::kHeight;
    // The last card in a row needs no gap after it, so one gap is added to the width before
    // dividing. Rows round up: 5 cards at 2 per row give (5 + 1) / 2 = 3 rows and 2 gaps.
    // placeCards has to use the same perRow, or cards would land outside this height.
    const int perRow = std::max(1, (width + kGap) / (FinanceBankCardVisual::kWidth + kGap));
    const int rows = int((visuals_.size() + perRow - 1) / perRow);
    return rows * FinanceBankCardVisual::kHeight + (rows - 1) * kGap;
  };
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  area->setSizePolicy(policy);
  area_ = area;
  area_->setObjectName(QStringLiteral("financeCardArea"));
  area_->installEventFilter(this);
  column->addWidget(area_);
  dots_ = new FinanceCardDots(surface);
  column->addWidget(dots_);
  slide_ = new MotionAnimation(250, this);
  connect(slide_, &QVariantAnimation::valueChanged, this, &FinanceBankCardsSection::placeCards);
  // Comes last because it uses the summary, the add button, the empty box, the area and the dots.
  rebuild();
}

void FinanceBankCardsSection::setCards(const QList<FinanceBankCard>& cards, bool busy) {
  // Equal data keeps the present widgets, so a refresh without changes doesn't disturb a drag or a
  // slide.
  if (cards == cards_ && busy == busy_) return;
  cards_ = cards;
  busy_ = busy;
  rebuild();
}

QString FinanceBankCardsSection::summary() const { return summary_->text(); }
// isVisibleTo ignores whether the section itself is on screen, so the answer also holds before it
// is first shown.
bool FinanceBankCardsSection::showsEmptyBox() const { return empty_->isVisibleTo(this); }
bool FinanceBankCardsSection::showsDots() const { return dots_->isVisibleTo(this); }

void FinanceBankCardsSection::rebuild() {
  const FinanceCardCounts counts = countCards(cards_);
  auto n = [](int v) { return toPersianDigits(QString::number(v)); };
  summary_->setText(QStringLiteral("تأییدشده ") + n(counts.approved) + QStringLiteral(" · در انتظار ") + n(counts.pending) +
                    QStringLiteral(" · ردشده ") + n(counts.rejected));
  add_->setEnabled(!busy_);
  // A card's own button may have started the call that leads here, so the widget must outlive its
  // signal: deleteLater waits for the event loop, and hide takes it off the screen until then.
  for (FinanceBankCardVisual* visual : std::as_const(visuals_)) {
    visual->hide();
    visual->deleteLater();
  }
  visuals_.clear();
  for (const FinanceBankCard& card : std::as_const(cards_)) {
    std::function<void()> edit;
    std::function<void()> remove;
    // The lambdas hold a copy of the card, so they stay valid after cards_ is replaced. A callback
    // left empty means the visual gets no such button.
    if (card.canEdit()) edit = [this, card] { if (onEdit_) onEdit_(card); };
    if (!busy_) remove = [this, card] { if (onDelete_) onDelete_(card); };
    auto* visual = new FinanceBankCardVisual(card, std::move(edit), std::move(remove), area_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    visual->show();
    visuals_ << visual;
  }
  // If the last of four cards is removed on page 3, the page becomes 2. The inner max keeps the
  // upper bound at 0 for an empty list, as std::clamp needs bounds in order.
  currentPage_ = std::clamp(currentPage_, 0, std::max(0, int(cards_.size()) - 1));
  empty_->setVisible(cards_.isEmpty());
  area_->setVisible(!cards_.isEmpty());
  relayout();
}

void FinanceBankCardsSection::relayout() {
  // The mode follows the window's width, not the section's own. grid_ has to be set first, because
  // the dots, the area's height and placeCards all read it.
  grid_ = window()->width() >= kGridWindowWidth;
  dots_->setVisible(!grid_ && cards_.size() > 1);
  dots_->setState(int(cards_.size()), currentPage_);
  area_->updateGeometry();
  placeCards();
}

void FinanceBankCardsSection::goToPage(int page) {
  page = std::clamp(page, 0, std::max(0, int(cards_.size()) - 1));
  const qreal sign = layoutDirection() == Qt::RightToLeft ? -1 : 1;
  // Must run before the page and the drag offset change, as it makes up for both so that nothing
  // jumps. Left to right with a page step of 300 and a drag of -80, the next card stands at 220;
  // slideFrom_ = -80 + 300 = 220 keeps it there, and the slide eases that to 0. A page clamped to
  // the current one just slides back.
  slideFrom_ = dragOffset_ + sign * (page - currentPage_) * qreal(area_->width() + kGap);
  dragOffset_ = 0;
  currentPage_ = page;
  dots_->setState(int(cards_.size()), currentPage_);
  slide_->play();
  placeCards();
}

void FinanceBankCardsSection::placeCards() {
  const int w = area_->width();
  if (grid_) {
    const int perRow = std::max(1, (w + kGap) / (FinanceBankCardVisual::kWidth + kGap));
    for (int i = 0; i < visuals_.size(); ++i) {
      // With 3 per row, card 4 goes to column 1 of row 1; visualRect then flips the columns for
      // right-to-left.
      const QRect box((i % perRow) * (FinanceBankCardVisual::kWidth + kGap), (i / perRow) * (FinanceBankCardVisual::kHeight + kGap),
                      FinanceBankCardVisual::kWidth, FinanceBankCardVisual::kHeight);
      visuals_[i]->setGeometry(QStyle::visualRect(layoutDirection(), area_->rect(), box));
    }
    return;
  }
  // Pages run from the start side: in a right-to-left layout the next card waits on the left.
  const qreal sign = layoutDirection() == Qt::RightToLeft ? -1 : 1;
  const qreal settle = slide_->state() == QAbstractAnimation::Running ? slideFrom_ * (1 - MotionCurves::easeOut().valueForProgress(slide_->t())) : 0;
  for (int i = 0; i < visuals_.size(); ++i) {
    const qreal x = sign * (i - currentPage_) * qreal(w + kGap) + dragOffset_ + settle;
    visuals_[i]->setGeometry(int(std::lround(x)), 0, w, FinanceBankCardVisual::kHeight);
  }
}

bool FinanceBankCardsSection::event(QEvent* event) {
  // A new parent can mean another window, so the resize filter moves along with it. The mode is
  // worked out again in any case, since the constructor may have run before the section had its
  // real window.
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    QWidget* top = window();
    if (top != watchedWindow_) {
      if (watchedWindow_) watchedWindow_->removeEventFilter(this);
      watchedWindow_ = top;
      top->installEventFilter(this);
    }
    relayout();
  }
  return QWidget::event(event);
}

bool FinanceBankCardsSection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
    // Relayout runs only when the width crosses the limit. Other resizes reach the cards through
    // the area's own Resize event below.
    if ((window()->width() >= kGridWindowWidth) != grid_) relayout();
    return false;
  }
  if (watched != area_) return false;
  switch (event->type()) {
    case QEvent::Resize:
      placeCards();
      break;
    case QEvent::MouseButtonPress:
      // pressX_ is set only in paging mode and marks a drag in progress; moves and releases
      // without it are ignored. Positions are in the area's coordinates, so moving the cards
      // doesn't disturb the distance.
      if (!grid_) pressX_ = static_cast<QMouseEvent*>(event)->position().x();
      break;
    case QEvent::MouseMove:
      if (pressX_) {
        dragOffset_ = static_cast<QMouseEvent*>(event)->position().x() - *pressX_;
        placeCards();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (pressX_) {
        pressX_.reset();
        // A fifth of the width has to be passed: at 300 wide, a drag of 60 slides back and 61
        // changes the page. goToPage clamps the step at the first and last card.
        const qreal threshold = area_->width() * 0.2;
        // Dragging towards the end side brings the next card.
        const qreal towardsNext = layoutDirection() == Qt::RightToLeft ? dragOffset_ : -dragOffset_;
        const int step = towardsNext > threshold ? 1 : towardsNext < -threshold ? -1 : 0;
        goToPage(currentPage_ + step);
      }
      break;
    default:
      break;
  }
  // Returning false lets the area and the window handle the event as usual; the filter only
  // listens.
  return false;
}

}  // namespace brivel
