// The pet records every reserve view shows: the operator desk's list of a pet's earlier clinical
// records, read over every page.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

#include "app/core/network/http/http_types.h"
#include "app/core/reserves/domain/operator_pet_record.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

class HttpClient;

inline const QString kOperatorPetRecordsPath = QStringLiteral("/api/Operator/UserPetRecord");

// The rows of every page of an operator list (at most 50 pages of 100): "data.list", else the
// body's "list"; a list that is no array fails with JsonTypeError, a refused page ("isSuccess"
// false) with ApiFailure. `client` must outlive the call.
QCoro::Task<QList<QJsonObject>> loadOperatorPageRows(HttpClient& client, QString path, QueryItems query);
// The same pages for the byte reader (json_bytes.h): each page's body, paged and refused as
// loadOperatorPageRows reads them; operatorPageRows(page) finds a page's list (the caller takes
// only its objects).
QCoro::Task<std::vector<JsonBytesDocument>> loadOperatorPages(HttpClient& client, QString path, QueryItems query);
JsonBytesArray operatorPageRows(const JsonBytesDocument& page);

// Every page of GET kOperatorPetRecordsPath for one pet, newest first; empty without a request
// for an id below 1. Any failure passes on.
QCoro::Task<QList<OperatorPetRecord>> loadOperatorPetRecords(HttpClient& client, qint64 userPetId);

}  // namespace brivel
