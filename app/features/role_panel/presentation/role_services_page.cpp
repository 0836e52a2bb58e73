/*
 * Shows one profile's services as cards with switches, edit and delete, above the catalogue
 * entries that can still be added. The model holds the list and sends the writes. The page draws
 * from it and rebuilds or reloads its cards on the model's `changed` signal. A card only emits
 * signals; the page turns them into model calls or a wizard visit, and the model answers with
 * `changed` and a `told` for the toast. The coroutines outlive neither page nor model by
 * assumption: after a wait they check a QPointer before touching members.
 */
#include "app/features/role_panel/presentation/role_services_page.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_text_styles.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_service_list.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"
#include "app/features/role_panel/presentation/role_page_body.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel {

namespace {

// Gives a send that returns nothing the HttpResponse result that `settledWrite` is handed in
// `act`. The response is a blank one, so it carries no information; failure shows only as the
// exception that passes through the co_await.
QCoro::Task<HttpResponse> answered(std::function<QCoro::Task<void>()> send) {
  co_await send();
  co_return HttpResponse{};
}

// Reads the services anew and puts the question to that list. A failed read throws to the caller
// and is not turned into false, since "could not look" differs from "not stored".
QCoro::Task<bool> heldIn(std::shared_ptr<RoleRepository> repository, qint64 ownerId, std::function<bool(const QList<RoleService>&)> holds) {
  const QList<RoleService> services = co_await repository->loadServices(ownerId);
  co_return holds(services);
}

// The result points into the caller's list, so it is good only while that list lives unchanged.
// Null means the id is not in the list.
const RoleService* serviceIn(const QList<RoleService>& services, qint64 id) {
  for (const RoleService& service : services)
    if (service.id == id) return &service;
  return nullptr;
}

// Counts as saved only when the pushed page hands back a real bool that is true. The type check
// matters because QVariant converts freely: a string such as "done" would turn into true. A page
// left without a result gives an invalid QVariant and so false.
QCoro::Task<bool> pushWizard(QString location) {
  const QVariant result = co_await AppRouter::router().push(location);
  co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// The two add buttons, side by side from 520 px, else one above the other. The page sets the
// width it has: the buttons' own width follows their direction and would flip it back.
class AddButtons : public QWidget {
 public:
  AddButtons(QList<AppButton*> buttons, bool expand) {
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    for (AppButton* button : buttons) {
      button->setExpand(expand);
      // With `expand` the buttons share the room equally through stretch 1; without it they take
      // stretch 0.
      layout_->addWidget(button, expand ? 1 : 0);
    }
  }
  // At 520 the buttons stand side by side, at 519 one above the other. The direction is set only
  // when it differs, so a drag of the window does not disturb the layout at every step.
  void fitTo(int width) {
    const QBoxLayout::Direction next = width >= 520 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != next) layout_->setDirection(next);
  }

 private:
  QBoxLayout* layout_;
};

}  // namespace

// --- Model ---------------------------------------------------------------------------------

RoleServicesModel::RoleServicesModel(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), profile_(std::move(profile)) {}

