// The root view of the application: everything the user sees lives inside it.
#pragma once

#include <QWidget>

namespace brivel {

class BrivelProviderApp : public QWidget {
  Q_OBJECT
 public:
  explicit BrivelProviderApp(QWidget* parent = nullptr);

 Q_SIGNALS:
  // The first frame of the root view has been painted (once per process).
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool firstFrameSeen_ = false;
};

// Application-wide set-up shared by the library entry and the tools: direction, typeface.
void prepareApplication();

}  // namespace brivel
