// multipart/form-data bodies (uploads) split into their parts.
#pragma once

#include "backend/http/http_message.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace brivel::backend {

struct MultipartPart {
  QString name;      // form field name
  QString fileName;  // empty for plain fields
  QByteArray contentType;
  HttpHeaders headers;
  QByteArray data;
};

// Parts of `body` when `contentType` is multipart with a boundary; nullopt when it is not
// multipart or the body does not follow the boundary structure.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body);

}  // namespace brivel::backend
