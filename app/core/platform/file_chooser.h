// The seam to the system's open-file dialog.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

namespace brivel {

struct FileTypeGroup {
  QString label;
  QStringList extensions;  // without the dot: "png"
  QStringList mimeTypes;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen files in the order chosen; empty when the user cancels.
  virtual QCoro::Task<QStringList> openFiles(QWidget* parent, FileTypeGroup types, bool multiple) = 0;

  // The dialog of the desktop, or the chooser a test put in its place.
  static FileChooser& instance();
  static void setInstance(FileChooser* chooser);  // nullptr restores the dialog
};

// The picture files of a product or a profile, at most `max` of them. On the desktop the source
// is always a file dialog, so `galleryOnly` and `title` change nothing.
QCoro::Task<QStringList> pickImages(QWidget* parent, bool galleryOnly = false, int max = 1,
                                    const QString& title = QStringLiteral("تصویر محصول را چطور اضافه می\u200cکنید؟"));

}  // namespace brivel
