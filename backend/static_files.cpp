/*
 * Keeps files in a hash under a normalised path, so that put, get and remove reach the same entry
 * however the caller writes the leading slashes, the prefix or the letter case.
 */
#include "backend/static_files.h"

namespace brivel::backend {
namespace {

QByteArray guessContentType(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".json"))) return "application/json; charset=utf-8";
  if (lower.endsWith(QLatin1String(".png"))) return "image/png";
  if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return "image/jpeg";
  if (lower.endsWith(QLatin1String(".webp"))) return "image/webp";
  if (lower.endsWith(QLatin1String(".svg"))) return "image/svg+xml";
  if (lower.endsWith(QLatin1String(".mp4"))) return "video/mp4";
  if (lower.endsWith(QLatin1String(".txt"))) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

// The 11 characters of the prefix go at most once, together with the slashes on either side of it:
// "/StaticFile//Pets/1.PNG" becomes "pets/1.png".
QString StaticFiles::normalise(const QString& path) {
  QString p = path;
  while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  if (p.startsWith(QLatin1String("StaticFile/"), Qt::CaseInsensitive)) p.remove(0, 11);
  while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  // Like the real file host, names are matched without regard to letter case.
  return p.toLower();
}

void StaticFiles::put(const QString& path, QByteArray data, QByteArray contentType) {
  if (contentType.isEmpty()) contentType = guessContentType(path);
  // A second put under an equal key replaces both the bytes and the type.
  files_.insert(normalise(path), {std::move(data), std::move(contentType)});
}

bool StaticFiles::remove(const QString& path) { return files_.remove(normalise(path)) > 0; }

std::optional<StaticFile> StaticFiles::get(const QString& path) const {
  const auto it = files_.constFind(normalise(path));
  if (it == files_.constEnd()) return std::nullopt;
  // Returned by value, so a later put or clear leaves the caller's copy as it was.
  return *it;
}

void StaticFiles::clear() { files_.clear(); }

}  // namespace brivel::backend
