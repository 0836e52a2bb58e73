// For tests that run Qt's JSON reader and the byte reader over the same bytes: every JSON sample
// the tree holds (the stand-in's seeds and the fuzz corpora, some of them not JSON at all; needs
// BRIVEL_SOURCE_DIR), and one text for a value as a reader sees it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/utils/json_bytes.h"

#ifdef BRIVEL_SOURCE_DIR
#include <gtest/gtest.h>  // the sample walks fail the test they run in
#endif

namespace brivel::test {

// Types, whole numbers apart from others, texts as toString() gives them and members as
// iteration gives them, in sorted order. Not QJsonValue's equality: that compares how a text is
// stored (a leading byte order mark kept in stored UTF-8, dropped by toString()).
inline QString canonicalJson(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
      return v.toVariant().typeId() == QMetaType::LongLong ? QStringLiteral("i") + QString::number(v.toInteger())
                                                              : QStringLiteral("d") + QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::String: return QStringLiteral("s'") + v.toString() + QLatin1Char('\'');
    case QJsonValue::Array: {
      QStringList out;
      for (const QJsonValue& e : v.toArray()) out << canonicalJson(e);
      return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
      QStringList out;
      const QJsonObject o = v.toObject();
      for (auto it = o.begin(); it != o.end(); ++it) out << it.key() + QLatin1Char(':') + canonicalJson(it.value());
      out.sort();
      return QLatin1Char('{') + out.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    default: return QStringLiteral("undefined");
  }
}

inline QString canonicalJson(const JsonBytesValue& v) {
  if (v.isInteger()) return QStringLiteral("i") + QString::number(v.toInteger());
  if (v.isDouble()) return QStringLiteral("d") + QString::number(v.toDouble(), 'g', 17);
  if (v.isArray()) {
    QStringList out;
    for (const JsonBytesValue& e : v.toArray()) out << canonicalJson(e);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  if (v.isObject()) {
    // Duplicates as Qt drops them: by the key as compared, the last one kept.
    QMap<QString, QString> members;
    v.toObject().forEach([&members](const JsonBytesValue& k, const JsonBytesValue& value) {
      members.insert(k.keyText(), k.toString() + QLatin1Char(':') + canonicalJson(value));
    });
    QStringList out = members.values();
    out.sort();
    return QLatin1Char('{') + out.join(QLatin1Char(',')) + QLatin1Char('}');
  }
  return canonicalJson(v.toJsonValue());
}

// One text per field of a record, for comparing what two readers made (a date with its offset,
// a number to its last digit, none apart from empty).
inline QString printed(const std::optional<QString>& v) { return v ? QStringLiteral("<%1>").arg(*v) : QStringLiteral("none"); }
inline QString printed(const std::optional<QDateTime>& v) {
  return v ? v->toString(Qt::ISODateWithMs) + QString::number(v->offsetFromUtc()) : QStringLiteral("none");
}
inline QString printed(double v) { return QString::number(v, 'g', 17); }
inline QString printed(const std::optional<double>& v) { return v ? printed(*v) : QStringLiteral("none"); }
inline QStringList printed(const CompanionReservationPet& p) {
  return {QStringLiteral("pet"), QString::number(p.id), p.name, printed(p.pictureUrl), p.age, p.kindName, p.breedName, p.sex, p.weight,
          p.size, p.birthday, p.microChipCode, QString::number(p.isSterile), p.specificDisease, p.specificMedicine};
}

#ifdef BRIVEL_SOURCE_DIR
// Each text parsed by both readers (every one must be JSON), for a table of odd cases.
template <typename Visit>
void forEachOddText(std::initializer_list<const char*> texts, Visit&& visit) {
  for (const char* text : texts) {
    const QByteArray bytes(text);
    const QJsonDocument qt = QJsonDocument::fromJson(bytes);
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    ASSERT_TRUE(own && !qt.isNull()) << text;
    visit(qt, *own, std::string(text));
  }
}
#endif

// Every object of a document, Qt's and the byte reader's side by side: paired by the byte
// reader's members, the last of duplicates as Qt keeps them (Qt's iteration gives keys as texts,
// which may not be the keys: a leading byte order mark is dropped).
template <typename Visit>
void forEachObjectPair(const QJsonValue& qt, const JsonBytesValue& own, Visit&& visit) {
  if (qt.isObject()) {
    const QJsonObject object = qt.toObject();
    const JsonBytesObject mine = own.toObject();
    visit(object, mine);
    QMap<QString, JsonBytesValue> members;
    mine.forEach([&members](const JsonBytesValue& k, const JsonBytesValue& v) { members.insert(k.keyText(), v); });
    for (auto it = members.cbegin(); it != members.cend(); ++it) forEachObjectPair(object.value(it.key()), it.value(), visit);
  } else if (qt.isArray()) {
    auto at = own.toArray().begin();
    for (const QJsonValue& element : qt.toArray()) {
      forEachObjectPair(element, *at, visit);
      ++at;
    }
  }
}

// Every object of every sample both readers accept, as forEachObjectPair gives them; the count of
// objects. A sample one reader accepts and the other refuses fails the test.
#ifdef BRIVEL_SOURCE_DIR
template <typename Visit>
int forEachJsonSample(Visit&& visit) {
  const QString root = QStringLiteral(BRIVEL_SOURCE_DIR);
  int files = 0;
  for (const QString& dir : {root + QStringLiteral("/backend/seed"), root + QStringLiteral("/tests/fuzz/corpus")}) {
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      ++files;
      visit(file.fileName().toStdString(), file.readAll());
    }
  }
  return files;
}

template <typename Visit>
int forEachSampleObject(Visit&& visit) {
  int objects = 0;
  forEachJsonSample([&](const std::string& name, const QByteArray& bytes) {
    const QJsonDocument qt = QJsonDocument::fromJson(bytes);
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    ASSERT_EQ(own.has_value(), !qt.isNull()) << name;
    if (!own) return;
    forEachObjectPair(qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array()), own->root(),
                      [&](const QJsonObject& q, const JsonBytesObject& o) {
                        ++objects;
                        visit(q, o, name);
                      });
  });
  return objects;
}
#endif

}  // namespace brivel::test
