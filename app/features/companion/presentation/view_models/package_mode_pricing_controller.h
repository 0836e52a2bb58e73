// A package's price and prepayment per delivery mode while it is edited: one row per priced mode
// (38, 39), each switched on or off with its two amount texts and their errors, and an error of
// the whole form. The package editor and the entity editor both price packages through it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "app/features/companion/domain/companion_service_records.h"

namespace brivel {

class PackageModePricingController : public QObject {
  Q_OBJECT
 public:
  struct Row {
    int id = 0;
    bool enabled = false;
    QString priceText;
    QString prePaymentText;
    QString priceError;
    QString prePaymentError;
  };

  // A package stored with one price for its whole service opens with that price in every mode
  // the service offers (`fallbackModeIds`).
  PackageModePricingController(QList<CompanionPackageModePrice> prices, double fallbackPrice, double fallbackPrePayment,
                               QList<int> fallbackModeIds, QObject* parent = nullptr);

  static QList<int> modeIds();
  const QList<Row>& rows() const { return rows_; }
  const Row* row(int id) const;
  const QString& formError() const { return formError_; }

  // The enabled modes in order, with their amounts.
  QList<CompanionPackageModePrice> value() const;
  // The enabled mode with the lowest price, the earlier one on a tie.
  std::optional<CompanionPackageModePrice> cheapest() const;
  bool validate();
  void setEnabled(int id, bool enabled);
  // The texts as typed; they do not notify (the fields show them already).
  void setPriceText(int id, const QString& text);
  void setPrePaymentText(int id, const QString& text);
  void clearError(int id);

  // The amount of a field's text: its digits alone, 0 when none.
  static qint64 amountOf(const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  Row* find(int id);

  QList<Row> rows_;
  QString formError_;
};

}  // namespace brivel
