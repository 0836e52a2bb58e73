// The editor of an item's condition: expiry chips, status chips and, for a damaged status, the
// description. It shows the condition it is given; the caller stores what `onChanged` reports
// and passes it back with setCondition. The description field keeps its own text: only a switch
// to an undamaged status clears it.
#pragma once

#include <QWidget>

#include <functional>

#include "app/features/products/domain/item_condition.h"

class QVBoxLayout;

namespace brivel {

class AppChoiceChip;
class AppText;
class AppTextField;

class ItemConditionFields : public QWidget {
  Q_OBJECT
 public:
  ItemConditionFields(ItemCondition condition, std::function<void(const ItemCondition&)> onChanged, bool showErrors = false,
                      QWidget* parent = nullptr);

  void setCondition(const ItemCondition& condition);
  void setShowErrors(bool show);
  const ItemCondition& condition() const { return condition_; }
  AppTextField* descriptionField() const { return description_; }
  QList<AppChoiceChip*> expiryChips() const { return expiry_; }
  QList<AppChoiceChip*> statusChips() const { return status_; }

 private:
  void set(ItemCondition next);
  void refresh();

  ItemCondition condition_;
  std::function<void(const ItemCondition&)> onChanged_;
  bool showErrors_;
  QList<AppChoiceChip*> expiry_;
  QList<AppChoiceChip*> status_;
  AppText* expiryError_;
  AppText* statusError_;
  AppTextField* description_;
};

}  // namespace brivel
