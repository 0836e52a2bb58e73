// A card of a wizard's review step: a titled group of label and value rows with an edit button
// that takes the user back to the step the rows came from.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppButton;

struct ReviewRow {
  QString label;
  QString value;  // trimmed when shown; blank shows "—"
};

class ReviewSection : public QWidget {
  Q_OBJECT
 public:
  ReviewSection(QString title, AppIcon icon, QList<ReviewRow> rows, QWidget* parent = nullptr);

  AppButton* editButton() const { return edit_; }
  // The value text a row shows.
  static QString shownValue(const QString& value);

 Q_SIGNALS:
  void editRequested();

 private:
  AppButton* edit_;
};

}  // namespace brivel
