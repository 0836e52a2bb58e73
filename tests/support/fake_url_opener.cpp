/*
 * Stands in as the process's opener from construction to destruction, noting each link before it
 * answers or throws.
 */
#include "tests/support/fake_url_opener.h"

#include <stdexcept>

namespace brivel::test {

FakeUrlOpener::FakeUrlOpener() { UrlOpener::setInstance(this); }

FakeUrlOpener::~FakeUrlOpener() { UrlOpener::setInstance(nullptr); }

bool FakeUrlOpener::openExternal(const QUrl& url) {
  opened.append(url);
  if (throws) throw std::runtime_error("the desktop has no handler");
  return succeeds;
}

}  // namespace brivel::test
