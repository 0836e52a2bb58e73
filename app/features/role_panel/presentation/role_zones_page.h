// "/<root>/zones": the cities, whole or narrowed to neighbourhoods, where a clinic, trainer or
// groomer serves at the customer's place. Every change replaces the whole stored list and reads
// it back.
//
// One change at a time: adding, editing, removing and refreshing wait while a change and its
// read-back run, so a second quick change is never built on a list the first has replaced. A
// read-back that fails after a stored save shows the list that was sent (what the server keeps),
// so the next change does not undo the stored one.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

class AppButton;
class RolePageBody;
class RoleRepository;

struct RoleZonesSeams {
  // The province, city and neighbourhood pickers (pickServiceZone over the repository's look-ups
  // by default); a failed look-up throws.
  std::function<QCoro::Task<std::optional<ServiceZonePick>>(std::optional<ServiceZoneCity> city, std::function<QSet<int>(int cityId)> chosen)>
      pickZone;
};

class RoleZonesPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت محدوده‌ی خدمت انجام نشد.");
  static inline const QString kNotRefreshed = QStringLiteral("محدوده ذخیره شد، اما فهرست تازه از سرور دریافت نشد؛ بعداً صفحه را تازه کنید.");
  static inline const QString kLookupFailed = QStringLiteral("دریافت محله‌ها انجام نشد؛ چیزی ذخیره نشد. دوباره تلاش کنید.");

  RoleZonesPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, RoleZonesSeams seams = {}, QWidget* parent = nullptr);
  ~RoleZonesPage() override;

  QCoro::Task<void> load();
  // Adds a city (no index) or edits the city of the zone at `index`.
  QCoro::Task<void> addZone(std::optional<int> index = std::nullopt);
  QCoro::Task<void> removeZone(int index);

  const std::optional<QList<RoleZone>>& zones() const { return zones_; }
  const std::optional<QString>& error() const { return error_; }
  // A change or its read-back is running.
  bool busy() const { return busy_; }

 Q_SIGNALS:
  void rendered();

 private:
  QCoro::Task<void> save(QList<RoleZone> zones);
  void setBusy(bool busy);
  void render();

  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  RoleZonesSeams seams_;
  std::optional<QList<RoleZone>> zones_;
  std::optional<QString> error_;
  bool busy_ = false;
  quint64 loads_ = 0;
  RolePageBody* body_ = nullptr;
  QList<QWidget*> controls_;  // disabled while busy
};

}  // namespace brivel
