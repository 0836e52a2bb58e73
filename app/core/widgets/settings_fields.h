// The fields of a settings section, two to a line from 700 px of width, one below it, in reading
// order with 16 px between fields and between lines.
#pragma once

#include <QList>
#include <QWidget>

namespace brivel {

class SettingsFields : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTwoColumnWidth = 700;
  static constexpr int kGap = 16;

  // Owns `children`.
  explicit SettingsFields(QList<QWidget*> children, QWidget* parent = nullptr);

  // The width each field gets at `width`.
  static int fieldWidth(int width) { return width >= kTwoColumnWidth ? (width - kGap) / 2 : width; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays the fields out at `width` (placing them when `place`); returns the height used.
  int flow(int width, bool place) const;

  QList<QWidget*> children_;
};

}  // namespace brivel
