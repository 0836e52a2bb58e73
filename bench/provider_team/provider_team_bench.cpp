// The team page's hot paths: the permission catalogue walked for its keys (5,000 keys nested in
// areas, modules and key objects, with decoys), and 1,000 roles put in the page's order.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app/features/provider_team/data/provider_team_repository.h"

namespace {

// Builds groups, then modules, then keys, until `keys` key objects are made. A full area holds 50
// modules of two keys, so 5,000 keys take 50 areas. Both levels of a module are always added, so
// an odd count is rounded up: 5 gives 6.
QJsonValue catalogue(int keys) {
  QJsonArray areas;
  int made = 0;
  for (int a = 0; made < keys; ++a) {
    QJsonArray modules;
    for (int m = 0; m < 50 && made < keys; ++m) {
      // After 26 modules the letters start again with an "x" added: m = 0 ends in ModuleA, m = 26
      // in ModuleAx. This keeps the 50 names within an area distinct.
      const QString base = QStringLiteral("Area%1.Module%2").arg(QChar(u'A' + a % 26)).arg(QChar(u'A' + m % 26)) + QString(m / 26, u'x');
      QJsonArray levels;
      for (const char* level : {"View", "Manage"}) {
        levels.append(QJsonObject{{"key", base + QLatin1Char('.') + QLatin1String(level)}, {"title", QStringLiteral("مشاهده")}, {"order", m}});
        ++made;
      }
      // A bare string among objects, and not counted in `made`.
      levels.append(base + QStringLiteral(".manage"));  // the lower-case decoy
      modules.append(QJsonObject{{"module", base}, {"keys", levels}});
    }
    areas.append(QJsonObject{{"scope", QStringLiteral("Area%1").arg(a)}, {"modules", modules}});
  }
  return QJsonObject{{"groups", areas}};
}

void BM_PermissionKeys(benchmark::State& state) {
  // Built once before the loop, so only the walk is timed.
  const QJsonValue answer = catalogue(int(state.range(0)));
  for (auto _ : state) {
    const QStringList keys = brivel::permissionKeysIn(answer);
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_PermissionKeys)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SortProviderRoles(benchmark::State& state) {
  static const QStringList scopes{"Store", "Clinic", "Groomer", "Coach", "Pansion", "School", "Driver"};
  QList<brivel::ProviderRole> roles;
  for (int i = 0; i < state.range(0); ++i) {
    brivel::ProviderRole role;
    role.id = i;
    role.isTemplate = i % 3 != 0;
    role.scope = scopes.at((i * 7) % scopes.size());
    // Steps through 0, 3, 6, 9, 2 and so on: neighbours arrive out of order, and 1,000 roles share
    // ten priorities, leaving many ties.
    role.priority = (i * 13) % 10;
    roles.append(role);
  }
  // Fetched outside the loop to keep it out of the sort's time.
  const QStringList order = brivel::scopeOrder();
  for (auto _ : state) {
    const QList<brivel::ProviderRole> sorted = brivel::sortProviderRoles(roles, order);
    benchmark::DoNotOptimize(sorted);
  }
}
BENCHMARK(BM_SortProviderRoles)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
