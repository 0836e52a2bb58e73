// brivel_dev_backend: the stand-in back end as a program. Prints the three origins as one JSON
// line on standard output once it listens, then serves until it is ended.
#include "backend/dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Bad option values and a failed start return 1 before the origins are printed, so a caller that
// reads the JSON line knows that the start succeeded.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("brivel_dev_backend"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Stand-in back end of the Brivel provider panel on 127.0.0.1."));
  parser.addHelpOption();
  const QCommandLineOption portBaseOpt(QStringLiteral("port-base"),
                                       QStringLiteral("API host on N, file host on N+1, web-app host on N+2; 0 picks free ports."),
                                       QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption ttlOpt(QStringLiteral("access-ttl"), QStringLiteral("Lifetime of an access token in seconds."),
                                  QStringLiteral("SECONDS"), QStringLiteral("3600"));
  const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Folder of <collection>.json files replacing the built-in seed collections."),
                                   QStringLiteral("DIR"));
  const QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("Do not print a line per request on standard error."));
  parser.addOptions({portBaseOpt, ttlOpt, seedOpt, quietOpt});
  // Ends the process by itself after --help or on an unknown option, so the code below sees only
  // options declared above.
  parser.process(app);

  // Hands back the exit code, so each check can report and leave main in one statement.
  auto fail = [](const QString& message) {
    std::fprintf(stderr, "brivel_dev_backend: %s\n", qPrintable(message));
    return 1;
  };
  bool ok = false;
  brivel::backend::DevBackendOptions options;
  options.portBase = parser.value(portBaseOpt).toInt(&ok);
  // toInt clears `ok` for text that is no number and for one too large for an int. Without the
  // option the default "0" passes.
  if (!ok) return fail(QStringLiteral("--port-base takes a number"));
  options.accessTtlSeconds = parser.value(ttlOpt).toInt(&ok);
  if (!ok || options.accessTtlSeconds < 1) return fail(QStringLiteral("--access-ttl takes a number of seconds, at least 1"));
  // This option has no default, so the value is empty when it is not given.
  options.seedDir = parser.value(seedOpt);

  brivel::backend::DevBackend backend(options);
  QString error;
  if (!backend.start(&error)) return fail(error);
  // Request lines go to standard error, which leaves standard output to the one JSON line a
  // calling program parses.
  if (!parser.isSet(quietOpt)) {
    QObject::connect(&backend, &brivel::backend::DevBackend::requestServed, [](const brivel::backend::LoggedRequest& e) {
      std::fprintf(stderr, "%s %s %s -> %s\n", qPrintable(brivel::backend::originName(e.origin)), e.method.constData(),
                   qPrintable(e.path), e.dropped ? "closed" : qPrintable(QString::number(e.status)));
    });
  }
  std::printf("%s\n", backend.originsJson().constData());
  // Standard output is usually fully buffered when it is a pipe. Without the flush the line could
  // stay in the buffer while exec() runs, and a program waiting for the origins would hang.
  std::fflush(stdout);
  return app.exec();
}
