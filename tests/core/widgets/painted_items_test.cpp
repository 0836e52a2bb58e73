// Painted layout items stand in for widgets: the same places, sizes and pixels as the AppText
// labels and fixed tiles they replace, and the chips and tiles that paint their labels look like
// the ones with label widgets.
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/text_measure.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

// Builds the same content twice, once by the reference route and once by the painted or kept one,
// and demands equal geometry and exactly equal images. For layout items, two hosts under the
// fixture's window are resized together, events are processed, and then hints, rectangles and
// grabs are compared. For text lines, layers and icons, both routes draw on identical images
// through drawnOn, and the kept route usually runs twice so that making a picture and reusing it
// are both covered. Theme and application style sheet are shared state, so the tests that vary
// them set them before building widgets.
class PaintedItemsTest : public test::WidgetTest {};

// Fills itself with the same plain red as the painted box in Host, so a pixel difference between
// the two can only come from place or size.
class RedSquare : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// One entry of a Host column. Whether the text is empty also decides where the leaf goes: a square
// goes into the outer row, a text into the column beside it. A square ignores the style and the
// line count.
struct Leaf {
  QString text;  // empty: a fixed 36 px square
  AppTextStyle style;
  int lines;
  // Given to addWidget for a widget but set on the item itself for a painted leaf, so both ways of
  // passing an alignment have to lead to the same place.
  Qt::Alignment align;
};

// A row of a square and a column of texts, as cards are laid out; `painted` decides whether the
// leaves are widgets or items painted by the host.
class Host : public QWidget {
 public:
  Host(const QList<Leaf>& column, bool painted) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    for (const Leaf& leaf : column) {
      // Kept as a plain QLayout because both branches below share it; adding a widget with an
      // alignment needs the QBoxLayout interface, hence the cast there.
      QLayout* into = leaf.text.isEmpty() ? static_cast<QLayout*>(row) : texts;
      if (!painted) {
        QWidget* w = nullptr;
        if (leaf.text.isEmpty()) {
          w = new RedSquare;
          w->setFixedSize(36, 36);
        } else {
          w = new AppText(leaf.text, leaf.style, leaf.lines);
        }
        leaves_.append(w);
        if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addWidget(w, 0, leaf.align);
        continue;
      }
      PaintedItem* item = nullptr;
      if (leaf.text.isEmpty()) {
        item = new PaintedBoxItem(this, QSize(36, 36), [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::red); }, leaf.align);
      } else {
        item = new PaintedTextItem(this, leaf.text, leaf.style, leaf.lines);
        item->setAlignment(leaf.align);
      }
      items_.append(item);
      // The layout takes ownership of the item; items_ only remembers it for painting and for
      // reading its place.
      into->addItem(item);
    }
    // The column joins the row last, after any square, and this call is what reparents the label
    // widgets collected in it to the host. The stretch of 1 gives the texts the width the square
    // leaves: at 260 px that is 260 - 16 (margins) - 8 (spacing) - 36 = 200 px.
    row->addLayout(texts, 1);
  }
  // Only one of the two lists is filled in a given host, and it follows the order of the column,
  // so the results of a widget host and a painted host can be compared entry by entry. Both kinds
  // of geometry are in the host's coordinates.
  QList<QRect> places() const {
    QList<QRect> out;
    for (const QWidget* w : leaves_) out.append(w->geometry());
    for (const PaintedItem* i : items_) out.append(i->geometry());
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // With widgets as leaves the list is empty and the host paints nothing of its own.
    for (const PaintedItem* i : std::as_const(items_)) i->paint(painter);
  }

 private:
  QList<QWidget*> leaves_;
  QList<PaintedItem*> items_;
};

