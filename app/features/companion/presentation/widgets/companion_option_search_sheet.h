// Choosing one option of a look-up: chips for up to six options, else a field that opens a sheet
// listing them with a search box (a plain substring of the trimmed query).
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/core/widgets/app_icon.h"

class QVBoxLayout;

namespace brivel {

class AppSearchField;

class CompanionOptionSearchSheet : public QWidget {
  Q_OBJECT
 public:
  CompanionOptionSearchSheet(QString title, QList<CompanionLookupOption> options, int selected, QWidget* parent = nullptr);
  void setQuery(const QString& query);
  AppSearchField* searchField() const { return search_; }
  QList<int> shownIds() const { return shown_; }
  void choose(int id);

  // The chosen id, or none when the sheet was closed without a choice.
  static QCoro::Task<std::optional<int>> open(QWidget* context, QString title, QList<CompanionLookupOption> options, int selected);

 private:
  void fill();

  QList<CompanionLookupOption> options_;
  int selected_;
  QString query_;
  AppSearchField* search_ = nullptr;
  QVBoxLayout* list_;
  QList<int> shown_;
};

class CompanionLookupField : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChipLimit = 6;
  CompanionLookupField(QString label, QString hint, AppIcon icon, int value, QList<CompanionLookupOption> options,
                       std::function<void(int)> onChanged, QWidget* parent = nullptr);
  bool showsChips() const { return options_.size() <= kChipLimit && !options_.isEmpty(); }
  QCoro::Task<void> openPicker();

 private:
  QString label_;
  QList<CompanionLookupOption> options_;
  int value_;
  std::function<void(int)> onChanged_;
};

}  // namespace brivel
