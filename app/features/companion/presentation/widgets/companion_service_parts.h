// Pieces the centre's services page, details sheet, wizard and package editor share: the service
// picture, tags and tinted boxes, the banner and empty view of a step, and package pricing (the
// per-mode form over PackageModePricingController and the read-only price list), which the
// entity editor reuses.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/companion/domain/companion_service_records.h"

class QVBoxLayout;

namespace brivel {

class AppHint;
class AppTextField;
class PackageModePricingController;

// A rounded box filled with `tint` at `fill` and bordered with it at `edge`.
class CompanionTintBox : public QWidget {
  Q_OBJECT
 public:
  CompanionTintBox(AdaptiveColor tint, qreal fill = 0.08, qreal edge = 0.4, int radius = 12, QWidget* parent = nullptr);
  QVBoxLayout* contentLayout() const { return layout_; }
  void setTint(AdaptiveColor tint, qreal fill, qreal edge);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor tint_;
  qreal fill_;
  qreal edge_;
  int radius_;
  QVBoxLayout* layout_;
};

// The content of the services' bottom sheets (the host draws their handle): an optional fixed header, the body
// scrolling under it, centred at `maxWidth`, and an optional bar below.
class CompanionSheetBody : public QWidget {
  Q_OBJECT
 public:
  CompanionSheetBody(QWidget* header, QWidget* body, QWidget* footer, int maxWidth, QWidget* parent = nullptr);
  QWidget* body() const { return body_; }
  QSize sizeHint() const override;

 private:
  QWidget* header_;
  QWidget* body_;
  QWidget* footer_;
  int maxWidth_;
};

// The service picture in a rounded square; the heart while there is none or it fails to load.
QWidget* companionServiceImage(const std::optional<QString>& url, int size, QWidget* parent = nullptr);
// A package picture: the bytes picked on this device, else its address (the heart while none).
QWidget* companionPackagePicture(const QByteArray& bytes, const std::optional<QString>& url, int size, QWidget* parent = nullptr);
// A small label on its colour's tint.
QWidget* companionServiceTag(const QString& label, AdaptiveColor color, QWidget* parent = nullptr);
// A failure sentence in a red-tinted box.
QWidget* companionServiceErrorBanner(const QString& text, QWidget* parent = nullptr);
// A large icon over muted text.
QWidget* companionStepEmpty(AppIcon icon, const QString& text, QWidget* parent = nullptr);
// The icon of a catalogue service's label (its keyword row), the default service icon otherwise.
AppIcon companionServiceIcon(const QString& label);
// An amount as the panels write it: Persian digits grouped by three.
QString companionServiceMoney(double amount);

// The per-mode pricing form: a card per priced mode with its switch and two amount fields, then
// the approval note, red while the form has an error.
class PackageModePricingField : public QWidget {
  Q_OBJECT
 public:
  explicit PackageModePricingField(PackageModePricingController* controller, QWidget* parent = nullptr);
  PackageModePricingController* controller() const { return controller_; }
  AppHint* note() const { return note_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuild();

  PackageModePricingController* controller_;
  QList<bool> builtFlags_;
  QHash<int, QPair<AppTextField*, AppTextField*>> fields_;
  QVBoxLayout* cards_;
  AppHint* note_ = nullptr;
  int lastWide_ = -1;
};

// A package's prices, read-only: one row per stored mode, or its single price.
class PackagePriceList : public QWidget {
  Q_OBJECT
 public:
  explicit PackagePriceList(const CompanionServicePackageDraft& package, QWidget* parent = nullptr);
};

}  // namespace brivel
