// A short list of house rules, one rule per row, stored on the server as one text with one rule
// per line. The page creates the controller, fills it with setText once its data arrived, reads
// rules() or text() to validate and save, and deletes it with itself.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace brivel {

// One row: its text, and a request to take the keyboard focus that the row's view answers.
// Owned by the controller; removed rows are deleted once the change has been announced.
class RuleEntry : public QObject {
  Q_OBJECT
 public:
  explicit RuleEntry(QString text = {}, QObject* parent = nullptr) : QObject(parent), text_(std::move(text)) {}

  QString text() const { return text_; }
  void setText(const QString& text);
  // Asks the view of this row to focus its field (nothing happens when it cannot take focus).
  void requestFocus() { Q_EMIT focusRequested(); }

 Q_SIGNALS:
  void textChanged(const QString& text);
  void focusRequested();

 private:
  QString text_;
};

class RulesController : public QObject {
  Q_OBJECT
 public:
  // Starts with one empty row.
  explicit RulesController(QObject* parent = nullptr);

  // Never empty.
  const QList<RuleEntry*>& entries() const { return entries_; }
  // Each row's text trimmed, in order, blank rows left out.
  QStringList rules() const;
  // rules() joined with "\n"; empty without rules.
  QString text() const;

  // Replaces every row by the rules of a stored text: one per line (blank lines dropped, CR and
  // LF alike), each without a leading bullet mark ("-", "•", "*", or ASCII digits and "." or ")").
  // One empty row when none is left. Announces the change once.
  void setText(const QString& text);
  // Appends an empty row and, once it is drawn, moves the focus into it.
  RuleEntry* add();
  // Removes `entry` (a new empty row takes the place of the last one) and deletes it afterwards.
  void remove(RuleEntry* entry);

  // A stored line without its bullet mark and trimmed (empty: no rule).
  static QString ruleOfLine(const QString& line);

 Q_SIGNALS:
  // The list of rows changed (not a row's text).
  void changed();

 private:
  RuleEntry* append(const QString& text);
  void dispose(QList<RuleEntry*> entries);

  QList<RuleEntry*> entries_;
};

}  // namespace brivel
