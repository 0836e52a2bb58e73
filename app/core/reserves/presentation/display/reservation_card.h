// The card of one reserve in a list: who booked, the status, the service, the chips of the
// date, venue, place, phone, pets and assignee, and the amounts.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/status/companion_status_kind.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

class AppCard;
class AppText;
class AppIconBox;
class AppMoneyTile;

// The colour a status of `kind` is shown in on a card.
AdaptiveColor companionStatusColor(CompanionStatusKind kind);

struct ReservationCardArgs {
  QString title;
  QString subtitle;
  QString statusLabel;
  AdaptiveColor statusColor = AppColors::info;
  QString serviceTitle;
  AppIconBox* leading = nullptr;  // shown in place of the avatar; the card owns it
  std::optional<QString> avatarUrl;
  QString serviceDetail;
  QString dateText;
  QString placeText;
  QString phoneText;
  QString petText;
  QString venueText;
  QString assignee;
  double amount = 0;
  std::optional<double> paid;
  std::optional<double> remaining;
  QWidget* trailing = nullptr;  // owned
  QWidget* footer = nullptr;    // owned
  std::function<void()> onTap;
};

class ReservationCard : public QWidget {
  Q_OBJECT
 public:
  explicit ReservationCard(ReservationCardArgs args, QWidget* parent = nullptr);

  AppCard* card() const { return card_; }
  QString avatarInitial() const { return initial_; }
  // The chips' texts, in order.
  QStringList chipTexts() const { return chips_; }
  // The money tiles' labels, in order; none without an amount.
  QStringList moneyLabels() const { return money_; }
  std::optional<AdaptiveColor> remainingColor() const { return remainingColor_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppCard* card_;
  QString initial_;
  QStringList chips_;
  QStringList money_;
  std::optional<AdaptiveColor> remainingColor_;
};

struct ReservePaymentArgs {
  double servicePrice = 0;
  double discount = 0;
  double walletAmount = 0;
  bool paidOnline = false;
  double onlinePaid = 0;
  double prepaidAmount = 0;
  double remainingAtVenue = 0;
  std::optional<QDateTime> registeredAt;
  std::optional<QDateTime> paidAt;
  bool sharesReady = false;
  double providerShare = 0;
  double platformShare = 0;
  double transferRemaining = 0;
  bool settled = false;
};

// The label and value of each row the payment section draws, in order (blank values left out).
QList<std::pair<QString, QString>> reservePaymentRows(const ReservePaymentArgs& args);

class ReservePaymentSection : public QWidget {
  Q_OBJECT
 public:
  explicit ReservePaymentSection(ReservePaymentArgs args, QWidget* parent = nullptr);
};

// A customer's name as one cleaned right-to-left line (zero-width and directional characters
// removed, spaces made single), or `fallback` when nothing is left.
class CustomerNameText : public QWidget {
  Q_OBJECT
 public:
  CustomerNameText(QString name, QString fallback, int size = 13, int maxLines = 1, QWidget* parent = nullptr);
  QString text() const { return text_; }
  // Another name in the same view (a recycled row), cleaned the same way.
  void setName(const QString& name);

 private:
  QString fallback_;
  QString text_;
  AppText* view_ = nullptr;
};

}  // namespace brivel
