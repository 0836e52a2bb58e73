// The centre details sheet: a banner with the centre's name and kind, four metrics, its address,
// description and rules (and the admins' reason for a rejection), its status pills, and five
// actions. It sends nothing; the page hands in the actions, each run once the sheet has closed.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/features/companion/domain/companion_pansion_data.h"

class QGridLayout;

namespace brivel {

struct PansionDetailsActions {
  std::function<void()> edit, reserves, gallery, species, comments;
};

// Tiles in `wide` columns from `wideWidth` on, else in `narrow` columns. The width compared is
// the grid's own, or with `followWindow` the window's (a sheet's width stops at its maximum).
class PansionTileGrid : public QWidget {
  Q_OBJECT
 public:
  PansionTileGrid(QList<QWidget*> tiles, int wide, int narrow, int wideWidth = 520, QWidget* parent = nullptr);
  void followWindow(int spacing);
  // Fixed-size tiles: as many columns as fit, from the leading edge.
  void wrapTiles(int tileWidth, int spacing);
  int columns() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void place(int columns);

  QList<QWidget*> tiles_;
  QGridLayout* grid_;
  int wide_, narrow_, wideWidth_;
  int columns_ = 0;
  bool followWindow_ = false;
  int wrapWidth_ = 0;
  QPointer<QWidget> watchedWindow_;
};

class PansionDetailsSheet : public QWidget {
  Q_OBJECT
 public:
  PansionDetailsSheet(const PansionItem& centre, PansionDetailsActions actions, QWidget* parent = nullptr);

 private:
  // Closes the sheet, then runs `action` on the next turn of the event loop, once it is gone.
  void closeAndRun(const std::function<void()>& action);
};

QCoro::Task<void> showPansionDetailsSheet(QWidget* context, PansionItem centre, PansionDetailsActions actions);

}  // namespace brivel
