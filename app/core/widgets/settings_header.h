// The head card of a settings page: the page's title, the approval state as a badge and, while the
// profile waits for approval, the support team's note.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "app/core/widgets/app_icon.h"

class QVBoxLayout;

namespace brivel {

class AppCard;
class AppNotice;
class Pressable;
class StatusBadge;

struct SettingsHeaderArgs {
  QString title;
  QString subtitle;
  bool approved = false;
  QString supportNote;
  // Absent: no refresh button.
  std::function<void()> onRefresh;
  AppIcon icon = AppIcon::settings;
};

class SettingsHeader : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsHeader(SettingsHeaderArgs args, QWidget* parent = nullptr);

  // A reload that finds the profile approved (or not) updates the card in place.
  void setApproval(bool approved, const QString& supportNote);

  StatusBadge* badge() const { return badge_; }
  AppNotice* notice() const { return notice_; }
  Pressable* refreshButton() const { return refresh_; }

 private:
  StatusBadge* badge_;
  AppCard* card_;
  QVBoxLayout* column_;
  QWidget* noteBox_ = nullptr;
  AppNotice* notice_ = nullptr;
  Pressable* refresh_ = nullptr;
};

}  // namespace brivel
