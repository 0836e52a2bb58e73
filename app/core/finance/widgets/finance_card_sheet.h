// The sheet in which a provider adds a bank card or corrects one: the card number, sheba and
// holder, formatted as typed or pasted, a live picture of the card in the colours of the bank its
// first digits point to, and a submit that waits for the page's answer (true closes the sheet).
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/design/bank_visual_style.h"
#include "app/core/finance/finance_data.h"

namespace brivel {

class AnimatedBankStyle;
class AppButton;
class AppTextField;
class MotionAnimation;

// The three texts of the card sheet, as they stand in its fields.
struct FinanceCardFields {
  QString cardNumber;
  QString shebaNumber;
  QString cardHolderName;
  friend bool operator==(const FinanceCardFields&, const FinanceCardFields&) = default;
};

class FinanceCardPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColourMs = 420;
  static constexpr int kTitleMs = 260;
  static constexpr int kMaxWidth = 440;
  explicit FinanceCardPreview(QWidget* parent = nullptr);
  void display(const std::optional<FinanceBankOption>& bank, bool exact, const FinanceCardFields& fields);

  QString title() const { return title_; }
  QString badge() const { return badge_; }
  QString number() const;
  QString holder() const;
  QString sheba() const;
  const BankVisualStyle& colours() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AnimatedBankStyle* style_;
  MotionAnimation* titleFade_;
  QString title_;
  QString previousTitle_;
  QString badge_;
  FinanceCardFields fields_;
};

class FinanceCardSheet : public QWidget {
  Q_OBJECT
 public:
  using Submit = std::function<QCoro::Task<bool>(FinanceCardFields)>;
  // Edits `initial` when given, else adds.
  FinanceCardSheet(QList<FinanceBankOption> banks, std::optional<FinanceBankCard> initial, Submit onSubmit,
                   QWidget* parent = nullptr);

  QString title() const;
  AppTextField* cardField() const { return card_; }
  AppTextField* shebaField() const { return sheba_; }
  AppTextField* holderField() const { return holder_; }
  AppButton* submitButton() const { return submit_; }
  FinanceCardPreview* preview() const { return preview_; }
  bool isSubmitting() const { return submitting_; }

  QCoro::Task<void> submit();

 private:
  void redraw();
  bool validate();

  QList<FinanceBankOption> banks_;
  std::optional<FinanceBankCard> initial_;
  Submit onSubmit_;
  bool submitting_ = false;
  FinanceCardPreview* preview_;
  AppTextField* card_;
  AppTextField* sheba_;
  AppTextField* holder_;
  AppButton* submit_;
};

}  // namespace brivel