// Reads services, then the catalogue, and publishes both in one `changed`. Each call takes a
// number from `loads_`, and so does a starting action. If this load took 7 and an action then
// raised the counter to 8, its answer is dropped whole: no list, no error, no signal. Failures are
// stored in `error_` and not thrown to the caller.
QCoro::Task<void> RoleServicesModel::load() {
  QPointer<RoleServicesModel> self(this);
  // The model may be destroyed during a wait, so what the coroutine needs is copied to locals
  // first. The shared pointer keeps the repository alive until the calls on it have returned.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  const quint64 mine = ++loads_;
  std::optional<QList<RoleService>> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadServices(ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  QList<RoleCatalogItem> catalog;
  // The catalogue is asked for only once the services have arrived, because the addable entries
  // are worked out against them.
  if (fresh) {
    try {
      catalog = co_await repository->loadCatalog();
    } catch (...) {
      // No catalogue: nothing to offer, the services still show.
    }
  }
  // One check after both waits covers either of them. `self` must be tested first, since `loads_`
  // is a member of the model that may be gone.
  if (!self || mine != self->loads_) co_return;
  if (fresh) {
    // Must come before the next line, which moves the list out of `fresh`.
    self->addable_ = addableRoleItems(catalog, *fresh);
    self->services_ = std::move(fresh);
    self->error_.reset();
  } else {
    // Only the error changes here. A list from an earlier load stays in `services_`, so a failed
    // reload does not empty the page.
    self->error_ = roleErrorText(failure, kLoadFailed);
  }
  Q_EMIT self->changed();
}

// Runs one write for a service from start to end: mark it busy, send, settle, read the list back,
// release, report. A second action on a busy service returns at once without a signal or a toast.
// `key` names the write for the doubt record, `holds` tells from a list whether the write took
// effect, and an empty `success` means no toast when it worked.
QCoro::Task<void> RoleServicesModel::act(qint64 serviceId, QString key, std::function<QCoro::Task<void>()> send,
                                         std::function<bool(const QList<RoleService>&)> holds, QString success) {
  if (busy_.contains(serviceId)) co_return;
  QPointer<RoleServicesModel> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  busy_.insert(serviceId);
  ++loads_;  // a list read before this write must not show
  // Lets the page redraw the card with its controls disabled before anything is sent.
  Q_EMIT changed();
  const std::function<QCoro::Task<HttpResponse>()> sending = [send] { return answered(send); };
  const std::function<QCoro::Task<bool>()> reading = [repository, ownerId, holds] { return heldIn(repository, ownerId, holds); };
  // `SettledWriteDoubt` is given a bare pointer, so this local copy of the shared pointer keeps
  // the record alive if the model is destroyed while the write is under way.
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const SettledWriteDoubt doubt{doubts.get(), key, {}};
  std::exception_ptr failure;
  try {
    co_await settledWrite(sending, reading, doubt);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the model gone there is nobody to tell, but the write has already been handed over and is
  // not taken back.
  if (!self) co_return;
  // Read back whatever happened: a write that failed may still have been stored.
  co_await self->load();
  if (!self) co_return;
  // Released only after the read-back has ended, so the card takes no second action while its
  // first is still being checked. The release needs its own `changed`, because the one from the
  // load was drawn with the service still busy.
  self->busy_.remove(serviceId);
  Q_EMIT self->changed();
  // The toast speaks of the write alone. A failed read-back is kept in `error_` by `load` and does
  // not replace this message.
  if (failure)
    Q_EMIT self->told(roleErrorText(failure), true);
  else if (!success.isEmpty())
    Q_EMIT self->told(success, false);
}

// Done means that the service is in the list with the wanted state; a service that has vanished
// counts as not done. The key leaves the wanted state out, so turning service 7 on and turning it
// off both use "active:7". No success text is passed: the redrawn switch is the answer.
QCoro::Task<void> RoleServicesModel::setServiceActive(RoleService service, bool active) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 id = service.id;
  const std::function<QCoro::Task<void>()> send = [repository, id, active] { return repository->setServiceActive(id, active); };
  const std::function<bool(const QList<RoleService>&)> holds = [id, active](const QList<RoleService>& services) {
    const RoleService* s = serviceIn(services, id);
    return s && s->active == active;
  };
  co_await act(id, QStringLiteral("active:") + QString::number(id), send, holds, {});
}

// The write and its key go by the package id, but the busy mark goes by the service id, so
// changing one package holds the whole card. If the service or the package is missing from the
// list read back, the write counts as not done.
QCoro::Task<void> RoleServicesModel::setPackageActive(RoleService service, RolePackage package, bool active) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 id = service.id;
  const qint64 packageId = package.id;
  const std::function<QCoro::Task<void>()> send = [repository, packageId, active] { return repository->setPackageActive(packageId, active); };
  const std::function<bool(const QList<RoleService>&)> holds = [id, packageId, active](const QList<RoleService>& services) {
    const RoleService* s = serviceIn(services, id);
    if (!s) return false;
    for (const RolePackage& p : s->packages)
      if (p.id == packageId) return p.active == active;
    return false;
  };
  co_await act(id, QStringLiteral("package:") + QString::number(packageId), send, holds, {});
}