TEST_F(PaintedItemsTest, TakeThePlacesAndPixelsOfTheWidgetsTheyReplace) {
  const QString longText = QStringLiteral("آرایش و شستشوی کامل با خشک کردن، کوتاه کردن ناخن و تمیز کردن گوش‌ها");
  // The first case pins the square to the top and the second gives it no alignment, where a layout
  // centres a fixed-size widget in the height of the row. The last case has no square, so the
  // column has the whole row, and its first text carries the alignment instead.
  const QList<QList<Leaf>> cases = {
      {{QString(), {}, 0, Qt::AlignTop}, {QStringLiteral("مریم احمدی"), AppTextStyles::size14.c(AppColors::textPrimary), 1, {}},
       {QStringLiteral("رزرو #۳۱۰۸"), AppTextStyles::size12.c(AppColors::textMuted), 1, {}}},
      {{QString(), {}, 0, {}}, {longText, AppTextStyles::size13.c(AppColors::textPrimary), 2, {}},
       {QStringLiteral("شستشوی کامل"), AppTextStyles::size12.c(AppColors::textSecondary), 2, {}}},
      {{QStringLiteral("در مرکز"), AppTextStyles::size11.c(AppColors::success), 1, Qt::AlignTop}, {longText, AppTextStyles::size12, 0, {}}},
  };
  for (int c = 0; c < cases.size(); ++c) {
    Host widgets(cases[c], false);
    Host painted(cases[c], true);
    for (Host* h : {&widgets, &painted}) {
      // setParent hides a widget, so show has to come after it. The hosts live on the stack and
      // leave the window's children when they are destroyed at the end of each case, before the
      // window itself goes.
      h->setParent(&window_);
      h->show();
    }
    window_.show();
    for (const int width : {420, 260, 140}) {
      SCOPED_TRACE(testing::Message() << "case " << c << " at " << width);
      // Stops the test on a mismatch, because the height given to both hosts below is taken from
      // the widget host alone.
      ASSERT_EQ(painted.heightForWidth(width), widgets.heightForWidth(width));
      EXPECT_EQ(painted.sizeHint(), widgets.sizeHint());
      EXPECT_EQ(painted.minimumSizeHint(), widgets.minimumSizeHint());
      // A host whose square alone sets the height needs 36 + 8 + 8 = 52 px, so the floor of 60
      // leaves spare height that both hosts must share out in the same way.
      const int height = std::max(widgets.heightForWidth(width), 60);
      widgets.resize(width, height);
      painted.resize(width, height);
      // Lets pending layout work run before the rectangles are read.
      QApplication::processEvents();
      EXPECT_EQ(painted.places(), widgets.places());
      EXPECT_EQ(painted.grab().toImage(), widgets.grab().toImage());
    }
  }
}

TEST_F(PaintedItemsTest, ChipsAndTilesThatPaintTheirLabelsLookLikeTheOnesWithLabelWidgets) {
  for (const bool light : {true, false}) {
    setLight(light);
    const QString label = QStringLiteral("۱۴۰۵/۰۹/۳۰ | ۱۴:۰۰");
    auto* chip = show(new AppInfoChip(AppIcon::calendar, label, AppColors::info));
    auto* paintedChip = show(AppInfoChip::painted(AppIcon::calendar, label, AppColors::info));
    // A painted chip has no label widget to hand out, so callers of labelText must expect null
    // from it. The painted tile, by contrast, still reports its amount like the other one.
    EXPECT_EQ(paintedChip->labelText(), nullptr);
    auto* tile = show(new AppMoneyTile(QStringLiteral("پرداختی"), QStringLiteral("۱۰۰٬۰۰۰"), AppColors::success, QStringLiteral("تومان")),
                      QSize(180, 60));
    auto* paintedTile =
        show(AppMoneyTile::painted(QStringLiteral("پرداختی"), QStringLiteral("۱۰۰٬۰۰۰"), AppColors::success, QStringLiteral("تومان")), QSize(180, 60));
    EXPECT_EQ(paintedTile->amountText(), tile->amountText());
    const std::pair<QWidget*, QWidget*> pairs[] = {{chip, paintedChip}, {tile, paintedTile}};
    for (const auto& [widget, painted] : pairs) {
      SCOPED_TRACE(testing::Message() << widget->metaObject()->className() << (light ? " light" : " dark"));
      EXPECT_EQ(painted->sizeHint(), widget->sizeHint());
      // Narrowed below their hint the labels are cut the same way.
      for (const int width : {widget->sizeHint().width(), widget->sizeHint().width() / 2}) {
        widget->resize(width, widget->height());
        // The painted one takes the reference widget's height as well, so both images have the
        // same size even if the two were first shown at different heights.
        painted->resize(width, widget->height());
        QApplication::processEvents();
        EXPECT_EQ(painted->grab().toImage(), widget->grab().toImage()) << width;
      }
    }
    // Both themes build their own four widgets, so these go before the next round starts.
    for (QWidget* w : std::initializer_list<QWidget*>{chip, paintedChip, tile, paintedTile}) delete w;
  }
}

