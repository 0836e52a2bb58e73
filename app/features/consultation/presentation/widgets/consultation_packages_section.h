// The one list of consultation package cards, fed by the online page of a clinic or trainer and
// by the centre's services page: per group its picture, name, length and description, one row
// per channel with its price, the review hint, the status line with the sale switch, and a menu
// to edit or delete. Also the box that adds a package.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

#include "app/features/consultation/domain/companion_consultation_data.h"
#include "app/features/consultation/presentation/widgets/consultation_package_picture.h"

namespace brivel {

class AppCard;
class AppSwitch;
class ConsultationPackageGroupsModel;

struct ConsultationPackagesActions {
  std::function<void(const ConsultationPackageGroup&)> onEdit;
  std::function<void(const ConsultationPackageGroup&)> onDelete;
  std::function<void(const ConsultationPackageGroup&, bool)> onActiveChanged;
  ConsultationPictureResolver resolvePictureUrl;
};

class ConsultationPackageCard;

class ConsultationPackagesSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardGap = 12;

  ConsultationPackagesSection(QList<ConsultationPackageGroup> groups, bool busy, ConsultationPackagesActions actions, QWidget* parent = nullptr);

  // New groups (a reload, a busy change): the cards of the offers shown before stay, with their
  // pictures, and only show the new values.
  void setGroups(QList<ConsultationPackageGroup> groups, bool busy);

  // The cards' sale switches, cards and pictures, in group order.
  QList<AppSwitch*> activeSwitches() const;
  QList<AppCard*> cards() const;
  QList<ConsultationPictureImage*> pictures() const;

 private:
  ConsultationPackagesActions actions_;
  QVBoxLayout* column_;
  QList<ConsultationPackageCard*> cards_;
};

// The section over a model's groups, its busy flag handed on; edit, delete and the sale switch run
// through the model.
ConsultationPackagesSection* consultationPackagesSection(ConsultationPackageGroupsModel& model);

// "هنوز پکیج مشاوره‌ای ندارید", `height` high.
QWidget* consultationNoPackagesState(int height);

// "افزودن پکیج مشاوره‌ی آنلاین": runs `onTap`, or nothing when disabled (`onTap` empty).
QWidget* consultationAddPackageBox(std::function<void()> onTap);

}  // namespace brivel