// Here absence is the proof: the delete holds once the id is no longer in the list, which includes
// an empty list. Of the three actions this one passes a success text, since the card that could
// have shown the result is gone.
QCoro::Task<void> RoleServicesModel::deleteService(RoleService service) {
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 id = service.id;
  const std::function<QCoro::Task<void>()> send = [repository, id] { return repository->deleteService(id); };
  const std::function<bool(const QList<RoleService>&)> holds = [id](const QList<RoleService>& services) { return serviceIn(services, id) == nullptr; };
  co_await act(id, QStringLiteral("delete:") + QString::number(id), send, holds, kDeleted);
}

// --- Card parts ----------------------------------------------------------------------------

RoleActiveStrip::RoleActiveStrip(QString title, bool value, QString onText, QString offText, bool enabled, QWidget* parent)
    : QWidget(parent), value_(value) {
  setObjectName(QStringLiteral("roleActiveStrip"));
  auto* row = new QHBoxLayout(this);
  // The 28 px on both sides leave room for the painted dot: 10 px of margin, 8 px of dot and 10 px
  // of gap. Both sides have it because the dot changes side with the layout direction.
  row->setContentsMargins(28, 10, 28, 10);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(std::move(title), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(value ? onText : offText, AppTextStyles::size11.c(AppColors::textSecondary), 2));
  row->addLayout(texts, 1);
  switch_ = new AppSwitch(value);
  switch_->setObjectName(QStringLiteral("roleServiceActive"));
  switch_->setEnabled(enabled);
  // Connected after the switch has its starting value, so building the strip cannot look like a
  // tap. `value_` is never changed afterwards: tint, dot and text follow the new state when the
  // card is built again.
  connect(switch_, &AppSwitch::changed, this, &RoleActiveStrip::changed);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
}

void RoleActiveStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(value_ ? AppColors::success.withOpacity(0.08) : AppColors::textMuted.withOpacity(0.08)));
  p.drawRoundedRect(rect(), 10, 10);
  p.setBrush(QColor(value_ ? AppColors::success : AppColors::textMuted));
  // The dot sits 10 px from the leading edge. In a right-to-left strip 200 px wide it starts at
  // 182 and ends at 190; left to right it spans 10 to 18.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - 18 : 10;
  p.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
}

