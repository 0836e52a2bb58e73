// Readable failure messages for Qt values in these tests.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// global namespace, where Qt declares its types.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
// An invalid date would otherwise print as empty text.
inline void PrintTo(const QDateTime& d, std::ostream* os) {
  *os << (d.isValid() ? d.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid"));
}
