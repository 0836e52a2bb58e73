// The building blocks of the service panels' reserve sheets: the sheet frame, titled sections
// and label-value rows (a blank value draws nothing, so optional facts are passed as empty
// texts), a pet section, the button that phones the booker, and the two records that carry a
// whole reserve into the detail body.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/companion_reservation_mode.h"
#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_icon.h"

class QScrollArea;

namespace brivel {

class AppButton;
class AppDetailHeader;
class UrlOpener;

struct ReserveInfoRow {
  QString label;
  QString value;
  bool highlight = false;
};

// Everything the detail body shows of one reserve; the boarding panel, the centre's reservation
// details and the operator desk each build one from their own record.
struct ReserveDetailData {
  QString code;
  CompanionReservationMode mode = CompanionReservationMode::unknown;
  QString statusLabel;
  AdaptiveColor statusColor = AppColors::info;
  QString serviceName;
  std::optional<QString> serviceImageUrl;
  QList<ReservePackageInfo> packages;
  QString clinicName;
  QString dateText;
  QString timeText;
  double paidAmount = 0;
  double finalAmount = 0;
  QString financeStatus;
  QString progressStatus;
  std::optional<bool> userResponse;
  QString ownerName;
  QString ownerPhone;
  QString ownerEmail;
  std::optional<QString> ownerPictureUrl;
  QList<ReserveInfoRow> ownerRows;
  QString requestedGender;
  BrivelAddressInfo address;
  QList<CompanionReservationPet> pets;
  bool medical = false;
  QString clinicalReport;
  QList<ReserveInfoRow> invoiceRows;
  QList<ReserveInfoRow> noteRows;
  QString callStatus;
  std::function<void()> onCall;
  QString callLabel;
  std::function<void()> onChat;
};

struct ReserveSheetFrameArgs {
  QString title;
  QWidget* child = nullptr;  // the frame owns it
  std::optional<QString> subtitle;
  std::optional<QString> status;
  AdaptiveColor color = AppColors::brand;
  AppIcon icon = AppIcon::calendar;
};

// The content of a bottom sheet: a drag handle, the detail header (its close button ends the
// sheet with nothing), then the child; all of it scrolls, centred at most 900 wide.
class ReserveSheetFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxContentWidth = 900;
  explicit ReserveSheetFrame(ReserveSheetFrameArgs args, QWidget* parent = nullptr);

  // How a frame is shown: at most 92 % of the window's height.
  static SheetArgs sheetArgs();

  AppDetailHeader* header() const { return header_; }
  QWidget* child() const { return child_; }
  QScrollArea* scrollArea() const { return scroll_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QScrollArea* scroll_;
  QWidget* content_;
  AppDetailHeader* header_;
  QWidget* child_;
};

class ReserveDetailSection : public AppDetailSection {
  Q_OBJECT
 public:
  ReserveDetailSection(QString title, AppIcon icon, QList<QWidget*> children, QWidget* header = nullptr,
                       std::optional<AdaptiveColor> color = std::nullopt, QWidget* parent = nullptr);
};

class ReserveDetailRow : public AppDetailRow {
  Q_OBJECT
 public:
  ReserveDetailRow(QString label, QString value, bool highlight = false, QWidget* parent = nullptr);
};

// "پرونده " and the pet's name: its picture, kind and breed, then its facts.
class ReservePetSection : public ReserveDetailSection {
  Q_OBJECT
 public:
  explicit ReservePetSection(const CompanionReservationPet& pet, QWidget* parent = nullptr);
};

// "تماس با " and the name: dials the digits and plus signs of `phone` through the desktop's
// handler of "tel:" links, with a toast when none takes it.
class ReserveCallButton : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNoDialer = QStringLiteral("برنامه\u200cای برای برقراری تماس پیدا نشد.");
  ReserveCallButton(QString phone, QString name, QWidget* parent = nullptr);

  AppButton* button() const { return button_; }
  void dial();

 private:
  QString phone_;
  AppButton* button_;
};

// Dials `phone` (digits and "+" only) through `opener` (the desktop's when null); false when
// nothing was dialled (no digits, or the desktop refused or failed).
bool dialReservePhone(const QString& phone, UrlOpener* opener = nullptr);

// The non-empty texts joined by `separator`.
QString joinFilled(const QStringList& parts, const QString& separator);

}  // namespace brivel
