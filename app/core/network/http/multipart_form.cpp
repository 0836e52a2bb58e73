#include "app/core/network/http/multipart_form.h"

#include <QHttpMultiPart>
#include <QNetworkRequest>

namespace brivel {

namespace {
// Quotes inside a disposition parameter would end it early; the field names are ours, but file
// names may come from the user's disk.
QString dispositionSafe(QString text) {
  text.replace(QLatin1Char('"'), QLatin1Char('\''));
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}
}  // namespace

MultipartForm& MultipartForm::addField(const QString& name, const QString& value) {
  fields_.append({name, value});
  return *this;
}

MultipartForm& MultipartForm::addFile(const QString& field, const QString& fileName, const QByteArray& bytes,
                                      const QString& contentType) {
  files_.append({field, fileName, contentType, bytes});
  return *this;
}

qint64 MultipartForm::size() const {
  qint64 total = 0;
  for (const auto& f : fields_) total += f.value.toUtf8().size();
  for (const auto& f : files_) total += f.bytes.size();
  return total;
}

QHttpMultiPart* MultipartForm::build(QObject* parent) const {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
  for (const auto& f : fields_) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      QStringLiteral("form-data; name=\"%1\"").arg(dispositionSafe(f.name)).toUtf8());
    part.setBody(f.value.toUtf8());
    multi->append(part);
  }
  for (const auto& f : files_) {
    QHttpPart part;
    // An empty content type leaves the part without one, for hosts that look at the bytes.
    if (!f.contentType.isEmpty()) part.setRawHeader("Content-Type", f.contentType.toUtf8());
    // File names are sent as UTF-8, which servers of this platform read.
    part.setRawHeader("Content-Disposition", QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                                 .arg(dispositionSafe(f.field), dispositionSafe(f.fileName))
                                                 .toUtf8());
    part.setBody(f.bytes);
    multi->append(part);
  }
  return multi;
}

}  // namespace brivel
