// A course video of 80 MiB sent through the editor's upload (SchoolCourseWrites::uploadVideo) to
// the stand-in back end, run as a process of its own so only the panel's side is measured: the
// peak resident memory above the level before the upload (goal: under twice the file) and the
// longest gap of a 16 ms timer on the UI thread meanwhile (goal: 16 ms of lateness at most).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroNetworkReply>

#include <cstdio>
#include <memory>

#include "app/core/network/http/http_client.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/school_course_writes.h"

using namespace brivel;

namespace {

// VmHWM / VmRSS of this process in KiB.
qint64 statusKiB(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Forgets the peak so far (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

template <typename T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QProcess backend;
  backend.setProgram(QStringLiteral(BRIVEL_DEV_BACKEND));
  backend.setArguments({QStringLiteral("--port-base"), QStringLiteral("0")});
  backend.start();
  if (!backend.waitForReadyRead(20000)) {
    std::fprintf(stderr, "the stand-in did not start\n");
    return 1;
  }
  const QJsonObject origins = QJsonDocument::fromJson(backend.readLine()).object();
  const QUrl api(origins.value(QStringLiteral("api")).toString()), files(origins.value(QStringLiteral("file")).toString());

  // Signed in as the seeded school.
  QNetworkAccessManager network;
  QNetworkRequest signin(api.resolved(QUrl(QStringLiteral("/api/Account/signin"))));
  signin.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network.post(signin, QJsonDocument(QJsonObject{{"mobile", "09120000007"}, {"password", "brivel1234"}}).toJson());
  const QByteArray answer = run([](QNetworkReply* r) -> QCoro::Task<QByteArray> {
    co_await qCoro(r).waitForFinished();
    co_return r->readAll();
  }(reply));
  const QString token = QJsonDocument::fromJson(answer).object().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
  if (token.isEmpty()) {
    std::fprintf(stderr, "no sign-in: %s\n", answer.constData());
    return 1;
  }
  HttpClientConfig config;
  config.baseUrl = api;
  config.defaultHeaders.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  HttpClient client(config);
  auto schools = std::make_shared<CompanionSchoolRepository>(client);
  SchoolCourseWrites writes(schools, client, files);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("course.mp4"));
  const qint64 size = 80LL * 1024 * 1024 - 4096;
  {
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, 'v');
    for (qint64 done = 0; done < size; done += block.size()) out.write(block.constData(), std::min<qint64>(block.size(), size - done));
  }

  QTimer frames;
  QElapsedTimer sinceTick;
  double worstLate = 0;
  frames.setInterval(16);
  QObject::connect(&frames, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) worstLate = std::max(worstLate, double(sinceTick.nsecsElapsed()) / 1e6 - 16.0);
    sinceTick.restart();
  });
  const qint64 before = statusKiB("VmRSS:");
  resetPeak();
  frames.start();
  QElapsedTimer wall;
  wall.start();
  const qint64 id = run(writes.uploadVideo(path));
  const double seconds = double(wall.elapsed()) / 1000.0;
  frames.stop();
  const qint64 peak = statusKiB("VmHWM:");
  const double fileMiB = double(size) / (1024 * 1024);
  const double aboveMiB = double(peak - before) / 1024.0;
  std::printf("school video upload: %.1f MiB file, id %lld, %.2f s\n", fileMiB, static_cast<long long>(id), seconds);
  std::printf("  peak memory above the start  %8.1f MiB (%.2f x the file; goal under 2)\n", aboveMiB, aboveMiB / fileMiB);
  std::printf("  longest UI timer lateness    %8.1f ms (goal 16 at most)\n", worstLate);
  backend.kill();
  backend.waitForFinished();
  return 0;
}
