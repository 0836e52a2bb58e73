/*
 * Keeps chat messages in a model with an id index and paints them as bubbles in a scrolled
 * viewport, with no widget per message. Every row has a height, first estimated, then measured
 * when the row is laid out; the running sum of heights gives the row tops, and these with the
 * scroll offset place what is painted, hit or read out. Changes to the list, size, header or
 * scroll position end in settle, which holds either the end or an anchored message in place. Code
 * that changes heights_ has to mark topsDirty_, and rebuildTops has to run before tops_ is read
 * again.
 */
#include "app/core/reserves/presentation/chat/chat_message_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A quoted reply stops after this many lines; chatLayText makes no more, so the rest of the quote
// is not painted.
constexpr int kChatReplyLines = 2;
constexpr int kChatMinBubbleLimit = 160;
constexpr int kChatLineStep = 40;
// Layouts kept beyond those in sight, so a short scroll back paints without re-shaping.
constexpr int kChatSpareLayouts = 24;

const AppTextStyle& chatSmall() { return AppTextStyles::size11; }

// Lines advance by the font's own spacing, as AppText's do.
qreal chatLineSpacing(const AppTextStyle& style) { return std::ceil(QFontMetricsF(style.font()).lineSpacing()); }

// A message without a valid time gets no separator. One that has a time gets it when it is first,
// when the message before has no time to compare with, or when the dates differ: 23:50 followed by
// 00:10 starts a new day, though only twenty minutes have passed.
bool chatNeedsSeparator(const QList<ChatItem>& items, int index) {
  const ChatItem& item = items[index];
  if (!item.time.isValid()) return false;
  if (index == 0 || !items[index - 1].time.isValid()) return true;
  return items[index - 1].time.date() != item.time.date();
}

// Measured at the first call and kept for the life of the process, so estimates, layouts and
// painting share one number.
int chatPillHeight() {
  static const int height = int(chatLineSpacing(chatSmall())) + 2 * AppSpacing::xxs;
  return height;
}

// The separator's share of an item's height: the pill with room above and below.
int chatSeparatorBlock() { return AppSpacing::xs + chatPillHeight() + AppSpacing::xs + AppSpacing::sm; }

QString chatSeparatorText(const QDateTime& time) { return toPersianDigits(formatJalali(time.toString(Qt::ISODate))); }

// Lays `text` out in lines of `width`, `lineSpacing` apart, at most `maxLines` (0: all). Its
// lines' widest natural width goes to `natural`, the height to `height`.
std::unique_ptr<QTextLayout> chatLayText(const QString& text, const QFont& font, qreal lineSpacing, int width, Qt::LayoutDirection direction,
                                         int maxLines, qreal& natural, int& height) {
  QString shown = text;
  // QTextLayout breaks at a line separator, not at a newline. One character replaces one, so a
  // cursor position in the layout is also a position in the message's own text, which selection
  // and copying rely on.
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_unique<QTextLayout>(shown, font);
  // Lines are placed by hand at the reading direction's start of `width`: the bubble's edge.
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  // Breaks inside a word only when the word does not fit on a line, so a long unbroken string
  // cannot run out of the bubble.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // Keeps the shaped glyphs after the layout ends, so a repaint does not shape the text again.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal y = 0;
  natural = 0;
  // The limit is checked before a line is made: with maxLines 2 a longer text ends after its
  // second line, and the height counts two lines only.
  while (maxLines == 0 || layout->lineCount() < maxLines) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const qreal lineNatural = line.naturalTextWidth();
    line.setPosition(QPointF(direction == Qt::RightToLeft ? width - lineNatural : 0, y));
    natural = std::max(natural, lineNatural);
    y += lineSpacing;
  }
  layout->endLayout();
  height = int(std::ceil(y));
  return layout;
}

}  // namespace

// --- The model --------------------------------------------------------------------------------

int ChatMessageModel::indexOf(qint64 id) const {
  // The index is built at the first lookup after a reset and then kept up to date by append and
  // prepend. It stores row plus origin_, not the bare row, so the origin has to be taken off
  // again. An unknown id gives -1.
  if (!indexed_) {
    index_.clear();
    index_.reserve(items_.size());
    origin_ = 0;
    for (int i = 0; i < int(items_.size()); ++i) index_.insert(items_[i].id, i);
    indexed_ = true;
  }
  const auto found = index_.constFind(id);
  return found == index_.constEnd() ? -1 : *found - origin_;
}

// aboutToReset goes out while the old items are still held, because the view reads its anchor,
// measured heights and current message from them. The index is only marked stale here; the next
// indexOf makes it again.
void ChatMessageModel::setItems(QList<ChatItem> items) {
  Q_EMIT aboutToReset();
  items_ = std::move(items);
  indexed_ = false;
  Q_EMIT reset();
}

void ChatMessageModel::append(const QList<ChatItem>& items) {
  if (items.isEmpty()) return;
  // Runs before items_ grows, so its size is still the row of the first new item. Without a built
  // index there is nothing to keep up, as the next lookup builds all of it.
  if (indexed_)
    for (int i = 0; i < int(items.size()); ++i) index_.insert(items[i].id, int(items_.size()) + i + origin_);
  items_.append(items);
  Q_EMIT appended(int(items.size()));
}

void ChatMessageModel::prepend(const QList<ChatItem>& items) {
  if (items.isEmpty()) return;
  // One at a time from the last: a list grows at its front without moving what it holds, and
  // the index moves its origin instead of being made again.
  for (auto it = items.crbegin(); it != items.crend(); ++it) items_.prepend(*it);
  if (indexed_) {
    // Moving the origin shifts all old rows without touching their entries. With origin 0 and
    // three new items the origin becomes -3 and the new ones are stored as -3, -2 and -1; the old
    // first row, stored as 0, now reads 0 - (-3) = 3.
    origin_ -= int(items.size());
    for (int i = 0; i < int(items.size()); ++i) index_.insert(items[i].id, i + origin_);
  }
  Q_EMIT prepended(int(items.size()));
}

// --- One laid-out message -----------------------------------------------------------------------

