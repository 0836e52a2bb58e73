/*
 * Builds a column of placeholder cards, each with a square bone, two bars of text width and a
 * small bone at the end. All rows sit in one container inside a single Shimmer, so they share one
 * effect instead of running one each. The bar widths come from barFractions(), which depends only
 * on the row index, so the same list looks the same each time.
 */
#include "app/core/widgets/app_skeleton_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/motion/shimmer.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_bone.h"

namespace brivel {

namespace {

constexpr AppBoneStyle kBone{10, AppColors::outline};

// A bar of `fraction` of the column's width, the rest left empty.
QWidget* bar(qreal fraction, int height) {
  // The fraction becomes a pair of stretch factors, so the layout keeps the proportion at any
  // width without resize code: 0.55 gives 55 for the bone and 45 for the empty rest.
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* bone = new AppBone(std::nullopt, height, kBone);
  bone->setObjectName(QStringLiteral("skeletonBar"));
  bone->setProperty("fraction", fraction);
  // Rounded, not truncated, since a binary fraction times 100 can land just below the whole
  // number.
  const int percent = qRound(fraction * 100);
  row->addWidget(bone, percent);
  row->addStretch(100 - percent);
  return line;
}

class SkeletonRow : public QWidget {
 public:
  explicit SkeletonRow(int index) {
    setObjectName(QStringLiteral("skeletonRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new AppBone(44, 44, kBone), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    const auto [first, second] = AppSkeletonList::barFractions(index);
    column->addWidget(bar(first, 12));
    column->addWidget(bar(second, 10));
    // Only this column stretches; the bones on both sides keep their own sizes.
    row->addLayout(column, 1);
    row->addWidget(new AppBone(56, 24, kBone), 0, Qt::AlignVCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::border.resolved(), 1));
    painter.setBrush(AppColors::surface.resolved());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::lg, AppRadius::lg);
  }
};

}  // namespace

AppSkeletonList::AppSkeletonList(int count, QWidget* parent) : QWidget(parent), count_(count) {
  setObjectName(QStringLiteral("appSkeletonList"));
  setAccessibleName(QStringLiteral("در حال بارگذاری"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  for (int i = 0; i < count_; ++i) column->addWidget(new SkeletonRow(i));
  outer->addWidget(new Shimmer(rows));
  // Takes the spare height, so the rows stay at the top instead of spreading out.
  outer->addStretch(1);
}

std::pair<qreal, qreal> AppSkeletonList::barFractions(int row) {
  // Even rows get a short bar above a long one and odd rows the reverse, so neighbouring cards
  // differ.
  return row % 2 == 0 ? std::pair<qreal, qreal>{0.55, 0.80} : std::pair<qreal, qreal>{0.70, 0.45};
}

}  // namespace brivel
