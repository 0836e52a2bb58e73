// Scenes of the clinic's, trainer's and groomer's package sheet over the panel: a new package, the
// account's seeded package edited, the online-only form, the errors of a submit, a picture upload
// (ended, and the box while it runs), and a board of the wizard's small views. Open them on the
// panel: --account clinic --location /clinic --scene role-package-sheet-edit (coach: /coach,
// groomer: /groomer). The groomer's portfolio sheets open over "/groomer/portfolio": a new post,
// the post with ten pictures, and the first post's comments.
#include "tools/snapshot/snapshot_scenes.h"

#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/groomer/presentation/groomer_portfolio_page.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_package_sheet.h"
#include "app/features/role_panel/presentation/role_service_wizard_page.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"
#include "tools/gallery/gallery_role_wizard.h"

namespace brivel::snapshot {
namespace {

const RolePanelDescriptor* roleOf(const SceneContext& context) {
  for (const RolePanelDescriptor* d : rolePanels())
    if (d->noun.compare(context.account, Qt::CaseInsensitive) == 0) return d;
  return nullptr;
}

// The seeded package each role's demo edits: every mode, a boarding course, a deposit to fix.
qint64 demoPackage(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::coach: return 98111;
    case RolePanelRole::groomer: return 98213;
    case RolePanelRole::clinic: break;
  }
  return 98011;
}

template <typename T>
std::optional<T> await(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      out = co_await std::move(task);
    } catch (...) {
    }
    done = true;
  };
  auto running = run();
  spinUntil([&] { return done; }, 5000);
  return out;
}

void awaitDone(QCoro::Task<void> task) {
  bool done = false;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
    }
    done = true;
  };
  auto running = run();
  spinUntil([&] { return done; }, 5000);
}

enum class Form { fresh, edit, online, errors, uploaded, uploading };

std::optional<QString> packageSheet(const SceneContext& context, Form form) {
  const RolePanelDescriptor* d = roleOf(context);
  if (!d) return QStringLiteral("sign in as clinic, coach or groomer");
  if (form == Form::online && d->modes.isEmpty()) return QStringLiteral("the groomer has no online packages");
  const auto repository = RoleRepository::create(*d, DioClient::instance().httpClient());
  std::optional<RolePackage> package;
  QString serviceName = QStringLiteral("خدمت نمونه");
  if (form == Form::edit || form == Form::online) {
    const std::optional<QList<RoleService>> services = await(repository->loadServices(1));
    if (!services) return QStringLiteral("the services did not load");
    const qint64 wanted = form == Form::online ? 98021 : demoPackage(*d);
    for (const RoleService& s : *services)
      for (const RolePackage& p : s.packages)
        if (p.id == wanted) {
          package = p;
          serviceName = s.assistanceName;
        }
    if (!package) return QStringLiteral("the seeded package is missing");
  }
  const QList<int> allowed = form == Form::online ? QList<int>{kModeOnline} : QList<int>{kModeInPerson, kModeAtHome};
  static std::optional<QCoro::Task<std::optional<RolePackage>>> shown;
  shown.emplace(showRolePackageSheet(context.root, *d, allowed, 12.5, package, {kModeInPerson}, repository, serviceName));
  RolePackageSheet* sheet = nullptr;
  spinUntil([&] { return (sheet = context.root->window()->findChild<RolePackageSheet*>()) != nullptr; }, 3000);
  if (!sheet) return QStringLiteral("the sheet did not open");
  if (form == Form::errors) {
    if (d->modes.isEmpty()) {
      sheet->nameField()->lineEdit()->insert(QStringLiteral("شست‌وشوی کامل"));
      sheet->priceField()->lineEdit()->insert(QStringLiteral("400000"));
      sheet->depositField()->lineEdit()->insert(QStringLiteral("30000"));
    }
    sheet->submit();
  }
  if (form == Form::uploaded) awaitDone(sheet->usePicture(gallery::roleSamplePicture(), QStringLiteral("demo.png")));
  // The box as a running upload shows it (a real one would end before the picture is taken).
  if (form == Form::uploading) sheet->imageBox()->present(gallery::roleSamplePicture(), std::nullopt, false, true);
  // The prices are what these pictures are about: the form scrolls to them (the errors to the end).
  if (form != Form::uploaded && form != Form::uploading) {
    spinUntil([] { return false; }, 200);
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("rolePackageScroll"));
    QWidget* prices = sheet->priceField();
    for (const RoleMode& mode : d->modes)
      if (!prices) prices = sheet->editor(mode.id);
    if (scroll && prices) {
      const int top = prices->mapTo(scroll->widget(), QPoint(0, 0)).y() - 80;
      scroll->verticalScrollBar()->setValue(form == Form::errors ? scroll->verticalScrollBar()->maximum() : top);
    }
  }
  return std::nullopt;
}

