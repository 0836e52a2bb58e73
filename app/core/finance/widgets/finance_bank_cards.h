// The bank cards section of the finance screen: counts per review state and the add button, then
// the cards drawn in their bank's colours with their state, rejection reason and, where allowed,
// edit and delete. A wrapping grid from a window width of 900, else a one-card pager with dots.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/design/bank_visual_style.h"
#include "app/core/finance/finance_data.h"

class QVBoxLayout;

namespace brivel {

class AnimatedBankStyle;
class AppButton;
class AppIconButton;
class AppText;
class FinanceCardDots;
class MotionAnimation;

class FinanceBankCardVisual : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 204;
  static constexpr int kColourMs = 180;
  // An action is offered only when given.
  FinanceBankCardVisual(FinanceBankCard card, std::function<void()> onEdit, std::function<void()> onDelete,
                        QWidget* parent = nullptr);

  const FinanceBankCard& card() const { return card_; }
  AppIconButton* editButton() const { return edit_; }
  AppIconButton* deleteButton() const { return delete_; }
  QString bankTitle() const;
  QString statePill() const;
  // "علت رد: …" or empty.
  QString reasonLine() const;
  const BankVisualStyle& colours() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  FinanceBankCard card_;
  AnimatedBankStyle* style_;
  AppIconButton* edit_ = nullptr;
  AppIconButton* delete_ = nullptr;
};

class FinanceBankCardsSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGridWindowWidth = 900;
  static constexpr int kGap = 12;
  using CardAction = std::function<void(const FinanceBankCard&)>;

  FinanceBankCardsSection(std::function<void()> onAdd, CardAction onEdit, CardAction onDelete, QWidget* parent = nullptr);
  void setCards(const QList<FinanceBankCard>& cards, bool busy);

  QString summary() const;
  AppButton* addButton() const { return add_; }
  QList<FinanceBankCardVisual*> visuals() const { return visuals_; }
  bool isGrid() const { return grid_; }
  bool showsEmptyBox() const;
  bool showsDots() const;
  int currentPage() const { return currentPage_; }
  // Swipes to `page` (as a drag would).
  void goToPage(int page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void relayout();
  void placeCards();

  std::function<void()> onAdd_;
  CardAction onEdit_;
  CardAction onDelete_;
  QList<FinanceBankCard> cards_;
  bool busy_ = false;
  bool grid_ = false;
  int currentPage_ = 0;
  qreal dragOffset_ = 0;
  std::optional<qreal> pressX_;
  qreal slideFrom_ = 0;
  AppText* summary_;
  AppButton* add_;
  QWidget* empty_;
  QWidget* area_;
  FinanceCardDots* dots_;
  QList<FinanceBankCardVisual*> visuals_;
  MotionAnimation* slide_;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace brivel
