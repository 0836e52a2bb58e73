// A picture from the file host in a rounded square (or a circle), with a fallback drawn in its
// place while there is no URL, while it loads and when it cannot be loaded: an icon, or for
// people an initial on the name's tint.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class Clock;

struct ReserveImageFallback {
  AppIcon icon = AppIcon::image;
  // Of the side; 0: the sheet parts' fixed 25 px icon.
  qreal iconShare = 0;
  // A person's initial in place of the icon, on `tint` at 14 %.
  QString initial;
  std::optional<AdaptiveColor> tint;
  int initialSize = 14;
  // The icon's colour; the icon's own tint when unset.
  std::optional<AdaptiveColor> iconColor;
};

// The picture at `address` when one is kept in this process (null otherwise); the pointer holds
// until the next picture comes in. The kept pictures are the most recently used, within a bound.
const QImage* cachedReservePicture(const QString& address);
// Whether `address` is one to load: http(s) with a host.
bool isReservePictureAddress(const QString& address);
// Fetches `address` into the process's pictures (decoded off this thread); `done` gets the
// picture (null after a failure) while `context` lives, never inside this call. Asks for an address being fetched join that
// request; a kept picture is given without one; an address that failed is given as failed,
// without a request, for half a minute, and tried once more after.
void loadReservePicture(const QString& address, QObject* context, std::function<void(const QImage&)> done);
// `address` failed less than half a minute ago: a view shows its fallback without asking again.
bool reservePictureFailedLately(const QString& address);
// The clock the failures are timed by (null: the system's); for tests.
void setReservePictureClock(const Clock* clock);
// Drops every kept picture and failure.
void forgetReservePictures();
// The picture covering `box` (its middle kept) in a rounded square or a circle, else the fallback.
void paintReservePicture(QPainter& p, const QRectF& box, const QImage& picture, const ReserveImageFallback& fallback, bool round);

class ReserveNetworkImage : public QWidget {
  Q_OBJECT
 public:
  ReserveNetworkImage(std::optional<QString> url, int size, ReserveImageFallback fallback = {}, bool round = false,
                      QWidget* parent = nullptr);

  // The picture is on screen (it loaded); false while loading, without a URL and after a failure.
  bool showsPicture() const { return !picture_.isNull(); }
  const QImage& picture() const { return picture_; }
  // A load was started (there was a URL) and has not ended.
  bool isLoading() const { return loading_; }
  const ReserveImageFallback& fallback() const { return fallback_; }
  // Another picture in the same view (a recycled row): the fallback until it is in.
  void setUrl(const std::optional<QString>& url);

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The picture stands this far inside the widget's edges.
  int inset_ = 0;

 private:
  int size_;
  ReserveImageFallback fallback_;
  bool round_;
  bool loading_ = false;
  // An address was given (the first one may be none).
  bool bound_ = false;
  QString address_;
  QImage picture_;
};

// The picture in a circle inside a thin ring (`ring` at 70 %), `outer` px across in all.
// One widget that paints ring and picture: every reservation card shows one.
class ReserveRingedImage : public ReserveNetworkImage {
 public:
  ReserveRingedImage(std::optional<QString> url, int outer, ReserveImageFallback fallback, AdaptiveColor ring,
                     QWidget* parent = nullptr);

  ReserveNetworkImage* image() { return this; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor ring_;
};

}  // namespace brivel