struct ChatMessageView::Layout {
  // The viewport width it was laid out for; layoutFor reuses a cached layout only while this still
  // matches.
  int width = 0;
  // The whole row: separator, bubble and the gap below, so rows stack by adding their heights.
  int height = 0;
  int separator = 0;  // its block's height; 0: none
  QString separatorText;
  bool system = false;
  bool mine = false;
  QRect bubble;  // x in the viewport, y from the item's top
  std::unique_ptr<QTextLayout> reply;
  QRect replyBox;  // from the bubble's top left, as the parts below
  QPoint replyAt;
  std::vector<std::pair<QRect, QString>> pictures;
  std::unique_ptr<QTextLayout> notes;
  QPoint notesAt;
  // Null for a bubble without text; a system message has one even when its text is empty.
  std::unique_ptr<QTextLayout> text;
  QPoint textAt;
  QString time;
  QRect timeBox;
};

// --- For screen readers: the list and one item a message -------------------------------------

class ChatMessageItemAccessible : public QAccessibleInterface {
 public:
  // Holds the message's id and not its row, so it stays with the same message when older ones are
  // put in front. Once the id has left the model, isValid turns false.
  ChatMessageItemAccessible(ChatMessageView* view, qint64 id) : view_(view), id_(id) {}

  bool isValid() const override { return view_ && view_->model() && view_->model()->indexOf(id_) >= 0; }
  // A message is no QObject, so Qt cannot tie this interface's life to one; the view deletes it by
  // its registered id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    return view_->spokenText(view_->model()->indexOf(id_));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // bubbleRect lays the message out when needed, so a message far out of sight also gives a
    // rectangle; it is in viewport coordinates and is mapped to the screen here.
    const QRect local = view_->bubbleRect(id_);
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const int index = view_->model()->indexOf(id_);
    s.focusable = true;
    s.selectable = true;
    // Keyboard focus belongs to the view as a whole; a message counts as focused when it is the
    // current one of a view that has the focus.
    s.focused = view_->hasFocus() && index == view_->currentIndex();
    s.selected = index == view_->currentIndex();
    s.offscreen = !view_->bubbleRect(id_).intersects(view_->viewport()->rect());
    return s;
  }

 private:
  QPointer<ChatMessageView> view_;
  qint64 id_;
};

// Presents the view to screen readers as a list with a child for each row. Child interfaces are
// made on first request and remembered by message id in accessibleItems_, so asking again gives
// the same one, also after its row has moved.
class ChatMessageAccessible : public QAccessibleWidget {
 public:
  explicit ChatMessageAccessible(ChatMessageView* view) : QAccessibleWidget(view, QAccessible::List) {}

  ChatMessageView* list() const { return static_cast<ChatMessageView*>(widget()); }
  int childCount() const override { return list()->model() ? list()->model()->size() : 0; }
  QAccessibleInterface* child(int index) const override {
    ChatMessageView* view = list();
    if (!view->model() || index < 0 || index >= view->model()->size()) return nullptr;
    const qint64 id = view->model()->items()[index].id;
    if (const auto found = view->accessibleItems_.constFind(id); found != view->accessibleItems_.constEnd())
      return QAccessible::accessibleInterface(*found);
    const QAccessible::Id made = QAccessible::registerAccessibleInterface(new ChatMessageItemAccessible(view, id));
    view->accessibleItems_.insert(id, made);
    return QAccessible::accessibleInterface(made);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Goes from the interface to its registered id, from there to the message id and then to the
    // row it has now. An interface not made by this list gives -1, and so does one whose message
    // is gone.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (auto it = list()->accessibleItems_.cbegin(); it != list()->accessibleItems_.cend(); ++it)
      if (*it == id) return list()->model()->indexOf(it.key());
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    const int current = list()->currentIndex();
    return current >= 0 ? child(current) : nullptr;
  }
};

// Qt asks each installed factory with a class name and an object; a null answer lets it go on to
// the next factory or to a base class.
QAccessibleInterface* chatAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("brivel::ChatMessageView") && object && object->isWidgetType())
    return new ChatMessageAccessible(static_cast<ChatMessageView*>(object));
  return nullptr;
}

// --- The view -----------------------------------------------------------------------------------

