// The message list every chat of the app shows: a model of plain items and one painted view that
// lays out and paints only the messages in sight. Heights are measured when a message first comes
// into sight and kept per width; the rest are estimated from their text's length, so opening,
// appending and prepending cost the same whatever the conversation's length.
//
// The view keeps the reader's place: a message in sight stays where it is when older ones go
// above or heights are measured, and a view standing at the end follows the newest. The user's
// own messages sit at the start side (the right, in Persian), a day separator stands before the
// first message of each day, pictures load in their fixed boxes (nothing moves when they come),
// a message's text is selected by mouse and copied, and the keyboard moves between messages.
#pragma once

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

// One message as the view shows it; each chat fills these from its own records.
struct ChatItem {
  qint64 id = 0;
  bool mine = false;
  // A centred muted line without a bubble (a notice of the system).
  bool system = false;
  // The quoted message, two lines at most.
  QString reply;
  // Shown only when they are web addresses: a message's attachment is the other side's word.
  QStringList pictures;
  // Lines before the text: a picture still being made, a voice message.
  QStringList notes;
  QString text;
  // Invalid: no time and no day separator.
  QDateTime time;

  bool operator==(const ChatItem&) const = default;
};

// How a chat looks; the defaults are the reserve chat's.
struct ChatViewStyle {
  AdaptiveColor mineFill = AppColors::brand;
  AdaptiveColor mineInk = AppColors::onBrand;
  AdaptiveColor mineTime = AppColors::onBrand.withOpacity(0.7);
  AdaptiveColor theirsTime = AppColors::textPrimary.withOpacity(0.7);
  AppTextStyle text = AppTextStyles::size12;
  int radius = AppRadius::lg;
  int pictureSide = 200;
  // 0: three quarters of the view, at least 160 px.
  int maxBubbleWidth = 0;
  // The list paints no background, so a backdrop behind it shows through.
  bool seeThrough = false;
};

// The shown messages, oldest first. Ids are unique.
class ChatMessageModel : public QObject {
  Q_OBJECT
 public:
  explicit ChatMessageModel(QObject* parent = nullptr) : QObject(parent) {}

  const QList<ChatItem>& items() const { return items_; }
  int size() const { return int(items_.size()); }
  // -1 when not held.
  int indexOf(qint64 id) const;

  void setItems(QList<ChatItem> items);
  void append(const QList<ChatItem>& items);
  void prepend(const QList<ChatItem>& items);

 Q_SIGNALS:
  // Before the items change: views note their place among the old ones.
  void aboutToReset();
  void reset();
  void appended(int count);
  void prepended(int count);

 private:
  QList<ChatItem> items_;
  // Position by id: a message's index is its value less `origin_`.
  mutable QHash<qint64, int> index_;
  mutable int origin_ = 0;
  mutable bool indexed_ = false;
};

class ChatMessageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Within this many pixels of the end the view counts as standing there (and follows).
  static constexpr int kAtEndSlack = 4;
  static inline const QString kCopy = QStringLiteral("کپی");
  static inline const QString kAccessibleName = QStringLiteral("پیام\u200cها");

  ChatMessageView(ChatMessageModel* model, ChatViewStyle style = {}, QWidget* parent = nullptr);
  ~ChatMessageView() override;

  ChatMessageModel* model() const { return model_; }
  const ChatViewStyle& chatStyle() const { return style_; }

  // A widget above the first message (an "older messages" button); it scrolls with the list.
  void setHeader(QWidget* header);
  QWidget* header() const { return header_; }
  void setHeaderVisible(bool visible);

  // Where the message's bubble (its system line) is, in the viewport's coordinates; measured
  // first if it was not. Empty for an unknown id.
  QRect bubbleRect(qint64 id);
  // The first message of a day carries its separator; empty when there is none.
  QRect separatorRect(qint64 id);
  QString separatorText(qint64 id) const;
  bool atEnd() const;
  void scrollToEnd();
  // Brings the message into sight (its top at the view's top when it was above).
  void scrollToItem(qint64 id);

  // The message the keyboard is on (-1: none) and its text for screen readers.
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // The selected part of a message's text; empty when nothing is selected.
  QString selectedText() const;
  qint64 selectedId() const { return selection_.id; }
  void selectText(qint64 id, int start, int end);
  void clearSelection();
  // Puts the selection (else the current message's whole text) on the clipboard.
  void copy();

  // The picture at `address` is in (it loaded); false while it loads or after a failure.
  bool pictureShown(const QString& address) const;
  // What a screen reader says for message `index`: the reply, notes, a picture, the text, the
  // date and time.
  QString spokenText(int index) const;
  // Layouts held for painting: the messages in sight and a few around them.
  int heldLayouts() const { return int(layouts_.size()); }
  int contentHeight() const { return contentHeight_; }

 Q_SIGNALS:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Layout;
  struct Anchor {
    qint64 id = 0;
    int offset = 0;  // the bubble's top below the view's top
  };
  struct Selection {
    qint64 id = 0;
    int start = 0;
    int end = 0;
  };

  void onAboutToReset();
  void onReset();
  void onAppended(int count);
  void onPrepended(int count);
  // Heights of the messages in sight measured, the anchor kept (or the end followed), the
  // scroll bar set; repeated while measuring moves what is in sight.
  void settle(const std::optional<Anchor>& anchor);
  std::optional<Anchor> anchorNow();
  void syncBar();
  void rebuildTops();
  int estimate(int index) const;
  int bubbleLimit() const;
  int headerHeight() const;
  // The top of the list's content in the viewport (few messages stand at the bottom).
  int contentTopInViewport() const;
  int indexAtContentY(int y) const;
  std::pair<int, int> rangeInSight() const;
  const Layout& layoutFor(int index);
  void dropLayoutsOutside(int first, int last);
  void requestPicture(const QString& address);
  void announceCurrent();
  // The message and text position under a viewport point; position -1 off the text.
  std::pair<int, int> textHit(const QPoint& point);
  QRect itemRectInViewport(int index);

  QPointer<ChatMessageModel> model_;
  ChatViewStyle style_;
  // Line spacings of the text, the small (reply, time, system) and the notes' styles.
  qreal textLine_ = 0;
  qreal smallLine_ = 0;
  qreal noteLine_ = 0;
  QWidget* header_ = nullptr;
  bool headerShown_ = true;
  // Per message: its height (measured or estimated) and the width it was measured at (0: an
  // estimate); `tops_` its top in the content, rebuilt when heights change.
  std::vector<int> heights_;
  std::vector<int> measuredAt_;
  std::vector<int> tops_;
  bool topsDirty_ = true;
  int contentHeight_ = 0;
  int scrollTop_ = 0;
  bool following_ = true;
  bool syncing_ = false;
  QHash<qint64, std::shared_ptr<Layout>> layouts_;
  int layoutWidth_ = 0;
  QSet<QString> loading_;
  int current_ = -1;
  Selection selection_;
  // Noted before a reset: the place among the old messages and the heights measured.
  std::optional<Anchor> resetAnchor_;
  QHash<qint64, int> resetHeights_;
  friend class ChatMessageAccessible;
  // Screen readers' interfaces of the messages they asked about, by message id.
  mutable QHash<qint64, unsigned> accessibleItems_;
  qint64 resetCurrent_ = 0;
  bool selecting_ = false;
  int selectionPivot_ = 0;
};

}  // namespace brivel
