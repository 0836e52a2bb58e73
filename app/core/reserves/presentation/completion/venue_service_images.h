// The pictures of the services and packages of the one venue a clinic, trainer or groomer panel
// has open, loaded once from the venue's service list, so reserve views can show a picture by
// package or service id when the reserve itself carries none. Each of those panels' sessions
// owns one and clears it when the session is reset.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/platform/shared_task.h"

namespace brivel {

struct VenuePackagePicture {
  qint64 id = 0;
  std::optional<QString> image;
};

// One service of the venue with its packages, as the load function reads them.
struct VenueServicePictures {
  qint64 id = 0;
  std::optional<QString> image;
  QList<VenuePackagePicture> packages;
};

class VenueServiceImages : public QObject {
  Q_OBJECT
 public:
  using Load = std::function<QCoro::Task<QList<VenueServicePictures>>()>;

  explicit VenueServiceImages(QObject* parent = nullptr);

  // Makes sure the venue's pictures are loaded: for the venue held, the load in flight or done
  // is shared; another venue starts over. Never fails; a failed load is tried again next time.
  QCoro::Task<void> ensure(qint64 venueId, Load load);
  // `url` when non-empty, else the package's picture, else the service's; none without either.
  std::optional<QString> of(const std::optional<QString>& url, qint64 packageId, qint64 serviceId) const;
  void clear();

  qint64 venueId() const { return venueId_; }
  int generation() const { return generation_; }
  bool hasPending() const { return pending_ != nullptr; }
  const QHash<qint64, QString>& packagePictures() const { return packagePictures_; }
  const QHash<qint64, QString>& servicePictures() const { return servicePictures_; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> run(int generation, Load load);

  QHash<qint64, QString> packagePictures_;
  QHash<qint64, QString> servicePictures_;
  qint64 venueId_ = 0;
  std::shared_ptr<SharedTask<void>> pending_;
  int generation_ = 0;
};

}  // namespace brivel
