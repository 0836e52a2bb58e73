/*
 * Holds the pictures of one venue in two maps, by package and by service id. ensure() starts a
 * load or joins the current one, run() fills the maps and emits changed(), and of() reads them.
 * Each new load and each clear() raises the generation, so a late answer can be recognised.
 */
#include "app/core/reserves/presentation/completion/venue_service_images.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace brivel {

VenueServiceImages::VenueServiceImages(QObject* parent) : QObject(parent) {}

QCoro::Task<void> VenueServiceImages::ensure(qint64 venueId, Load load) {
  if (venueId != venueId_ || !pending_) {
    const int generation = ++generation_;
    venueId_ = venueId;
    packagePictures_.clear();
    servicePictures_.clear();
    pending_ = SharedTask<void>::start(run(generation, std::move(load)));
  }
  // The handle keeps the shared load alive while this caller waits, even across a clear().
  const std::shared_ptr<SharedTask<void>> pending = pending_;
  co_await pending->wait();
}

QCoro::Task<void> VenueServiceImages::run(int generation, Load load) {
  QPointer<VenueServiceImages> self(this);
  std::optional<QList<VenueServicePictures>> services;
  try {
    services = co_await load();
  } catch (...) {
    // Swallowed: the pictures are a nicety; the next ensure() loads again.
  }
  // Venue 5 loads as generation 1, a switch to venue 8 makes it 2, and 5's late answer is dropped.
  // Its failure must be dropped too, or it would reset 8's load.
  if (!self || generation != generation_) co_return;
  if (!services) {
    venueId_ = 0;
    // After a success pending_ stays set and marks the venue as loaded; only without it does
    // ensure() load the same venue again.
    pending_.reset();
    co_return;
  }
  for (const VenueServicePictures& service : *services) {
    if (service.image && !service.image->isEmpty()) servicePictures_.insert(service.id, *service.image);
    for (const VenuePackagePicture& package : service.packages)
      if (package.image && !package.image->isEmpty()) packagePictures_.insert(package.id, *package.image);
  }
  Q_EMIT changed();
}

std::optional<QString> VenueServiceImages::of(const std::optional<QString>& url, qint64 packageId, qint64 serviceId) const {
  if (url && !url->isEmpty()) return url;
  if (const auto found = packagePictures_.constFind(packageId); found != packagePictures_.cend()) return *found;
  if (const auto found = servicePictures_.constFind(serviceId); found != servicePictures_.cend()) return *found;
  return std::nullopt;
}

void VenueServiceImages::clear() {
  ++generation_;
  venueId_ = 0;
  pending_.reset();
  packagePictures_.clear();
  servicePictures_.clear();
  Q_EMIT changed();
}

}  // namespace brivel
