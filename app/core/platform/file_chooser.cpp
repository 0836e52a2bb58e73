#include "app/core/platform/file_chooser.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace brivel {

namespace {

class DialogFileChooser final : public FileChooser {
 public:
  QCoro::Task<QStringList> openFiles(QWidget* parent, FileTypeGroup types, bool multiple) override {
    QStringList patterns;
    for (const QString& ext : types.extensions) patterns << QStringLiteral("*.") + ext;
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(types.label, patterns.join(QLatin1Char(' '))));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted) co_return QStringList();
    co_return dialog->selectedFiles();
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
