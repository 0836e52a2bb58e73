// Leaves of a layout that the layout's widget paints itself: each is sized and placed exactly as a
// widget with the same hints, limits and size policy would be, without being one. A card that
// shows a dozen static labels and tiles then costs one widget for them instead of a dozen, each of
// which Qt would polish against the style sheet, show and paint on its own.
#pragma once

#include <QHash>
#include <QList>
#include <QLayoutItem>
#include <QRect>
#include <QSizePolicy>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/painted_layer.h"

class QPainter;

namespace brivel {

struct AppIconBoxStyle;

// Paints `text` into `box` as an AppText of `maxLines` lines does, in `font` with the painter's pen
// and direction: one line cut with an ellipsis unless its measured `advance` fits, else wrapped
// lines whose last is cut.
void paintTextLines(QPainter& painter, const QRect& box, const QString& text, const QFont& font, int maxLines, Qt::Alignment alignment,
                    qreal advance);
// A text wrapped as paintTextLines wraps it, shaped once: laid out again at each new width (and
// once on a single line for its advance) from the same glyphs.
class WrappedTextLayout {
 public:
  // `alignment`: the side the lines sit on (leading or centred), and top.
  WrappedTextLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction, Qt::Alignment alignment);
  // The text's advance on one unbounded line, as font metrics give it.
  qreal advance();
  // Paints into `box` as paintTextLines(painter, box, text, font, maxLines, alignment, 0) does,
  // in the painter's pen (the font is set by the caller).
  void paint(QPainter& painter, const QRect& box, int maxLines);

 private:
  void layOut(int width, int maxLines);

  QString text_;
  QFontMetricsF metrics_;
  Qt::Alignment align_;
  QTextLayout layout_;
  std::optional<qreal> advance_;
  int width_ = -1;
  int maxLines_ = -1;
  bool cut_ = false;
  QString lastShown_;
};

// Paints an icon tile into `rect` as AppIconBox does.
void paintAppIconBox(QPainter& painter, const QRect& rect, AppIcon icon, AdaptiveColor color, const AppIconBoxStyle& style);

// For the event() of a widget that paints itself from the theme's colours and fonts, which the
// app's style sheet never styles: takes its polish (true) without matching the sheet against it
// and walking its parents for sheets of their own, a good part of what a card costs to build.
// Under a widget with a style sheet of its own the widget is polished as usual.
bool skipStyleSheetPolish(QWidget* widget, QEvent* event);

class PaintedItem : public QLayoutItem {
 public:
  // `host` is the widget that paints the item (its direction decides the horizontal alignment).
  PaintedItem(const QWidget* host, QSizePolicy policy, Qt::Alignment alignment = {});

  void setFixedSize(QSize size);
  // Drops the sizes kept (the hints changed).
  void invalidate() override;

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  QSize maximumSize() const override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override { return policy_.hasHeightForWidth(); }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QRect geometry() const override { return rect_; }
  bool isEmpty() const override { return false; }

  // Paints the item at geometry(), in the host's coordinates.
  virtual void paint(QPainter& painter) const = 0;

 protected:
  // What the widget would answer.
  virtual QSize hint() const { return {-1, -1}; }
  virtual QSize minimumHint() const { return {-1, -1}; }
  virtual int heightAt(int) const { return -1; }
  const QWidget* host() const { return host_; }

 private:
  // The layout asks for the three sizes many times a pass; they are kept, as a widget's item keeps them.
  void keepSizes() const;

  const QWidget* host_;
  QSizePolicy policy_;
  QSize minSize_{0, 0};
  QSize maxSize_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  QRect rect_;
  mutable bool kept_ = false;
  mutable QSize keptHint_;
  mutable QSize keptMinimum_;
  mutable QSize keptMaximum_;
};

