// A URL opener for tests: records every link it is asked to open and answers as told, so no
// browser or map program starts. Installs itself as the process's opener while it lives.
#pragma once

#include <QList>
#include <QUrl>

#include "app/core/platform/url_opener.h"

namespace brivel::test {

class FakeUrlOpener final : public UrlOpener {
 public:
  FakeUrlOpener();
  ~FakeUrlOpener() override;

  bool openExternal(const QUrl& url) override;

  QList<QUrl> opened;
  // What openExternal answers; `throws` makes it throw instead.
  bool succeeds = true;
  bool throws = false;
};

}  // namespace brivel::test
