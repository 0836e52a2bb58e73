/*
 * Keeps an ordered list of row objects and converts it to and from one text. The methods that
 * change the list first bring it to its final state, with at least one row, then emit changed, and
 * only then dispose of the old rows, so listeners can still touch these while they update.
 */
#include "app/core/widgets/rules_controller.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace brivel {

void RuleEntry::setText(const QString& text) {
  // Stops an echo: a view that writes back the text it was just told causes no second signal.
  if (text == text_) return;
  text_ = text;
  Q_EMIT textChanged(text_);
}

RulesController::RulesController(QObject* parent) : QObject(parent) { append(QString()); }

QStringList RulesController::rules() const {
  QStringList out;
  for (const RuleEntry* entry : entries_) {
    const QString rule = entry->text().trimmed();
    if (!rule.isEmpty()) out << rule;
  }
  return out;
}

QString RulesController::text() const { return rules().join(QLatin1Char('\n')); }

// Removes one mark only: "2) No pets" gives "No pets", while "10 guests" has no "." or ")" and
// stays whole.
QString RulesController::ruleOfLine(const QString& line) {
  // ASCII digits only: a Persian number at the start is part of the rule.
  static const QRegularExpression bullet(QStringLiteral("^\\s*([-•*]|[0-9]+[.)])\\s*"));
  QString rule = line;
  const QRegularExpressionMatch mark = bullet.match(rule);
  if (mark.hasMatch()) rule.remove(0, mark.capturedLength());
  return rule.trimmed();
}

void RulesController::setText(const QString& text) {
  const QList<RuleEntry*> old = std::exchange(entries_, {});
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  for (const QString& line : text.split(lineBreaks)) {
    const QString rule = ruleOfLine(line);
    if (!rule.isEmpty()) append(rule);
  }
  if (entries_.isEmpty()) append(QString());
  Q_EMIT changed();
  dispose(old);
}

RuleEntry* RulesController::add() {
  RuleEntry* entry = append(QString());
  Q_EMIT changed();
  // After the view has drawn the new row.
  QTimer::singleShot(0, entry, [entry] { entry->requestFocus(); });
  return entry;
}

void RulesController::remove(RuleEntry* entry) {
  // An entry not in the list, such as one already removed, is ignored.
  if (!entries_.removeOne(entry)) return;
  if (entries_.isEmpty()) append(QString());
  Q_EMIT changed();
  dispose({entry});
}

// Does not emit changed; callers do so once they are done.
RuleEntry* RulesController::append(const QString& text) {
  auto* entry = new RuleEntry(text, this);
  entries_ << entry;
  return entry;
}

void RulesController::dispose(QList<RuleEntry*> entries) {
  // Later: a removed row's own button may still be inside its press handler.
  for (RuleEntry* entry : entries) entry->deleteLater();
}

}  // namespace brivel
