// Children laid out in reading order, wrapping onto new lines `gap` apart both ways (pills and
// chips that must not squeeze on a narrow window).
#pragma once

#include <QList>
#include <QWidget>

namespace brivel {

class AppWrapRow : public QWidget {
 public:
  explicit AppWrapRow(int gap, QWidget* parent = nullptr);

  // Takes `widget` over.
  void add(QWidget* widget);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int arrange(int width, bool place) const;

  int gap_;
  QList<QWidget*> items_;
};

}  // namespace brivel
