// Every panel of one kind that the signed-in provider owns or may act for, fetched page by page.
// Strict: a list that looks incomplete or inconsistent fails the whole load.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include "app/core/network/http/http_types.h"

namespace brivel {

class HttpClient;

// `kind` is one of "Clinic", "Coach", "Groomer", "School", "Pansion".
QCoro::Task<QList<QJsonObject>> loadProviderPanels(HttpClient& client, QString kind, QueryItems filters = {});

}  // namespace brivel
