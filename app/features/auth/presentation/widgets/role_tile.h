// The hub's panel tiles: a round avatar (picture, or the kind's glyph on its accent), the tile
// in its row and compact forms with branch, review and inbox badges, and the grid that picks
// the number of columns from its width.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/auth/domain/role_selection_data.h"

namespace brivel {

class AppCard;

// "شعبه " and the number in Persian digits.
QString branchLabel(int branch);
// The glyph of a kind, also its corner icon.
AppIcon roleGlyph(RoleKind kind);

// Columns for `width` and `count` tiles: one per 280 px, at least 1, at most 4 and the count.
int roleGridColumns(int width, int count);
// Width of one tile among `columns` with 12 px between them.
qreal roleTileWidth(int width, int columns);

class RoleAvatar : public QWidget {
  Q_OBJECT
 public:
  RoleAvatar(const RoleChoice& choice, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fetch(int index, const QString& url);

  RoleChoice choice_;
  int size_;
  QStringList urls_;
  QList<QImage> pictures_;
};

class RoleTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBadgeOverlap = 8;

  RoleTile(const RoleChoice& choice, bool compact, std::optional<NotificationRoleSummary> summary, QWidget* parent = nullptr);

  const RoleChoice& choice() const { return choice_; }
  bool isCompact() const { return compact_; }
  AppCard* card() const { return card_; }
  // The inbox pill, null without a summary.
  QWidget* inboxBadge() const { return badge_; }
  // Shows, updates in place or takes away the inbox pill.
  void setSummary(const std::optional<NotificationRoleSummary>& summary);

 Q_SIGNALS:
  void tapped();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildRow();
  QWidget* buildCompact();

  RoleChoice choice_;
  bool compact_;
  AppCard* card_ = nullptr;
  QWidget* kindIcon_ = nullptr;
  QWidget* badge_ = nullptr;
  QWidget* pill_ = nullptr;
};

// Lays tiles out in as many columns as fit; compact tiles with more than one column, row tiles
// with one. Rebuilds the tiles when the form changes.
class RoleTileGrid : public QWidget {
  Q_OBJECT
 public:
  using SummaryOf = std::function<std::optional<NotificationRoleSummary>(const RoleChoice&)>;

  explicit RoleTileGrid(QWidget* parent = nullptr);

  void setChoices(QList<RoleChoice> choices, SummaryOf summaryOf);
  // New inbox summaries on the tiles there are, without rebuilding them.
  void updateSummaries(SummaryOf summaryOf);
  const QList<RoleTile*>& tiles() const { return tiles_; }
  int columns() const { return columns_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void entered(const brivel::RoleChoice& choice);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild(int columns);
  void place();
  int layoutHeight(int width, bool apply) const;

  QList<RoleChoice> choices_;
  SummaryOf summaryOf_;
  QList<RoleTile*> tiles_;
  int columns_ = 0;
};

}  // namespace brivel
