// A package's picture: shown by its URL, and when there is none or it cannot be loaded, the id is
// resolved to a fresh URL through the back end, at most once per set of inputs. The placeholder
// stands in while there is no picture.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel {

using ConsultationPictureResolver = std::function<QCoro::Task<std::optional<QString>>(qint64 pictureId)>;

class ConsultationPictureImage : public QWidget {
  Q_OBJECT
 public:
  // Owns `placeholder`. `radius` rounds the corners; the picture covers the area.
  ConsultationPictureImage(std::optional<QString> url, std::optional<qint64> pictureId, ConsultationPictureResolver resolvePictureUrl,
                           QWidget* placeholder, int radius, QWidget* parent = nullptr);

  // New inputs: when the URL or the id differ, the picture starts over (one resolution again).
  void setInputs(std::optional<QString> url, std::optional<qint64> pictureId);

  const std::optional<QString>& shownUrl() const { return url_; }
  bool showsPicture() const { return !picture_.isNull(); }
  int resolutions() const { return resolutions_; }
  bool isLoading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fetch();
  QCoro::Task<void> resolveFromId();

  std::optional<QString> givenUrl_;
  std::optional<qint64> pictureId_;
  std::optional<QString> url_;
  ConsultationPictureResolver resolve_;
  QWidget* placeholder_;
  int radius_;
  bool resolveStarted_ = false;
  bool loading_ = false;
  int resolutions_ = 0;
  quint64 inputs_ = 0;  // moves on with every new set of inputs, so late answers of old ones drop
  QImage picture_;
};

}  // namespace brivel