// A badge and money tiles in a row, as a reservation card shows them: widgets, or items the row's
// widget paints. The amounts count when the row is shown.
class MoneyRow : public QWidget {
 public:
  MoneyRow(bool painted, const QString& badge) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (painted) {
      // The item carries its alignment from construction, while the widget below gets the same one
      // from addWidget.
      items_.append(statusBadgeItem(this, badge, AppColors::warning, Qt::AlignTop));
      row->addItem(items_.last());
    } else {
      row->addWidget(new StatusBadge(badge, AppColors::warning), 0, Qt::AlignTop);
    }
    const std::tuple<QString, QString, AdaptiveColor> tiles[] = {{QStringLiteral("مبلغ"), QStringLiteral("۴۵۰٬۰۰۰"), AppColors::brand},
                                                                {QStringLiteral("پرداختی"), QStringLiteral("۱۰۰٬۰۰۰"), AppColors::success},
                                                                {QStringLiteral("مانده"), QStringLiteral("۳۵۰٬۰۰۰"), AppColors::warning}};
    for (const auto& [label, amount, color] : tiles) {
      if (!painted) {
        row->addWidget(AppMoneyTile::painted(label, amount, color, QStringLiteral("تومان")));
        continue;
      }
      PaintedCountItem* count = nullptr;
      // The callback reads eased_ anew on each call, so a test moves the count by writing that
      // field. The tile hands its counting part back through the last argument; it is kept in
      // counts_ only so that tests can reach it, and the row never deletes it.
      items_.append(moneyTileItem(this, label, amount, color, QStringLiteral("تومان"), [this] { return eased_; }, &count));
      counts_.append(count);
      row->addItem(items_.last());
      // Applies to the item just added: the badge is at index 0, so the tiles get their stretch at
      // 1, 2 and 3. The widget tiles above are added without one, and the comparison of places
      // checks that both rows still divide the width alike.
      row->setStretch(row->count() - 1, 1);
    }
  }
  QList<QRect> places() const {
    QList<QRect> out;
    // Direct children only, so that widgets nested inside a badge or tile don't add rectangles the
    // painted row has no counterpart for.
    for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) out.append(w->geometry());
    for (const PaintedItem* i : items_) out.append(i->geometry());
    return out;
  }
  // Share of the amounts shown, from 0 to 1. It starts at 1, the finished count, so rows compared
  // with widgets show their full amounts without any further step.
  qreal eased_ = 1;
  QList<PaintedCountItem*> counts_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const PaintedItem* i : std::as_const(items_)) i->paint(painter);
  }

 private:
  QList<PaintedItem*> items_;
};