RolePackageBox::RolePackageBox(const RolePanelDescriptor& d, const RolePackage& package, std::optional<QString> servicePicture, bool enabled,
                               QWidget* parent)
    : QWidget(parent), opacity_(package.active ? 1.0 : 0.6) {
  setObjectName(QStringLiteral("rolePackageBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  // A package without its own picture borrows the one of its service.
  row->addWidget(new RoleThumb(package.pictureUrl ? package.pictureUrl : servicePicture, std::nullopt, 52, AppIcon::box), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(package.name, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  const QString line = rolePackageBoxLine(d, package);
  // An empty line gets no widget at all, so it leaves no blank row between name and price.
  if (!line.isEmpty()) texts->addWidget(new AppText(line, AppTextStyles::size11.c(AppColors::textMuted), d.trainingBoarding ? 4 : 2));
  texts->addWidget(new AppText(rolePackageBoxPrice(d, package), AppTextStyles::size12.c(AppColors::brand), 1));
  row->addLayout(texts, 1);
  auto* end = new QVBoxLayout;
  end->setSpacing(2);
  switch_ = new AppSwitch(package.active);
  switch_->setObjectName(QStringLiteral("rolePackageActive"));
  switch_->setEnabled(enabled);
  switch_->setAccessibleName(package.name);
  connect(switch_, &AppSwitch::changed, this, &RolePackageBox::changed);
  end->addWidget(switch_, 0, Qt::AlignHCenter);
  end->addWidget(new AppText(package.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), AppTextStyles::size11.c(AppColors::textSecondary)),
                 0, Qt::AlignHCenter);
  row->addLayout(end);
  // The effect fades the box with all its children, the switch included, though the switch can
  // still be used to turn the package on. An active package gets no effect, which spares it the
  // extra drawing pass. The box owns the effect once it is set.
  if (!package.active) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(opacity_);
    setGraphicsEffect(fade);
  }
}

void RolePackageBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(Qt::NoBrush);
  // A 1 px pen is centred on its path, so the rectangle is drawn in by half a pixel. For a box 300
  // px wide the path runs from 0.5 to 299.5 and the stroke fills 0 to 300 without being cut off.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// Builds the card as a picture of `service` and `busy` at this moment. There is no way to update
// it; a change is shown by building another card. While busy, the strip, the package switches,
// edit and delete are all disabled together.
RoleServiceCard::RoleServiceCard(const RolePanelDescriptor& d, const RoleService& service, bool busy, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleServiceCard"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(new RoleThumb(service.pictureUrl, std::nullopt, 64, roleServiceIcon(d)), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* name = new AppText(service.assistanceName, AppTextStyles::size14.c(AppColors::textPrimary), d.modes.isEmpty() ? 2 : 4);
  name->setObjectName(QStringLiteral("roleServiceName"));
  texts->addWidget(name);
  auto* summary = new AppText(roleServiceSummary(service), AppTextStyles::size12.c(AppColors::textMuted), 1);
  summary->setObjectName(QStringLiteral("roleServiceSummary"));
  texts->addWidget(summary);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  auto* approval = new StatusBadge(service.approved ? QStringLiteral("تأیید شده") : QStringLiteral("در انتظار تأیید"),
                                   service.approved ? AppColors::success : AppColors::warning);
  approval->setObjectName(QStringLiteral("roleServiceApproval"));
  badges->addWidget(approval);
  if (d.onlineConsultation && service.isOnlineOnly()) {
    auto* online = new StatusBadge(QStringLiteral("مشاوره‌ی آنلاین"), AppColors::info);
    online->setObjectName(QStringLiteral("roleServiceOnline"));
    badges->addWidget(online);
  }
  badges->addStretch(1);
  texts->addLayout(badges);
  head->addLayout(texts, 1);
  column->addLayout(head);

  // The manager's remark is shown only while approval is pending, and a remark of nothing but
  // spaces is skipped.
  if (!service.approved && !service.activationValue.trimmed().isEmpty()) {
    auto* note = new AppHint(QStringLiteral("توضیح مدیر: ") + service.activationValue, AppHintTone::warning);
    note->setObjectName(QStringLiteral("roleServiceNote"));
    column->addWidget(note);
  }
  strip_ = new RoleActiveStrip(QStringLiteral("قابل رزرو برای مشتری"), service.active, QStringLiteral("مشتری می‌تواند این خدمت را رزرو کند"),
                               QStringLiteral("غیرفعال؛ مشتری آن را نمی‌بیند"), !busy);
  connect(strip_, &RoleActiveStrip::changed, this, &RoleServiceCard::activeChanged);
  column->addWidget(strip_);
  if (!service.packages.isEmpty()) {
    auto* caption = new AppText(QStringLiteral("پکیج‌ها (") + faNumber(double(service.packages.size())) + QLatin1Char(')'),
                                AppTextStyles::size12.c(AppColors::textMuted));
    column->addWidget(caption);
    for (int i = 0; i < service.packages.size(); ++i) {
      auto* box = new RolePackageBox(d, service.packages.at(i), service.pictureUrl, !busy);
      // `i` is captured by value and is the position in this card's own package list, so the
      // receiver must look it up in the same copy of the service the card was built from.
      connect(box, &RolePackageBox::changed, this, [this, i](bool value) { Q_EMIT packageActiveChanged(i, value); });
      boxes_.append(box);
      column->addWidget(box);
    }
  } else {
    auto* none = new AppHint(QStringLiteral("این خدمت هنوز پکیج قیمتی ندارد؛ ویرایش کنید."), AppHintTone::warning);
    none->setObjectName(QStringLiteral("roleServiceNoPackages"));
    column->addWidget(none);
  }
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  edit_ = new AppButton(QStringLiteral("ویرایش خدمت و قیمت‌ها"), AppButtonVariant::secondary, AppButtonSize::small);
  edit_->setObjectName(QStringLiteral("roleServiceEdit"));
  edit_->setExpand(true);
  edit_->setEnabled(!busy);
  connect(edit_, &AppButton::pressed, this, &RoleServiceCard::editRequested);
  actions->addWidget(edit_, 1);
  delete_ = new AppIconButton(AppIcon::trash, QStringLiteral("حذف خدمت"), AppIconButtonStyle{.color = AppColors::danger});
  delete_->setObjectName(QStringLiteral("roleServiceDelete"));
  delete_->setEnabled(!busy);
  connect(delete_, &AppIconButton::pressed, this, &RoleServiceCard::deleteRequested);
  actions->addWidget(delete_);
  column->addLayout(actions);

  auto* card = new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12)}});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  card->setAccessibleName(service.assistanceName);
}

