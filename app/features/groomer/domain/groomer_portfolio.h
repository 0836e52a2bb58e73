// The groomer's portfolio: posts of one to ten pictures of finished work (each marked ordinary,
// before, after or video) with a caption, the service and the kind of pet, and their customer
// comments. Records read tolerantly; `toInput` is a post's request body.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

struct PortfolioPicture {
  static constexpr int kOrdinary = 0;
  static constexpr int kBefore = 1;
  static constexpr int kAfter = 2;
  static constexpr int kVideo = 3;

  qint64 pictureId = 0;
  QString url;  // empty without a picture
  int kind = kOrdinary;
  QString label;

  static PortfolioPicture fromJson(const QJsonObject& json);
  PortfolioPicture withKind(int newKind) const;
  // "معمولی", "قبل", "بعد", "ویدئو"; empty for another kind.
  static QString kindText(int kind);
};

struct PortfolioPost {
  static constexpr int kMaxPictures = 10;
  static constexpr int kMaxCaption = 2000;

  qint64 id = 0;
  QString caption;
  std::optional<qint64> petId;
  std::optional<qint64> groomerServiceId;
  QString serviceName;
  QString petName;
  QList<PortfolioPicture> pictures;
  qint64 likeCount = 0;
  qint64 commentCount = 0;
  bool approved = true;
  bool active = true;
  QString approvalValue;

  static PortfolioPost fromJson(const QJsonObject& json);
  // Not shown to customers.
  bool hidden() const { return !approved || !active; }
  // {"id" (when stored), "groomerId", "caption", "petId", "groomerServiceId", "pictures"}.
  QJsonObject toInput(qint64 groomerId) const;
  QList<qint64> pictureIds() const;
};

struct PortfolioComment {
  qint64 id = 0;
  QString text;
  QString userName;

  static PortfolioComment fromJson(const QJsonObject& json);
};

}  // namespace brivel