TEST_F(PaintedItemsTest, BadgesAndMoneyTilesAsItemsTakeThePlacesAndPixelsOfTheirWidgets) {
  for (const bool light : {true, false}) {
    setLight(light);
    for (const QString& badge : {QStringLiteral("پیش‌پرداخت شده"), QString()}) {
      MoneyRow widgets(false, badge);
      MoneyRow painted(true, badge);
      for (MoneyRow* row : {&widgets, &painted}) {
        row->setParent(&window_);
        row->show();
      }
      window_.show();
      QApplication::processEvents();
      // Down to widths where the amounts wrap and the tiles hold less than they ask for.
      for (const int width : {560, 330, 200}) {
        SCOPED_TRACE(testing::Message() << (light ? "light" : "dark") << " at " << width << " badge " << badge.size());
        ASSERT_EQ(painted.heightForWidth(width), widgets.heightForWidth(width));
        EXPECT_EQ(painted.sizeHint(), widgets.sizeHint());
        EXPECT_EQ(painted.minimumSizeHint(), widgets.minimumSizeHint());
        // No floor here, unlike the Host test: the row gets exactly the height it asks for, so an
        // item that needs more than it reports would show in the image.
        const int height = widgets.heightForWidth(width);
        widgets.resize(width, height);
        painted.resize(width, height);
        QApplication::processEvents();
        EXPECT_EQ(painted.places(), widgets.places());
        EXPECT_EQ(painted.grab().toImage(), widgets.grab().toImage());
      }
    }
  }
}

// Badge items shape each label once per font: labels in two styles, asked again, keep the sizes
// of their widgets (a size kept for one font never answers for another).
TEST_F(PaintedItemsTest, BadgeItemsTakeTheSizeOfTheirWidgetInEveryStyle) {
  StatusBadgeStyle large;
  large.text = AppTextStyles::size14;
  QWidget host;
  // The first round meets each label and font for the first time, and the second asks for sizes
  // already worked out. Within a round the same labels come up at both sizes, so a size remembered
  // by label alone would fail at the second style.
  for (const int round : {1, 2}) {
    for (const StatusBadgeStyle& style : {StatusBadgeStyle{}, large}) {
      for (const QString& label : {QStringLiteral("فعال"), QStringLiteral("غیرفعال"), QStringLiteral("اطلاعات وضعیت دریافت نشده"), QString()}) {
        // The item is put in no layout, so the test owns it. It is destroyed before the host it
        // was made for.
        const std::unique_ptr<PaintedBoxItem> item(statusBadgeItem(&host, label, AppColors::success, {}, style));
        const StatusBadge widget(label, AppColors::success, style);
        EXPECT_EQ(item->sizeHint(), widget.sizeHint()) << "round " << round << " size " << style.text.pixelSize << " " << label.toStdString();
      }
    }
  }
}

