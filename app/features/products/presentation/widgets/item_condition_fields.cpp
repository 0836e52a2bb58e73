/*
 * Edits one ItemCondition through two groups of chips and a description field. A chip tap goes
 * through set and typing through the field's own handler; both store the new condition, report it
 * to onChanged_ and then call refresh. refresh draws chips, error lines and the description from
 * condition_ and showErrors_ and reports nothing, so setCondition can be called from inside
 * onChanged_ without starting a loop.
 */
#include "app/features/products/presentation/widgets/item_condition_fields.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

ItemConditionFields::ItemConditionFields(ItemCondition condition, std::function<void(const ItemCondition&)> onChanged, bool showErrors,
                                         QWidget* parent)
    : QWidget(parent), condition_(std::move(condition)), onChanged_(std::move(onChanged)), showErrors_(showErrors) {
  setObjectName(QStringLiteral("itemConditionFields"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // Builds one titled group and hands its chips and error line back through the reference
  // parameters. `expiry` picks both the object name and which argument of copyWith a tap fills.
  const auto group = [&](const QString& title, const QList<QPair<int, QString>>& values, QList<AppChoiceChip*>& chips, bool expiry,
                         AppText*& error) {
    column->addWidget(new AppText(title + QStringLiteral(" (اختیاری)"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
    auto* flow = new AppFlow(AppSpacing::sm);
    for (const auto& [value, label] : values) {
      auto* chip = new AppChoiceChip(label);
      chip->setObjectName(QStringLiteral("%1_%2").arg(expiry ? QStringLiteral("conditionExpiry") : QStringLiteral("conditionStatus")).arg(value));
      // Captures by value, as the tap comes long after this constructor's locals are gone.
      connect(chip, &AppChoiceChip::tapped, this, [this, value = value, expiry] {
        set(expiry ? condition_.copyWith(value) : condition_.copyWith(std::nullopt, value));
      });
      chips << chip;
      flow->add(chip);
    }
    column->addWidget(flow);
    error = new AppText(QString(), AppTextStyles::size11.c(AppColors::danger), 0);
    column->addWidget(error);
  };
  group(QStringLiteral("تاریخ انقضا"), ItemCondition::expiryRanges(), expiry_, true, expiryError_);
  group(QStringLiteral("وضعیت سلامت کالا"), ItemCondition::statuses(), status_, false, statusError_);
  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("توضیح آسیب"), .hint = QStringLiteral("مثلاً خراش روی بستهبندی"), .maxLines = 3});
  description_->setObjectName(QStringLiteral("conditionDescription"));
  // Filled before the connection below is made, so the starting text is not reported as an edit.
  description_->setText(condition_.description);
  connect(description_, &AppTextField::changed, this, [this](const QString& text) {
    // Cut at 500 like the field's limit; the rule counts after trimming, the field as typed.
    QString typed = text;
    // Text of 501 units is cut to 500 and written back. Should setText report that change in turn,
    // the second pass finds 500 and cuts nothing.
    if (typed.size() > 500) {
      typed.truncate(500);
      description_->setText(typed);
    }
    condition_ = condition_.copyWith(std::nullopt, std::nullopt, typed);
    if (onChanged_) onChanged_(condition_);
    refresh();
  });
  column->addWidget(description_);
  refresh();
}

// Order matters here: clearing the field may run its changed handler, which stores and reports a
// condition that still has the old status. Assigning `next` afterwards makes the new one the last
// word.
void ItemConditionFields::set(ItemCondition next) {
  if (!ItemCondition::isDamaged(next.conditionStatus) && !description_->text().isEmpty()) {
    description_->setText(QString());
    next.description.clear();
  }
  condition_ = next;
  if (onChanged_) onChanged_(condition_);
  refresh();
}

void ItemConditionFields::setCondition(const ItemCondition& condition) {
  condition_ = condition;
  refresh();
}

void ItemConditionFields::setShowErrors(bool show) {
  showErrors_ = show;
  refresh();
}

void ItemConditionFields::refresh() {
  // Chips are matched to values by index, which works because the constructor adds them in the
  // order of the same list.
  for (int i = 0; i < expiry_.size(); ++i) expiry_[i]->setSelected(condition_.expiryRange == ItemCondition::expiryRanges()[i].first);
  for (int i = 0; i < status_.size(); ++i) status_[i]->setSelected(condition_.conditionStatus == ItemCondition::statuses()[i].first);
  // A line without an error is hidden as well as emptied, so it takes no room in the column.
  const auto showError = [this](AppText* line, const std::optional<QString>& error) {
    line->setText(showErrors_ ? error.value_or(QString()) : QString());
    line->setVisible(showErrors_ && error.has_value());
  };
  showError(expiryError_, condition_.expiryError());
  showError(statusError_, condition_.statusError());
  description_->setVisible(ItemCondition::isDamaged(condition_.conditionStatus));
  description_->setErrorText(showErrors_ ? condition_.descriptionError().value_or(QString()) : QString());
}

}  // namespace brivel
