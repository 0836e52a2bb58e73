// The content of the update card: what the release brings, the versions, and the buttons to
// install it or put it away. It only shows what the gate hands it and reports the two presses.
#pragma once

#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace brivel {

struct AppUpdateCardState {
  QString title;
  QString message;
  QString installedVersion;  // "نامشخص" when none has been read
  QString latestVersion;
  QStringList releaseNotes;
  bool forced = false;
  bool busy = false;
  QString buttonLabel;
  std::optional<double> progress;  // only while downloading
  std::optional<QString> errorText;
};

class AppUpdateCard : public QScrollArea {
  Q_OBJECT
 public:
  explicit AppUpdateCard(QWidget* parent = nullptr);

  void setState(const AppUpdateCardState& state);
  const AppUpdateCardState& state() const { return state_; }
  // How often the card was redrawn with a new state.
  int redraws() const { return redraws_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void updatePressed();
  void laterPressed();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  AppUpdateCardState state_;
  int redraws_ = 0;
  QWidget* body_;
  QVBoxLayout* layout_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* message_;
  QLabel* versions_;
  QWidget* notesBox_;
  QLabel* notesTitle_;
  QLabel* notes_;
  QLabel* forcedWarning_;
  QLabel* error_;
  QPushButton* button_;
  QProgressBar* progress_;
  QPushButton* later_;
};

}  // namespace brivel
