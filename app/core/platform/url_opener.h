// The seam to the desktop's handler of links: map searches in the browser or a map program,
// "tel:" links in the telephony program.
#pragma once

#include <QUrl>

namespace brivel {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `url` to the program the desktop has for it, outside the application; false when the
  // desktop refused or has none.
  virtual bool openExternal(const QUrl& url) = 0;

  // The desktop's handler, or the opener a test put in its place.
  static UrlOpener& instance();
  static void setInstance(UrlOpener* opener);  // nullptr restores the desktop's
};

}  // namespace brivel
