// The first impression of the finance screen: the figure tiles, the trend of the provider's share
// over the newest items, and how the gross income splits between provider and platform. Each is
// built once for a labels set and updated in place by setData.
#pragma once

#include <QList>
#include <QWidget>

#include "app/core/finance/finance_data.h"

class QGridLayout;
class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AnimatedNumberText;
class AppLineChart;
class AppText;
class FinanceBreakdownRow;
class FinanceFigureTile;

class FinanceStats : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 84;
  FinanceStats(FinanceLabels labels, QWidget* parent = nullptr);
  void setData(const FinanceData& data);
  int tileCount() const { return int(tiles_.size()); }
  // Tiles in one row now.
  int columns() const { return columns_; }
  // The value texts of the tiles, in order.
  QStringList values() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int columns);

  FinanceLabels labels_;
  QGridLayout* grid_;
  QList<QWidget*> tiles_;
  QList<AppText*> valueTexts_;
  int columns_ = 0;
};

class FinanceIncomeChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChartHeight = 190;
  FinanceIncomeChart(FinanceLabels labels, QWidget* parent = nullptr);
  void setTransactions(const QList<FinanceTransaction>& newestFirst);

  AppLineChart* chart() const { return chart_; }
  bool showsChart() const;
  QString sumText() const;
  // The middle caption ("۳ سفارش اخیر"), empty while the caption row is hidden.
  QString countCaption() const;

 private:
  FinanceLabels labels_;
  AnimatedNumberText* sum_;
  QStackedLayout* area_;
  AppLineChart* chart_;
  QWidget* captions_;
  AppText* count_;
};

class FinanceIncomeBreakdown : public QWidget {
  Q_OBJECT
 public:
  FinanceIncomeBreakdown(FinanceLabels labels, QWidget* parent = nullptr);
  void setData(const FinanceData& data);

  struct BarView {
    QString label;
    QString amount;
    QString percent;
    double share = 0;
  };
  QList<BarView> bars() const;

 private:
  FinanceLabels labels_;
  FinanceFigureTile* total_;
  FinanceFigureTile* count_;
  FinanceFigureTile* net_;
  FinanceFigureTile* site_;
  QVBoxLayout* lines_;
  QList<FinanceAmountLine> shownLines_;
  QList<FinanceBreakdownRow*> bars_;
};

}  // namespace brivel
