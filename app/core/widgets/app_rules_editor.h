// The view of a RulesController: one numbered, growing text field per rule with a remove
// button, and "افزودن قانون" under them. Enter in a filled last row opens a new row; a rule
// stays on one line (line breaks typed or pasted become blanks), since the stored text keeps one
// rule per line.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppIconButton;
class AppTextField;
class RuleEntry;
class RulesController;

// One row of the editor: the row's number, its growing text field and its remove button.
class RuleRow : public QWidget {
  Q_OBJECT
 public:
  RuleRow(RuleEntry* entry, QWidget* parent = nullptr);

  RuleEntry* entry() const { return entry_; }
  AppTextField* field() const { return field_; }
  AppIconButton* removeButton() const { return remove_; }
  void setNumber(int number);
  // Lines the field shows now (1 to 3).
  int lineCount() const;

 Q_SIGNALS:
  void removeRequested();
  // Enter in the field.
  void submitted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitLines();

  QPointer<RuleEntry> entry_;
  QWidget* number_ = nullptr;
  AppTextField* field_ = nullptr;
  AppIconButton* remove_ = nullptr;
};


class AppRulesEditor : public QWidget {
  Q_OBJECT
 public:
  // The controller stays the caller's; the editor follows it while both live.
  explicit AppRulesEditor(RulesController* controller, bool enabled = true, QWidget* parent = nullptr);
  ~AppRulesEditor() override;

  RulesController* controller() const { return controller_; }
  AppButton* addButton() const { return add_; }
  // The rows shown, in order.
  QList<RuleRow*> rows() const;

  static QString placeholder();

 private:
  void sync();

  QPointer<RulesController> controller_;
  QVBoxLayout* rowsLayout_;
  QHash<RuleEntry*, RuleRow*> rows_;
  AppButton* add_;
};

}  // namespace brivel
