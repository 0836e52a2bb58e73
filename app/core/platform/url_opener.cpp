#include "app/core/platform/url_opener.h"

#include <QDesktopServices>

namespace brivel {
namespace {

class DesktopUrlOpener final : public UrlOpener {
 public:
  bool openExternal(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

UrlOpener* gOverride = nullptr;

}  // namespace

UrlOpener& UrlOpener::instance() {
  if (gOverride) return *gOverride;
  static DesktopUrlOpener opener;
  return opener;
}

void UrlOpener::setInstance(UrlOpener* opener) { gOverride = opener; }

}  // namespace brivel
