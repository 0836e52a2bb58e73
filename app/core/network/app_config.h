// The base addresses of the back end's hosts. Set at build time (HTTPS); the environment may
// point them elsewhere for the demo and the tests, but plain http only on this machine.
#pragma once

#include <QString>
#include <QUrl>

namespace brivel {

class AppConfig {
 public:
  static QUrl apiBaseUrl();
  static QUrl fileBaseUrl();
  static QUrl webappBaseUrl();

  // The address `text` stands for when it may be used as a base: https anywhere, http only on a
  // loopback address; no trailing slash. Empty when it may not.
  static QUrl acceptedBase(const QString& text);

 private:
  static QUrl resolve(const char* variable, const char* builtIn);
};

}  // namespace brivel