// Collects by kind of widget: first the plain texts, then the hints, then the badge labels. An
// approval badge therefore comes after the package texts in the result.
QStringList RoleServiceCard::texts() const {
  QStringList out;
  for (const AppText* text : findChildren<AppText*>()) out.append(text->text());
  for (const AppHint* hint : findChildren<AppHint*>()) out.append(hint->text());
  for (const StatusBadge* badge : findChildren<StatusBadge*>()) out.append(badge->label());
  return out;
}

// --- Page ----------------------------------------------------------------------------------

RoleServicesPage::RoleServicesPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, RoleProfile profile,
                                   RoleServicesPageDeps deps, QWidget* parent)
    : QWidget(parent), descriptor_(descriptor), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("roleServicesPage"));
  // Missing dependencies are filled in here, so later code can call both without testing them.
  if (!deps_.openWizard) deps_.openWizard = pushWizard;
  if (!deps_.go) deps_.go = [](QString location) { AppRouter::router().go(location); };
  model_ = new RoleServicesModel(std::move(repository), std::move(profile), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  body_ = new RolePageBody(QStringLiteral("services"), [this] { model_->load(); });
  layout->addWidget(body_);
  // Both connections are made before the first load starts, so none of its signals can be missed.
  connect(model_, &RoleServicesModel::changed, this, &RoleServicesPage::render);
  connect(model_, &RoleServicesModel::told, this, [this](const QString& text, bool failed) {
    showAppToast(this, text, failed ? ToastType::error : ToastType::success);
  });
  // Draws the waiting state first, as the model has neither a list nor an error yet.
  render();
  // QCoro tasks start running when called and go on when the returned task is dropped, so nothing
  // needs to hold it.
  model_->load();
}

RoleServicesPage::~RoleServicesPage() = default;

void RoleServicesPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Finds the button row by name because AddButtons has no Q_OBJECT for findChildren or
  // qobject_cast to go by. The static_cast relies on that name being given to AddButtons alone.
  // The width passed is the page's less its padding on both sides.
  for (QWidget* box : findChildren<QWidget*>(QStringLiteral("roleServiceAddButtons"))) static_cast<AddButtons*>(box)->fitTo(width() - 2 * AppPage::kSidePadding);
}

RoleServiceCard* RoleServicesPage::cardAt(int index) const {
  if (!grid_) return nullptr;
  QWidget* view = grid_->cardView(index);
  // The grid's view may be the card itself or a widget around it, so both are tried.
  return view ? (qobject_cast<RoleServiceCard*>(view) ? qobject_cast<RoleServiceCard*>(view) : view->findChild<RoleServiceCard*>()) : nullptr;
}

// With a service the wizard edits it; with only an `assistanceId` it starts from that catalogue
// entry; with neither it starts blank. The list is read again only if the wizard says it saved.
QCoro::Task<void> RoleServicesPage::openWizard(const RoleService* service, std::optional<qint64> assistanceId) {
  QPointer<RoleServicesPage> self(this);
  // `service` is used up before the first wait. It may point into a signal handler's captured
  // copy, which can be gone by the time the wizard closes.
  const QString location = roleServiceWizardLocation(descriptor_, service, assistanceId);
  // A local copy keeps the function alive while its coroutine runs, even if the page and its
  // `deps_` are destroyed. A lambda's captures live in the function object and not in the
  // coroutine.
  const std::function<QCoro::Task<bool>(QString)> open = deps_.openWizard;
  const bool saved = co_await open(location);
  if (!self || !saved) co_return;
  co_await self->model_->load();
}

QCoro::Task<void> RoleServicesPage::remove(RoleService service) {
  // Spares the user a question whose answer could not be carried out. The service may also become
  // busy while the dialog is open; `act` then checks again.
  if (model_->isBusy(service.id)) co_return;
  QPointer<RoleServicesPage> self(this);
  const QString question = roleServiceDeleteQuestion(service);
  const bool confirmed = co_await confirmRoleAction(this, QStringLiteral("حذف"), question, QStringLiteral("حذف خدمت"), true);
  if (!self || !confirmed) co_return;
  co_await self->model_->deleteService(std::move(service));
}

