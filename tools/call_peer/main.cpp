// brivel_call_peer: the other side of an in-app call for a person trying the panel. It signs a
// seed account in on a running stand-in back end, joins the call and answers it, again and again,
// printing the call's state and the media it receives (audio and video). It speaks through the
// machine's microphone and camera, or live test sources with BRIVEL_CALL_TEST_SOURCES=1 (=video:
// the camera only), and plays the panel's voice on the default output.
//
//   brivel_call_peer --api http://127.0.0.1:41001 [--account customer] [--session 57 | --reserve 7001 |
//                    --coach-reserve 7101 | --clinic-reserve 7201] [--video]
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/data/gst_call_media_session.h"

#include <QCommandLineParser>
#include <QCoroNetworkReply>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>

namespace {

// The names are indexed by the state's numeric value, so they must follow the order of the
// ConsultationCallState enumerators. A state added to the enum needs its name at the same place
// here, or later states print the wrong name and the last one reads past the array.
const char* stateName(brivel::ConsultationCallState s) {
  static const char* names[] = {"idle", "requestingMedia", "joining", "waiting", "connecting", "connected", "ended", "failed"};
  return names[int(s)];
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is constructed, so the variable has
  // to be set before that. A value the user has already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Answers in-app calls as a seed account of the stand-in back end."));
  parser.addHelpOption();
  const QCommandLineOption apiOpt(QStringLiteral("api"), QStringLiteral("The stand-in back end's API origin."), QStringLiteral("url"));
  const QCommandLineOption accountOpt(QStringLiteral("account"), QStringLiteral("Seed account."), QStringLiteral("name"), QStringLiteral("customer"));
  const QCommandLineOption mobileOpt(QStringLiteral("mobile"), QStringLiteral("Its mobile number."), QStringLiteral("number"), QStringLiteral("09120000015"));
  const QCommandLineOption sessionOpt(QStringLiteral("session"), QStringLiteral("Consultation session id."), QStringLiteral("id"));
  const QCommandLineOption reserveOpt(QStringLiteral("reserve"), QStringLiteral("Centre reserve id."), QStringLiteral("id"));
  const QCommandLineOption coachOpt(QStringLiteral("coach-reserve"), QStringLiteral("Trainer reserve id."), QStringLiteral("id"));
  const QCommandLineOption clinicOpt(QStringLiteral("clinic-reserve"), QStringLiteral("Clinic reserve id."), QStringLiteral("id"));
  const QCommandLineOption videoOpt(QStringLiteral("video"), QStringLiteral("A video call."));
  parser.addOptions({apiOpt, accountOpt, mobileOpt, sessionOpt, reserveOpt, coachOpt, clinicOpt, videoOpt});
  // Handles --help and unknown options by itself, ending the process in both cases, so the code
  // below sees a valid set of options.
  parser.process(app);
  if (!parser.isSet(apiOpt)) {
    std::fprintf(stderr, "brivel_call_peer: --api is required\n");
    return 1;
  }
  qputenv("BRIVEL_API_BASE_URL", parser.value(apiOpt).toUtf8());
  // Loopback: ICE on 127.0.0.1, and no public STUN server when the stand-in offers none.
  if (qEnvironmentVariableIsEmpty("BRIVEL_CALL_LOCAL_ADDRESSES")) qputenv("BRIVEL_CALL_LOCAL_ADDRESSES", "127.0.0.1");
  if (qEnvironmentVariableIsEmpty("BRIVEL_CALL_FALLBACK_STUN_URL")) qputenv("BRIVEL_CALL_FALLBACK_STUN_URL", "stun:127.0.0.1:3478");
  // Static, because the secure storage is given a pointer to it and the store has to last as long
  // as the process. Tokens are held in memory here, apart from any store of the desktop.
  static brivel::MemorySecureStore store;
  brivel::AppSecureStorage::useProcessBackend(&store);

  brivel::ConsultationCallIds ids;
  // An option that was not given stays empty instead of becoming 0, which lets the check below
  // tell whether any id was named.
  auto idOf = [&](const QCommandLineOption& o) { return parser.isSet(o) ? std::optional<qint64>(parser.value(o).toLongLong()) : std::nullopt; };
  ids.sessionId = idOf(sessionOpt);
  ids.reserveId = idOf(reserveOpt);
  ids.coachReserveId = idOf(coachOpt);
  ids.clinicReserveId = idOf(clinicOpt);
  // Without any id the peer joins consultation session 57.
  if (!ids.sessionId && !ids.reserveId && !ids.coachReserveId && !ids.clinicReserveId) ids.sessionId = 57;

  // Signs in over plain HTTP, before the call controller exists, and stores the two tokens. The
  // result becomes the exit code: 0 when the tokens were saved, 1 when no token came back.
  auto run = [&]() -> QCoro::Task<int> {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(parser.value(apiOpt) + QStringLiteral("/api/Account/signin")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("mobile"), parser.value(mobileOpt)},
                           {QStringLiteral("password"), QStringLiteral("brivel1234")},
                           {QStringLiteral("rememberMe"), true}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
    co_await reply;
    // The deletion waits for the event loop, and nothing suspends between here and readAll, so the
    // reply can still be read.
    reply->deleteLater();
    const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
    // One test covers several failures: a refused password, a lost connection and a body that is
    // not JSON all end in an empty string, because the JSON accessors return empty values for what
    // is not there.
    if (data.value(QStringLiteral("token")).toString().isEmpty()) {
      std::fprintf(stderr, "brivel_call_peer: signing in as %s failed\n", qPrintable(parser.value(accountOpt)));
      co_return 1;
    }
    co_await brivel::TokenStorage::instance().save(data.value(QStringLiteral("token")).toString(),
                                                  data.value(QStringLiteral("refreshToken")).toString());
    co_return 0;
  };
  // -1 means still running; run() replaces it with 0 or 1, which ends the wait below.
  int signedIn = -1;
  // Named, so the lambda (and what it captures) outlives the coroutine's suspension.
  auto signIn = [&]() -> QCoro::Task<void> { signedIn = co_await run(); };
  // The application's own loop has not started yet, so the following line processes events by hand
  // until the sign-in has finished. Without that the network reply would not arrive and the
  // coroutine would stay suspended.
  auto signing = signIn();
  while (signedIn < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (signedIn != 0) return signedIn;

  // A QPointer turns null when the session is deleted, so the report below can test it after a
  // call has ended. It is declared before the controller, whose factory writes to it by reference.
  QPointer<brivel::CallMediaSession> media;  // the session of the latest start
  brivel::ConsultationCallDeps deps;
  // Wraps the default factory to note each session it makes. The controller receives the same
  // pointer, and a restarted call replaces the noted one.
  deps.mediaFactory = [&media, make = brivel::defaultCallMediaFactory()]() -> brivel::CallMediaSession* {
    brivel::CallMediaSession* session = make();
    media = session;
    return session;
  };
  brivel::ConsultationCallController call(parser.isSet(videoOpt), ids, std::move(deps));
  // The signal also fires for changes that leave the state as it was, so the last state is
  // remembered and just the transitions are printed. After an inactive state the call starts again
  // one second later; the controller is the timer's context, so a pending restart is dropped if
  // the controller is destroyed.
  QObject::connect(&call, &brivel::ConsultationCallController::changed, [&] {
    static brivel::ConsultationCallState last = brivel::ConsultationCallState::idle;
    if (call.state() == last) return;
    last = call.state();
    std::printf("state %s%s%s\n", stateName(last), call.errorMessage() ? ": " : "",
                call.errorMessage() ? qPrintable(*call.errorMessage()) : "");
    // Output to a pipe or a file is buffered in blocks; flushing shows the line to a reader at
    // once.
    std::fflush(stdout);
    // Answers again after an end or a failure.
    if (!brivel::isCallActive(last)) QTimer::singleShot(1000, &call, [&] { call.start(); });
  });
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, [&] {
    if (call.state() != brivel::ConsultationCallState::connected) return;
    // The counters come from the latest session and read 0 when it is gone. The level is printed
    // in thousandths, so 250 stands for a quarter of the scale.
    std::printf("media: audio buffers %lld, level %d/1000; video frames %lld (remote frame %s, local %s)\n",
                media ? qint64(media->audioBuffersReceived()) : 0LL, media ? media->audioLevel() : 0,
                media ? qint64(media->videoFramesReceived()) : 0LL, call.remoteRenderer()->hasFrame() ? "yes" : "no",
                call.localRenderer()->hasFrame() ? "yes" : "no");
    std::fflush(stdout);
  });
  // Ticks every five seconds for the whole run, but the handler prints nothing unless the call is
  // connected.
  report.start(5000);
  // Started after the handlers are connected, so the first transitions are printed too.
  call.start();
  return app.exec();
}
