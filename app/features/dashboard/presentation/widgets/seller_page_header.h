// The header bar of seller pages: a back button when there is a page to pop, the page's icon
// tile, the title over an optional subtitle, an optional info chip (not below 560 px) and an
// optional action (a square plus button below 560 px, a labelled one above).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppButton;
class AppIconButton;
class AppInfoChip;
class AppText;

struct SellerPageHeaderArgs {
  AppIcon icon = AppIcon::store;
  QString title;
  std::optional<QString> subtitle;
  std::optional<QString> info;
  std::optional<QString> actionLabel;
  // Absent: the action is shown disabled.
  std::function<void()> onAction;
  std::optional<tour::CoachTip> titleTip;
  std::optional<tour::CoachTip> actionTip;
};

class SellerPageHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 64;
  static constexpr int kPreferredHeight = 80;
  static constexpr int kNarrowWidth = 560;

  explicit SellerPageHeader(SellerPageHeaderArgs args, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // What the header shows at the window's width now.
  bool narrow() const { return narrow_; }
  AppIconButton* backButton() const { return back_; }
  AppInfoChip* infoChip() const { return info_; }
  AppButton* actionButton() const { return action_; }
  AppIconButton* compactAction() const { return compactAction_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyWidth();

  SellerPageHeaderArgs args_;
  bool narrow_ = false;
  AppIconButton* back_ = nullptr;
  AppInfoChip* info_ = nullptr;
  AppButton* action_ = nullptr;
  AppIconButton* compactAction_ = nullptr;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace brivel
