// The list pickers: a searchable single-choice sheet and a searchable multi-choice sheet, shown
// through the window's overlay host and awaited. They know nothing of what they list: the
// caller passes the items and how to label them (and, for several choices, their ids).
//
//   const auto picked = co_await showAppPicker(this, cities, labelOfCity, "انتخاب شهر", current);
//   if (!picked) co_return;            // dismissed: nothing changes
//   if (picked->cleared) ...           // the user cleared the choice
//   else use(*picked->value);
//
// Items are copied before the sheet opens, so the caller's lists may change meanwhile.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>

#include "app/core/presentation/overlay_host.h"

class QListView;

namespace brivel {

class AppButton;
class AppText;
class AppTextField;
class PickerListModel;

// The single-choice sheet's answer: a chosen item, or cleared (no value).
template <typename T>
struct PickerResult {
  bool cleared = false;
  std::optional<T> value;

  static PickerResult chosen(T item) {
    PickerResult r;
    r.value = std::move(item);
    return r;
  }
  static PickerResult clearedChoice() {
    PickerResult r;
    r.cleared = true;
    return r;
  }
};

struct AppPickerSheetArgs {
  enum class Mode { single, multi };
  Mode mode = Mode::single;
  QString title;
  QString searchHint;  // empty: defaultSearchHint()
  QStringList labels;
  QList<qint64> ids;         // multi: one per label
  QList<int> selectedRows;   // single: rows equal to the current choice
  bool showClear = false;    // single: the clear button (only with a current choice)
  QList<qint64> chosenIds;   // multi: the ids chosen so far
};

// The sheet's content ("appPickerSheet"). It closes its layer with the chosen row (kCleared for
// the clear button) or, for several choices, with the chosen ids as QList<qint64>.
class AppPickerSheet : public QWidget {
  Q_OBJECT
 public:
  explicit AppPickerSheet(AppPickerSheetArgs args, QWidget* parent = nullptr);
  ~AppPickerSheet() override;

  static constexpr int kCleared = -1;
  static QString defaultSearchHint();
  static QString emptyText();
  // "تأیید", or "تأیید (n مورد)" with n in Persian digits.
  static QString confirmLabel(int chosen);

  AppTextField* searchField() const { return search_; }
  QListView* list() const { return list_; }
  AppText* emptyLabel() const { return empty_; }
  // The header's "پاک کردن" / "پاک کردن همه", shown only when it applies.
  AppButton* clearButton() const { return clear_; }
  AppButton* confirmButton() const { return confirm_; }  // null for one choice

  QString query() const;
  void setQuery(const QString& query);
  // Item indices listed for the current query, in the caller's order.
  QList<int> shownRows() const;
  QList<qint64> chosenIds() const { return chosen_; }
  // Acts as a tap on the listed row at `position` (0: the first listed).
  void tapShown(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void filter(const QString& query);
  void tapItem(int item);
  void refreshChoice();

  AppPickerSheetArgs args_;
  QList<qint64> chosen_;
  PickerListModel* model_ = nullptr;
  AppTextField* search_ = nullptr;
  QListView* list_ = nullptr;
  AppText* empty_ = nullptr;
  AppButton* clear_ = nullptr;
  AppButton* confirm_ = nullptr;
};

namespace detail {

// Shows `args` as a sheet of the host serving `context`; nothing without a host.
QCoro::Task<OverlayResult> openPickerSheet(QWidget* context, AppPickerSheetArgs args);

template <typename T>
QCoro::Task<std::optional<PickerResult<T>>> pickedItem(QCoro::Task<OverlayResult> sheet, QList<T> items) {
  const OverlayResult chosen = co_await std::move(sheet);
  if (!chosen.has_value()) co_return std::nullopt;
  const int row = chosen->toInt();
  if (row == AppPickerSheet::kCleared) co_return PickerResult<T>::clearedChoice();
  if (row < 0 || row >= items.size()) co_return std::nullopt;
  co_return PickerResult<T>::chosen(items.at(row));
}

QCoro::Task<std::optional<QList<qint64>>> pickedIds(QCoro::Task<OverlayResult> sheet);

}  // namespace detail

// The single-choice sheet. Tapping a row answers that item (also the current one); the clear
// button (with allowClear and a current choice) answers cleared; dismissing answers nothing.
// Rows equal to `selected` are highlighted (items without == highlight none).
template <typename T>
QCoro::Task<std::optional<PickerResult<T>>> showAppPicker(
    QWidget* context, QList<T> items, std::type_identity_t<std::function<QString(const T&)>> labelOf,
    QString title, std::optional<std::type_identity_t<T>> selected = std::nullopt, QString searchHint = {},
    bool allowClear = false) {
  AppPickerSheetArgs args;
  args.mode = AppPickerSheetArgs::Mode::single;
  args.title = std::move(title);
  args.searchHint = std::move(searchHint);
  for (int i = 0; i < items.size(); ++i) {
    args.labels << labelOf(items.at(i));
    if constexpr (std::equality_comparable<T>) {
      if (selected.has_value() && items.at(i) == *selected) args.selectedRows << i;
    }
  }
  args.showClear = allowClear && selected.has_value();
  return detail::pickedItem<T>(detail::openPickerSheet(context, std::move(args)), std::move(items));
}

// The multi-choice sheet: rows toggle their id; "تأیید" answers the chosen ids in the order they
// were chosen (possibly none); dismissing answers nothing. Chosen ids of items not listed stay
// chosen and count.
template <typename T>
QCoro::Task<std::optional<QList<qint64>>> showAppMultiPicker(
    QWidget* context, std::type_identity_t<std::function<qint64(const T&)>> idOf, QList<T> items,
    std::type_identity_t<std::function<QString(const T&)>> labelOf, QList<qint64> selectedIds, QString title,
    QString searchHint = {}) {
  AppPickerSheetArgs args;
  args.mode = AppPickerSheetArgs::Mode::multi;
  args.title = std::move(title);
  args.searchHint = std::move(searchHint);
  for (const T& item : items) {
    args.labels << labelOf(item);
    args.ids << idOf(item);
  }
  args.chosenIds = std::move(selectedIds);
  return detail::pickedIds(detail::openPickerSheet(context, std::move(args)));
}

}  // namespace brivel
