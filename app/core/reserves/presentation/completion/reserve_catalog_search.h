// The dialog that binds an invoice row to a package of the venue's catalogue by hand: a search
// field over the choosable packages; a tap closes it with the package (a QVariant holding a
// ReserveCompletionPackage).
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include "app/core/reserves/domain/reserve_completion_records.h"

Q_DECLARE_METATYPE(brivel::ReserveCompletionPackage)

class QVBoxLayout;

namespace brivel {

class AppTextField;

struct ReserveCatalogSearchArgs {
  QString title;
  QString label;
  QString empty;  // shown when the catalogue is empty
  QList<ReserveCompletionPackage> catalog;
};

// Rows without an unavailable reason whose name, a space and service name, lower-cased, contain
// the trimmed lower-cased query (an empty query keeps them all).
QList<ReserveCompletionPackage> reserveCatalogMatches(const QList<ReserveCompletionPackage>& catalog, const QString& query);

class ReserveCatalogSearch : public QWidget {
  Q_OBJECT
 public:
  explicit ReserveCatalogSearch(ReserveCatalogSearchArgs args, QWidget* parent = nullptr);

  AppTextField* searchField() const { return search_; }
  int shownCount() const { return shown_; }

 private:
  void refill();

  ReserveCatalogSearchArgs args_;
  AppTextField* search_;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  int shown_ = 0;
};

}  // namespace brivel