// A box of a fixed size painted by a function given its rectangle (an icon tile).
class PaintedBoxItem : public PaintedItem {
 public:
  PaintedBoxItem(const QWidget* host, QSize size, std::function<void(QPainter&, const QRect&)> paint, Qt::Alignment alignment = {});
  void paint(QPainter& painter) const override { paint_(painter, geometry()); }

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
};

// A text in an app text style measured and painted as an AppText of `maxLines` lines.
class PaintedTextItem : public PaintedItem {
 public:
  PaintedTextItem(const QWidget* host, const QString& text, AppTextStyle style, int maxLines = 1);

  // The text as given (before its digits are made Persian).
  QString text() const { return text_; }
  // Where the lines sit in the item's box, as AppText::setAlignment (leading, centred vertically).
  void setTextAlignment(Qt::Alignment alignment) { textAlignment_ = alignment; }
  // A text that recurs over the same ground (a card's caption, a status or a service shown on many
  // cards of a list) is copied from the pixels it made there last time (paintOverKeptGround);
  // others are drawn each time.
  void setRecurring(bool recurring) { recurring_ = recurring; }
  void paint(QPainter& painter) const override;

 protected:
  QSize hint() const override;
  QSize minimumHint() const override;
  int heightAt(int width) const override;
  int flags() const;
  const QFont& font() const { return font_; }
  const AppTextStyle& style() const { return style_; }
  bool recurring() const { return recurring_; }
  // Paints `draw` through paintOverKeptGround when the item recurs, under a key naming `text` and
  // what the item paints it with; else draws it.
  void paintText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const std::function<void(QPainter&)>& draw) const;
  // The text as painted and measured: its digits made Persian.
  const QString& shown() const { return shown_; }

 private:
  QString text_;
  QString shown_;
  AppTextStyle style_;
  QFont font_;
  int maxLines_;
  Qt::Alignment textAlignment_ = Qt::AlignLeading | Qt::AlignVCenter;
  bool recurring_ = false;
  mutable KeptKey keptKey_;
  // Of font_, shared by the items of one text style: cards repeat their captions and chip texts.
  QHash<QString, qreal>* advances_;
  mutable QSize hint_;
  mutable QSize minimumHint_;
  mutable int hfwWidth_ = -1;
  mutable int hfwHeight_ = 0;
};

// A widget of `policy` whose layout holds painted items (a tile's caption and amount), as one
// painted item: sized by its layout as that widget is (hint, minimum, height for width), it lays the
// layout out in its own box and paints `ground` under the items. Owns the layout.
class PaintedLayoutItem : public PaintedItem {
 public:
  PaintedLayoutItem(const QWidget* host, QSizePolicy policy, QLayout* layout, std::function<void(QPainter&, const QRect&)> ground);
  ~PaintedLayoutItem() override;

  // Appends `item` to the layout; it is painted with this item.
  void add(PaintedItem* item);

  bool hasHeightForWidth() const override;
  void invalidate() override;
  void setGeometry(const QRect& rect) override;
  void paint(QPainter& painter) const override;

 protected:
  QSize hint() const override;
  QSize minimumHint() const override;
  int heightAt(int width) const override;

 private:
  QLayout* layout_;
  std::function<void(QPainter&, const QRect&)> ground_;
  QList<PaintedItem*> items_;  // owned by the layout
};

// A sentence whose numbers count up, as AnimatedNumberText shows it (free wrapping, leading and
// vertically centred), painted at the share of the count that `eased` gives (0 to 1). It is measured
// as a text item at its final text, so the layout around it stays put while it counts.
class PaintedCountItem : public PaintedTextItem {
 public:
  PaintedCountItem(const QWidget* host, const QString& text, AppTextStyle style, std::function<qreal()> eased);

  // Whether any number of the text counts.
  bool counts() const { return counts_; }
  // The text as on screen now (digits made Persian).
  QString shownText() const;
  void paint(QPainter& painter) const override;

 private:
  QList<NumberRun> runs_;
  std::function<qreal()> eased_;
  bool counts_;
};

}  // namespace brivel
