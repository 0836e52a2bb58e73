// The service zones of a clinic, trainer or groomer: the cities (optionally narrowed to
// neighbourhoods) it goes to for services at the customer's place. ZoneSection shows the chosen
// zones; pickServiceZone walks the province, city and neighbourhood pickers.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/core/reserves/domain/service_zone_label.h"

namespace brivel {

struct ServiceZoneCity {
  int cityId = 0;
  QString cityName;
  int stateId = 0;
  QString stateName;
};

// One entry per chosen neighbourhood, or a single none: the whole city.
struct ServiceZonePick {
  ServiceZoneCity city;
  QList<std::optional<CompanionLookupOption>> rows;
};

using ZoneLookup = std::function<QCoro::Task<QList<CompanionLookupOption>>(int id)>;
using ZoneStatesLookup = std::function<QCoro::Task<QList<CompanionLookupOption>>()>;

// `city` set: an existing zone is edited, straight to its neighbourhoods. Loader failures reach
// the caller. None when a picker is dismissed or the view goes away.
QCoro::Task<std::optional<ServiceZonePick>> pickServiceZone(QWidget* context, std::optional<ServiceZoneCity> city, ZoneLookup loadCities,
                                                            ZoneLookup loadNeighborhoods, ZoneStatesLookup loadStates,
                                                            std::function<QSet<int>(int cityId)> selectedNeighborhoodIds);

struct ZoneSectionArgs {
  QString title;
  QStringList labels;
  bool skipped = false;
  std::function<void()> onAdd;
  std::function<void(int)> onRemove;
  std::function<void()> onSkip;
  std::function<void(int)> onEdit;
};

class ZoneSection : public QWidget {
  Q_OBJECT
 public:
  explicit ZoneSection(ZoneSectionArgs args, QWidget* parent = nullptr);
};

// The sizes a package accepts: "همه" (the empty set) or any of XS, S, M, L, XL, G. All six
// chosen one by one become "همه". An invalid stored code is warned about and replaced on the
// first tap.
class PetSizeSelector : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kInvalid = QStringLiteral("اندازهٔ قبلی معتبر نیست؛ یک یا چند سایز معتبر یا «همه» را انتخاب کنید.");
  PetSizeSelector(QStringList selected, std::function<void(QStringList)> onChanged, QWidget* parent = nullptr);

  // The set after tapping the chip of `code` (empty: "همه") with `selected` held.
  static QStringList tapped(const QStringList& selected, const QString& code);
  // The chips in order ("همه" first) and which are marked.
  QStringList chipLabels() const;
  QList<bool> chipMarks() const;
  // The warning follows the selection: gone once the choice is valid.
  bool showsInvalidHint() const;
  void tap(const QString& code);

 private:
  QStringList selected_;
  std::function<void(QStringList)> onChanged_;
  QWidget* invalidHint_ = nullptr;
  QList<QWidget*> chips_;
};

}  // namespace brivel
