// The owner and pet cards of a clinic, trainer or groomer reserve sheet. A reserve often arrives
// with only a pet id and a name: when the pet is sparse or has no picture, the card fetches the
// customer's pet record with its breed names (once per pet id) and shows the merge.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"

class QVBoxLayout;

namespace brivel {

class AppText;
class HttpClient;
class ReserveNetworkImage;

// A card whose header expands and collapses it on a tap; the body is built anew on every
// expansion and thrown away on collapse.
class ReserveExpandTile : public QWidget {
  Q_OBJECT
 public:
  ReserveExpandTile(QWidget* leading, QString title, QString subtitle, std::function<QWidget*()> body, QWidget* parent = nullptr);

  bool isExpanded() const { return body_ != nullptr; }
  void setExpanded(bool expanded);
  void toggle() { setExpanded(!isExpanded()); }
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setLeading(QWidget* leading);
  QString subtitle() const;
  QWidget* body() const { return body_; }

 Q_SIGNALS:
  void expandedChanged(bool expanded);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* header_;
  QWidget* leadingSlot_;
  QWidget* leading_;
  AppText* title_;
  AppText* subtitle_;
  QVBoxLayout* column_;
  std::function<QWidget*()> build_;
  QWidget* body_ = nullptr;
};

struct ReserveClientPetArgs {
  QString ownerName;
  QString phone;
  QString email;
  std::optional<QString> ownerPictureUrl;
  std::optional<CompanionReservationPet> pet;
  QList<CompanionReservationPet> pets;  // empty: the single-pet form
  bool showOwner = true;
  QString petName;
  qint64 userPetId = 0;
};

class ReserveClientPetSections : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoading = QStringLiteral("در حال دریافت مشخصات پت…");
  static inline const QString kTapHint = QStringLiteral("مشخصات پت و سوابق · برای نمایش بزنید");

  // `client` (default: DioClient's) must outlive the view.
  explicit ReserveClientPetSections(ReserveClientPetArgs args, HttpClient* client = nullptr, QWidget* parent = nullptr);

  // New inputs: the fetch decision runs again (a new pet id fetches; the same one does not).
  void setArgs(ReserveClientPetArgs args);

  qint64 petId() const;
  bool isLoading() const;
  std::optional<CompanionReservationPet> displayPet() const;
  ReserveExpandTile* ownerTile() const { return ownerTile_; }
  ReserveExpandTile* petTile() const { return petTile_; }
  QList<ReserveClientPetSections*> petCards() const { return nested_; }

 Q_SIGNALS:
  void fetchSettled();

 private:
  void rebuild();
  void decideFetch();
  void refreshPetTile();
  QWidget* petDetails();

  HttpClient& client_;
  ReserveClientPetArgs args_;
  QHash<qint64, std::optional<CompanionReservationPet>> fetched_;  // by the pet id asked for
  qint64 lastRequested_ = 0;
  qint64 loadingFor_ = 0;
  QVBoxLayout* column_;
  ReserveExpandTile* ownerTile_ = nullptr;
  ReserveExpandTile* petTile_ = nullptr;
  QList<ReserveClientPetSections*> nested_;
};

}  // namespace brivel
