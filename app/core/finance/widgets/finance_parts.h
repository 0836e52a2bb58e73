// Pieces that every section and sheet of the finance screen shares: the section card, the muted
// caption style, the figure tile, the labelled amount line, the sheet frame and a few layout
// helpers.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/design/app_text_styles.h"
#include "app/core/finance/finance_figures.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/tinted_frame.h"

class QBoxLayout;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AnimatedNumberText;
class AppText;

// The colour pair of a tone.
AdaptiveColor financeToneColor(FinanceTone tone);
// The small muted style of captions and labels.
const AppTextStyle& financeMutedStyle();

// The title style of a section.
const AppTextStyle& financeTitleStyle();

// The look of the section cards and the figure tiles: the surface with its border, rounded.
TintedFrameStyle financeCardLook();
// A tile inside a card: the alternate surface, or no fill at all.
TintedFrameStyle financeTileLook(bool filled = true);

// The card of every section: bordered, rounded, 16 around its column.
class FinanceSurface : public TintedFrame {
  Q_OBJECT
 public:
  explicit FinanceSurface(QWidget* parent = nullptr);
  // A surface filling `section`, which has no layout yet.
  static FinanceSurface* inside(QWidget* section);
  QVBoxLayout* column() const { return column_; }

 private:
  QVBoxLayout* column_;
};

// A rounded light tile: a coloured dot and the label, under them the value in the tile's colour.
class FinanceFigureTile : public QWidget {
  Q_OBJECT
 public:
  FinanceFigureTile(QString label, QString value, AdaptiveColor color, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setValue(const QString& value);
  QString value() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor color_;
  AppText* label_;
  AppText* value_;
};

// The label (muted) taking the free width and the amount at the end.
QWidget* financeDetailLine(const FinanceAmountLine& line, const QString& currency, QWidget* parent = nullptr);

// The frame of the finance sheets: the title with a close button, then the content, which
// scrolls when the sheet would pass 90 % of the window; at most 620 wide, centred.
class FinanceSheetFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxContentWidth = 620;
  // Owns `child`.
  FinanceSheetFrame(QString title, QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* header_;
  QScrollArea* scroll_;
  QWidget* child_;
};

// Deletes every item of `layout` with its widget (rebuilt parts of a section).
void clearLayout(QLayout* layout);
// A row layout without margins.
QBoxLayout* financeRow(int spacing = 8);

}  // namespace brivel
