// The form row of a chosen address: the label, then a bordered box with a pin, the address (or
// an invitation to pick one on the map) and the action word; a tap opens the caller's picker.
// Under the box, an error text when the form gives one.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace brivel {

class AppText;

class AppAddressField : public QWidget {
  Q_OBJECT
 public:
  AppAddressField(QString label, QString value, std::function<void()> onTap, bool enabled = true, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QString value() const { return value_; }
  // What the box shows: the address, or the placeholder; and the action word.
  QString shownText() const;
  QString actionText() const;
  // Empty: none. The box's border turns the danger colour while there is one.
  void setErrorText(const QString& errorText);
  QString errorText() const { return error_; }
  bool hasError() const { return !error_.isEmpty(); }
  // Enabled or not through QWidget::setEnabled: a disabled row takes no tap and no focus.

 protected:
  void changeEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  QString value_;
  QString error_;
  std::function<void()> onTap_;
  class AddressBox* box_ = nullptr;
  AppText* text_ = nullptr;
  AppText* action_ = nullptr;
  AppText* errorText_ = nullptr;

  friend class AddressBox;
};

}  // namespace brivel
