// The card at the top of a wizard's review step: a round picture (the one just picked, else the
// stored one, else an icon) beside the name and a subtitle.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_icon.h"



namespace brivel {

class AppText;

struct ReviewHeaderArgs {
  QString name;      // empty: "—"
  QString subtitle;  // empty: none
  QString imageUrl;  // http or https; empty: none
  QByteArray imageBytes;  // a picture just picked; wins over imageUrl
  AppIcon icon = AppIcon::user;
};

// The 64 px circle of the header.
class ReviewAvatar : public QWidget {
  Q_OBJECT
 public:
  ReviewAvatar(const ReviewHeaderArgs& args, QWidget* parent = nullptr);
  ~ReviewAvatar() override;

  // What the circle shows now (null: the icon).
  const QImage& picture() const { return picture_; }
  // True while the picture at imageUrl is being fetched.
  bool isLoading() const { return reply_ != nullptr; }

  QSize sizeHint() const override { return {kSize, kSize}; }
  static constexpr int kSize = 64;

 Q_SIGNALS:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fetch(const QString& url);

  AppIcon icon_;
  QImage picture_;
  QPointer<QNetworkReply> reply_;
};

class ReviewHeader : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewHeader(ReviewHeaderArgs args, QWidget* parent = nullptr);

  ReviewAvatar* avatar() const { return avatar_; }

 private:
  ReviewAvatar* avatar_;
};

}  // namespace brivel
