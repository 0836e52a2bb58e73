// Local search over Persian names: letter variants, digits, marks and spacing do not matter.
#pragma once

#include <QString>
#include <QStringList>

namespace brivel {

// Latin digits, Arabic letter forms made Persian, marks removed, lower case, single blanks.
QString normalizeSearch(const QString& text);

// Whether every word of the query occurs in the fields (blanks ignored); a query without words
// matches everything. Null entries of `fields` are skipped.
bool matchesSearch(const QString& query, const QStringList& fields);

}  // namespace brivel
