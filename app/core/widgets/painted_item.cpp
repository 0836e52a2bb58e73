/*
 * Gives a layout items that answer size questions as widgets would and are painted by their host.
 * PaintedItem turns a subclass's hint(), minimumHint() and heightAt() into three kept sizes, and
 * setGeometry() uses them to fix the box that paint() later draws in. Text items take their
 * measures from tables shared by style, while a layout item passes the same questions to its inner
 * layout and paints its children after its ground. A change of hints must go through invalidate(),
 * or the kept sizes stay in use.
 */
#include "app/core/widgets/painted_item.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/text_measure.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/painted_layer.h"

namespace brivel {

// Returns false for other events and whenever the widget or an ancestor has its own sheet, so the
// caller must then handle the event as usual.
bool skipStyleSheetPolish(QWidget* widget, QEvent* event) {
  if (event->type() != QEvent::Polish) return false;
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (!w->styleSheet().isEmpty()) return false;
  widget->setAttribute(Qt::WA_WState_Polished);
  return true;
}

// The rules below are those a layout applies to a widget's item (hint against minimum hint,
// shrinking and growing by the policy, alignment inside the given box), so a painted item and the
// widget it stands for end up in the same place to the pixel.

PaintedItem::PaintedItem(const QWidget* host, QSizePolicy policy, Qt::Alignment alignment)
    : QLayoutItem(alignment), host_(host), policy_(policy) {}

// With both limits equal, the hints no longer matter. Only this item's kept sizes are dropped; the
// layout holding it is not told.
void PaintedItem::setFixedSize(QSize size) {
  minSize_ = size;
  maxSize_ = size;
  kept_ = false;
}

void PaintedItem::invalidate() { kept_ = false; }

void PaintedItem::keepSizes() const {
  if (kept_) return;
  kept_ = true;
  const QSize h = hint();
  const QSize m = minimumHint();
  const QSize expanded = h.expandedTo(m);

  // The minimum is applied last and so beats the maximum. Hints of -1 work too: with a fixed 40 by
  // 40, -1 stays -1 when bounded and is then raised to 40.
  keptHint_ = expanded.boundedTo(maxSize_).expandedTo(minSize_);
  if (policy_.horizontalPolicy() == QSizePolicy::Ignored) keptHint_.setWidth(0);
  if (policy_.verticalPolicy() == QSizePolicy::Ignored) keptHint_.setHeight(0);

  // An axis that may shrink goes down to the minimum hint, any other stops at the full hint. With
  // a hint of 120 and a minimum hint of 30, Preferred gives 30 and Fixed gives 120.
  QSize s(0, 0);
  if (policy_.horizontalPolicy() != QSizePolicy::Ignored)
    s.setWidth(policy_.horizontalPolicy() & QSizePolicy::ShrinkFlag ? m.width() : std::max(h.width(), m.width()));
  if (policy_.verticalPolicy() != QSizePolicy::Ignored)
    s.setHeight(policy_.verticalPolicy() & QSizePolicy::ShrinkFlag ? m.height() : std::max(h.height(), m.height()));
  s = s.boundedTo(maxSize_);
  if (minSize_.width() > 0) s.setWidth(minSize_.width());
  if (minSize_.height() > 0) s.setHeight(minSize_.height());
  // A hint of -1 must not leave here as a negative minimum.
  keptMinimum_ = s.expandedTo(QSize(0, 0));

  const Qt::Alignment align = alignment();
  // An aligned item accepts a cell of any size, because setGeometry() keeps it at its preferred
  // size inside that cell.
  if (align & Qt::AlignHorizontal_Mask && align & Qt::AlignVertical_Mask) {
    keptMaximum_ = QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    return;
  }
  QSize max = maxSize_;
  const QSize wanted = expanded.expandedTo(minSize_);
  // Without an explicit maximum, an axis that may not grow stops at its wanted size: a one-line
  // text, Fixed vertically, is never made taller than its hint.
  if (max.width() == QWIDGETSIZE_MAX && !(align & Qt::AlignHorizontal_Mask) && !(policy_.horizontalPolicy() & QSizePolicy::GrowFlag))
    max.setWidth(wanted.width());
  if (max.height() == QWIDGETSIZE_MAX && !(align & Qt::AlignVertical_Mask) && !(policy_.verticalPolicy() & QSizePolicy::GrowFlag))
    max.setHeight(wanted.height());
  if (align & Qt::AlignHorizontal_Mask) max.setWidth(QLAYOUTSIZE_MAX);
  if (align & Qt::AlignVertical_Mask) max.setHeight(QLAYOUTSIZE_MAX);
  keptMaximum_ = max;
}

QSize PaintedItem::sizeHint() const {
  keepSizes();
  return keptHint_;
}

QSize PaintedItem::minimumSize() const {
  keepSizes();
  return keptMinimum_;
}

QSize PaintedItem::maximumSize() const {
  keepSizes();
  return keptMaximum_;
}

Qt::Orientations PaintedItem::expandingDirections() const {
  Qt::Orientations e = policy_.expandingDirections();
  // Extra room on an aligned axis would stay empty around the item, so it does not ask for any
  // there.
  if (alignment() & Qt::AlignHorizontal_Mask) e &= ~Qt::Horizontal;
  if (alignment() & Qt::AlignVertical_Mask) e &= ~Qt::Vertical;
  return e;
}

int PaintedItem::heightForWidth(int width) const {
  // The upper bound is raised to at least the minimum because std::clamp needs ordered bounds. The
  // base heightAt() of -1 ends as the minimum height.
  const int h = std::clamp(heightAt(width), minSize_.height(), std::max(minSize_.height(), maxSize_.height()));
  return std::max(0, h);
}

void PaintedItem::setGeometry(const QRect& r) {
  const Qt::Alignment align = alignment();
  QSize s = r.size().boundedTo(maximumSize());
  int x = r.x();
  int y = r.y();
  if (align & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
    QSize pref = sizeHint();
    // keepSizes() sets the hint of an Ignored axis to 0, which would make an aligned item vanish,
    // so the real hint is used here.
    if (policy_.horizontalPolicy() == QSizePolicy::Ignored) pref.setWidth(hint().expandedTo(minSize_).width());
    if (policy_.verticalPolicy() == QSizePolicy::Ignored) pref.setHeight(hint().expandedTo(minSize_).height());
    if (align & Qt::AlignHorizontal_Mask) s.setWidth(std::min(s.width(), pref.width()));
    // The width must be settled before this line, since a wrapped text's height follows from the
    // narrowed width.
    if (align & Qt::AlignVertical_Mask) s.setHeight(std::min(s.height(), hasHeightForWidth() ? heightForWidth(s.width()) : pref.height()));
  }
  // An unset horizontal alignment becomes the leading side, swapped for right-to-left. An item 40
  // wide in a cell at x 10, 100 wide, lands at 70 when right-aligned and at 40 when centred. An
  // unset vertical alignment centres.
  const Qt::Alignment horizontal = QStyle::visualAlignment(host_->layoutDirection(), align);
  if (horizontal & Qt::AlignRight)
    x += r.width() - s.width();
  else if (!(horizontal & Qt::AlignLeft))
    x += (r.width() - s.width()) / 2;
  if (align & Qt::AlignBottom)
    y += r.height() - s.height();
  else if (!(align & Qt::AlignTop))
    y += (r.height() - s.height()) / 2;
  rect_ = QRect(x, y, s.width(), s.height());
}

PaintedBoxItem::PaintedBoxItem(const QWidget* host, QSize size, std::function<void(QPainter&, const QRect&)> paint, Qt::Alignment alignment)
    : PaintedItem(host, QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred), alignment), paint_(std::move(paint)) {
  setFixedSize(size);
}

