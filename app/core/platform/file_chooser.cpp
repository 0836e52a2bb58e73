#include "app/core/platform/file_chooser.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace brivel {

namespace {

class DialogFileChooser final : public FileChooser {
 public:
  QCoro::Task<QStringList> openFiles(QWidget* parent, FileTypeGroup types, bool multiple) override {
    QStringList patterns;
    for (const QString& ext : types.extensions) patterns << QStringLiteral("*.") + ext;
    // Not deleted on close: QCoro hands the finished signal on through a queued call to the
    // dialog itself, which a dialog already gone would drop, and the choice with it.
    auto* dialog = new QFileDialog(parent);
    QPointer<QFileDialog> guard(dialog);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(types.label, patterns.join(QLatin1Char(' '))));
    // Pictures and scanned invoices live in the user's pictures, not where the program started.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists()) dialog->setDirectory(pictures);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard) co_return QStringList();
    const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return chosen;
  }
};

FileChooser* overridden = nullptr;

}  // namespace

FileChooser& FileChooser::instance() {
  static DialogFileChooser dialog;
  return overridden ? *overridden : dialog;
}

void FileChooser::setInstance(FileChooser* chooser) { overridden = chooser; }

QCoro::Task<QStringList> pickImages(QWidget* parent, bool galleryOnly, int max, const QString& title) {
  Q_UNUSED(galleryOnly);
  Q_UNUSED(title);
  if (max <= 0) co_return QStringList();
  const FileTypeGroup images{QStringLiteral("تصویر محصول"),
                             {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")},
                             {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")}};
  QStringList chosen = co_await FileChooser::instance().openFiles(parent, images, true);
  if (chosen.size() > max) chosen = chosen.mid(0, max);
  co_return chosen;
}

}  // namespace brivel
