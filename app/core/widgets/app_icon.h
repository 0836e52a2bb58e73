// The kit's line icons, drawn with painter paths on a 24-unit grid so they scale to any size and
// take any colour. An icon is a plain value; its identity (the enum value) is what
// AppIconBox::tintFor hashes.
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"

class QPainter;

namespace brivel {

enum class AppIcon {
  search,
  close,
  chevronLeft,
  chevronRight,
  chevronDown,
  check,
  plus,
  minus,
  star,
  sun,
  moon,
  user,
  users,
  calendar,
  clock,
  wallet,
  bell,
  home,
  store,
  paw,
  phone,
  mapPin,
  edit,
  trash,
  info,
  alert,
  chart,
  document,
  heart,
  shield,
  logout,
  eye,
  eyeOff,
  lock,
  box,
  tag,
  car,
  message,
  sliders,
  card,
  // Page frame, detail and settings views.
  alertCircle,
  refresh,
  image,
  imageUp,
  imagePlus,
  settings,
  history,
  mail,
  qrCode,
  bug,
  ruler,
  userCheck,
  notePad,
  percent,
  banknote,
  clipboard,
  switchUser,
  minusCircle,
  circle,  // empty: an unchosen entry
  moreVertical,
  // Calls.
  mic,
  micOff,
  video,
  videoOff,
  cameraSwitch,
  volumeHigh,
  volumeLow,
  phoneHangUp,
  // Panel navigation.
  dashboard,
  menu,
  bed,
  school,
  // Online consultation.
  headset,
  smartphone,
  send,
  folder,
  // Error views of reads that did not reach the server.
  wifiOff,
  // Services, reviews and error views.
  stethoscope,
  bone,
  scissors,
  syringe,
  thumbsUp,
  thumbsDown,
  chat,         // a speech bubble; `message` is one with two text lines
  cloudOff,     // a crossed-out cloud
  cloudLightning,
  power,        // a ring open at the top with a bar through the gap
};

// The chevron that points to the end side of `direction` (left in a right-to-left layout).
AppIcon endChevron(Qt::LayoutDirection direction);

// Stroke width of the kit's icons at 20 px; other sizes scale it.
inline constexpr qreal kAppIconStroke = 1.6;

// Draws `icon` into `box` (square; the 24-unit grid is fitted into it) with a `stroke` px line.
// `filled` fills the closed outline instead (the star of a rating).
void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color,
                  qreal stroke = kAppIconStroke, bool filled = false);

// An icon as a view, for the places that take a view (a button's trailing icon, a row's trailing
// action). Its colour is a pair read at paint time.
class AppIconView : public QWidget {
  Q_OBJECT
 public:
  AppIconView(AppIcon icon, int size, AdaptiveColor color, QWidget* parent = nullptr);

  void setIcon(AppIcon icon);
  void setColor(AdaptiveColor color);
  AppIcon icon() const { return icon_; }

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  int size_;
  AdaptiveColor color_;
};

}  // namespace brivel
