// The reserve kit: a developer page over the stand-in back end running in the same process. Its
// sections (reserve_kit_sections.cpp) show the reserve views of every kind on the signed-in
// seed account; a menu orders the next failure and a pane shows every request served.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "tools/reserve_kit/reserve_kit_faults.h"
#include "tools/reserve_kit/reserve_kit_section.h"

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace brivel {
class AppSegmented;
}

namespace brivel::backend {
class DevBackend;
struct LoggedRequest;
}  // namespace brivel::backend

namespace brivel::reservekit {

class ReserveKitPage : public QWidget {
  Q_OBJECT
 public:
  ReserveKitPage(backend::DevBackend& backend, QString account, QWidget* parent = nullptr);

  const ReserveKitContext& context() const { return context_; }
  QStringList sectionIds() const;
  // Shows the section (made on first use) and returns its widget; null for an unknown id.
  QWidget* selectSection(const QString& id);
  QString currentSection() const { return current_; }

  // Whether some section has a scene of that name.
  static bool hasScene(const QString& name);
  // Selects the scene's section and plays it; why it could not, or nothing.
  std::optional<QString> playScene(const QString& name);

  void orderFault(ReserveKitFault fault, const ReserveKitFaultTarget& target);
  // One line per request served since the page opened (or the log was cleared), oldest first.
  QStringList logLines() const { return lines_; }
  void clearLog();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void appendLog(const backend::LoggedRequest& entry);
  void showPendingFaults();

  ReserveKitContext context_;
  QList<ReserveKitSection> sections_;
  QHash<QString, QPointer<QWidget>> made_;
  QString current_;
  AppSegmented* switch_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QBoxLayout* body_ = nullptr;
  QWidget* logPane_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* pending_ = nullptr;
  QToolButton* faultButton_ = nullptr;
  QStringList lines_;
};

}  // namespace brivel::reservekit
