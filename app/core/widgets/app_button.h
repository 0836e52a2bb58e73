// The standard button: five variants, three sizes, an optional icon (or a leading view) before
// the label and an icon after it, a loading state that keeps full colour and ignores taps.
// A disabled button (setEnabled(false)) is drawn at half opacity and gives no press feedback.
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_icon.h"

class QGraphicsOpacityEffect;

namespace brivel {

class AppSpinner;
class ButtonPart;
class FocusRing;
class MotionAnimation;
class Pressable;
class ButtonFace;

class AppButton : public QWidget {
  Q_OBJECT
 public:
  AppButton(QString label, AppButtonVariant variant = AppButtonVariant::primary,
            AppButtonSize size = AppButtonSize::medium, QWidget* parent = nullptr);
  // A look of the caller's own; variant and size only decide the shine.
  AppButton(QString label, AppButtonStyle style, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  QString label() const { return label_; }
  // Variant and size changes blend colours and height over 200 ms.
  void setVariant(AppButtonVariant variant);
  void setButtonSize(AppButtonSize size);
  AppButtonVariant variant() const { return variant_; }
  AppButtonSize buttonSize() const { return size_; }
  const AppButtonStyle& buttonStyle() const { return style_; }

  // Drawn before the label; a leading view replaces it. The button owns the view.
  void setIcon(std::optional<AppIcon> icon);
  void setLeading(QWidget* leading);
  void setTrailing(std::optional<AppIcon> icon);
  std::optional<AppIcon> icon() const { return icon_; }
  std::optional<AppIcon> trailingIcon() const { return trailingIcon_; }
  void setLoading(bool loading);
  bool isLoading() const { return loading_; }
  // Fills the available width instead of being as wide as its content.
  void setExpand(bool expand);

  // Enabled and not loading: only then does a tap or Space/Enter emit pressed().
  bool isActive() const { return isEnabled() && !loading_; }
  bool isShining() const { return shine_ != nullptr; }

  // The colours shown now (blended while a variant change runs).
  QColor currentFill() const;
  QColor currentContent() const;
  QColor currentBorder() const;

  static constexpr int kChangeMs = 200;

 Q_SIGNALS:
  void pressed();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitContent();
  void build(const QString& label);
  void restyle(const AppButtonStyle& next);
  void refreshState();
  void activate();
  qreal progress() const;

  AppButtonVariant variant_;
  AppButtonSize size_;
  AppButtonStyle style_;
  AppButtonStyle from_;
  QString label_;
  bool loading_ = false;
  bool expand_ = false;
  bool shown_ = false;
  std::optional<AppIcon> icon_;
  std::optional<AppIcon> trailingIcon_;
  MotionAnimation* change_ = nullptr;
  Pressable* pressable_ = nullptr;
  QWidget* shineSlot_ = nullptr;
  QWidget* shine_ = nullptr;
  ButtonFace* face_ = nullptr;
  QGraphicsOpacityEffect* dim_ = nullptr;
  QPointer<QWidget> leading_;
  ButtonPart* iconPart_ = nullptr;
  ButtonPart* labelPart_ = nullptr;
  ButtonPart* trailingPart_ = nullptr;
  AppSpinner* spinner_ = nullptr;
  FocusRing* ring_ = nullptr;

  friend class ButtonFace;
  friend class ButtonPart;
};

}  // namespace brivel