TEST_F(PaintedItemsTest, APaintedCountShowsItsShareAndKeepsTheRoomOfItsFinalText) {
  MoneyRow row(true, QStringLiteral("ثبت شده"));
  // Must hold before first() is called below, since that needs a list with something in it.
  ASSERT_EQ(row.counts_.size(), 3);
  PaintedCountItem* amount = row.counts_.first();
  EXPECT_TRUE(amount->counts());
  // Taken while eased_ is still 1, so this is the room of the full amount, which every step below
  // must keep.
  const QSize room = amount->sizeHint();
  const struct {
    qreal eased;
    QString shown;
  } steps[] = {{0, QStringLiteral("۰ تومان")}, {0.5, QStringLiteral("۲۲۵٬۰۰۰ تومان")}, {1, QStringLiteral("۴۵۰٬۰۰۰ تومان")}};
  for (const auto& step : steps) {
    row.eased_ = step.eased;
    // The item gets no notice when eased_ is written, so it is told to drop what it holds before
    // its text is read.
    amount->invalidate();
    EXPECT_EQ(amount->shownText(), step.shown) << step.eased;
    EXPECT_EQ(amount->sizeHint(), room) << "the row does not move while it counts";
  }
  // A text with no count in it (a phone number starts with a zero) is shown as it stands.
  PaintedCountItem phone(&row, QStringLiteral("09121234567"), AppTextStyles::size12, [] { return 0.0; });
  EXPECT_FALSE(phone.counts());
  EXPECT_EQ(phone.shownText(), QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"));
}

// The kept text layouts and pictures must give the pixels the drawing they replace gives: texts in
// both directions, every side, boxes narrower and lower than the text; layers at whole and
// half-pixel places, under the painter's offset, and a painter that must not copy them.
QImage drawnOn(QSize size, const std::function<void(QPainter&)>& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be filled before two of them can be
  // compared. The ground is opaque, which brings the blending of translucent pens and fills into
  // the result.
  image.fill(QColor(250, 248, 240));
  QPainter painter(&image);
  draw(painter);
  return image;
}

TEST_F(PaintedItemsTest, KeptTextLinesPaintWhatDrawTextPaints) {
  // Besides plain Persian these cover digits with a separator, mixed directions, spaces at both
  // ends, a lone ellipsis and a line break.
  const QString texts[] = {QStringLiteral("مریم احمدی"), QStringLiteral("۱۴۰۵/۰۹/۳۰ | ۱۴:۰۰"), QStringLiteral("abc مخلوط 123"),
                           QStringLiteral(" فاصله "), QStringLiteral("…"), QStringLiteral("دو\nخط")};
  // Only the first entry asks for a single line. With the others drawText breaks the last text in
  // two, so the kept drawing has to match that as well.
  const int flagsList[] = {int(Qt::AlignLeading | Qt::AlignVCenter) | Qt::TextSingleLine, int(Qt::AlignCenter), int(Qt::AlignTrailing | Qt::AlignTop),
                           int(Qt::AlignLeading | Qt::AlignBottom)};
  const QRectF boxes[] = {{3, 2, 140, 20}, {5.5, 3.25, 33, 12}, {0, 0, 300, 40}};
  for (const AppTextStyle& style : {AppTextStyles::size11, AppTextStyles::size14, AppTextStyles::size20}) {
    // The leading side follows the painter's direction: right for right-to-left, left for
    // left-to-right. A layout kept for one direction must therefore not be placed as if for the
    // other.
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
      for (const int flags : flagsList) {
        for (const QString& text : texts) {
          for (const QRectF& box : boxes) {
            const auto paint = [&](bool kept) {
              return drawnOn({320, 50}, [&](QPainter& p) {
                p.setLayoutDirection(direction);
                p.setFont(style.font());
                p.setPen(QColor(20, 90, 200, 230));
                kept ? drawTextLine(p, box, flags, text) : p.drawText(box, flags, text);
              });
            };
            // The first lays the line out, the second draws what it kept.
            const QImage first = paint(true);
            // A difference here means that reuse changed the pixels; one in the next check means
            // that the kept drawing departs from drawText itself.
            EXPECT_EQ(first, paint(true));
            EXPECT_EQ(first, paint(false)) << text.toStdString() << " flags " << flags << " at " << box.x() << "," << box.y() << " "
                                                 << box.width() << "x" << box.height() << " size " << style.pixelSize;
          }
        }
      }
    }
  }
  // Elision is checked against QFontMetrics for the same font, text and 40 px limit.
  EXPECT_EQ(elidedTextLine(AppTextStyles::size12.font(), texts[1], 40), QFontMetrics(AppTextStyles::size12.font()).elidedText(texts[1], Qt::ElideRight, 40));
}

