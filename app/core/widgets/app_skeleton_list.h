// The placeholder of a list that is loading: `count` still card rows that shimmer as one.
#pragma once

#include <QWidget>

namespace brivel {

class AppSkeletonList : public QWidget {
  Q_OBJECT
 public:
  explicit AppSkeletonList(int count = 5, QWidget* parent = nullptr);

  int count() const { return count_; }
  // Widths of the two bars of `row`, as fractions of their column.
  static std::pair<qreal, qreal> barFractions(int row);

 private:
  int count_;
};

}  // namespace brivel
