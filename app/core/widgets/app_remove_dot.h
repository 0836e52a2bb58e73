// The white cross on a red circle that removes a picture, laid over the picture's corner: clear
// on any picture, light or dark, with a tooltip, Enter and Space, and a ring while it has focus.
#pragma once

#include <QWidget>

#include <functional>

namespace brivel {

class AppRemoveDot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 24;

  explicit AppRemoveDot(QWidget* parent = nullptr);

  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace brivel
