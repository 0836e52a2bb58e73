// The sheet in which the completion form picks more packages from the venue's catalogue (services
// first, then their packages; for stays and schools the extra services at once), and the dialog
// that creates or edits an extra service of a boarding centre or school.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppIconButton;
class AppSwitchTile;
class AppText;
class AppTextField;
class ReserveCompletionRepository;

// What the catalogue edit dialog closes with.
struct ReserveCatalogEdit {
  bool active = true;
  QString name;  // trimmed
  qint64 price = 0;
};

struct ReservePackagePickerArgs {
  ReserveKind kind = ReserveKind::clinic;
  ReserveCatalog catalog;
  // Shared: a save keeps it alive until its answer, whatever closed meanwhile.
  std::shared_ptr<ReserveCompletionRepository> repository;
  QList<qint64> chosenIds;  // the packages the form already holds
  qint64 venueId = 0;
};

class ReservePackagePicker : public QWidget {
  Q_OBJECT
 public:
  explicit ReservePackagePicker(ReservePackagePickerArgs args, QWidget* parent = nullptr);

  // The rows whose lower-cased "name serviceName" holds the lower-cased search.
  QList<ReserveCompletionPackage> visibleRows() const;
  QStringList services() const;
  bool serviceMode() const;
  bool limitReached() const;
  QList<ReserveCompletionPackage> newlyChosen() const;
  const QList<qint64>& ticked() const { return ticked_; }
  bool isBusy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }

  void setSearch(const QString& text);
  void chooseService(const std::optional<QString>& service);
  void toggle(qint64 id);
  // Creates (none) or edits one extra service through the dialog, then reloads the catalogue.
  QCoro::Task<void> edit(std::optional<ReserveCompletionPackage> row);
  // Closes the sheet with the newly chosen rows.
  void confirm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Closes without a result, except while a save waits for its answer.
  void dismiss();
  void refresh();
  QWidget* serviceEntry(const QString& service, const QList<ReserveCompletionPackage>& rows, QWidget* parent);
  QWidget* packageEntry(const ReserveCompletionPackage& row, QWidget* parent);
  // True when the server holds the edit.
  QCoro::Task<bool> save(ReserveCatalogEdit edit, std::optional<qint64> id);

  ReservePackagePickerArgs args_;
  std::optional<QString> service_;
  QString search_;
  QList<qint64> ticked_;
  bool busy_ = false;
  std::optional<QString> error_;

  AppIconButton* back_ = nullptr;
  AppText* title_ = nullptr;
  AppText* hint_ = nullptr;
  AppTextField* searchField_ = nullptr;
  AppButton* newExtra_ = nullptr;
  QWidget* progress_ = nullptr;
  AppHint* errorHint_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QPointer<QWidget> list_;
  AppText* footerCount_ = nullptr;
  AppText* footerTotal_ = nullptr;
  AppButton* add_ = nullptr;
  AppIconButton* close_ = nullptr;
};

// The dialog's content "خدمت اضافهٔ مرکز"; closes with a QVariant holding a ReserveCatalogEdit.
class ReserveCatalogEditDialog : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kInvalid = QStringLiteral("نام (۱ تا ۳۰۰ کاراکتر) و قیمت نامنفی تا سقف مجاز وارد کنید.");

  // `typed` and `failure`: what was entered before a save that failed, and why it failed; the
  // dialog opens with them.
  explicit ReserveCatalogEditDialog(std::optional<ReserveCompletionPackage> row, std::optional<ReserveCatalogEdit> typed = std::nullopt,
                                    const QString& failure = {}, QWidget* parent = nullptr);
  // The record the texts make, or none when they are not valid.
  static std::optional<ReserveCatalogEdit> read(bool active, const QString& name, const QString& price);

 private:
  void save();

  AppTextField* name_;
  AppTextField* price_;
  AppSwitchTile* active_;
  AppHint* error_;
};

// Opens the picker as a sheet on the overlay host of `context`; the newly ticked rows, or none
// when the picker was closed.
QCoro::Task<std::optional<QList<ReserveCompletionPackage>>> showReservePackageChoices(QWidget* context, ReservePackagePickerArgs args);

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::ReserveCatalogEdit)