namespace {

struct StyleMeasures {
  QHash<QString, qreal> advances;
  QSize minimumHint[2];  // one line, more lines
};

// The texts painted by items are static and made on the interface's thread only.
StyleMeasures& measuresOf(const AppTextStyle& style) {
  // A node map: items keep a pointer into their style's entry.
  static std::unordered_map<quint64, StyleMeasures> measures;
  // Styles that differ only in colour share an entry. The weight must stay below 65536 to keep
  // clear of the size: 14 px at weight 600 gives 14 * 65536 + 600 = 918104.
  return measures[(quint64(style.pixelSize) << 16) | quint64(style.weight)];
}

constexpr int kSharedAdvances = 512;

QSizePolicy textPolicy(int maxLines) {
  // One line has a fixed height; with any other count the text wraps, so its height must be asked
  // for at each width.
  QSizePolicy policy(QSizePolicy::Preferred, maxLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  policy.setHeightForWidth(maxLines != 1);
  return policy;
}

}  // namespace

// Only a count of 1 means a single line. A negative count is stored as 0, and textPolicy(), which
// sees the raw value, treats both alike.
PaintedTextItem::PaintedTextItem(const QWidget* host, const QString& text, AppTextStyle style, int maxLines)
    : PaintedItem(host, textPolicy(maxLines)),
      text_(text),
      shown_(displayDigits(text)),
      style_(style),
      font_(style.font()),
      maxLines_(std::max(0, maxLines)),
      advances_(&measuresOf(style).advances) {}

int PaintedTextItem::flags() const { return int(Qt::AlignLeading | Qt::AlignVCenter) | (maxLines_ == 1 ? 0 : int(Qt::TextWordWrap)); }

QSize PaintedTextItem::hint() const {
  // An invalid size marks a hint not measured yet. invalidate() leaves it alone, which holds
  // because text, font and line count are not changed after construction.
  if (!hint_.isValid()) {
    hint_ = measuredSizeHint(*advances_, font_, maxLines_, shown_, flags(), kSharedAdvances);
  }
  return hint_;
}

QSize PaintedTextItem::minimumHint() const {
  if (!minimumHint_.isValid()) {
    // The minimum hint is measured without the text, so one value for single-line and one for
    // wrapped text serves all items of the style.
    QSize& shared = measuresOf(style_).minimumHint[maxLines_ == 1 ? 0 : 1];
    if (!shared.isValid()) shared = measuredMinimumSizeHint(font_, maxLines_);
    minimumHint_ = shared;
  }
  return minimumHint_;
}

int PaintedTextItem::heightAt(int width) const {
  // A widget's item keeps the heights it measured; a wrapped text is measured by laying it out.
  if (width != hfwWidth_) {
    // Only the last width is remembered, so a layout that alternates between two widths measures
    // each time. A width of -1 matches the initial value and gives 0.
    hfwWidth_ = width;
    hfwHeight_ = measuredTextRect(*advances_, font_, maxLines_, shown_, width, flags(), kSharedAdvances).height();
  }
  return hfwHeight_;
}

void PaintedTextItem::paint(QPainter& painter) const {
  const QRect box = geometry();
  // Attributes the style's font leaves unset come from the host at paint time, while measuring
  // uses font_ as it is.
  const QFont font = font_.resolve(host()->font());
  const QColor color = style_.color.value_or(AppColors::textPrimary).resolved();
  const auto draw = [&](QPainter& into) {
    // A widget's text is clipped to the widget.
    into.setClipRect(box, Qt::IntersectClip);
    into.setLayoutDirection(host()->layoutDirection());
    into.setPen(color);
    // Only a single line needs the advance, to decide whether to cut it, so wrapped text passes 0
    // and skips that measurement.
    paintTextLines(into, box, shown_, font, maxLines_, textAlignment_, maxLines_ == 1 ? measuredAdvance(*advances_, font_, shown_, kSharedAdvances) : 0);
  };
  paintText(painter, shown_, font, color, draw);
}

void PaintedTextItem::paintText(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                                const std::function<void(QPainter&)>& draw) const {
  // The save and restore keep the clip, pen and direction set by draw from reaching the next item.
  if (!recurring_) {
    painter.save();
    draw(painter);
    painter.restore();
    return;
  }
  // Whatever changes the pixels must be named here, or an old copy would be shown. Direction and
  // render hints share one number: right-to-left with hints 3 gives 1003, left-to-right gives 3.
  const QString& key = keptKey_.of(
      "text", {color.rgba(), maxLines_, int(textAlignment_), flags(), int(host()->layoutDirection()) * 1000 + int(painter.renderHints())}, font, text);
  // Clipped to its box: nothing reaches past it.
  paintOverKeptGround(painter, QRectF(geometry()), key, draw, 0);
}

PaintedLayoutItem::PaintedLayoutItem(const QWidget* host, QSizePolicy policy, QLayout* layout, std::function<void(QPainter&, const QRect&)> ground)
    : PaintedItem(host, policy), layout_(layout), ground_(std::move(ground)) {}

// items_ only borrows its pointers, so the layout alone is deleted.
PaintedLayoutItem::~PaintedLayoutItem() { delete layout_; }

// The item goes to the layout to be placed and to items_ to be painted; one added straight to the
// layout would take up room but stay unpainted.
void PaintedLayoutItem::add(PaintedItem* item) {
  layout_->addItem(item);
  items_.append(item);
  invalidate();
}

// Asks the layout instead of the policy, since the answer depends on the items added so far.
bool PaintedLayoutItem::hasHeightForWidth() const { return layout_->hasHeightForWidth(); }

void PaintedLayoutItem::invalidate() {
  PaintedItem::invalidate();
  layout_->invalidate();
}

// As a widget answers from its layout (QWidget::sizeHint through QLayout::totalSizeHint).
QSize PaintedLayoutItem::hint() const {
  QSize s = layout_->sizeHint();
  // The height is taken at the preferred width, so wrapped children get the room they need there.
  if (layout_->hasHeightForWidth()) s.setHeight(layout_->heightForWidth(s.width()));
  return s;
}

QSize PaintedLayoutItem::minimumHint() const { return layout_->minimumSize(); }

int PaintedLayoutItem::heightAt(int width) const { return layout_->heightForWidth(width); }

void PaintedLayoutItem::setGeometry(const QRect& rect) {
  // The base runs first because it applies limits and alignment; the layout then fills the
  // resulting box, not the whole cell.
  PaintedItem::setGeometry(rect);
  layout_->setGeometry(geometry());
}

void PaintedLayoutItem::paint(QPainter& painter) const {
  if (ground_) ground_(painter, geometry());
  for (const PaintedItem* item : items_) item->paint(painter);
}

// The line count of 0 gives free wrapping. counts_ is computed from runs_, so runs_ must stay
// declared before it.
PaintedCountItem::PaintedCountItem(const QWidget* host, const QString& text, AppTextStyle style, std::function<qreal()> eased)
    : PaintedTextItem(host, text, style, 0),
      runs_(findNumberRuns(text)),
      eased_(std::move(eased)),
      counts_(std::any_of(runs_.begin(), runs_.end(), [](const NumberRun& run) { return run.animated; })) {}

QString PaintedCountItem::shownText() const {
  // Without an easing function the count is taken as finished. The runs were found in the
  // unconverted text, so the number is worked out there and its digits are converted last.
  const qreal eased = eased_ ? eased_() : 1;
  if (eased >= 1 || !counts_) return shown();
  return displayDigits(numberTextAt(text(), runs_, {}, eased));
}

void PaintedCountItem::paint(QPainter& painter) const {
  // As the counting text widget paints itself: clipped to its box, the whole text laid out by drawText.
  const QRect box = geometry();
  const QColor color = style().color.value_or(AppColors::textPrimary).resolved();
  const QString text = shownText();
  const auto draw = [&](QPainter& into) {
    into.setClipRect(box, Qt::IntersectClip);
    into.setLayoutDirection(host()->layoutDirection());
    into.setFont(font());
    into.setPen(color);
    // The final text in the room it measured for one line is that one line: drawn from a kept
    // layout, as drawText lays out a wrapping text that needs no wrap (the counting ones change
    // every frame and are laid out anew).
    if (text == shown() && !text.contains(QLatin1Char('\n')) && hint().width() <= box.width())
      drawTextLine(into, QRectF(box), (flags() & ~int(Qt::TextWordWrap)) | Qt::TextSingleLine, text);
    else
      into.drawText(box, flags(), text);
  };
  // These frames bypass the kept pixels even for a recurring item, as a copy of a passing number
  // would hardly be used again.
  if (text != shown()) {
    // Counting: a new text every frame.
    painter.save();
    draw(painter);
    painter.restore();
    return;
  }
  // The prefix keeps this key apart from that of a plain text item with the same words, whose
  // lines are drawn by paintTextLines().
  paintText(painter, QStringLiteral("count ") + text, font().resolve(host()->font()), color, draw);
}

}  // namespace brivel
