// "/store": the seller's store settings, read through its own StoreRepository, in six blocks
// (approval, pictures, information and contact, location, order preparation, the values only
// support sets). It edits nothing itself: each edit opens the store wizard at the step that owns
// the data, and a save there reloads the page once.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/store/domain/store_model.h"

namespace brivel {

class AppPageStates;
class HttpClient;
class StoreRepository;

struct StorePageSeams {
  // Null: the application's client and file host.
  HttpClient* client = nullptr;
  QUrl fileHost;
  // Pushes a location and gives the value it is popped with (the router of the page by default).
  std::function<QCoro::Task<QVariant>(QString location)> push;
};

class StorePage : public QWidget {
  Q_OBJECT
 public:
  explicit StorePage(StorePageSeams seams = {}, QWidget* parent = nullptr);
  ~StorePage() override;

  QCoro::Task<void> load();
  // Opens the wizard at `step`; a save there reloads.
  QCoro::Task<void> edit(int step);

  const std::optional<StoreModel>& store() const { return store_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  StoreRepository& repository() const { return *repository_; }
  // The percent as the page shows it: "۱۲٫۵٪"-style text, or "تعیین نشده".
  static QString discountText(double percent);

 Q_SIGNALS:
  void changed();

 private:
  void render();
  QWidget* buildContent();

  StorePageSeams seams_;
  // Shared with the requests it runs: a page that leaves mid-read must not free it under them.
  std::shared_ptr<StoreRepository> repository_;
  AppPageStates* states_;
  std::optional<StoreModel> store_;
  bool loading_ = true;
  std::optional<QString> error_;
  quint64 generation_ = 0;
};

}  // namespace brivel
