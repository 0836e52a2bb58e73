// Pieces every consultation screen shares: each channel's icon and accent, the rounded icon tile,
// the channel pill, the failure text of an action, dialling a customer and the completion question.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

// Chat bubble, telephone, video camera, mobile phone.
AppIcon consultationChannelIcon(ConsultationChannel channel);
// One accent of the kit's palette per channel, in light and dark.
AdaptiveColor consultationChannelAccent(ConsultationChannel channel);

// A square with the kit's corner, the tint at 14 % with a 28 % border, and the icon at half the
// side in the tint.
class ConsultationIconTile : public QWidget {
  Q_OBJECT
 public:
  ConsultationIconTile(AppIcon icon, AdaptiveColor tint, int size, QWidget* parent = nullptr);

  AppIcon icon() const { return icon_; }
  AdaptiveColor tint() const { return tint_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  AdaptiveColor tint_;
  int size_;
};

// A rounded pill in the channel's accent: its icon, its label and, when given, a count in Persian digits.
class ConsultationChannelPill : public QWidget {
  Q_OBJECT
 public:
  explicit ConsultationChannelPill(ConsultationChannel channel, std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
  ConsultationChannel channel() const { return channel_; }
  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ConsultationChannel channel_;
  QString text_;
};

// A StateError's own message (the repository's Persian failures), errorText for anything else.
QString consultationFailureText(std::exception_ptr error);

inline const QString kConsultationNoDialer = QStringLiteral("برنامه\u200cای برای برقراری تماس پیدا نشد.");
// Dials the mobile through the desktop's "tel:" handler: Persian and Arabic digits become Latin,
// then only digits and "+" are kept. Nothing left: nothing happens. A refusal is toasted.
void dialConsultationCustomer(QWidget* context, const QString& mobile);

// "تکمیل مشاوره": true only when confirmed.
QCoro::Task<bool> confirmCompleteConsultation(QWidget* context, QString name);

}  // namespace brivel
