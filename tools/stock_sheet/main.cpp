// brivel_stock_sheet FILE: what the stock spreadsheet reader gives a file, as the import would
// send it: one row's JSON per line, or the refusal's message and exit status 1.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#include "app/features/products/data/local_product_import_spreadsheet_parser.h"
#include "app/features/products/domain/product_import_exception.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: brivel_stock_sheet FILE\n");
    return 2;
  }
  const QString path = arguments[1];
  try {
    const QList<brivel::ProductImportSourceRow> rows =
        brivel::LocalProductImportSpreadsheetParser().parse(QFileInfo(path).fileName(), [&path] {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
          return file.readAll();
        });
    for (const brivel::ProductImportSourceRow& row : rows) std::printf("%s\n", row.toJson().constData());
    return 0;
  } catch (const brivel::ProductImportException& refusal) {
    std::printf("%s\n", refusal.message().toUtf8().constData());
    return 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "brivel_stock_sheet: %s: %s\n", qPrintable(path), failure.what());
    return 2;
  }
}
