// The groomer's portfolio page ("/groomer/portfolio"): the salon's posts as cards with their
// actions, the post sheet (pictures with their kinds, caption, service and pet) and the comments
// sheet. Loads keep the last list on a failed refresh; every step after an await checks that its
// page or sheet is still there.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/groomer/domain/groomer_portfolio.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppTextField;
class GroomerPortfolioRepository;
class RoleRepository;

// Editor for one post, new or stored. It changes nothing outside itself: the owner listens to
// saved() to close it and to reload the list.
class PortfolioPostSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNoPicture = QStringLiteral("حداقل یک تصویر اضافه کنید.");
  static inline const QString kCaptionTooLong = QStringLiteral("کپشن حداکثر ۲۰۰۰ نویسه است.");

  PortfolioPostSheet(std::shared_ptr<GroomerPortfolioRepository> portfolio, std::shared_ptr<RoleRepository> role, qint64 groomerId,
                     std::optional<PortfolioPost> post, QWidget* parent = nullptr);

  const QList<PortfolioPicture>& pictures() const { return pictures_; }
  std::optional<QString> errorText() const { return error_; }
  bool uploading() const { return uploading_; }
  // The services and pets to choose from are still being read.
  bool optionsLoading() const { return optionsLoading_; }
  AppTextField* captionField() const { return caption_; }
  AppButton* addButton() const { return add_; }
  AppButton* saveButton() const { return save_; }

  // Uploads an image that is already cropped; it does nothing during another upload or when the
  // post is full.
  QCoro::Task<void> usePicture(QByteArray bytes, QString fileName);
  void setKind(qsizetype index, int kind);
  void removePicture(qsizetype index);
  // Sets only the id; the button's label follows at the next refresh().
  void setService(std::optional<qint64> id) { serviceId_ = id; }
  void setPet(std::optional<qint64> id) { petId_ = id; }
  // Gives true only when the server took the post. Refused input, a running save or upload, and a
  // failed request give false.
  QCoro::Task<bool> save();

 Q_SIGNALS:
  // Emitted once the post is stored, as the last thing save() does with the sheet.
  void saved();

 private:
  QCoro::Task<void> loadOptions();
  QCoro::Task<void> addPicture();
  QCoro::Task<void> pickService();
  QCoro::Task<void> pickPet();
  void refresh();

  std::shared_ptr<GroomerPortfolioRepository> portfolio_;
  std::shared_ptr<RoleRepository> role_;
  qint64 groomerId_;
  // Empty for a new post.
  std::optional<PortfolioPost> post_;
  QList<PortfolioPicture> pictures_;
  // Image bytes by picture id for uploads made in this sheet, whose pictures have no url yet.
  QHash<qint64, QByteArray> uploaded_;
  std::optional<qint64> serviceId_;
  std::optional<qint64> petId_;
  QList<CompanionLookupOption> services_;
  QList<CompanionLookupOption> pets_;
  bool uploading_ = false;
  bool saving_ = false;
  // True from the start, because the constructor begins the reading; a failed reading ends it too.
  bool optionsLoading_ = true;
  // The message of the last save(), either refused input or a failed request; empty when there is
  // none.
  std::optional<QString> error_;
  QWidget* rows_;
  AppTextField* caption_;
  AppButton* add_;
  AppButton* serviceField_;
  AppButton* petField_;
  AppHint* errorHint_;
  AppButton* save_;
};

class GroomerPortfolioPage : public QWidget {
  Q_OBJECT
 public:
  GroomerPortfolioPage(std::shared_ptr<GroomerPortfolioRepository> portfolio, std::shared_ptr<RoleRepository> role, qint64 groomerId,
                       QWidget* parent = nullptr);

  const std::optional<QList<PortfolioPost>>& posts() const { return posts_; }
  std::optional<QString> errorText() const { return error_; }
  QCoro::Task<void> load();
  QCoro::Task<void> edit(std::optional<PortfolioPost> post);
  QCoro::Task<void> comments(PortfolioPost post);
  QCoro::Task<void> remove(PortfolioPost post);

 private:
  void render();
  QWidget* card(const PortfolioPost& post);

  std::shared_ptr<GroomerPortfolioRepository> portfolio_;
  std::shared_ptr<RoleRepository> role_;
  qint64 groomerId_;
  // Empty until a load succeeds, which is different from a loaded list without posts.
  std::optional<QList<PortfolioPost>> posts_;
  std::optional<QString> error_;
  // Number of the newest load; an answer carrying an older number is dropped.
  int generation_ = 0;
  QVBoxLayout* column_;
  // The view render() built last; it is replaced as a whole.
  QPointer<QWidget> content_;
};

}  // namespace brivel
