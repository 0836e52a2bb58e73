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

// matchesSearch in two halves, for a long list searched on every keystroke: the fields' text is
// made once per item, the query's words once per search.
QStringList searchWords(const QString& query);
QString searchHaystack(const QStringList& fields);
bool matchesHaystack(const QStringList& words, const QString& haystack);

// The list pickers' key: lower case, Arabic yeh and kaf made Persian, every run of white space
// and zero-width non-joiners removed. Nothing else is folded, so digits of one script do not
// find the other.
QString pickerSearchKey(const QString& text);

// Whether `label` is listed for `query`: an empty query key lists everything, otherwise the
// label's key must contain it.
bool pickerMatches(const QString& query, const QString& label);

}  // namespace brivel
