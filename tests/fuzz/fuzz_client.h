// A client whose requests the input answers: the records of `answers` in turn (see
// fuzz_support.h). One network serves every input of a target; each call makes a fresh client.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>

#include "app/core/network/http/http_client.h"
#include "tests/fuzz/fuzz_support.h"

namespace brivel::fuzz {

inline std::unique_ptr<HttpClient> scriptedClient(const QList<QByteArray>& answers) {
  static ScriptedNetwork network;
  network.setScript(inTurn(answers));
  return std::make_unique<HttpClient>(HttpClientConfig{QUrl(QStringLiteral("https://api.brivel.test")), {}, {}, {}, {}}, &network);
}

}  // namespace brivel::fuzz
