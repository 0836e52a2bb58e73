/*
 * Builds a card from a heading line with an edit button and one line per label and value, all laid
 * out once in the constructor. Nothing is updated later, so changed values need a new section. The
 * edit button's press is passed on as editRequested, and what happens then is up to the listener.
 */
#include "app/core/widgets/review_section.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// The same fixed width for each label makes the values of all rows start at one edge.
constexpr int kLabelColumn = 112;

// A 1 px line between rows.
class RowDivider : public QWidget {
 public:
  RowDivider() { setFixedHeight(1); }

 protected:
  // The colour is resolved at each paint and not stored.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::border.resolved()); }
};

AppButton* makeEditButton() {
  AppButtonStyle style;
  style.height = 24;
  style.sidePadding = AppSpacing::sm;
  style.radius = AppRadius::sm;
  // Leaves the button without a fill, so only its brand-coloured text shows.
  style.fill.reset();
  style.content = AppColors::brand;
  style.text = AppTextStyles::size12.c(AppColors::brand);
  return new AppButton(QStringLiteral("ویرایش"), style);
}

}  // namespace

// Trims the ends only: "  a b " shows as "a b", and "   " as the dash.
QString ReviewSection::shownValue(const QString& value) {
  const QString trimmed = value.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
}

ReviewSection::ReviewSection(QString title, AppIcon icon, QList<ReviewRow> rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reviewSection"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  header->addWidget(new AppIconBox(icon, 32, AppColors::brand));
  auto* heading = new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1);
  heading->setObjectName(QStringLiteral("reviewTitle"));
  // A long title gives way to the edit button instead of widening the card.
  heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(heading, 1);
  edit_ = makeEditButton();
  edit_->setObjectName(QStringLiteral("reviewEdit"));
  header->addWidget(edit_);
  column->addLayout(header);
  column->addSpacing(AppSpacing::sm);

  for (int i = 0; i < rows.size(); ++i) {
    // Lines go between rows only, so three rows get two and a single row gets none.
    if (i > 0) column->addWidget(new RowDivider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    row->setSpacing(0);
    auto* label = new AppText(rows.at(i).label, AppTextStyles::size11.c(AppColors::textSecondary), 2);
    label->setObjectName(QStringLiteral("reviewLabel"));
    label->setFixedWidth(kLabelColumn);
    row->addWidget(label, 0, Qt::AlignTop);
    // The same test as in shownValue, so the muted colour goes with the dash that stands for a
    // missing value.
    const bool blank = rows.at(i).value.trimmed().isEmpty();
    auto* value = new AppText(shownValue(rows.at(i).value),
                              AppTextStyles::size13.c(blank ? AppColors::textMuted : AppColors::textPrimary), 0);
    value->setObjectName(QStringLiteral("reviewValue"));
    // Takes all the width beside the label column.
    row->addWidget(value, 1);
    column->addLayout(row);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(content, AppCardArgs{}));
  // Signal to signal: the section only relays the press.
  connect(edit_, &AppButton::pressed, this, &ReviewSection::editRequested);
}

}  // namespace brivel
