// "/companion/services/new" and "/companion/services/:id/edit": a service in three steps, each
// saved before the next opens: its details, its packages (edited in the package editor) and the
// centre's weekly timetable, which every service shares.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_confirm_dialog.h"
#include "app/features/companion/presentation/widgets/companion_package_editor.h"

class QVBoxLayout;

namespace brivel {

class AppPageStates;
class Clock;
class CompanionRepository;
class CompanionServiceWizardViewModel;

struct CompanionServiceWizardSeams {
  std::function<void(const QString& location)> navigate;
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QString title, QTime initial)> pickTime;
  std::function<QCoro::Task<QList<AppCroppedImage>>(QWidget* context)> pickImages;
  // The package editor: the sheet over the window by default.
  std::function<QCoro::Task<std::optional<CompanionServicePackageDraft>>(QWidget* context, CompanionServicePackageDraft package,
                                                                         CompanionPictureUpload upload, QList<int> codeIds)>
      editPackage;
  std::function<void(QWidget* context, const QString& text)> toast;
  // Asks before a second service of the same type is saved.
  std::function<QCoro::Task<bool>(QWidget* context, const ConfirmArgs& args)> confirm;

  static CompanionServiceWizardSeams defaults();
};

class CompanionServiceWizardPage : public QWidget {
  Q_OBJECT
 public:
  CompanionServiceWizardPage(int id, std::shared_ptr<CompanionRepository> repository = {},
                             CompanionServiceWizardSeams seams = CompanionServiceWizardSeams::defaults(), const Clock* clock = nullptr,
                             QWidget* parent = nullptr);
  ~CompanionServiceWizardPage() override;

  CompanionServiceWizardViewModel* viewModel() const { return viewModel_; }
  int step() const { return step_; }

  QCoro::Task<void> next();
  void back();
  QCoro::Task<void> editPackage(std::optional<int> index);
  QCoro::Task<void> pickImages(int index);
  QCoro::Task<void> pickTime(int dayIndex, bool start);

  // The time a stored text opens the picker at, and the text a picked time becomes.
  static QTime pickerTime(const QString& stored);

 Q_SIGNALS:
  void changed();

 private:
  void render();
  void ensureBody();
  QWidget* timeline();
  QWidget* detailsStep();
  QWidget* packagesStep();
  QWidget* scheduleStep();
  QWidget* actions();
  QWidget* packageCard(int index);

  std::shared_ptr<CompanionRepository> repository_;
  CompanionServiceWizardSeams seams_;
  CompanionServiceWizardViewModel* viewModel_;
  int step_ = 0;
  int shownStep_ = -1;
  // Kept across rebuilds, so a step change animates it.
  QPointer<QWidget> timeline_;
  QPointer<QWidget> stepView_;
  QPixmap leaving_;
  QRect leavingAt_;
  int leavingStep_ = -1;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> body_;
  AppPageStates* states_;
};

}  // namespace brivel