// A wrapping text given at least the room it measures for one line (a counted amount that has
// finished counting) is one line: drawn from a kept layout as a single line, the same pixels as
// drawText wrapping it, at every such width, in both directions and at each alignment.
TEST_F(PaintedItemsTest, AWrappingTextThatFitsItsBoxPaintsAsOneKeptLine) {
  const QString texts[] = {QStringLiteral("۱۵۰٬۰۰۰ تومان"), QStringLiteral("۱٬۲۵۰٬۰۰۰٬۰۰۰ تومان"), QStringLiteral("12,500 toman"),
                           QStringLiteral("مانده ۳۰۰ abc 42"), QStringLiteral("۰ تومان")};
  const int aligns[] = {int(Qt::AlignLeading | Qt::AlignVCenter), int(Qt::AlignHCenter | Qt::AlignVCenter), int(Qt::AlignTrailing | Qt::AlignVCenter)};
  for (const AppTextStyle& style : {AppTextStyles::size11, AppTextStyles::size12, AppTextStyles::size13, AppTextStyle{16, QFont::Bold, 1.5, std::nullopt}}) {
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
      for (const QString& text : texts) {
        // Fresh for each text, so no width measured for another text or font can be returned here.
        QHash<QString, qreal> advances;
        const int room = measuredSizeHint(advances, style.font(), 0, text, Qt::TextWordWrap).width();
        // Nine widths, from exactly the measured room up to 40 px more. The first is the critical
        // one: if the measure came out a fraction too small, drawText would wrap there and the
        // single line would not.
        for (int width = room; width <= room + 40; width += 5) {
          for (const int align : aligns) {
            // The image is 10 px wider than the box, which starts at 4, so 6 px remain on the
            // right where ink running past the box would still be compared.
            const QRectF box(4, 3, width, 22);
            const auto paint = [&](bool kept) {
              return drawnOn({width + 10, 30}, [&](QPainter& p) {
                p.setLayoutDirection(direction);
                p.setFont(style.font());
                p.setPen(QColor(20, 90, 200, 230));
                kept ? drawTextLine(p, box, align | Qt::TextSingleLine, text) : p.drawText(box, align | Qt::TextWordWrap, text);
              });
            };
            EXPECT_EQ(paint(true), paint(false)) << text.toStdString() << " align " << align << " width " << width << " size " << style.pixelSize
                                                 << (direction == Qt::RightToLeft ? " rtl" : " ltr");
          }
        }
      }
    }
  }
}

TEST_F(PaintedItemsTest, KeptLayersBlendToThePixelsOfTheirDrawing) {
  QPainterPath circle;
  circle.addEllipse(QRectF(3.5, 3.5, 41, 41));
  const std::function<void(QPainter&)> layers[] = {
      [](QPainter& p) {  // a ring
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 120, 40, 178), 2));
        // The 2 px pen reaches 1 px to each side of the ellipse, so the ring covers 0 to 48 and
        // just fills the rectangle handed to paintKeptLayer. A picture cut too tightly would lose
        // its edge.
        p.drawEllipse(QRectF(1, 1, 46, 46));
      },
      [&](QPainter& p) {  // a ground under a round clip
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(circle, Qt::IntersectClip);
        p.fillPath(circle, QColor(30, 100, 200, 36));
      },
      [](QPainter& p) {  // an icon's strokes
        QPainterPath path;
        path.addEllipse(QPointF(24, 24), 8.5, 8.5);
        path.moveTo(20, 24);
        path.lineTo(28, 24);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(20, 150, 90), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
      },
  };
  int copied = 0;
  // The second place is off the pixel grid in both directions. With the offset of (9, 4) it
  // becomes (46.5, 24.25), and the 48 px layer ends at 94.5 and 72.25, still inside the 120 x 90
  // image.
  for (const QPointF at : {QPointF(10, 12), QPointF(37.5, 20.25)}) {
    for (const QPoint offset : {QPoint(0, 0), QPoint(9, 4)}) {
      for (size_t i = 0; i < std::size(layers); ++i) {
        SCOPED_TRACE(testing::Message() << "layer " << i << " at " << at.x() << "," << at.y() << " offset " << offset.x());
        const auto place = [&](QPainter& p) {
          p.translate(offset);
          p.translate(at);
        };
        const QImage drawn = drawnOn({120, 90}, [&](QPainter& p) {
          place(p);
          layers[i](p);
        });
        for (int round = 0; round < 2; ++round) {
          const QImage kept = drawnOn({120, 90}, [&](QPainter& p) {
            place(p);
            // The name tells the drawings apart but not the places, so a picture made at a
            // whole-pixel place must not be copied unchanged to a half-pixel one. The result is
            // true when the layer was copied from a picture, and adds 1 to the count.
            copied += paintKeptLayer(p, QRectF(0, 0, 48, 48), QStringLiteral("test layer %1").arg(i), layers[i]);
          });
          EXPECT_EQ(kept, drawn) << "round " << round;
        }
      }
    }
  }
  // Two places, two offsets, three layers and two rounds make 24. The first round counts too, so
  // the call that makes a picture also paints from it.
  EXPECT_EQ(copied, 2 * 2 * 3 * 2);
  // A painter that turns or clips draws the layer itself, and still paints it.
  for (const bool turned : {true, false}) {
    const auto setUp = [&](QPainter& p) {
      if (turned) {
        p.translate(60, 10);
        p.rotate(30);
      } else {
        // Cuts into the 48 px layer, so a copy that ignored the painter's clip would show outside
        // the 30 px square.
        p.setClipRect(QRect(0, 0, 30, 30));
      }
    };
    const QImage drawn = drawnOn({120, 90}, [&](QPainter& p) {
      setUp(p);
      layers[0](p);
    });
    const QImage kept = drawnOn({120, 90}, [&](QPainter& p) {
      setUp(p);
      // A picture may already be kept under this name from the loop above, so the refusal has to
      // come from the state of the painter. The image comparison then shows that the layer was
      // painted all the same.
      EXPECT_FALSE(paintKeptLayer(p, QRectF(0, 0, 48, 48), QStringLiteral("test layer 0"), layers[0]));
    });
    EXPECT_EQ(kept, drawn) << (turned ? "turned" : "clipped");
  }
  // An icon looks the same from its kept picture as drawn under a clip that leaves all of it.
  for (const QRectF box : {QRectF(10, 10, 20, 20), QRectF(40.5, 12, 14, 14)}) {
    const auto icon = [&](bool clipped) {
      return drawnOn({120, 90}, [&](QPainter& p) {
        // Covers the whole image and so removes nothing, yet it is still a clip, which keeps the
        // painter off the copying path.
        if (clipped) p.setClipRect(QRect(0, 0, 120, 90));
        // Two icons 30 px apart in one pass, so the second can be painted from what the first one
        // left behind.
        for (int i = 0; i < 2; ++i) paintAppIcon(p, AppIcon::calendar, box.translated(0, 30 * i), QColor(20, 150, 90), 1.4);
      });
    };
    EXPECT_EQ(icon(false), icon(true)) << box.x();
  }
}

