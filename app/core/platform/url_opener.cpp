/*
 * Opens links through the desktop, or through a replacement object that instance() looks for at
 * each call.
 */
#include "app/core/platform/url_opener.h"

#include <QDesktopServices>

namespace brivel {
namespace {

class DesktopUrlOpener final : public UrlOpener {
 public:
  bool openExternal(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

// Not owned: whoever sets it keeps it alive until it is replaced or reset.
UrlOpener* gUrlOpenerOverride = nullptr;

}  // namespace

UrlOpener& UrlOpener::instance() {
  if (gUrlOpenerOverride) return *gUrlOpenerOverride;
  static DesktopUrlOpener opener;
  return opener;
}

void UrlOpener::setInstance(UrlOpener* opener) { gUrlOpenerOverride = opener; }

}  // namespace brivel
