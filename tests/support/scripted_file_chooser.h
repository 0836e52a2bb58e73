// A file chooser that answers with the paths a test gave it and counts how often it was opened.
#pragma once

#include <QStringList>

#include "app/core/platform/file_chooser.h"

namespace brivel::test {

class ScriptedChooser final : public FileChooser {
 public:
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override {
    ++opened;
    const QStringList given = answer;
    co_return given;
  }
  QStringList answer;
  int opened = 0;
};

}  // namespace brivel::test