// `large` is the empty state's form: large buttons at their own width, with the descriptor's own
// label on the first one if it has any. The returned box has no parent; the caller puts it into a
// page.
QWidget* RoleServicesPage::addButtons(bool large) {
  const AppButtonSize size = large ? AppButtonSize::large : AppButtonSize::medium;
  const RoleServicesTexts& texts = roleServicesTexts(descriptor_);
  QList<AppButton*> buttons;
  auto* add = new AppButton(!texts.emptyButton.isEmpty() && large ? texts.emptyButton : QStringLiteral("افزودن خدمت جدید"), AppButtonVariant::primary,
                            size);
  add->setIcon(AppIcon::plus);
  add->setObjectName(QStringLiteral("roleServiceAdd"));
  connect(add, &AppButton::pressed, this, [this] { openWizard(nullptr, std::nullopt); });
  buttons.append(add);
  if (descriptor_.onlineConsultation) {
    auto* online = new AppButton(QStringLiteral("افزودن مشاوره‌ی آنلاین"), AppButtonVariant::secondary, size);
    online->setIcon(AppIcon::video);
    online->setObjectName(QStringLiteral("roleServiceOnlineAdd"));
    connect(online, &AppButton::pressed, this, [this] { deps_.go(descriptor_.root + QStringLiteral("/online")); });
    buttons.append(online);
  }
  // In the empty state the column sizes itself to its content: buttons at their own width.
  auto* box = new AddButtons(buttons, !large);
  // The empty state's column is at most 480 wide: its buttons always stand one above the other.
  if (large) return box;
  // This name is what `resizeEvent` looks for, and the empty state's box goes without it so that
  // it is never turned sideways. The first fit is made here so that the row is right before any
  // later resize.
  box->setObjectName(QStringLiteral("roleServiceAddButtons"));
  box->fitTo(width() - 2 * AppPage::kSidePadding);
  return box;
}

QWidget* RoleServicesPage::cardOf(const QList<RoleService>& services, int index) {
  // The copy lets the handlers below work on the service as this card showed it, whatever happens
  // to the list meanwhile. The index is held within the list: with 3 services, 5 becomes 2. The
  // list must not be empty, or the bounds would be 0 and -1; `render` makes a grid only for a list
  // with entries.
  const RoleService service = services.at(std::clamp(index, 0, int(services.size()) - 1));
  auto* card = new RoleServiceCard(descriptor_, service, model_->isBusy(service.id));
  // Queued: an action re-renders the cards, and the control that asked must not be deleted
  // while its own handler still runs.
  connect(card, &RoleServiceCard::editRequested, this, [this, service] { openWizard(&service, std::nullopt); }, Qt::QueuedConnection);
  connect(card, &RoleServiceCard::deleteRequested, this, [this, service] { remove(service); }, Qt::QueuedConnection);
  connect(card, &RoleServiceCard::activeChanged, this, [this, service](bool active) { model_->setServiceActive(service, active); },
          Qt::QueuedConnection);
  connect(
      card, &RoleServiceCard::packageActiveChanged, this,
      [this, service](int i, bool active) {
        // The index comes from the card and is checked against the same captured copy the card was
        // built from.
        if (i >= 0 && i < service.packages.size()) model_->setPackageActive(service, service.packages.at(i), active);
      },
      Qt::QueuedConnection);
  return card;
}

