// The rules of a centre's accepted species and their per-size rates, shared by the species sheet
// and the centre wizard: which prices a centre has, a rate row's line, the sizes still free for a
// species and the species' emoji.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

// The size codes a rate row may have, with their labels, in the order they are offered; the
// empty code is every size.
const QList<QPair<QString, QString>>& pansionSizeLabels();
QString pansionSizeLabel(const QString& code);

// The result of the rate dialog; a price of none is the centre's base price.
struct PansionPetRate {
  QString size;
  std::optional<qint64> nightPrice;
  std::optional<qint64> hourPrice;

  friend bool operator==(const PansionPetRate&, const PansionPetRate&) = default;
};

// Whether a centre asks nightly and hourly prices.
bool pansionShowsNight(const PansionItem& centre);
bool pansionShowsHour(const PansionItem& centre);

// The size a row uses: its code, or its stored text when that is no known size.
QString pansionRowSize(const PansionPetItem& row);
// A row's line: its size, then the prices shown, joined with " · ".
QString pansionRateLine(const PansionPetItem& row, bool showNight, bool showHour);
// The codes of the table, in order, that no row of the species other than `edited` uses.
QStringList pansionOfferedSizes(const QList<PansionPetItem>& rows, const PansionPetItem* edited);

}  // namespace brivel

namespace brivel {

// One request of bringing a saved centre's species rows in line with the edited ones.
struct PansionPetSyncStep {
  enum class Kind { remove, add, update } kind = Kind::add;
  PansionPetItem row;     // the edited row (add, update) or the loaded one (remove)
  PansionPetItem loaded;  // update: the loaded row it replaces
  friend bool operator==(const PansionPetSyncStep&, const PansionPetSyncStep&) = default;
};

// Deletions of loaded rows no longer edited first, then, in the edited order, additions of new
// rows and updates of changed ones; unchanged rows send nothing.
QList<PansionPetSyncStep> pansionPetSyncPlan(const QList<PansionPetItem>& loaded, const QList<PansionPetItem>& edited);

}  // namespace brivel
