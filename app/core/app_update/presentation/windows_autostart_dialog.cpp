/*
 * Shows a switch for starting with Windows and saves each toggle through WindowsAutostart. The
 * setting is read first, then the content goes into the window's overlay host or, without one,
 * into a plain modal dialog. A toggle runs change(), which waits for the save and then sets the
 * switch to the last saved value.
 */
#include "app/core/app_update/presentation/windows_autostart_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_update/data/windows_autostart.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"

namespace brivel {

WindowsAutostartDialog::WindowsAutostartDialog(bool enabled, std::shared_ptr<WindowsAutostart> autostart, QWidget* context,
                                               QWidget* parent)
    : QWidget(parent), autostart_(std::move(autostart)), context_(context), enabled_(enabled) {
  setObjectName(QStringLiteral("windowsAutostartDialog"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(12);

  auto* title = new QLabel(QStringLiteral("اجرا با ویندوز"), this);
  title->setObjectName(QStringLiteral("autostartTitle"));
  title->setTextFormat(Qt::PlainText);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textPrimary.resolved().name()));
  layout->addWidget(title);

  switch_ = new AppSwitchTile(QStringLiteral("باز شدن بریول با روشن شدن کامپیوتر"), enabled_,
                              QStringLiteral("بریول بعد از ورود به ویندوز خودش باز می\u200cشود."),
                              QStringLiteral("بریول را هر بار خودتان باز می\u200cکنید."), {}, this);
  switch_->setObjectName(QStringLiteral("autostartSwitch"));
  layout->addWidget(switch_);

  auto* close = new QPushButton(QStringLiteral("بستن"), this);
  close->setObjectName(QStringLiteral("autostartClose"));
  // Leading follows the layout direction, so the button sits at the right here.
  layout->addWidget(close, 0, Qt::AlignLeading);
  connect(close, &QPushButton::clicked, this, [this] {
    // Works when the content is in an overlay; otherwise the enclosing QDialog is closed.
    if (OverlayHost::dismiss(this)) return;
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
  });
  // The switch moves only once the change is saved.
  connect(switch_, &AppSwitchTile::changed, this, [this](bool value) { change(value); });
}

void WindowsAutostartDialog::showValue() { switch_->setValue(enabled_); }

QCoro::Task<void> WindowsAutostartDialog::change(bool value) {
  // A toggle during a save is dropped, not queued.
  if (saving_) co_return;
  saving_ = true;
  QPointer<WindowsAutostartDialog> self(this);
  // The local copy keeps the object alive through the wait, even if the dialog is closed
  // meanwhile.
  const std::shared_ptr<WindowsAutostart> autostart = autostart_;
  const bool ok = co_await autostart->setEnabled(value);
  if (!self) co_return;
  saving_ = false;
  if (ok) {
    enabled_ = value;
  } else {
    // Inside a layer of the window when shown there; else the window of the page that opened it.
    QWidget* toastContext = OverlayHost::of(this) || !context_ ? this : context_.data();
    showAppToast(toastContext, QStringLiteral("تنظیم اجرای خودکار ذخیره نشد. دوباره امتحان کنید."), ToastType::error);
  }
  // Runs after failure too: with enabled_ true and a failed switch to off, enabled_ remains true
  // and the switch goes back to on.
  showValue();
  Q_EMIT saved(ok);
}

QCoro::Task<void> showWindowsAutostartDialog(QWidget* context, std::shared_ptr<WindowsAutostart> autostart) {
  QPointer<QWidget> page(context);
  if (!autostart) autostart = std::make_shared<WindowsAutostart>();
  const bool enabled = co_await autostart->isEnabled();
  // Checked before the content is created, so no widget is left without an owner.
  if (!page) co_return;

  auto* content = new WindowsAutostartDialog(enabled, autostart, page);
  if (OverlayHost* host = OverlayHost::of(page)) {
    DialogArgs args;
    args.dismissible = true;
    args.maxWidth = 420;
    co_await host->showDialog(content, args);
    co_return;
  }
  // A window without an overlay host: a plain modal dialog over it.
  QPointer<QDialog> dialog = new QDialog(page->window());
  // The wait at the end is for destruction. Without this attribute closing would only hide the
  // dialog, and the coroutine would hang until the window went.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("اجرا با ویندوز"));
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  // Reparents the content, which is then deleted together with the dialog.
  layout->addWidget(content);
  dialog->setModal(true);
  // open() returns at once, unlike exec().
  dialog->open();
  // Deleted on close, or with its window: either way it reports its end.
  co_await qCoro(dialog.data(), &QObject::destroyed);
}

}  // namespace brivel
