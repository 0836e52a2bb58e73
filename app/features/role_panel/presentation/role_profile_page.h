// "/<root>/profile": the clinic, trainer or groomer profile as customers see it, with what the
// owner changes here at once (the visibility switch, the gallery, the shown profile, deleting it)
// and what goes back to review (logo, banner, address and map point); everything else opens the
// profile wizard at its step. One page for the three roles, fed by the descriptor.
//
// The hero, its badges and the status rows follow the session's record of the page's profile
// after every load and save. Every write is sent once and followed by a read of what the server
// holds: the gallery after every add and delete, the session after the others. Each coroutine
// copies the repository and the profile id before its first await.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_records.h"

class QPainter;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppSwitchTile;
class RolePanelSession;
class RoleRepository;
class RoleThumb;

// The placeholder of the role's logo.
AppIcon roleProfileIcon(const RolePanelDescriptor& descriptor);

// A pill on the banner: a picture icon and the label, a spinner instead while busy.
class RoleMediaChip : public QWidget {
  Q_OBJECT
 public:
  RoleMediaChip(QString label, bool busy, std::function<void()> action, QWidget* parent = nullptr);
  QString label() const { return label_; }
  bool busy() const { return busy_; }
  void tap();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  bool busy_;
  std::function<void()> action_;
};

// The accent gradient with a picture icon that stands for a missing or unreadable banner.
class RoleBannerPlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit RoleBannerPlaceholder(QWidget* parent = nullptr);
  static void paint(QPainter& painter, const QRectF& box);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The 140 px banner: the preview, else the stored picture fitted whole, else the placeholder.
class RoleBannerView : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { preview, picture, placeholder };
  RoleBannerView(std::optional<QString> url, std::optional<QByteArray> preview, QWidget* parent = nullptr);
  Shows shows() const;
  bool loading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);
  QImage preview_;
  QImage picture_;
  bool loading_ = false;
};

struct RoleHeroArgs {
  RoleProfile profile;
  std::optional<QByteArray> bannerPreview;
  std::optional<QByteArray> logoPreview;
  bool bannerBusy = false;
  bool logoBusy = false;
  std::function<void()> onBanner;
  std::function<void()> onLogo;
};

// The card at the top: the 178 px band (banner, its chip, the 70 px logo with its camera badge),
// then the name, the summary and the approval, activity and rating badges.
class RoleProfileHero : public QWidget {
  Q_OBJECT
 public:
  explicit RoleProfileHero(RoleHeroArgs args, QWidget* parent = nullptr);
  RoleBannerView* banner() const { return banner_; }
  RoleMediaChip* chip() const { return chip_; }
  RoleThumb* logo() const { return logo_; }
  QStringList badges() const { return badges_; }
  // A tap on the logo (ignored while it uploads).
  void tapLogo();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RoleHeroArgs args_;
  RoleBannerView* banner_ = nullptr;
  RoleMediaChip* chip_ = nullptr;
  RoleThumb* logo_ = nullptr;
  QWidget* logoFrame_ = nullptr;
  QStringList badges_;
};

// A 104 by 78 gallery picture with its round delete button.
class RoleGalleryThumb : public QWidget {
  Q_OBJECT
 public:
  RoleGalleryThumb(RolePicture picture, bool deleting, std::function<void()> onDelete, QWidget* parent = nullptr);
  const RolePicture& picture() const { return picture_; }
  QWidget* deleteButton() const { return delete_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);
  RolePicture picture_;
  QImage image_;
  QWidget* delete_ = nullptr;
};

// The tile that adds a picture (the gallery's, the prescription's); a spinner while busy, when
// taps do nothing. `size`: the gallery tile's when empty.
class RoleGalleryAddTile : public QWidget {
  Q_OBJECT
 public:
  RoleGalleryAddTile(bool busy, std::function<void()> action, QWidget* parent = nullptr, QSize size = QSize());
  bool busy() const { return busy_; }
  void tap();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool busy_;
  std::function<void()> action_;
};

// What the page asks the user and where it goes; the defaults are the application's own.
struct RoleProfileSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QString title, bool square)> pickImage;
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QString address, std::optional<double> latitude,
                                                                    std::optional<double> longitude)>
      pickAddress;
  std::function<QCoro::Task<bool>(QString title, QString message, QString confirm, bool destructive)> confirm;
  std::function<QCoro::Task<std::optional<RoleProfile>>(QString title, QList<RoleProfile> profiles, RoleProfile shown)> pickProfile;
  // Opens the wizard at `step` and gives its answer: true once it saved.
  std::function<QCoro::Task<bool>(int step)> openWizard;
};

class RoleProfilePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kGalleryFull = QStringLiteral("گالری حداکثر ۳۰ تصویر دارد؛ اول یکی را حذف کنید.");

  RoleProfilePage(RolePanelSession& session, RoleProfile profile, RoleProfileSeams seams = {}, QWidget* parent = nullptr);
  ~RoleProfilePage() override;

  // The session's record of the page's profile, else the one the page was built for.
  RoleProfile shown() const;
  const QList<RolePicture>& pictures() const { return pictures_; }
  bool addingPicture() const { return adding_; }
  bool switching() const { return switching_; }
  bool bannerBusy() const { return bannerBusy_; }
  bool logoBusy() const { return logoBusy_; }
  bool locationBusy() const { return locationBusy_; }
  const std::optional<QByteArray>& bannerPreview() const { return bannerPreview_; }
  const std::optional<QByteArray>& logoPreview() const { return logoPreview_; }
  RoleProfileHero* hero() const { return hero_; }
  AppSwitchTile* visibilitySwitch() const { return switch_; }

  QCoro::Task<void> refresh();
  QCoro::Task<void> loadPictures();
  QCoro::Task<bool> edit(int step);
  QCoro::Task<void> setActive(bool value);
  QCoro::Task<void> chooseProfile();
  QCoro::Task<void> addPicture();
  QCoro::Task<void> deletePicture(RolePicture picture);
  QCoro::Task<void> deleteProfile();
  QCoro::Task<void> changeLocation();
  QCoro::Task<void> changeImage(bool banner);

 Q_SIGNALS:
  void rendered();

 private:
  QCoro::Task<bool> confirmResubmit(QString what);
  void render();
  void fill(QWidget* holder, QWidget* content);
  QWidget* sections(const RoleProfile& p);
  QWidget* statuses(const RoleProfile& p);
  QWidget* gallery();

  QPointer<RolePanelSession> session_;
  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  RoleProfileSeams seams_;
  QList<RolePicture> pictures_;
  QSet<qint64> deleting_;  // gallery rows being deleted
  bool adding_ = false;
  bool switching_ = false;
  bool bannerBusy_ = false;
  bool logoBusy_ = false;
  bool locationBusy_ = false;
  std::optional<QByteArray> bannerPreview_;
  std::optional<QByteArray> logoPreview_;
  quint64 pictureLoads_ = 0;
  QList<QWidget*> holders_;
  QStringList galleryKey_;  // what the gallery shown was built from
  RoleProfileHero* hero_ = nullptr;
  AppSwitchTile* switch_ = nullptr;
};

}  // namespace brivel
