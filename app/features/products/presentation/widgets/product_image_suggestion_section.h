// The edit sheet's "عکس محصول" card: the seller's latest photo proposal for one product with its
// review status, a send (or change) button, a withdraw button while it is pending, and the photo
// hint. Also the add-to-store sheet's optional photo chooser, which only remembers the file.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/products/data/product_image_suggestion_repository.h"

class QVBoxLayout;

namespace brivel {

class AppButton;

class ProductImageSuggestionSection : public QWidget {
  Q_OBJECT
 public:
  ProductImageSuggestionSection(std::shared_ptr<ProductImageSuggestionRepository> repository, qint64 productId,
                                std::function<QCoro::Task<void>()> onChanged, bool hasImage, QUrl fileHost = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> send();
  QCoro::Task<void> withdraw();

  const std::optional<ProductImageSuggestion>& latest() const { return latest_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  AppButton* sendButton() const { return send_; }
  AppButton* withdrawButton() const { return withdraw_; }
  QString sendLabel() const;

 private:
  void render();

  std::shared_ptr<ProductImageSuggestionRepository> repository_;
  qint64 productId_;
  std::function<QCoro::Task<void>()> onChanged_;
  bool hasImage_;
  QUrl fileHost_;
  std::optional<ProductImageSuggestion> latest_;
  bool loading_ = true;
  bool busy_ = false;
  // Sends and withdrawals whose outcome stayed unknown: their retry reads first.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  QVBoxLayout* body_;
  AppButton* send_ = nullptr;
  AppButton* withdraw_ = nullptr;
};

// The optional photo of the add-to-store sheet; `onChanged` gets the chosen file's path, or none
// when the choice is removed.
class SuggestionPhotoPicker : public QWidget {
  Q_OBJECT
 public:
  explicit SuggestionPhotoPicker(std::function<void(std::optional<QString>)> onChanged, QWidget* parent = nullptr);

  QCoro::Task<void> pick();
  void clear();
  bool hasPreview() const { return !preview_.isEmpty(); }

 private:
  void render();

  std::function<void(std::optional<QString>)> onChanged_;
  QByteArray preview_;
  QVBoxLayout* body_;
};

// The failure text of a proposal: a ProductImportException's message, errorText otherwise.
QString suggestionFailureText(std::exception_ptr failure);

}  // namespace brivel
