// Children laid out in rows that wrap at the width, `gap` apart both ways (chips, size choices).
// A child wider than a row is narrowed to the row, so its text elides instead of overflowing.
#pragma once

#include <QList>
#include <QWidget>

namespace brivel {

class AppFlow : public QWidget {
  Q_OBJECT
 public:
  explicit AppFlow(int gap, QWidget* parent = nullptr);

  void add(QWidget* child);
  // How many rows the children take at `width`.
  int rowsAt(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The height at `width`; places the children when `apply`.
  int place(int width, bool apply, int* rows = nullptr) const;

  int gap_;
  QList<QWidget*> items_;
};

}  // namespace brivel