ChatMessageView::ChatMessageView(ChatMessageModel* model, ChatViewStyle style, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), style_(style) {
  // A static's initialiser runs once, so the factory is installed with the first view and not
  // again for later ones.
  static const bool factory = (QAccessible::installFactory(chatAccessibleFactory), true);
  Q_UNUSED(factory);
  setObjectName(QStringLiteral("chatMessageView"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(kAccessibleName);
  viewport()->setCursor(Qt::IBeamCursor);
  if (style_.seeThrough) {
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
  }
  verticalScrollBar()->setSingleStep(kChatLineStep);
  // The line advances are measured once and used by both estimate and layoutFor, so the two agree
  // on how tall a line is.
  textLine_ = chatLineSpacing(style_.text);
  smallLine_ = chatLineSpacing(chatSmall());
  noteLine_ = chatLineSpacing(AppTextStyles::size12);
  connect(model_, &ChatMessageModel::aboutToReset, this, &ChatMessageView::onAboutToReset);
  connect(model_, &ChatMessageModel::reset, this, &ChatMessageView::onReset);
  connect(model_, &ChatMessageModel::appended, this, &ChatMessageView::onAppended);
  connect(model_, &ChatMessageModel::prepended, this, &ChatMessageView::onPrepended);
  // The model may already hold messages; this gives each a height and places the list as a reset
  // would.
  onReset();
}

// The item interfaces were registered by hand and have no object whose end would remove them, so
// they are deleted here.
ChatMessageView::~ChatMessageView() {
  for (const unsigned id : std::as_const(accessibleItems_)) QAccessible::deleteAccessibleInterface(id);
}

// The header becomes a child of the viewport, which then owns it; settle places it in viewport
// coordinates so that it scrolls with the messages.
void ChatMessageView::setHeader(QWidget* header) {
  header_ = header;
  header_->setParent(viewport());
  header_->show();
  topsDirty_ = true;
  settle(anchorNow());
}

void ChatMessageView::setHeaderVisible(bool visible) {
  if (headerShown_ == visible) return;
  // Taken before the flag changes: the anchor has to record where the messages stand with the old
  // header height, so settle can put them back there.
  const std::optional<Anchor> anchor = anchorNow();
  headerShown_ = visible;
  if (header_) header_->setVisible(visible);
  topsDirty_ = true;
  settle(anchor);
}

// Includes the gap below the header. Without a header, or while it is hidden, this is 0 and the
// messages take its room.
int ChatMessageView::headerHeight() const {
  if (!header_ || !headerShown_) return 0;
  return header_->sizeHint().height() + AppSpacing::sm;
}

// The style's own maximum comes first, else three quarters of the viewport but not under 160: a
// viewport of 400 gives 300, one of 200 gives 160 instead of 150. Either is then held to the
// viewport less its side margins, and to at least 1 so that later divisions and line widths stay
// positive.
int ChatMessageView::bubbleLimit() const {
  const int width = viewport()->width() - 2 * AppSpacing::lg;
  const int limit = style_.maxBubbleWidth > 0 ? style_.maxBubbleWidth : std::max(kChatMinBubbleLimit, viewport()->width() * 3 / 4);
  return std::max(1, std::min(limit, width));
}

// An estimate from the text's length, for messages not yet in sight: close enough that the
// scroll bar is about right, and corrected without a jump once measured.
int ChatMessageView::estimate(int index) const {
  const ChatItem& item = model_->items()[index];
  const QList<ChatItem>& items = model_->items();
  int height = chatNeedsSeparator(items, index) ? chatSeparatorBlock() : 0;
  // Takes a character to be 0.45 of the font's pixel size wide on average; a 16 pixel font gives
  // 7.2.
  const qreal averageChar = style_.text.pixelSize * 0.45;
  const int inner = std::max(1, bubbleLimit() - 2 * AppSpacing::md);
  // Wrapped lines plus explicit breaks, at least one. At 7.2 a character and 300 inside, 100
  // characters need 720 / 300 = 2.4, so 3 lines; with two newlines in the text the result is 5.
  const auto lines = [&](const QString& text, qreal charWidth) {
    return std::max<qsizetype>(1, qsizetype(std::ceil(text.size() * charWidth / inner)) + text.count(QLatin1Char('\n')));
  };
  if (item.system) {
    const int width = std::max(1, viewport()->width() - 2 * AppSpacing::lg);
    const qsizetype n = std::max<qsizetype>(1, qsizetype(std::ceil(item.text.size() * chatSmall().pixelSize * 0.45 / width)));
    return height + 2 * AppSpacing::xs + int(n * smallLine_) + AppSpacing::sm;
  }
  int parts = 0;
  int body = 0;
  if (!item.reply.isEmpty()) {
    body += 2 * AppSpacing::xs + int(std::min<qsizetype>(kChatReplyLines, lines(item.reply, chatSmall().pixelSize * 0.45)) * smallLine_);
    ++parts;
  }
  // An address that fails this test takes no room, here as in layoutFor.
  for (const QString& address : item.pictures)
    if (isReservePictureAddress(address)) {
      body += std::min(style_.pictureSide, inner);
      ++parts;
    }
  for (const QString& note : item.notes) {
    body += int(lines(note, averageChar) * noteLine_);
    ++parts;
  }
  if (!item.text.isEmpty()) {
    body += int(lines(item.text, averageChar) * textLine_);
    ++parts;
  }
  if (item.time.isValid()) {
    body += int(std::ceil(smallLine_));
    ++parts;
  }
  // Gaps lie between the parts only, one fewer than there are parts; the outer max covers a
  // message with none. The last term is the gap to the next row.
  return height + 2 * AppSpacing::sm + body + std::max(0, parts - 1) * AppSpacing::xs + AppSpacing::sm;
}

// Returns the row's layout, making it when none is cached for this id and width. Making one has
// side effects: it asks for missing pictures, stores the measured height and may mark topsDirty_,
// so callers that need the row's place call rebuildTops afterwards. The index must be a valid row
// with heights_ already sized to the model. The reference lasts until the layout leaves layouts_;
// growth of the hash does not move it.
const ChatMessageView::Layout& ChatMessageView::layoutFor(int index) {
  const ChatItem& item = model_->items()[index];
  const int viewWidth = viewport()->width();
  if (const auto found = layouts_.constFind(item.id); found != layouts_.constEnd() && (*found)->width == viewWidth) return **found;
  auto made = std::make_shared<Layout>();
  Layout& l = *made;
  l.width = viewWidth;
  l.system = item.system;
  l.mine = item.mine;
  const Qt::LayoutDirection direction = layoutDirection();
  if (chatNeedsSeparator(model_->items(), index)) {
    l.separator = chatSeparatorBlock();
    l.separatorText = chatSeparatorText(item.time);
  }
  qreal natural = 0;
  int h = 0;
  if (item.system) {
    const int width = std::max(1, viewWidth - 2 * AppSpacing::lg);
    l.text = chatLayText(item.text, chatSmall().font(), smallLine_, width, direction, 0, natural, h);
    l.bubble = QRect(AppSpacing::lg, l.separator, width, h + 2 * AppSpacing::xs);
    l.textAt = QPoint(0, AppSpacing::xs);
    l.height = l.separator + l.bubble.height() + AppSpacing::sm;
  } else {
    const int limit = bubbleLimit();
    const int inner = std::max(1, limit - 2 * AppSpacing::md);
    int y = AppSpacing::sm;
    qreal widest = 0;
    bool first = true;
    // Stacks the parts: puts a gap before each one but the first, moves y past the part and
    // returns the part's top. Calling it in another order would reorder the bubble.
    const auto advance = [&](int height) {
      if (!first) y += AppSpacing::xs;
      first = false;
      const int top = y;
      y += height;
      return top;
    };
    if (!item.reply.isEmpty()) {
      qreal n = 0;
      int rh = 0;
      l.reply = chatLayText(item.reply, chatSmall().font(), smallLine_, inner - 2 * AppSpacing::sm, direction, kChatReplyLines, n, rh);
      const int top = advance(rh + 2 * AppSpacing::xs);
      l.replyBox = QRect(0, top, 0, rh + 2 * AppSpacing::xs);  // as wide as the bubble's inside
      l.replyAt = QPoint(AppSpacing::sm, top + AppSpacing::xs);
      widest = std::max(widest, n + 2 * AppSpacing::sm);
    }
    const int side = std::min(style_.pictureSide, inner);
    for (const QString& address : item.pictures) {
      if (!isReservePictureAddress(address)) continue;
      const int top = advance(side);
      l.pictures.emplace_back(QRect(0, top, side, side), address);
      widest = std::max<qreal>(widest, side);
      // Asked for when the message is laid out. The square is reserved at once, so a picture that
      // arrives later moves nothing.
      if (!cachedReservePicture(address)) requestPicture(address);
    }
    if (!item.notes.isEmpty()) {
      qreal n = 0;
      int nh = 0;
      l.notes = chatLayText(item.notes.join(QLatin1Char('\n')), AppTextStyles::size12.font(), noteLine_, inner, direction, 0, n, nh);
      l.notesAt = QPoint(0, advance(nh));
      widest = std::max(widest, n);
    }
    if (!item.text.isEmpty()) {
      qreal n = 0;
      int th = 0;
      l.text = chatLayText(item.text, style_.text.font(), textLine_, inner, direction, 0, n, th);
      l.textAt = QPoint(0, advance(th));
      widest = std::max(widest, n);
    }
    if (item.time.isValid()) {
      l.time = toPersianDigits(item.time.toString(QStringLiteral("HH:mm")));
      const QFontMetricsF metrics(chatSmall().font());
      const int th = int(std::ceil(smallLine_));
      l.timeBox = QRect(0, advance(th), int(std::ceil(metrics.horizontalAdvance(l.time))), th);
      widest = std::max<qreal>(widest, l.timeBox.width());
    }
    y += AppSpacing::sm;
    // The bubble shrinks to its widest part: parts 80 and 120 wide with 300 available give an
    // inner width of 120.
    const int innerWidth = std::min(inner, int(std::ceil(widest)));
    const int bubbleWidth = innerWidth + 2 * AppSpacing::md;
    // The user's own at the start side of the reading direction: the right in Persian.
    const bool atRight = item.mine == (direction == Qt::RightToLeft);
    // Messages of others go to the opposite side: on the left in right-to-left, on the right in
    // left-to-right.
    const int x = atRight ? viewWidth - AppSpacing::lg - bubbleWidth : AppSpacing::lg;
    l.bubble = QRect(x, l.separator, bubbleWidth, y);
    // Parts sit inside the padding, flush with the reading direction's start.
    const int innerLeft = AppSpacing::md;
    const int innerRight = bubbleWidth - AppSpacing::md;
    const bool rtl = direction == Qt::RightToLeft;
    // A laid-out text is aligned within the full inner width; its box is moved so that edge
    // meets the bubble's start.
    const int textX = rtl ? innerRight - inner : innerLeft;
    if (l.reply) {
      // Moving the left edge of a QRect changes its width, so the width has to be set after it.
      l.replyBox.setLeft(innerLeft);
      l.replyBox.setWidth(innerWidth);
      // The quote was laid out narrower than the inside by the padding on both sides, so this
      // shift leaves that padding free at the box's start edge in either direction.
      l.replyAt.setX((rtl ? innerRight - inner : innerLeft) + AppSpacing::sm);
    }
    for (auto& [box, address] : l.pictures) box.moveLeft(rtl ? innerRight - box.width() : innerLeft);
    // In right-to-left textX may be negative. With 300 laid out and a bubble 100 wide inside, it
    // is the padding less 200, while the widest line starts at x 200 in its layout; together they
    // land exactly at the padding.
    l.notesAt.setX(textX);
    l.textAt.setX(textX);
    l.timeBox.moveLeft(rtl ? innerRight - l.timeBox.width() : innerLeft);
    l.height = l.separator + y + AppSpacing::sm;
  }
  // The measured height replaces the estimate. If it differs, the rows below have moved and their
  // tops are stale.
  if (heights_[index] != l.height) {
    heights_[index] = l.height;
    topsDirty_ = true;
  }
  measuredAt_[index] = viewWidth;
  layoutWidth_ = viewWidth;
  return **layouts_.insert(item.id, std::move(made));
}

void ChatMessageView::dropLayoutsOutside(int first, int last) {
  // Nothing is dropped until the cache exceeds the rows in sight by the spare count, so small
  // scrolls do not erase and remake layouts. With rows 50 to 59 in sight up to 34 layouts are
  // kept; beyond that only rows 38 to 71 stay.
  if (layouts_.size() <= (last - first + 1) + kChatSpareLayouts) return;
  const QList<ChatItem>& items = model_->items();
  QSet<qint64> keep;
  const int from = std::max(0, first - kChatSpareLayouts / 2);
  const int to = std::min(int(items.size()) - 1, last + kChatSpareLayouts / 2);
  for (int i = from; i <= to; ++i) keep.insert(items[i].id);
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (keep.contains(it.key()))
      ++it;
    else
      it = layouts_.erase(it);
  }
}

void ChatMessageView::requestPicture(const QString& address) {
  // One request at a time for an address: the same picture may be in several messages, and a
  // message may be laid out again while its picture is loading.
  if (loading_.contains(address)) return;
  loading_.insert(address);
  QPointer<ChatMessageView> self(this);
  loadReservePicture(address, this, [self, address](const QImage&) {
    // The load may outlast the view. The image itself is not taken here, since painting looks it
    // up in the cache; with the address out of loading_, a later layout may ask again if the cache
    // still lacks it.
    if (!self) return;
    self->loading_.remove(address);
    // The box keeps its size: only its inside is painted again.
    self->viewport()->update();
  });
}

bool ChatMessageView::pictureShown(const QString& address) const { return cachedReservePicture(address) != nullptr; }

void ChatMessageView::rebuildTops() {
  // Sums the heights into row tops, below the top margin and header. From a start of 30, heights
  // 50 and 70 give tops 30 and 80 and an end at 150. Costs a pass over all rows, so it runs only
  // after a change.
  if (!topsDirty_) return;
  const int n = int(heights_.size());
  tops_.resize(n);
  int y = AppSpacing::lg + headerHeight();
  for (int i = 0; i < n; ++i) {
    tops_[i] = y;
    y += heights_[i];
  }
  // Each row's height includes the gap to the next; the last row has no next, so its gap is taken
  // off again.
  contentHeight_ = y + AppSpacing::lg - (n > 0 ? AppSpacing::sm : 0);
  topsDirty_ = false;
}

// The viewport y of the content's start. Content shorter than the view rests at the bottom: 200 in
// a view of 600 starts at 400. Longer content starts above the view by the scroll offset.
int ChatMessageView::contentTopInViewport() const { return std::max(0, viewport()->height() - contentHeight_) - scrollTop_; }

// Finds the last row whose top is at or above y, which works because tops_ is ascending. With tops
// 10, 60 and 130, y 100 gives row 1. A y above the first row gives row 0, one below the end gives
// the last row, and an empty list gives -1.
int ChatMessageView::indexAtContentY(int y) const {
  if (tops_.empty()) return -1;
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
  return std::max(0, int(it - tops_.begin()) - 1);
}

// Both ends are inclusive. An empty list gives {0, -1}, so a loop from first to last does not run.
std::pair<int, int> ChatMessageView::rangeInSight() const {
  if (tops_.empty()) return {0, -1};
  const int top = -contentTopInViewport();
  const int first = indexAtContentY(top);
  const int last = indexAtContentY(top + viewport()->height());
  return {first, last};
}

std::optional<ChatMessageView::Anchor> ChatMessageView::anchorNow() {
  // While the model has changed and heights_ has not yet followed, the rows do not match and there
  // is no anchor to take.
  if (!model_ || heights_.empty() || int(heights_.size()) != model_->size()) return std::nullopt;
  rebuildTops();
  const auto [first, last] = rangeInSight();
  if (first > last) return std::nullopt;
  // The first message whose bubble starts in sight, else the one over the view's top.
  int pick = first;
  for (int i = first; i <= last; ++i) {
    const int separator = chatNeedsSeparator(model_->items(), i) ? chatSeparatorBlock() : 0;
    if (contentTopInViewport() + tops_[i] + separator >= 0) {
      pick = i;
      break;
    }
  }
  const int separator = chatNeedsSeparator(model_->items(), pick) ? chatSeparatorBlock() : 0;
  // The offset is that of the bubble and not of the row, so a separator that appears or goes above
  // the message does not move the bubble itself.
  return Anchor{model_->items()[pick].id, contentTopInViewport() + tops_[pick] + separator};
}

// Places the list and measures what comes into sight. While following_ is set the end is held and
// the anchor ignored; else the anchored message is put back at its offset; with neither, or when
// its id is gone, the old scroll offset stays. The result is clamped to the content in all cases.
void ChatMessageView::settle(const std::optional<Anchor>& anchor) {
  if (!model_) return;
  const int viewHeight = viewport()->height();
  // Measuring can change heights and so bring other rows into sight, hence the passes. Following
  // the end with content 1000 in a view of 400 gives offset 600; if a row in sight proves 40
  // taller, the next pass gives 640. It stops when no height changed, and after eight passes at
  // the latest.
  for (int pass = 0; pass < 8; ++pass) {
    rebuildTops();
    const int maxTop = std::max(0, contentHeight_ - viewHeight);
    if (following_) {
      scrollTop_ = maxTop;
    } else if (anchor) {
      const int index = model_->indexOf(anchor->id);
      if (index >= 0) {
        const int separator = chatNeedsSeparator(model_->items(), index) ? chatSeparatorBlock() : 0;
        scrollTop_ = std::max(0, viewHeight - contentHeight_) + tops_[index] + separator - anchor->offset;
      }
    }
    scrollTop_ = std::clamp(scrollTop_, 0, maxTop);
    const auto [first, last] = rangeInSight();
    bool moved = false;
    for (int i = std::max(0, first); i <= last; ++i) {
      const int before = heights_[i];
      layoutFor(i);
      moved = moved || heights_[i] != before;
    }
    if (!moved) break;
  }
  rebuildTops();
  const auto [first, last] = rangeInSight();
  dropLayoutsOutside(std::max(0, first), last);
  syncBar();
  // Placed last, once the content's start is final, so the header moves together with the messages
  // below it.
  if (header_ && headerShown_) header_->setGeometry(AppSpacing::lg, contentTopInViewport() + AppSpacing::lg, viewport()->width() - 2 * AppSpacing::lg, header_->sizeHint().height());
  viewport()->update();
}

void ChatMessageView::syncBar() {
  // Setting the range and value makes the scroll area call scrollContentsBy; without the flag that
  // would take the half-updated bar for a scroll by the user and start settle again.
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setValue(scrollTop_);
  syncing_ = false;
}

void ChatMessageView::scrollContentsBy(int, int) {
  if (syncing_) return;
  QScrollBar* bar = verticalScrollBar();
  // The offset is taken over before the anchor is read, so the anchor describes the new position.
  // Scrolling to within the slack of the end turns following on, and scrolling further away turns
  // it off.
  scrollTop_ = bar->value();
  following_ = bar->maximum() - scrollTop_ <= kAtEndSlack;
  settle(anchorNow());
}

bool ChatMessageView::atEnd() const { return following_; }

// Stays in force after the call: later messages keep the view at the end until a scroll turns
// following off.
void ChatMessageView::scrollToEnd() {
  following_ = true;
  settle(std::nullopt);
}

void ChatMessageView::scrollToItem(qint64 id) {
  const int index = model_ ? model_->indexOf(id) : -1;
  if (index < 0) return;
  const QRect rect = itemRectInViewport(index);
  // A row already wholly in sight is left where it is.
  if (rect.top() >= 0 && rect.bottom() <= viewport()->height()) return;
  // Has to be off before settle, which would otherwise hold the end and ignore the anchor. It is
  // worked out again below from where the bar came to rest.
  following_ = false;
  // A row above the view, or too tall for it, is aligned at the top; one below it is aligned at
  // the bottom. A row 100 high in a view of 400 comes to 300 less the small gap.
  const int offset = rect.top() < 0 || rect.height() > viewport()->height() ? AppSpacing::sm : viewport()->height() - rect.height() - AppSpacing::sm;
  const int separator = layoutFor(index).separator;
  // The anchor counts to the bubble, while the offset above is the row's, so the separator is
  // added.
  settle(Anchor{id, offset + separator});
  following_ = verticalScrollBar()->maximum() - scrollTop_ <= kAtEndSlack;
}

QRect ChatMessageView::itemRectInViewport(int index) {
  // Laid out first and the tops rebuilt after it, because measuring may change the heights that
  // the tops are summed from. bubbleRect and separatorRect keep the same order.
  const Layout& l = layoutFor(index);
  rebuildTops();
  return QRect(0, contentTopInViewport() + tops_[index], viewport()->width(), l.height);
}

QRect ChatMessageView::bubbleRect(qint64 id) {
  const int index = model_ ? model_->indexOf(id) : -1;
  if (index < 0) return {};
  const Layout& l = layoutFor(index);
  rebuildTops();
  return l.bubble.translated(0, contentTopInViewport() + tops_[index]);
}

QRect ChatMessageView::separatorRect(qint64 id) {
  const int index = model_ ? model_->indexOf(id) : -1;
  // An unknown id gives a null rectangle, and so does a message without a separator.
  if (index < 0) return {};
  const Layout& l = layoutFor(index);
  if (!l.separator) return {};
  rebuildTops();
  return QRect(0, contentTopInViewport() + tops_[index] + AppSpacing::xs, viewport()->width(), chatPillHeight());
}

QString ChatMessageView::separatorText(qint64 id) const {
  const int index = model_ ? model_->indexOf(id) : -1;
  if (index < 0 || !chatNeedsSeparator(model_->items(), index)) return {};
  return chatSeparatorText(model_->items()[index].time);
}

// --- Changes of the list --------------------------------------------------------------------

void ChatMessageView::onAboutToReset() {
  // Heights measured before are kept for the messages still held; changed ones are measured
  // again when they come into sight (their layouts are dropped).
  resetHeights_.clear();
  // Only measured heights are carried over, and only when they belong to the present width.
  if (layoutWidth_ == viewport()->width())
    for (auto it = layouts_.cbegin(); it != layouts_.cend(); ++it) resetHeights_.insert(it.key(), (*it)->height);
  resetAnchor_ = following_ ? std::nullopt : anchorNow();
  // 0 stands for no current message, as it does in the selection's id.
  resetCurrent_ = current_ >= 0 && current_ < model_->size() ? model_->items()[current_].id : 0;
}

void ChatMessageView::onReset() {
  // Rebuilds all per-row state for the new items. Layouts go even for ids that remain, as their
  // content may differ, but a height known from before is a better start than an estimate. Heights
  // have to be complete before settle, which reads and corrects them by row.
  const QHash<qint64, int> known = std::exchange(resetHeights_, {});
  const std::optional<Anchor> anchor = std::exchange(resetAnchor_, std::nullopt);
  layouts_.clear();
  const int n = model_ ? model_->size() : 0;
  heights_.assign(n, 0);
  measuredAt_.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const auto found = known.constFind(model_->items()[i].id);
    heights_[i] = found != known.constEnd() ? *found : estimate(i);
  }
  topsDirty_ = true;
  // The current message is found again by id, since its row may have changed; it becomes -1 when
  // the message is gone.
  current_ = resetCurrent_ ? model_->indexOf(resetCurrent_) : -1;
  if (selection_.id && model_ && model_->indexOf(selection_.id) < 0) selection_ = {};
  settle(anchor);
}

