// The catalogue's two pickers: a flat option list under an "all" row (sort, brand), searchable on
// demand, and the category tree one level at a time, with a row that takes a whole category and
// a search over the whole tree. Both answer whether a choice was made and which id (none: the
// all row).
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/features/products/data/models/product.h"

class QVBoxLayout;

namespace brivel {

class AppTextField;
class AppText;

struct CatalogPickerResult {
  bool chosen = false;
  std::optional<qint64> id;
  // A sheet's answer: none when closed without one, 0 for the all row.
  static CatalogPickerResult fromAnswer(std::optional<qint64> answer);
};

// One flattened category and the names from its root down to it joined by " › ".
struct FlatCategoryEntry {
  CatalogFilterOption option;
  QString pathLabel;
};
QList<FlatCategoryEntry> flattenCategories(const QList<CatalogFilterOption>& options, const QString& prefix = {});

class CatalogOptionSheet : public QWidget {
  Q_OBJECT
 public:
  CatalogOptionSheet(QString title, QString allLabel, QList<CatalogFilterOption> options, std::optional<qint64> selected, bool searchable,
                     QWidget* parent = nullptr);
  // The rows shown: the all row's label first.
  QStringList rowLabels() const;
  AppTextField* searchField() const { return search_; }
  void choose(qint64 id);

 private:
  void rebuild();

  QString allLabel_;
  QList<CatalogFilterOption> options_;
  std::optional<qint64> selected_;
  AppTextField* search_ = nullptr;
  QVBoxLayout* list_;
};

class CatalogCategorySheet : public QWidget {
  Q_OBJECT
 public:
  CatalogCategorySheet(QList<CatalogFilterOption> roots, std::optional<qint64> selected, QWidget* parent = nullptr);

  void open(const CatalogFilterOption& category);
  // One level up; closes the sheet without an answer at the top.
  void goBack();
  void choose(qint64 id);
  const QList<CatalogFilterOption>& path() const { return path_; }
  QString titleText() const;
  QString breadcrumb() const;
  AppTextField* searchField() const { return search_; }
  QStringList rowLabels() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  QString query() const;

  QList<CatalogFilterOption> roots_;
  std::optional<qint64> selected_;
  QList<CatalogFilterOption> path_;
  AppTextField* search_;
  QWidget* back_;
  QWidget* icon_;
  AppText* crumb_;
  AppText* title_;
  QVBoxLayout* body_;
};

QCoro::Task<CatalogPickerResult> showCatalogOptionPicker(QWidget* context, QString allLabel, QList<CatalogFilterOption> options,
                                                         std::optional<qint64> selected, QString title, bool searchable = false);
QCoro::Task<CatalogPickerResult> showCatalogCategoryPicker(QWidget* context, QList<CatalogFilterOption> roots, std::optional<qint64> selected);

}  // namespace brivel
