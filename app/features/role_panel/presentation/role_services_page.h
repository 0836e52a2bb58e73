// "/<root>/services": the services of the shown clinic, trainer or groomer profile with their
// packages and switches, the catalogue entries still to add, and the wizard for both.
//
// One load sequence: only the newest load applies its list and catalogue, and every action makes
// the loads begun before it stale. A switch or delete is sent once; its lost answer is settled by
// reading the services back, and the list is read again after every action, failed or not, so a
// card always shows what the server holds. A busy service's controls wait; other cards stay usable.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

class AppCardGrid;
class AppSwitch;
class AppButton;
class AppIconButton;
class RolePageBody;
class RoleRepository;

// The list, the addable entries, the last load's failure and the busy services of one profile.
class RoleServicesModel : public QObject {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت خدمات انجام نشد.");
  static inline const QString kDeleted = QStringLiteral("خدمت حذف شد.");

  RoleServicesModel(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QObject* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> setServiceActive(RoleService service, bool active);
  QCoro::Task<void> setPackageActive(RoleService service, RolePackage package, bool active);
  QCoro::Task<void> deleteService(RoleService service);

  const std::optional<QList<RoleService>>& services() const { return services_; }
  const QList<RoleCatalogItem>& addable() const { return addable_; }
  const std::optional<QString> error() const { return error_; }
  bool isBusy(qint64 serviceId) const { return busy_.contains(serviceId); }
  const RoleProfile& profile() const { return profile_; }

 Q_SIGNALS:
  void changed();
  // The outcome of an action for a toast.
  void told(QString text, bool failed);

 private:
  // Sends `send` once for `service`; `holds` on a fresh list says whether the server has it.
  QCoro::Task<void> act(qint64 serviceId, QString key, std::function<QCoro::Task<void>()> send,
                        std::function<bool(const QList<RoleService>&)> holds, QString success);

  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  std::optional<QList<RoleService>> services_;
  QList<RoleCatalogItem> addable_;
  std::optional<QString> error_;
  QSet<qint64> busy_;
  quint64 loads_ = 0;
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
};

// A tinted strip: a dot, a title over the state's line, and the switch.
class RoleActiveStrip : public QWidget {
  Q_OBJECT
 public:
  RoleActiveStrip(QString title, bool value, QString onText, QString offText, bool enabled, QWidget* parent = nullptr);
  AppSwitch* control() const { return switch_; }

 Q_SIGNALS:
  void changed(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool value_;
  AppSwitch* switch_;
};

// One package of a service card: its picture, name, line, price and switch; dimmed when off.
class RolePackageBox : public QWidget {
  Q_OBJECT
 public:
  RolePackageBox(const RolePanelDescriptor& descriptor, const RolePackage& package, std::optional<QString> servicePicture, bool enabled,
                 QWidget* parent = nullptr);
  AppSwitch* control() const { return switch_; }
  // 1 while the package is on, 0.6 while off.
  qreal shownOpacity() const { return opacity_; }

 Q_SIGNALS:
  void changed(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal opacity_;
  AppSwitch* switch_;
};

class RoleServiceCard : public QWidget {
  Q_OBJECT
 public:
  RoleServiceCard(const RolePanelDescriptor& descriptor, const RoleService& service, bool busy, QWidget* parent = nullptr);

  RoleActiveStrip* strip() const { return strip_; }
  QList<RolePackageBox*> packageBoxes() const { return boxes_; }
  AppButton* editButton() const { return edit_; }
  AppIconButton* deleteButton() const { return delete_; }
  // The texts the card shows, top to bottom, for a look without pixels.
  QStringList texts() const;

 Q_SIGNALS:
  void editRequested();
  void deleteRequested();
  void activeChanged(bool active);
  void packageActiveChanged(int index, bool active);

 private:
  RoleActiveStrip* strip_;
  QList<RolePackageBox*> boxes_;
  AppButton* edit_;
  AppIconButton* delete_;
};

struct RoleServicesPageDeps {
  // Pushes the wizard at `location`; true when it saved. Empty: the application's router.
  std::function<QCoro::Task<bool>(QString location)> openWizard;
  // Replaces the location (the online page). Empty: the application's router.
  std::function<void(QString location)> go;
};

class RoleServicesPage : public QWidget {
  Q_OBJECT
 public:
  RoleServicesPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, RoleProfile profile,
                   RoleServicesPageDeps deps = {}, QWidget* parent = nullptr);
  ~RoleServicesPage() override;

  RoleServicesModel& model() { return *model_; }
  QCoro::Task<void> openWizard(const RoleService* service, std::optional<qint64> assistanceId);
  // Asks, then deletes; cancelling sends nothing.
  QCoro::Task<void> remove(RoleService service);
  AppCardGrid* grid() const { return grid_; }
  // The card of the service at `index` while it has a view.
  RoleServiceCard* cardAt(int index) const;

 Q_SIGNALS:
  void rendered();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QWidget* cardOf(const QList<RoleService>& services, int index);
  QWidget* addButtons(bool large);

  const RolePanelDescriptor& descriptor_;
  RoleServicesPageDeps deps_;
  RoleServicesModel* model_;
  RolePageBody* body_ = nullptr;
  AppCardGrid* grid_ = nullptr;
  std::shared_ptr<QList<RoleService>> shownServices_;
  // What the shown page was built for; another shape builds it again, else the cards reload.
  QString shape_;
};

}  // namespace brivel