// Takes one of three ways: no list yet shows the first-load state with its error, if any; an
// unchanged shape reloads the cards in place; anything else builds the page anew. Each way ends
// with `rendered`. The error is read only while there is no list.
void RoleServicesPage::render() {
  const std::optional<QList<RoleService>>& services = model_->services();
  if (!services) {
    if (grid_) grid_->setCount(0);
    grid_ = nullptr;
    shape_.clear();
    body_->showFirstLoad(model_->error());
    Q_EMIT rendered();
    return;
  }
  // The shape names what stands around the cards: empty or not, the awaiting note, and the addable
  // entries. An entry 3 called A gives "list|awaiting|3:A", or "list||3:A" with nothing awaiting.
  // Busy marks, switches and the number of services are left out, so changes in them keep the page
  // and its scroll area.
  QStringList parts{services->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list"),
                    anyRoleServiceAwaiting(*services) ? QStringLiteral("awaiting") : QString()};
  for (const RoleCatalogItem& item : model_->addable()) parts.append(QString::number(item.id) + QLatin1Char(':') + item.name);
  const QString shape = parts.join(QLatin1Char('|'));
  if (shape == shape_ && grid_) {
    *shownServices_ = *services;
    // The shared list the grid reads from has just been replaced, and the count follows it before
    // the cards are asked for. The reload is needed even at an equal count, since a switch or busy
    // mark may have changed.
    grid_->setCount(int(services->size()));
    grid_->reload();
    Q_EMIT rendered();
    return;
  }
  shape_ = shape;
  // The page on its way out lays out no more cards.
  if (grid_) grid_->setCount(0);
  // Stays null in the empty state, which has no grid; the shortcut above and `cardAt` both test
  // for that.
  grid_ = nullptr;
  const RoleServicesTexts& texts = roleServicesTexts(descriptor_);
  QList<QWidget*> blocks;
  if (services->isEmpty()) {
    auto* empty = new AppEmptyState(roleServiceIcon(descriptor_), QStringLiteral("هنوز خدمتی اضافه نکرده‌اید"), texts.emptyMessage, addButtons(true));
    empty->setObjectName(QStringLiteral("servicesEmpty"));
    empty->setMinimumHeight(360);
    blocks.append(empty);
  } else {
    blocks.append(addButtons(false));
    if (anyRoleServiceAwaiting(*services)) {
      auto* note = new AppHint(QStringLiteral("خدمت تازه تا تأیید مدیر بریول برای مشتری نمایش داده نمی‌شود و قابل رزرو نیست."), AppHintTone::info);
      note->setObjectName(QStringLiteral("servicesAwaitingNote"));
      blocks.append(note);
    }
    // Only the cards on screen are built, so hundreds of services scroll as a screenful. Each
    // grid reads its own list: a grid on its way out never sees a shorter one.
    shownServices_ = std::make_shared<QList<RoleService>>(*services);
    grid_ = new AppCardGrid(int(services->size()), [this, shown = shownServices_](QWidget*, int index) { return cardOf(*shown, index); }, 12);
    grid_->setObjectName(QStringLiteral("servicesGrid"));
    blocks.append(grid_);
  }
  const QList<RoleCatalogItem> addable = model_->addable();
  if (!addable.isEmpty()) {
    auto* header = new AppSectionHeader(QStringLiteral("خدمت‌های قابل افزودن"));
    header->setObjectName(QStringLiteral("servicesAddableHeader"));
    blocks.append(header);
    blocks.append(new AppText(QStringLiteral("این خدمت‌ها در بریول تعریف شده‌اند؛ هرکدام را انتخاب کنید تا قیمت و مدتش را تنظیم کنید."),
                              AppTextStyles::size12.c(AppColors::textMuted), 0));
    QList<QWidget*> rows;
    for (const RoleCatalogItem& item : addable) {
      AppListRowArgs args;
      args.title = item.name;
      args.icon = roleServiceIcon(descriptor_);
      args.trailing = new AppIconView(AppIcon::plus, 18, AppColors::brand);
      args.tappable = true;
      auto* row = new AppListRow(std::move(args));
      row->setObjectName(QStringLiteral("servicesAddable:") + QString::number(item.id));
      // The handler keeps just the id, as the loop's item belongs to a local list that ends with
      // this call.
      const qint64 id = item.id;
      connect(row, &AppListRow::tapped, this, [this, id] { openWizard(nullptr, id); });
      rows.append(row);
    }
    auto* grid = new AppCardGrid(rows, 12);
    grid->setObjectName(QStringLiteral("servicesAddable"));
    blocks.append(grid);
  }
  AppPageArgs args;
  args.spacing = 12;
  // Hands back the load's task, so whoever refreshes can wait for its end.
  args.onRefresh = [this] { return model_->load(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("servicesList"));
  // The cards' heights are learnt as they are built: a bar that came and went with them would
  // change the width they are measured at, and so on.
  page->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body_->showContent(page);
  Q_EMIT rendered();
}

}  // namespace brivel