void ChatMessageView::onAppended(int count) {
  const int n = model_->size();
  // The new heights go in before the anchor is taken below, because anchorNow gives none while the
  // row counts differ.
  for (int i = n - count; i < n; ++i) {
    heights_.push_back(estimate(i));
    measuredAt_.push_back(0);
  }
  topsDirty_ = true;
  // Below the old ones: those in sight keep their indices.
  settle(following_ ? std::nullopt : anchorNow());
}

void ChatMessageView::onPrepended(int count) {
  // The anchor is found among the old messages, now `count` further down.
  std::optional<Anchor> anchor;
  // Worked out by hand: the model already holds the new rows while heights_ and tops_ still
  // describe the old ones, so anchorNow would refuse. Old row 3 is row 23 of the model after 20
  // were put in front.
  if (!heights_.empty()) {
    rebuildTops();
    const auto [first, last] = rangeInSight();
    int pick = std::max(0, first);
    const auto oldSeparator = [&](int i) {
      // Before the change the first one had a separator when it had a time.
      if (i == 0) return model_->items()[count].time.isValid() ? chatSeparatorBlock() : 0;
      return chatNeedsSeparator(model_->items(), i + count) ? chatSeparatorBlock() : 0;
    };
    for (int i = std::max(0, first); i <= last; ++i)
      if (contentTopInViewport() + tops_[i] + oldSeparator(i) >= 0) {
        pick = i;
        break;
      }
    anchor = Anchor{model_->items()[pick + count].id, contentTopInViewport() + tops_[pick] + oldSeparator(pick)};
  }
  // Only now are the old rows moved down in heights_ and measuredAt_; the anchor above needed
  // their old places.
  std::vector<int> heights(count);
  for (int i = 0; i < count; ++i) heights[i] = estimate(i);
  heights_.insert(heights_.begin(), heights.begin(), heights.end());
  measuredAt_.insert(measuredAt_.begin(), count, 0);
  // The old first message may have lost its separator: it is laid out again.
  if (count < int(heights_.size())) {
    layouts_.remove(model_->items()[count].id);
    heights_[count] = estimate(count);
  }
  // The current message stays the same one, so its row moves down with it.
  if (current_ >= 0) current_ += count;
  topsDirty_ = true;
  following_ = following_ && !anchor;
  settle(anchor);
}

