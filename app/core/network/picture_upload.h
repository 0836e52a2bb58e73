// The application's one picture upload ("/api/PictureUpload" on the file host), which every panel
// uses, and the plain envelope check its reply shares with the boarding repository.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QUrl>

namespace brivel {

class HttpClient;

// Another panel's texts for the upload: a refused reply fails as the server's message (else
// `refusalFallback`), and no id from any host as `exhaustedText`.
struct PictureUploadTexts {
  QString refusalFallback;
  QString exhaustedText;
};

// The new picture's id (1 or more). Tries `fileHost` twice (the application's configured file
// host when empty), then the client's own base address, moving on only when no server took the
// request. Throws StateError for empty bytes, a refused reply or no id from any host, and the
// picture-upload ApiFailure for a failed request.
QCoro::Task<int> uploadPicture(HttpClient& client, QUrl fileHost, QByteArray bytes, QString fileName, PictureUploadTexts texts = {});

// StateError with the server's first message ("messages", else "errors": an entry's "item1" or
// "message", or the entry itself; else "message"; else "عملیات ناموفق بود.") when "isSuccess" is
// the boolean false.
void ensureEnvelopeSuccess(const QJsonValue& body);

}  // namespace brivel
