// The pictures of the provider chrome (the sidebar's logo, the top bar's user): a round or
// rounded tile that shows a picture from the web, cropped to fill, and an icon until it has one
// (no address, still loading, or it failed).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class ProviderPicture : public QWidget {
  Q_OBJECT
 public:
  // `radius` < 0: a circle.
  ProviderPicture(int size, qreal radius, AppIcon placeholder, QWidget* parent = nullptr);

  // Only http(s) addresses load; anything else keeps the placeholder.
  void setUrl(const QString& url);
  // Without a picture: a white icon on this colour instead of the muted icon on the field's fill.
  void setPlaceholderTile(AdaptiveColor tile) {
    tile_ = tile;
    update();
  }
  const QString& url() const { return url_; }
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal radius_;
  AppIcon placeholder_;
  std::optional<AdaptiveColor> tile_;
  QString url_;
  QImage picture_;
  // Answers for an address that was replaced meanwhile are dropped.
  quint64 generation_ = 0;
};

}  // namespace brivel
