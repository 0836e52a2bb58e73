// The service wizard's catalogue and package step over 1,000 rows: the catalogue filter of each
// role (role names, grooming flags, availability) with the rows read as catalogue items, the
// catalogue tiles built for them, and the package tiles' texts. Under the sanitizer build the
// filter takes about 5 ms a role, the texts about 25 ms and a thousand tiles about 1.3 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

#include <memory>

#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace {

using namespace brivel;

// Builds count rows in four shapes that repeat by i % 4, so a list of 1,000 holds 250 of each and
// the filter meets each way a row can name its role.
QList<QJsonObject> assistanceRows(int count) {
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    QJsonObject row{{"id", 5000 + i}, {"name", QStringLiteral("خدمت %1").arg(i)}, {"picture", QStringLiteral("/StaticFile/a/%1.png").arg(i)}};
    // Roles come as objects with a name, as a bare grooming flag without a role, as plain strings
    // beside an explicit false flag, or as one Persian string under the singular key.
    switch (i % 4) {
      case 0: row.insert("providerRoles", QJsonArray{QJsonObject{{"name", "Groomer"}}}); break;
      case 1: row.insert("isGrooming", true); break;
      case 2: row.insert("providerRoles", QJsonArray{"Clinic", "Coach"}); row.insert("isGrooming", false); break;
      default: row.insert("providerRole", QStringLiteral("کلینیک"));
    }
    // Multiples of ten are even, so only the first and third shapes are marked: i = 20 gives case
    // 0, i = 10 gives case 2. The other rows leave the key out instead of setting it to true.
    if (i % 10 == 0) row.insert("available", false);
    list.append(row);
  }
  QList<QJsonObject> rows;
  // The list goes out to JSON text and back, so the benchmarks read objects made by Qt's parser,
  // as with a real reply.
  for (const QJsonValue& v : QJsonDocument::fromJson(QJsonDocument(list).toJson()).array()) rows.append(v.toObject());
  return rows;
}

void CatalogueFilter(benchmark::State& state) {
  // The argument indexes rolePanels() directly, so the DenseRange bounds below must stay within
  // that list.
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  const QList<QJsonObject> rows = assistanceRows(1000);
  for (auto _ : state) {
    QList<RoleCatalogItem> items;
    for (const QJsonObject& row : RoleRepository::catalogRows(d, rows)) items.append(RoleCatalogItem::fromJson(row));
    benchmark::DoNotOptimize(items.data());
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(CatalogueFilter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void CatalogueTiles(benchmark::State& state) {
  const RolePanelDescriptor& d = groomerPanel();
  QList<RoleCatalogItem> items;
  for (const QJsonObject& row : assistanceRows(1000)) items.append(RoleCatalogItem::fromJson(row));
  for (auto _ : state) {
    // A new board each round owns its tiles through the layout's parent, so the measured time
    // covers destroying them as well as building them.
    auto board = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(board.get());
    for (qsizetype i = 0; i < items.size(); ++i)
      column->addWidget(new RoleCatalogTile(d, items.at(i), i == 3, i % 7 == 0, !items.at(i).available, !items.at(i).available));
    benchmark::DoNotOptimize(board.get());
  }
}
BENCHMARK(CatalogueTiles)->Unit(benchmark::kMillisecond);

void PackageTileTexts(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  QList<RolePackage> packages;
  // Prepayment is 0 for i = 0, 3, 6 and 20000 otherwise. The first type has no price of its own,
  // only 30 days at 50000 a day; the second has a flat price and eight sessions.
  for (int i = 0; i < 1000; ++i)
    packages.append(RolePackage::fromJson(d, QJsonObject{{"name", QStringLiteral("بسته %1").arg(i)}, {"price", 100000 + i}, {"prePaymentPrice", i % 3 ? 20000 : 0},
                                                         {"petSizes", QJsonArray{"S", "M"}},
                                                         {"types", QJsonArray{QJsonObject{{"mode", 38}, {"price", 0}, {"stayDays", 30}, {"dailyPrice", 50000}},
                                                                              QJsonObject{{"mode", 39}, {"price", 900000}, {"sessionCount", 8}}}}}));
  for (auto _ : state) {
    qsizetype length = 0;
    for (const RolePackage& p : packages) length += RolePackageTile::lineOf(d, p).size() + RolePackageTile::priceOf(d, p).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(PackageTileTexts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform is read when QApplication is constructed, so this must come first. It replaces a
  // value already set in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