void ChatMessageView::resizeEvent(QResizeEvent* event) {
  // Taken before the layouts are dropped, while the tops still come from the old heights.
  const std::optional<Anchor> anchor = following_ ? std::nullopt : anchorNow();
  QAbstractScrollArea::resizeEvent(event);
  // Line breaks depend on the width alone, so a change of height keeps the layouts.
  if (layoutWidth_ != viewport()->width()) {
    layouts_.clear();
    // The heights measured at the old width stand in until each is measured again.
    std::fill(measuredAt_.begin(), measuredAt_.end(), 0);
  }
  topsDirty_ = true;
  settle(anchor);
}

// --- Painting -------------------------------------------------------------------------------

void ChatMessageView::paintEvent(QPaintEvent* event) {
  if (!model_ || model_->size() == 0) return;
  rebuildTops();
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  p.setLayoutDirection(layoutDirection());
  const auto [first, last] = rangeInSight();
  const QRect dirty = event->rect();
  const bool focused = hasFocus();
  const QColor selectionFill = palette().color(QPalette::Highlight);
  const QColor selectionInk = palette().color(QPalette::HighlightedText);
  // Settle has measured the rows in sight, so layoutFor normally answers from the cache here.
  for (int i = std::max(0, first); i <= last; ++i) {
    const ChatItem& item = model_->items()[i];
    const Layout& l = layoutFor(i);
    const int top = contentTopInViewport() + tops_[i];
    // Rows outside the area to repaint are skipped; the test uses the whole row, separator
    // included.
    if (top > dirty.bottom() || top + l.height < dirty.top()) continue;
    if (l.separator) {
      const QFontMetricsF metrics(chatSmall().font());
      const int w = int(std::ceil(metrics.horizontalAdvance(l.separatorText))) + 2 * AppSpacing::md;
      const QRectF pill((viewport()->width() - w) / 2.0, top + AppSpacing::xs, w, chatPillHeight());
      p.setPen(Qt::NoPen);
      p.setBrush(atOpacity(AppColors::textSecondary, 0.14));
      p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
      p.setFont(chatSmall().font());
      p.setPen(QColor(AppColors::textSecondary));
      p.drawText(pill, Qt::AlignCenter, l.separatorText);
    }
    const QRect bubble = l.bubble.translated(0, top);
    QList<QTextLayout::FormatRange> selected;
    if (selection_.id == item.id && selection_.start != selection_.end) {
      QTextLayout::FormatRange range;
      // A drag may run backwards, so start can be the larger: from 12 to 5 the range begins at 5
      // and is 7 long.
      range.start = std::min(selection_.start, selection_.end);
      range.length = std::abs(selection_.end - selection_.start);
      range.format.setBackground(selectionFill);
      range.format.setForeground(selectionInk);
      selected.append(range);
    }
    if (l.system) {
      p.setPen(QColor(AppColors::textMuted));
      l.text->draw(&p, bubble.topLeft() + l.textAt, selected);
    } else {
      // Half a pixel inwards keeps the one pixel outline within the box and on pixel centres.
      const QRectF box = QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5);
      if (l.mine) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(style_.mineFill));
      } else {
        p.setPen(QPen(QColor(AppColors::border), 1));
        p.setBrush(QColor(AppColors::surface));
      }
      p.drawRoundedRect(box, style_.radius, style_.radius);
      const QColor ink = l.mine ? QColor(style_.mineInk) : QColor(AppColors::textPrimary);
      const QPoint origin = bubble.topLeft();
      if (l.reply) {
        const QRectF quote = QRectF(l.replyBox.translated(origin)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor(AppColors::outline), 0));
        p.setBrush(atOpacity(l.mine ? QColor(AppColors::onBrand) : QColor(AppColors::brand), 0.14));
        p.drawRoundedRect(quote, AppRadius::sm, AppRadius::sm);
        // The quote is clipped to its box; the clip has to be undone before the pictures and text
        // below it are drawn.
        p.save();
        p.setClipRect(quote);
        p.setPen(ink);
        l.reply->draw(&p, origin + l.replyAt);
        p.restore();
      }
      for (const auto& [rect, address] : l.pictures) {
        // Null until the picture is in the cache; an empty image then goes to the painter for the
        // reserved square.
        const QImage* picture = cachedReservePicture(address);
        paintReservePicture(p, QRectF(rect.translated(origin)).adjusted(0.5, 0.5, -0.5, -0.5), picture ? *picture : QImage(), {}, false);
      }
      p.setPen(ink);
      if (l.notes) l.notes->draw(&p, origin + l.notesAt);
      if (l.text) l.text->draw(&p, origin + l.textAt, selected);
      if (!l.time.isEmpty()) {
        p.setFont(chatSmall().font());
        p.setPen(QColor(l.mine ? style_.mineTime : style_.theirsTime));
        p.drawText(l.timeBox.translated(origin), Qt::AlignVCenter | Qt::AlignLeading, l.time);
      }
    }
    // The ring lies two pixels outside the bubble, and its radius grows by the same two so that
    // the corners run parallel.
    if (focused && i == current_) {
      p.setPen(QPen(QColor(AppColors::brand), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(bubble).adjusted(-2, -2, 2, 2), style_.radius + 2, style_.radius + 2);
    }
  }
}