TEST_F(PaintedItemsTest, ThePolishIsLeftToTheStyleSheetUnderAWidgetWithASheetOfItsOwn) {
  // The sheet belongs to the application and would reach later tests, so it is put back at the
  // end. The checks between are EXPECT rather than ASSERT, so a failed one does not skip that
  // step.
  const QString before = qApp->styleSheet();
  // With a sheet set on the application, Qt's style sheet style takes part in polishing widgets,
  // which is what the attribute checks below observe.
  qApp->setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
  QWidget plain;
  QWidget styled;
  styled.setStyleSheet(QStringLiteral("QWidget { color: blue; }"));
  struct Case {
    QWidget* parent;
    bool bySheet;
  } const cases[] = {{&plain, false}, {&styled, true}};
  for (const Case& c : cases) {
    auto* chip = new AppInfoChip(AppIcon::calendar, QStringLiteral("امروز"), AppColors::info, c.parent);
    // Polishes the chip without showing it.
    chip->ensurePolished();
    EXPECT_TRUE(chip->testAttribute(Qt::WA_WState_Polished));
    // Qt sets WA_StyleSheet on widgets its style sheet style has handled. The chip must lack it
    // under the plain parent even though the application has a sheet, and have it where the parent
    // brings its own rules.
    EXPECT_EQ(chip->testAttribute(Qt::WA_StyleSheet), c.bySheet);
    // Its label is a stock widget's kin and is polished as usual either way.
    EXPECT_TRUE(chip->labelText()->testAttribute(Qt::WA_StyleSheet));
  }
  qApp->setStyleSheet(before);
}

}  // namespace
}  // namespace brivel
