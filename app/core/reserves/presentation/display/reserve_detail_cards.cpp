/*
 * Builds a reserve's location card, the booker's avatar and the grid of summary tiles. The
 * location card makes its rows in the constructor but only reserves a slot for the map, which
 * showEvent fills. For the summary, reserveSummaryTiles turns a reserve's values into texts, and
 * the grid makes one framed box from each. The grid has no layout of its own: heightForWidth
 * reports the height it needs, and place, run from resizeEvent, positions the boxes.
 */
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_display_layout.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// The slot has this height before the map exists, so the card doesn't grow when the map arrives.
constexpr int kMapHeight = 200;

QWidget* visitTimeBox(const QString& time) {
  auto* box = new TintedFrame(TintedFrameStyle{AppColors::warning, 0.1, AppColors::warning, 0.3, AppRadius::md});
  box->setObjectName(QStringLiteral("locationVisitTime"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppIconView(AppIcon::clock, 18, AppColors::warning));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(QStringLiteral("زمان حضور در محل کاربر"), AppTextStyles::size11.c(AppColors::textSecondary), 1));
  texts->addWidget(new AppText(time, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  row->addLayout(texts, 1);
  return box;
}

// A pin drawn at the point, its bottom centre on it.
class LocationPin : public QWidget {
 public:
  // Must stay equal to the marker size given in AppLocationCard::showEvent.
  LocationPin() { setFixedSize(44, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon takes the upper 44 by 44 pixels; the last 4 of the 48 stay empty.
    paintAppIcon(p, AppIcon::mapPin, QRectF(0, 0, 44, 44), AppColors::danger, 2.2);
  }
};

// 24-hour clock with leading zeros, such as 09:05; an invalid time gives an empty text.
QString clockOf(const QDateTime& at) { return at.toString(QStringLiteral("HH:mm")); }

}  // namespace

// --- location --------------------------------------------------------------------------------

AppLocationCard::AppLocationCard(BrivelAddressInfo address, QString title, bool showWhenEmpty, QString visitTime, QWidget* parent)
    : QWidget(parent), address_(std::move(address)) {
  setObjectName(QStringLiteral("appLocationCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QList<QWidget*> rows;
  // Blank or whitespace-only times add no box; otherwise the visit time comes before the address
  // rows.
  if (!visitTime.trimmed().isEmpty()) rows.append(visitTimeBox(visitTime.trimmed()));
  if (address_.isEmpty()) {
    // With nothing to show, drawn_ stays false and the card takes no height. The explicit hide()
    // also keeps it hidden when its parent is shown.
    if (!showWhenEmpty) {
      hide();
      setFixedHeight(0);
      return;
    }
    rows.append(new AppHint(kNoAddress, AppHintTone::warning));
  } else {
    rows.append(new ReserveDetailRow(QStringLiteral("نشانی"), address_.fullText()));
    rows.append(new ReserveDetailRow(QStringLiteral("پلاک"), address_.plaque()));
    rows.append(new ReserveDetailRow(QStringLiteral("واحد"), address_.unit()));
    rows.append(new ReserveDetailRow(QStringLiteral("طبقه"), address_.floor()));
    rows.append(new ReserveDetailRow(QStringLiteral("کد پستی"), address_.postalCode()));
    rows.append(new ReserveDetailRow(QStringLiteral("گیرنده"), address_.receiverName()));
    rows.append(new ReserveDetailRow(QStringLiteral("تلفن گیرنده"), address_.mobile()));
    // Without a point mapSlot_ and navigate_ stay null, so hasMapSlot() is false and
    // navigationButton() returns null.
    if (address_.hasPoint()) {
      mapSlot_ = new QWidget;
      mapSlot_->setObjectName(QStringLiteral("locationMapSlot"));
      mapSlot_->setFixedHeight(kMapHeight);
      auto* slotLayout = new QVBoxLayout(mapSlot_);
      slotLayout->setContentsMargins(0, 0, 0, 0);
      rows.append(mapSlot_);
      navigate_ = new AppButton(QStringLiteral("مسیریابی به موقعیت کاربر"), AppButtonVariant::secondary);
      navigate_->setObjectName(QStringLiteral("locationNavigate"));
      navigate_->setIcon(AppIcon::mapPin);
      navigate_->setExpand(true);
      // The handler captures a copy, because this local is gone by the time the button is pressed.
      const BrivelMapPoint point = *address_.point();
      connect(navigate_, &AppButton::pressed, this, [this, point] { openNavigation(this, point.lat(), point.lng()); });
      rows.append(navigate_);
    }
  }
  drawn_ = true;
  outer->addWidget(new ReserveDetailSection(std::move(title), AppIcon::mapPin, rows, nullptr, AppColors::warning));
}

void AppLocationCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again each time the card reappears; the map_ test keeps it to one map. A
  // non-null mapSlot_ also proves that the address has a point, which makes the dereferences below
  // valid.
  if (!mapSlot_ || map_) return;
  BrivelMapViewParams params;
  params.center = *address_.point();
  params.zoom = 16;
  params.interactive = false;
  params.showControls = false;
  // Bottom and horizontal centre alignment puts the point under the middle of the pin's lower
  // edge.
  params.markers.append(BrivelMapMarker{*address_.point(), new LocationPin, QSize(44, 48), Qt::AlignBottom | Qt::AlignHCenter});
  map_ = new BrivelMapView(std::move(params), mapSlot_);
  mapSlot_->layout()->addWidget(map_);
}

// --- booker avatar ---------------------------------------------------------------------------

ReserveBookerAvatar::ReserveBookerAvatar(QString name, std::optional<QString> pictureUrl, int size, QWidget* parent)
    : QWidget(parent), initial_(nameInitial(name)) {
  setObjectName(QStringLiteral("reserveBookerAvatar"));
  setFixedSize(size, size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The initial and tint are passed even when there is a URL, so the choice between picture and
  // initial is left to ReserveNetworkImage.
  layout->addWidget(new ReserveNetworkImage(pictureUrl, size, {.initial = initial_, .tint = AppColors::tintFor(name)}, true));
}

// --- summary ---------------------------------------------------------------------------------

QList<ReserveDashboardTile> reserveSummaryTiles(bool stay, const QDateTime& start, const QDateTime& end, const QString& mode,
                                                const QString& owner, double paid, const QString& pet, double remaining) {
  const QString day = persianWeekdayOf(start) + QStringLiteral(" · ") + formatJalali(start.toString(Qt::ISODate));
  QString when;
  // A stay may end on another day, so its end carries a date as well as a clock time. The start
  // needs only the clock, since its day is the tile's value.
  if (stay) {
    when = QStringLiteral("ورود ") + clockOf(start) + QStringLiteral(" · پایان ") + formatJalali(end.toString(Qt::ISODate)) +
           QStringLiteral(" ساعت ") + clockOf(end);
  } else {
    // The range appears only when the end is later than the start: 10:00 and 10:30 give both
    // times, while 10:00 and 10:00 give just 10:00.
    when = end > start ? clockOf(start) + QStringLiteral(" تا ") + clockOf(end) : clockOf(start);
  }
  // The hint is picked by words found in the mode text, and the first match wins. A mode with none
  // of them, even an empty one, keeps this default of the customer coming to the centre, so
  // rewording the modes elsewhere can silently change the hint.
  QString modeHint = QStringLiteral("مشتری به مرکز مراجعه می\u200cکند");
  if (mode.contains(QStringLiteral("مشخص نشده"))) {
    modeHint = QStringLiteral("شیوهٔ ارائه هنوز از سرور مشخص نشده");
  } else if (mode.contains(QStringLiteral("آنلاین"))) {
    modeHint = QStringLiteral("بدون مراجعهٔ حضوری");
  } else if (mode.contains(QStringLiteral("مشتری"))) {
    modeHint = QStringLiteral("ارائه\u200cدهنده به نشانی مشتری می\u200cرود");
  }
  // The order here is the order in the grid. A stay differs from a visit only in the first tile's
  // label and hint.
  return {
      {stay ? QStringLiteral("شروع اقامت") : QStringLiteral("روز و ساعت نوبت"), day, AppIcon::calendar, when, AppColors::info},
      {QStringLiteral("شیوهٔ ارائهٔ خدمت"), mode, AppIcon::home, modeHint, AppColors::violet},
      {QStringLiteral("پت رزروشده"), pet.isEmpty() ? QStringLiteral("نام ثبت نشده") : pet, AppIcon::paw, QStringLiteral("مشخصات و سوابق در بخش پت\u200cها"),
       AppColors::orange},
      {QStringLiteral("صاحب پت"), owner, AppIcon::user, QStringLiteral("شماره تماس و مشخصات در بخش صاحب پت"), AppColors::info},
      {QStringLiteral("پرداخت\u200cشده در بریول"), reserveTomanText(paid), AppIcon::card, QStringLiteral("پرداخت ثبت\u200cشدهٔ همین رزرو"), AppColors::success},
      {QStringLiteral("ماندهٔ قابل دریافت"), reserveTomanText(remaining), AppIcon::wallet, QStringLiteral("دریافت توسط مرکز / ارائه\u200cدهنده"),
       AppColors::warning},
  };
}

ReserveDashboardSummary::ReserveDashboardSummary(QList<ReserveDashboardTile> tiles, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reserveDashboardSummary"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (const ReserveDashboardTile& tile : tiles) {
    auto* box = new TintedFrame(TintedFrameStyle{tile.color, 0.07, tile.color, 0.3, AppRadius::md}, this);
    box->setObjectName(QStringLiteral("reserveDashboardTile"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(AppSpacing::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(AppSpacing::sm);
    head->addWidget(new AppIconView(tile.icon, 20, tile.color));
    head->addWidget(new AppText(tile.label, AppTextStyles::size11.c(AppColors::textMuted), 1), 1);
    column->addLayout(head);
    auto* value = new AppText(tile.value, AppTextStyles::size14.c(AppColors::textPrimary), 2);
    value->setObjectName(QStringLiteral("tileValue"));
    column->addWidget(value);
    if (!tile.hint.isEmpty()) {
      auto* hint = new AppText(tile.hint, AppTextStyles::size11.c(AppColors::textMuted), 2);
      hint->setObjectName(QStringLiteral("tileHint"));
      column->addWidget(hint);
    }
    // Boxes in one row are stretched to the tallest; this takes up the spare height below the
    // texts and keeps them at the top.
    column->addStretch(1);
    // A box's index in tiles_ decides its row and column.
    tiles_.append(box);
  }
}

// The grid comes back without a parent, so the caller has to put it in a layout or give it one.
ReserveDashboardSummary* ReserveDashboardSummary::reservation(bool stay, const QDateTime& start, const QDateTime& end, const QString& mode,
                                                              const QString& owner, double paid, const QString& pet, double remaining) {
  return new ReserveDashboardSummary(reserveSummaryTiles(stay, start, end, mode, owner, paid, pet, remaining));
}

// Adds up the rows, each as high as its tallest tile but at least 124, with 12 between them. At
// width 720 six tiles make 3 columns of 232 and two rows, so at least 124 + 12 + 124 = 260. The
// minimum, the gap and the truncated tile width must match place(), or the last row is cut off or
// leaves a gap.
int ReserveDashboardSummary::heightForWidth(int width) const {
  const int columns = reserveSummaryColumns(width);
  const int tileWidth = int(reserveSummaryTileWidth(width));
  int total = 0;
  for (int first = 0; first < tiles_.size(); first += columns) {
    int row = 124;
    for (int i = first; i < std::min<int>(first + columns, int(tiles_.size())); ++i) {
      QWidget* t = tiles_[i];
      row = std::max(row, t->hasHeightForWidth() ? t->heightForWidth(tileWidth) : t->sizeHint().height());
    }
    total += row + (first > 0 ? 12 : 0);
  }
  return total;
}

QSize ReserveDashboardSummary::sizeHint() const {
  // 720 is used only while the width is still zero.
  const int w = width() > 0 ? width() : 720;
  return {w, heightForWidth(w)};
}

void ReserveDashboardSummary::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // This is the only call to place(), so columns() reads 2 until the first resize.
  place(event->size().width());
}

void ReserveDashboardSummary::place(int width) {
  columns_ = reserveSummaryColumns(width);
  const double tileWidth = reserveSummaryTileWidth(width);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int y = 0;
  for (int first = 0; first < tiles_.size(); first += columns_) {
    const int last = std::min<int>(first + columns_, int(tiles_.size()));
    int row = 124;
    // The whole row is measured before any tile is placed, because its tiles share one height.
    for (int i = first; i < last; ++i) {
      QWidget* t = tiles_[i];
      row = std::max(row, t->hasHeightForWidth() ? t->heightForWidth(int(tileWidth)) : t->sizeHint().height());
    }
    for (int i = first; i < last; ++i) {
      const double x = (i - first) * (tileWidth + 12);
      // Right to left mirrors the row, so the first tile touches the right edge: at width 720 the
      // lefts are 488, 244 and 0 instead of 0, 244 and 488. x is kept as a double and rounded
      // here, so fractions don't add up across the row.
      const int left = rtl ? int(std::round(width - x - tileWidth)) : int(std::round(x));
      tiles_[i]->setGeometry(left, y, int(tileWidth), row);
    }
    y += row + 12;
  }
}

}  // namespace brivel
