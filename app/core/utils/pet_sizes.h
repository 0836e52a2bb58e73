// Pet size codes XS, S, M, L, XL and G of packages and services. A set of sizes is a list of
// codes; the empty set means every size. Invalid entries stay in a set so that validPetSizes
// refuses it.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivel {

// The six codes in canonical order.
const QStringList& petSizeCodes();

// The code of a size word ("xs", "small", "کوچک", …), the empty text for every size, or none.
std::optional<QString> normalizePetSize(const QString& word);

// The set named by a comma-separated text; blank or an every-size word gives the empty set.
QStringList parsePetSizes(const QString& text);

// Whether every entry is one of the six codes (the empty set is valid).
bool validPetSizes(const QStringList& sizes);

// The codes in canonical order joined by ","; throws StateError for an invalid set.
QString joinPetSizes(const QStringList& sizes);

// The size text of a package or service object ("petSizes" list, else "petSize" text).
QString petSizesFromJson(const QJsonObject& json);

// The request fields {"petSizes": [codes], "petSize": joined or null}; throws StateError.
QJsonObject petSizesBody(const QString& text);

// A Persian label of a size text.
QString petSizesLabel(const QString& text);

// Whether a package takes every one of the pets' sizes.
bool packageAcceptsPetSizes(const QJsonObject& package, const QStringList& petSizes);

}  // namespace brivel
