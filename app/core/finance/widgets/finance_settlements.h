// Settlements on the finance screen: the overview of what is still payable (roles that settle
// through the platform), the list of past payouts, and the details sheet of one payout.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "app/core/finance/finance_data.h"

class QVBoxLayout;

namespace brivel {

class AnimatedNumberText;
class AppButton;

class FinanceSettlementOverview : public QWidget {
  Q_OBJECT
 public:
  FinanceSettlementOverview(FinanceLabels labels, QWidget* parent = nullptr);
  void setData(const FinanceData& data);
  QString payableText() const;
  // Always disabled: the screen offers no way to ask for a settlement.
  AppButton* requestButton() const { return request_; }

 private:
  FinanceLabels labels_;
  AnimatedNumberText* payable_;
  AppButton* request_;
};

class FinanceSettlementsHistory : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCollapsedRows = 5;
  using DetailsAction = std::function<void(const FinanceSettlement&)>;

  FinanceSettlementsHistory(FinanceLabels labels, DetailsAction onDetails, QWidget* parent = nullptr);
  void setSettlements(const QList<FinanceSettlement>& settlements);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  int shownRows() const;
  AppButton* toggleButton() const { return toggle_; }
  // The details button of shown row `index`.
  AppButton* detailsButton(int index) const;

 private:
  void redraw();

  FinanceLabels labels_;
  DetailsAction onDetails_;
  QList<FinanceSettlement> settlements_;
  bool expanded_ = false;
  QVBoxLayout* rows_;
  QList<AppButton*> details_;
  AppButton* toggle_;
};

// The details of one settlement, inside a FinanceSheetFrame.
class FinanceSettlementDetails : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTwoTilesWidth = 520;
  FinanceSettlementDetails(FinanceSettlement settlement, FinanceLabels labels, QWidget* parent = nullptr);

  // Tiles per line at the content's current width.
  int tilesPerLine() const;
  // label → value of the six tiles, in order.
  QList<std::pair<QString, QString>> tiles() const;
  // Null when there is no tracking code.
  QWidget* copyButton() const { return copy_; }
  void copyTrackingCode();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int arrangeTiles(int width, bool apply) const;

  FinanceSettlement settlement_;
  FinanceLabels labels_;
  QWidget* amountBox_;
  QWidget* tileArea_;
  QList<QWidget*> tiles_;
  QList<std::pair<QString, QString>> tileTexts_;
  QWidget* trackingBox_;
  QWidget* copy_ = nullptr;
};

}  // namespace brivel
