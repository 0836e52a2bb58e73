/*
 * Builds an optional caption and a bordered card of rows from a list of items, all in the group's
 * constructor. A tap through Pressable and a key press both end in MenuRow::run, which calls the
 * item's action. The card paints its separators from the rows' laid-out positions, so it holds the
 * same row pointers as the group.
 */
#include "app/core/widgets/app_menu_group.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// The card that holds the rows and draws the lines between them.
class MenuCard : public QWidget {
 public:
  explicit MenuCard(const AppMenuGroupStyle& style) : style_(style) {}

  // The card's child rows in display order, filled in after they are created; paintEvent reads
  // their geometry.
  QList<QWidget*> rows;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style_.border.resolved(), 1));
    painter.setBrush(style_.fill.resolved());
    // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Starts at the second row, because each line lies on the top edge of the row below it.
    for (int i = 1; i < int(rows.size()); ++i) {
      const int y = rows.at(i)->geometry().top();
      // The indent is on the start side and 1 px is left free for the border at the other: for a
      // width of 300 and an indent of 64 the line spans 64 to 299 left-to-right, and 1 to 236
      // right-to-left.
      const int from = rtl ? 1 : style_.separatorIndent;
      const int to = rtl ? width() - style_.separatorIndent : width() - 1;
      painter.fillRect(QRect(from, y, to - from, 1), style_.border.resolved());
    }
  }

 private:
  AppMenuGroupStyle style_;
};

// One row: focusable, Space or Enter runs the item like a tap.
class MenuRow : public QWidget {
 public:
  MenuRow(const AppMenuItem& item, const AppMenuGroupStyle& style) : onTap_(item.onTap) {
    setObjectName(QStringLiteral("menuRow"));
    setAccessibleName(item.title);
    setFocusPolicy(Qt::StrongFocus);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(style.rowPadding);
    row->setSpacing(style.gap);
    row->addWidget(new AppIconBox(item.icon, style.iconBoxSize, item.color, {}, body));
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* title = new AppText(item.title, style.itemTitle, 1, body);
    title->setObjectName(QStringLiteral("menuTitle"));
    column->addWidget(title);
    if (!item.subtitle.isEmpty()) {
      auto* subtitle = new AppText(item.subtitle, style.itemSubtitle, 2, body);
      subtitle->setObjectName(QStringLiteral("menuSubtitle"));
      column->addWidget(subtitle);
    }
    row->addLayout(column, 1);
    row->addWidget(new AppIconView(endChevron(layoutDirection()), style.chevronSize, style.chevronColor, body), 0,
                   Qt::AlignVCenter);
    auto* press = new Pressable(body, [this] { run(); }, PressableStyle{style.radius, false, false});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(press);
    // Inside the card, so the ring is drawn within the row.
    FocusRingStyle ring;
    // The negative gap pulls the ring inward by its own width plus 1: a ring 2 wide gets a gap of
    // -3.
    ring.gap = -int(ring.width) - 1;
    FocusRing::attach(this, style.radius - 1, ring);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // A held key runs the action once; its repeats are still accepted, so they do not travel on
      // to the parent widget.
      if (!event->isAutoRepeat()) run();
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void run() {
    if (!isEnabled() || !onTap_) return;
    // Calling a local copy keeps the function alive if the action deletes this row, and no member
    // is touched after the call.
    const auto tap = onTap_;  // the action may rebuild the menu
    tap();
  }

  std::function<void()> onTap_;
};

}  // namespace

AppMenuGroup::AppMenuGroup(QString title, QList<AppMenuItem> items, AppMenuGroupStyle style, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("appMenuGroup"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a title neither the caption nor its gap is added, so the card starts at the top.
  if (!title.isEmpty()) {
    auto* caption = new AppText(std::move(title), style.title, 1, this);
    caption->setObjectName(QStringLiteral("menuGroupTitle"));
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(style.titleSidePadding, 0, style.titleSidePadding, 0);
    captionRow->addWidget(caption);
    column->addLayout(captionRow);
    column->addSpacing(style.titleGap);
  }
  auto* card = new MenuCard(style);
  card->setObjectName(QStringLiteral("menuGroupCard"));
  auto* rows = new QVBoxLayout(card);
  // Keeps the rows off the card's 1 px border.
  rows->setContentsMargins(1, 1, 1, 1);
  rows->setSpacing(0);
  for (const AppMenuItem& item : items) {
    auto* row = new MenuRow(item, style);
    rows->addWidget(row);
    rows_ << row;
  }
  card->rows = rows_;
  column->addWidget(card);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The lower bound gives an empty group 0 separators instead of -1.
int AppMenuGroup::separatorCount() const { return std::max(0, int(rows_.size()) - 1); }

}  // namespace brivel