void ChatMessageView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Direction and font are fixed into a layout's lines and positions but are not part of what
  // layoutFor compares, so the cached layouts have to be dropped or they would be painted as
  // before.
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
    layouts_.clear();
    settle(anchorNow());
  }
}

bool ChatMessageView::viewportEvent(QEvent* event) {
  // The header's own size may change (its label): the list below it moves with it.
  if (event->type() == QEvent::LayoutRequest) {
    topsDirty_ = true;
    settle(following_ ? std::nullopt : anchorNow());
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- Keyboard, selection and copy ------------------------------------------------------------

void ChatMessageView::setCurrentIndex(int index) {
  if (!model_ || model_->size() == 0) return;
  // Clamped, so a step past either end stays on the first or last message and returns at the next
  // line without another announcement or signal.
  index = std::clamp(index, 0, model_->size() - 1);
  if (index == current_) return;
  current_ = index;
  scrollToItem(model_->items()[index].id);
  viewport()->update();
  announceCurrent();
  Q_EMIT currentChanged(index);
}

// Reads the parts in the order they stand in the bubble. Pictures are named once however many
// there are, empty parts are left out, and an index out of range gives an empty text.
QString ChatMessageView::spokenText(int index) const {
  if (!model_ || index < 0 || index >= model_->size()) return {};
  const ChatItem& item = model_->items()[index];
  QStringList parts;
  if (!item.reply.isEmpty()) parts.append(QStringLiteral("در پاسخ به: ") + item.reply);
  parts.append(item.notes);
  if (!item.pictures.isEmpty()) parts.append(QStringLiteral("تصویر"));
  if (!item.text.isEmpty()) parts.append(item.text);
  if (item.time.isValid()) parts.append(formatJalaliDateTime(item.time));
  return parts.join(QStringLiteral("، "));
}

void ChatMessageView::announceCurrent() {
  if (!model_ || current_ < 0 || current_ >= model_->size()) return;
  // The description is set even without focus, so it is ready when the focus comes. The focus
  // event is sent only while the view has it, with the row as child number to match the list
  // interface's children.
  setAccessibleDescription(spokenText(current_));
  QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&changed);
  if (hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
  }
}

QString ChatMessageView::selectedText() const {
  if (!model_ || !selection_.id || selection_.start == selection_.end) return {};
  const int index = model_->indexOf(selection_.id);
  if (index < 0) return {};
  const QString& text = model_->items()[index].text;
  // The ends may be in either order, and a reset can leave a shorter text under the same id, so
  // both are ordered and held to the text's length: 12 and 5 in a text of 8 give 5 to 8.
  const int from = std::clamp(std::min(selection_.start, selection_.end), 0, int(text.size()));
  const int to = std::clamp(std::max(selection_.start, selection_.end), 0, int(text.size()));
  return text.mid(from, to - from);
}

// Takes the positions as given; selectedText holds them to the text when it reads them.
void ChatMessageView::selectText(qint64 id, int start, int end) {
  selection_ = Selection{id, start, end};
  viewport()->update();
}

void ChatMessageView::clearSelection() {
  if (!selection_.id) return;
  selection_ = {};
  viewport()->update();
}

void ChatMessageView::copy() {
  QString text = selectedText();
  // Without a selection the whole text of the current message is taken. Reply, notes and time are
  // not copied, and an empty text leaves the clipboard as it was.
  if (text.isEmpty() && model_ && current_ >= 0 && current_ < model_->size()) text = model_->items()[current_].text;
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ChatMessageView::keyPressEvent(QKeyEvent* event) {
  if (!model_ || model_->size() == 0) return QAbstractScrollArea::keyPressEvent(event);
  if (event->matches(QKeySequence::Copy)) {
    copy();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    // Selects within the current message only, as a selection belongs to a single id.
    if (current_ >= 0) selectText(model_->items()[current_].id, 0, int(model_->items()[current_].text.size()));
    return;
  }
  const auto [first, last] = rangeInSight();
  const int n = model_->size();
  switch (event->key()) {
    case Qt::Key_Up:
      // With no current message both arrow keys start at the last row in sight.
      setCurrentIndex(current_ < 0 ? last : current_ - 1);
      return;
    case Qt::Key_Down:
      setCurrentIndex(current_ < 0 ? last : current_ + 1);
      return;
    case Qt::Key_PageUp:
      // The bar moves at once and scrollContentsBy updates the offset, so the range has to be read
      // anew after it; the one taken above is from before the move.
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
      setCurrentIndex(rangeInSight().first);
      return;
    case Qt::Key_PageDown:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
      setCurrentIndex(rangeInSight().second);
      return;
    case Qt::Key_Home:
      setCurrentIndex(0);
      return;
    case Qt::Key_End:
      setCurrentIndex(n - 1);
      // Needed as well: setCurrentIndex returns early if the last row is already current, and it
      // does not turn following on by itself in that case.
      scrollToEnd();
      return;
    case Qt::Key_Escape:
      // Escape is used up only when there is a selection to clear; otherwise it goes on to the
      // base class.
      if (selection_.id) {
        clearSelection();
        return;
      }
      break;
    default:
      break;
  }
  Q_UNUSED(first);
  QAbstractScrollArea::keyPressEvent(event);
}

// Gives the row and the cursor position in its text for a viewport point. {-1, -1} means no bubble
// was hit, and {row, -1} a bubble without text.
std::pair<int, int> ChatMessageView::textHit(const QPoint& point) {
  if (!model_ || model_->size() == 0) return {-1, -1};
  rebuildTops();
  const int index = indexAtContentY(point.y() - contentTopInViewport());
  if (index < 0) return {-1, -1};
  const Layout& l = layoutFor(index);
  const QRect bubble = l.bubble.translated(0, contentTopInViewport() + tops_[index]);
  if (!bubble.contains(point) || !l.text) return {bubble.contains(point) ? index : -1, -1};
  const QPointF local = QPointF(point - bubble.topLeft() - l.textAt);
  for (int i = 0; i < l.text->lineCount(); ++i) {
    const QTextLine line = l.text->lineAt(i);
    // The first line whose lower edge is below the point wins, and the last line takes the rest. A
    // point in the bubble above the text, on a picture for example, thus gives a position in the
    // first line, and one on the time a position in the last.
    if (local.y() < line.y() + line.height() || i == l.text->lineCount() - 1) return {index, line.xToCursor(local.x())};
  }
  return {index, -1};
}

void ChatMessageView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const auto [index, position] = textHit(event->position().toPoint());
  // Set directly and not through setCurrentIndex, which would scroll the list under the pointer.
  if (index >= 0 && index != current_) {
    current_ = index;
    announceCurrent();
    Q_EMIT currentChanged(index);
  }
  if (position >= 0) {
    // Both ends start at the pressed position, which counts as no selection until the mouse moves.
    // The pivot stays put while the other end follows the pointer.
    selectionPivot_ = position;
    selection_ = Selection{model_->items()[index].id, position, position};
    selecting_ = true;
  } else {
    selection_ = {};
  }
  viewport()->update();
}

void ChatMessageView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !model_) return;
  const int index = model_->indexOf(selection_.id);
  if (index < 0) return;
  const Layout& l = layoutFor(index);
  if (!l.text) return;
  rebuildTops();
  // Held to its message: past its first or last line the selection runs to the text's end.
  const QPoint point = event->position().toPoint();
  const QRect bubble = l.bubble.translated(0, contentTopInViewport() + tops_[index]);
  const QPointF local = QPointF(point - bubble.topLeft() - l.textAt);
  int position = selectionPivot_;
  const int lines = l.text->lineCount();
  if (lines > 0) {
    // Above the text the moving end is 0: a drag begun at position 7 and taken over the top
    // selects the first seven characters.
    if (local.y() < 0) {
      position = 0;
    } else if (local.y() > l.text->lineAt(lines - 1).y() + l.text->lineAt(lines - 1).height()) {
      position = int(model_->items()[index].text.size());
    } else {
      for (int i = 0; i < lines; ++i) {
        const QTextLine line = l.text->lineAt(i);
        if (local.y() < line.y() + line.height() || i == lines - 1) {
          position = line.xToCursor(local.x());
          break;
        }
      }
    }
  }
  selection_.start = selectionPivot_;
  selection_.end = position;
  viewport()->update();
}

