// The small views of the clinic's, trainer's and groomer's service wizard and package sheet: the
// duration grid, the person card and avatar, the picture thumbnail, the field label and the
// step intro, the review block and line, the package picture box, the payment tiles, and the
// catalogue and package tiles. None keeps state beyond what it shows or sends a request (a
// picture address is read through the shared picture cache); taps leave as signals.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/widgets/app_icon.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_records.h"
#include "app/features/role_panel/domain/role_service_wizard.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

class AppCard;
class AppIconButton;
class AppIconView;
class AppMoneyTile;
class AppSpinner;
class AppText;

// The catalogue glyph of a role's services.
AppIcon roleServiceIcon(const RolePanelDescriptor& descriptor);

// A title over a muted line.
class WizardLabel : public QWidget {
  Q_OBJECT
 public:
  WizardLabel(QString title, QString subtitle, QWidget* parent = nullptr);
};

// The opening block of a wizard step: an accent icon box, a title and a muted text in a tinted card.
class WizardIntro : public QWidget {
  Q_OBJECT
 public:
  WizardIntro(AppIcon icon, QString title, QString text, QWidget* parent = nullptr);
  // The text wraps: as tall as the width needs.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A square picture: the bytes when given, else the picture at the address (the icon while it
// loads or when it fails), else the icon.
class RoleThumb : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { bytes, picture, icon };
  RoleThumb(std::optional<QString> url, std::optional<QByteArray> bytes, int size, AppIcon icon, QWidget* parent = nullptr);

  Shows shows() const;
  // The picture at the address is still being read.
  bool loading() const { return loading_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);

  int size_;
  AppIcon icon_;
  QImage bytesImage_;
  QImage urlImage_;
  bool loading_ = false;
};

// A round avatar: the picture at the address, else (and when it fails) the name's first letter.
class PersonAvatar : public QWidget {
  Q_OBJECT
 public:
  PersonAvatar(QString name, std::optional<QString> photoUrl, int size, QWidget* parent = nullptr);

  // The first grapheme of the trimmed name; "؟" for a blank name.
  static QString initial(const QString& name);
  bool showsPicture() const { return !image_.isNull(); }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);

  QString initial_;
  int size_;
  QImage image_;
};

// Someone who may be assigned to a service, with a round mark that fills when chosen.
class PersonPickCard : public QWidget {
  Q_OBJECT
 public:
  PersonPickCard(WizardPerson person, bool selected, QWidget* parent = nullptr);

  // The name (or "کاربر بریول"), and the role with " · " and the mobile when there is one.
  static QString nameText(const WizardPerson& person);
  static QString lineText(const WizardPerson& person);
  bool isSelected() const { return selected_; }
  AppCard* card() const { return card_; }

 Q_SIGNALS:
  void tapped();

 private:
  bool selected_;
  AppCard* card_;
};

// Duration presets three to a row and a last tile for a custom length.
class DurationGrid : public QWidget {
  Q_OBJECT
 public:
  static inline const QList<int> kPresets = kRoleDurationPresets;
  DurationGrid(QList<int> presets, int value, bool custom, QWidget* parent = nullptr);

  // Custom when so flagged, or when a positive value is none of the presets.
  static bool isCustom(const QList<int>& presets, int value, bool custom);
  // The caption under a preset: "<h> ساعت" for whole hours from 60, else "دقیقه".
  static QString presetCaption(int minutes);
  // "h:mm" in Persian digits.
  static QString clockText(int minutes);
  // The preset selected, none when the custom tile (or nothing) is.
  std::optional<int> selectedPreset() const;
  bool customSelected() const { return custom_; }
  QString customCaption() const;
  QList<AppCard*> tiles() const { return tiles_; }  // the presets, then the custom tile

 Q_SIGNALS:
  void picked(int minutes);
  void customTapped();

 private:
  QList<int> presets_;
  int value_;
  bool custom_;
  QList<AppCard*> tiles_;
};

// The package picture: a spinner while uploading, the picked bytes, else the stored picture,
// else a camera glyph; a remove button over a shown picture.
class RolePackageImageBox : public QWidget {
  Q_OBJECT
 public:
  RolePackageImageBox(QWidget* parent = nullptr);

  void present(std::optional<QByteArray> bytes, std::optional<QString> url, bool hasPicture, bool uploading);
  bool showsPicture() const;
  bool showsSpinner() const { return uploading_; }
  QWidget* removeButton() const;

 Q_SIGNALS:
  void pickRequested();
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);
  void place();

  QImage bytesImage_;
  QImage urlImage_;
  std::optional<QString> url_;
  bool hasPicture_ = false;
  bool uploading_ = false;
  QWidget* glyph_;
  AppSpinner* spinner_;
  QWidget* remove_;
};

// Two money tiles: what is paid in the app and what is left for the place of service.
class RolePayTiles : public QWidget {
  Q_OBJECT
 public:
  RolePayTiles(QString venueLabel, QWidget* parent = nullptr);
  void setAmounts(double online, double atVenue);
  QString onlineText() const;
  QString venueText() const;

 private:
  QString venueLabel_;
  AppMoneyTile* online_;
  AppMoneyTile* venue_ = nullptr;
};

// A block of the wizard's review: an icon, a title, "ویرایش", a divider and the content.
class WizardReviewSection : public QWidget {
  Q_OBJECT
 public:
  WizardReviewSection(AppIcon icon, QString title, QWidget* content, QWidget* parent = nullptr);

 Q_SIGNALS:
  void editRequested();
};

// A muted label taking the width and its value at the end.
class WizardReviewLine : public QWidget {
  Q_OBJECT
 public:
  WizardReviewLine(QString label, QString value, QWidget* parent = nullptr);
};

// One catalogue entry of the service step.
class RoleCatalogTile : public QWidget {
  Q_OBJECT
 public:
  RoleCatalogTile(const RolePanelDescriptor& descriptor, RoleCatalogItem item, bool selected, bool added, bool unavailable, bool disabled,
                  QWidget* parent = nullptr);

  // "فعلاً غیرفعال است" when unavailable, else "اضافه شده؛ افزودن بسته" when added; else empty.
  static QString captionOf(bool added, bool unavailable);
  QString caption() const { return caption_; }
  bool isDisabled() const { return disabled_; }
  AppCard* card() const { return card_; }

 Q_SIGNALS:
  void tapped();

 private:
  QString caption_;
  bool disabled_;
  AppCard* card_;
};

// One package of the packages step and the review.
class RolePackageTile : public QWidget {
  Q_OBJECT
 public:
  RolePackageTile(const RolePanelDescriptor& descriptor, RolePackage package, bool needsFix, QWidget* parent = nullptr);

  // The muted line under the name and the price at the end.
  static QString lineOf(const RolePanelDescriptor& descriptor, const RolePackage& package);
  static QString priceOf(const RolePanelDescriptor& descriptor, const RolePackage& package);
  AppCard* card() const { return card_; }
  AppIconButton* removeButton() const { return remove_; }

 Q_SIGNALS:
  void tapped();
  void removeRequested();

 private:
  AppCard* card_;
  AppIconButton* remove_;
};

}  // namespace brivel