// The gallery's board of the wizard's small views, filling the window.
std::optional<QString> wizardParts(const SceneContext& context) {
  auto* scroll = new QScrollArea(context.root);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  QWidget* board = gallery::roleWizardParts();
  board->setAutoFillBackground(true);
  QPalette palette = board->palette();
  palette.setColor(QPalette::Window, AppColors::background.resolved());
  board->setPalette(palette);
  scroll->setWidget(board);
  scroll->setGeometry(context.root->rect());
  scroll->show();
  scroll->raise();
  return std::nullopt;
}

// The service wizard opened on the location moved to a step (a stored service's, with
// --location /<root>/services/wizard?id=…; a step that refuses shows its message).
std::optional<QString> wizardStep(const SceneContext& context, int step) {
  RoleServiceWizardPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<RoleServiceWizardPage*>()) && !page->loading(); }, 5000);
  if (!page) return QStringLiteral("open /<root>/services/wizard first");
  page->goTo(step);
  return std::nullopt;
}

enum class PortfolioSheet { fresh, tenPictures, comments };

std::optional<QString> portfolioSheet(const SceneContext& context, PortfolioSheet which) {
  GroomerPortfolioPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<GroomerPortfolioPage*>()) && page->posts(); }, 5000);
  if (!page) return QStringLiteral("open /groomer/portfolio first");
  std::optional<PortfolioPost> post;
  for (const PortfolioPost& p : *page->posts())
    if (!post && (which == PortfolioSheet::comments ? p.commentCount > 0 : p.pictures.size() == 10)) post = p;
  if (which != PortfolioSheet::fresh && !post) return QStringLiteral("the seeded post is missing");
  static std::optional<QCoro::Task<void>> shown;
  if (which == PortfolioSheet::comments) shown.emplace(page->comments(*post));
  else shown.emplace(page->edit(which == PortfolioSheet::fresh ? std::nullopt : post));
  spinUntil([] { return false; }, 400);  // the sheet's reads and its pictures
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> rolePackageSnapshotScenes() {
  return {
      {QStringLiteral("role-package-sheet-new"), [](const SceneContext& c) { return packageSheet(c, Form::fresh); }, false},
      {QStringLiteral("role-package-sheet-edit"), [](const SceneContext& c) { return packageSheet(c, Form::edit); }, false},
      {QStringLiteral("role-package-sheet-online"), [](const SceneContext& c) { return packageSheet(c, Form::online); }, false},
      {QStringLiteral("role-package-sheet-errors"), [](const SceneContext& c) { return packageSheet(c, Form::errors); }, false},
      {QStringLiteral("role-package-sheet-uploaded"), [](const SceneContext& c) { return packageSheet(c, Form::uploaded); }, false},
      {QStringLiteral("role-package-sheet-uploading"), [](const SceneContext& c) { return packageSheet(c, Form::uploading); }, false},
      {QStringLiteral("role-wizard-parts"), wizardParts, false},
      {QStringLiteral("role-service-wizard-packages"), [](const SceneContext& c) { return wizardStep(c, 1); }, false},
      {QStringLiteral("role-service-wizard-duration"), [](const SceneContext& c) { return wizardStep(c, 2); }, false},
      {QStringLiteral("role-service-wizard-people"), [](const SceneContext& c) { return wizardStep(c, 3); }, false},
      {QStringLiteral("role-service-wizard-review"), [](const SceneContext& c) { return wizardStep(c, 4); }, false},
      {QStringLiteral("groomer-portfolio-new"), [](const SceneContext& c) { return portfolioSheet(c, PortfolioSheet::fresh); }, false},
      {QStringLiteral("groomer-portfolio-post"), [](const SceneContext& c) { return portfolioSheet(c, PortfolioSheet::tenPictures); }, false},
      {QStringLiteral("groomer-portfolio-comments"), [](const SceneContext& c) { return portfolioSheet(c, PortfolioSheet::comments); }, false},
  };
}

}  // namespace brivel::snapshot