void ChatMessageView::mouseReleaseEvent(QMouseEvent* event) {
  selecting_ = false;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void ChatMessageView::mouseDoubleClickEvent(QMouseEvent* event) {
  // selecting_ is not set here, so moving the mouse with the button still down does not cut the
  // selection short.
  const auto [index, position] = textHit(event->position().toPoint());
  if (index < 0 || position < 0) return;
  // The whole message: its text is what is usually wanted.
  selectText(model_->items()[index].id, 0, int(model_->items()[index].text.size()));
}

void ChatMessageView::contextMenuEvent(QContextMenuEvent* event) {
  const auto [index, position] = textHit(event->pos());
  // Made current first, so that copy can fall back to this message's text when nothing is
  // selected.
  if (index >= 0 && index != current_) {
    current_ = index;
    announceCurrent();
  }
  // No menu outside a bubble or for a message without text, as copying is all it offers.
  if (index < 0 || model_->items()[index].text.isEmpty()) return;
  QMenu menu(this);
  QAction* copyAction = menu.addAction(kCopy);
  connect(copyAction, &QAction::triggered, this, &ChatMessageView::copy);
  menu.exec(event->globalPos());
  Q_UNUSED(position);
}

void ChatMessageView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Gives the keyboard a starting point: the last row in sight, which needs no scrolling.
  if (current_ < 0 && model_ && model_->size() > 0) {
    current_ = rangeInSight().second;
    Q_EMIT currentChanged(current_);
  }
  announceCurrent();
  viewport()->update();
}

void ChatMessageView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Takes away the ring round the current message, which is painted only while the view has the
  // focus.
  viewport()->update();
}

}  // namespace brivel
