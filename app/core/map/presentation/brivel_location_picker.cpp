/*
 * Lets the user choose a point by moving the map under a fixed pin, with search, device location
 * and address look-up around it. position_ holds the current choice: camera reports, search
 * results, the located point and setPoint all write it. Once a new position settles, reverseLater
 * asks the view model for its address, and the view model's changed signal redraws the search and
 * address parts. The overlays lie in box_ without a layout, so each redraw or resize ends in
 * placeOverlays. The coroutines hold a QPointer to the picker, which may be deleted while they
 * wait.
 */
#include "app/core/map/presentation/brivel_location_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kEdge = 12;
constexpr int kGap = 8;
constexpr int kSearchHeight = 44;
constexpr int kLocateSize = 40;
// Equals kEdge + kLocateSize + kGap, 12 + 40 + 8, so the address badge sits one gap above the
// locate button.
constexpr int kAddressBottom = 60;
constexpr int kAddressMaxWidth = 260;
constexpr int kPinSize = 44;
constexpr int kPinRoom = 34;  // empty space under the pin, so that its tip rests on the centre
constexpr int kBoxRadius = 16;

// HexArgb keeps the alpha of a translucent colour. The first arg call fills %1 to %3 in one go,
// which leaves %4 for the radius.
QString panelStyle(const char* selector, int radius) {
  return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
      .arg(QLatin1String(selector), AppColors::surface.resolved().name(QColor::HexArgb),
           AppColors::border.resolved().name(QColor::HexArgb))
      .arg(radius);
}

// The location pin, with a soft shadow under its tip; takes no touches.
class CentrePin : public QWidget {
 public:
  explicit CentrePin(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kPinSize, kPinSize + kPinRoom);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = kPinSize;
    // The tip lies 2 pixels above the bottom of the 44-pixel pin part; the space below it leaves
    // room for the shadow.
    const QPointF tip(w / 2, kPinSize - 2);
    p.setPen(Qt::NoPen);
    QColor shadow(0, 0, 0, 70);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(tip.x(), tip.y() + 1), 7, 3);
    QPainterPath body;
    const qreal r = w * 0.32;
    const QPointF c(w / 2, r + 4);
    body.moveTo(tip);
    body.cubicTo(QPointF(c.x() - r * 0.9, c.y() + r * 1.2), QPointF(c.x() - r * 1.2, c.y() + r * 0.3), QPointF(c.x() - r, c.y()));
    // The curve before ends at the circle's leftmost point, where this arc starts. Qt counts
    // angles counter-clockwise, so -180 runs over the top to the rightmost point, where the next
    // curve takes over.
    body.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
    body.cubicTo(QPointF(c.x() + r * 1.2, c.y() + r * 0.3), QPointF(c.x() + r * 0.9, c.y() + r * 1.2), tip);
    p.setBrush(AppColors::orange.resolved());
    p.drawPath(body);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(c, r * 0.38, r * 0.38);
  }
};

// A crosshair: the device's position.
QIcon myLocationIcon() {
  // 40 by 40 device pixels at ratio 2 are drawn in 20 by 20 units, which keeps the lines sharp on
  // dense screens.
  QPixmap pixmap(QSize(20, 20) * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The theme colour is fixed into the pixmap, so the icon has to be drawn anew when the theme
  // changes.
  p.setPen(QPen(AppColors::textPrimary.resolved(), 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
  p.setBrush(AppColors::textPrimary.resolved());
  p.drawEllipse(QPointF(10, 10), 1.8, 1.8);
  for (const auto& [a, b] : {std::pair{QPointF(10, 1.5), QPointF(10, 4.5)}, {QPointF(10, 15.5), QPointF(10, 18.5)},
                             {QPointF(1.5, 10), QPointF(4.5, 10)}, {QPointF(15.5, 10), QPointF(18.5, 10)}}) {
    p.drawLine(a, b);
  }
  return QIcon(pixmap);
}

// One search result: a location icon and the result's text in at most 2 lines.
class ResultRow : public QWidget {
 public:
  ResultRow(const QString& label, std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("brivelPickerResult"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    row->setSpacing(AppSpacing::sm);
    row->addWidget(new AppIconView(AppIcon::mapPin, 18, AppColors::textSecondary, this), 0, Qt::AlignTop);
    text_ = new AppText(label, AppTextStyles::size13.c(AppColors::textPrimary), 2, this);
    text_->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(text_, 1);
  }
  QString text() const { return text_->text(); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  AppText* text_ = nullptr;
};

}  // namespace

// Any point that fails isValid is replaced as a whole: 0, 0 and 95, 10 both become the default
// point.
BrivelMapPoint BrivelLocationPicker::safePoint(std::optional<double> latitude, std::optional<double> longitude) {
  const BrivelMapPoint point(latitude.value_or(kDefaultLat), longitude.value_or(kDefaultLng));
  return point.isValid() ? point : BrivelMapPoint(kDefaultLat, kDefaultLng);
}

BrivelLocationPicker::BrivelLocationPicker(BrivelLocationPickerParams params, std::unique_ptr<BrivelMapViewModel> viewModel,
                                           QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      viewModel_(viewModel ? std::move(viewModel) : std::make_unique<BrivelMapViewModel>()) {
  setAccessibleName(params_.semanticLabel);
  // Must come before mapParams below, which takes the map's first centre from position_.
  position_ = safePoint(params_.latitude, params_.longitude);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kEdge);

  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("brivelPickerBox"));
  box_->setAttribute(Qt::WA_StyledBackground);
  followTheme(box_, [w = box_] { w->setStyleSheet(QStringLiteral("#brivelPickerBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                          .arg(BrivelMapView::kBackground.resolved().name(), AppColors::border.resolved().name())
                          .arg(kBoxRadius)); });
  // Without a positive height the box stretches with the column instead.
  if (params_.height > 0) box_->setFixedHeight(params_.height);
  // The box can change size without the picker doing so, as after setMapHeight, and the overlays
  // have to follow it.
  box_->installEventFilter(this);
  column->addWidget(box_, 1);

  map_ = new BrivelMapView(mapParams(), box_);

  pin_ = new CentrePin(box_);
  pin_->setObjectName(QStringLiteral("brivelPickerPin"));

  searchPanel_ = new QWidget(box_);
  searchPanel_->setObjectName(QStringLiteral("brivelPickerSearch"));
  searchPanel_->setAttribute(Qt::WA_StyledBackground);
  followTheme(searchPanel_, [w = searchPanel_] { w->setStyleSheet(panelStyle("#brivelPickerSearch", AppRadius::md)); });
  auto* panel = new QVBoxLayout(searchPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  auto* field = new QWidget(searchPanel_);
  field->setFixedHeight(kSearchHeight);
  auto* fieldRow = new QHBoxLayout(field);
  fieldRow->setContentsMargins(AppSpacing::md, 0, AppSpacing::md, 0);
  fieldRow->setSpacing(AppSpacing::sm);
  // The icon and the spinner share one place in the row; redrawSearch shows exactly one of them.
  searchIcon_ = new AppIconView(AppIcon::search, 18, AppColors::textSecondary, field);
  searchSpinner_ = new AppSpinner(18, 2, AppColors::orange, field);
  searchSpinner_->hide();
  searchBox_ = new QLineEdit(field);
  searchBox_->setObjectName(QStringLiteral("brivelPickerSearchBox"));
  searchBox_->setPlaceholderText(QStringLiteral("جست\u200cوجوی آدرس"));
  searchBox_->setLayoutDirection(Qt::RightToLeft);
  searchBox_->setFrame(false);
  searchBox_->setFont(AppTextStyles::size13.font());
  followTheme(searchBox_, [w = searchBox_] { w->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(AppColors::textPrimary.resolved().name())); });
  fieldRow->addWidget(searchIcon_);
  fieldRow->addWidget(searchSpinner_);
  fieldRow->addWidget(searchBox_, 1);
  panel->addWidget(field);
  resultsDivider_ = new QWidget(searchPanel_);
  resultsDivider_->setFixedHeight(1);
  followTheme(resultsDivider_, [w = resultsDivider_] { w->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::border.resolved().name())); });
  resultsDivider_->hide();
  panel->addWidget(resultsDivider_);
  resultRows_ = new QVBoxLayout();
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(0);
  panel->addLayout(resultRows_);
  // textEdited fires only for the user's typing, so the setText in chooseResult does not start
  // another search.
  connect(searchBox_, &QLineEdit::textEdited, this, [this](const QString& text) { viewModel_->searchLater(text); });

  auto* locateButton = new QToolButton(box_);
  locateButton->setObjectName(QStringLiteral("brivelPickerLocate"));
  locateButton->setFixedSize(kLocateSize, kLocateSize);
  locateButton->setIcon(myLocationIcon());
  locateButton->setIconSize(QSize(20, 20));
  locateButton->setCursor(Qt::PointingHandCursor);
  followTheme(locateButton, [w = locateButton] {
    // No icon while locating (the spinner stands there).
    if (!w->icon().isNull()) w->setIcon(myLocationIcon());
    w->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(AppColors::surface.resolved().name(), AppColors::border.resolved().name())
                            .arg(AppRadius::md)); });
  locateButton_ = locateButton;
  locateSpinner_ = new AppSpinner(18, 2, AppColors::orange, locateButton);
  // Centred by hand, (40 - 18) / 2 = 11 on each side, as the button has no layout.
  locateSpinner_->move((kLocateSize - 18) / 2, (kLocateSize - 18) / 2);
  locateSpinner_->hide();
  connect(locateButton, &QToolButton::clicked, this, [this] { locate(); });

  coordinates_ = new QLabel(box_);
  coordinates_->setObjectName(QStringLiteral("brivelPickerCoordinates"));
  coordinates_->setTextFormat(Qt::PlainText);
  // Keeps latitude before longitude inside the right-to-left interface.
  coordinates_->setLayoutDirection(Qt::LeftToRight);
  // Drags and clicks on the label pass through to the map beneath it; the pin, the badge and its
  // spinner do the same.
  coordinates_->setAttribute(Qt::WA_TransparentForMouseEvents);
  coordinates_->setFont(AppTextStyles::size11.font());
  followTheme(coordinates_, [w = coordinates_] { w->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                                  .arg(AppColors::surface.resolved().name(), AppColors::textSecondary.resolved().name())); });

  addressBadge_ = new QWidget(box_);
  addressBadge_->setObjectName(QStringLiteral("brivelPickerAddress"));
  addressBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  addressBadge_->setAttribute(Qt::WA_StyledBackground);
  followTheme(addressBadge_, [w = addressBadge_] { w->setStyleSheet(panelStyle("#brivelPickerAddress", AppRadius::sm)); });
  auto* badgeRow = new QHBoxLayout(addressBadge_);
  badgeRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  addressText_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textPrimary), 2, addressBadge_);
  addressText_->setLayoutDirection(Qt::RightToLeft);
  badgeRow->addWidget(addressText_);
  addressSpinner_ = new AppSpinner(18, 2, AppColors::orange, box_);
  addressSpinner_->setObjectName(QStringLiteral("brivelPickerAddressSpinner"));
  addressSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);

  confirm_ = new AppButton(QStringLiteral("تأیید موقعیت"), AppButtonVariant::primary, AppButtonSize::medium, this);
  confirm_->setObjectName(QStringLiteral("brivelPickerConfirm"));
  confirm_->setIcon(AppIcon::check);
  confirm_->setExpand(true);
  connect(confirm_, &AppButton::pressed, this, &BrivelLocationPicker::confirm);
  column->addWidget(confirm_);

  // Only the parts fed by the view model are redrawn; the map's parameters and the coordinates
  // depend on position_, whose writers redraw on their own.
  connect(viewModel_.get(), &BrivelMapViewModel::changed, this, [this] {
    redrawSearch();
    redrawAddress();
  });

  // Looks up the starting point too, so that its address can be shown and confirmed before the map
  // is moved.
  viewModel_->reverseLater(position_);
  redraw();
}

// Runs while the view model and the child widgets still exist: members go after this body, and the
// children later still, in the QWidget destructor.
BrivelLocationPicker::~BrivelLocationPicker() { viewModel_->dispose(); }

// Built anew for each redraw, so the centre handed to the map is the current position_ and not the
// one the picker was opened with.
BrivelMapViewParams BrivelLocationPicker::mapParams() {
  BrivelMapViewParams p;
  p.center = position_;
  p.zoom = params_.zoom;
  p.interactive = true;
  p.showControls = params_.showControls;
  // Called throughout a drag, so it only records the centre. The address look-up and the redraw,
  // coordinates included, wait until the camera rests.
  p.onCameraMove = [this](const BrivelMapPoint& centre) { position_ = centre; };
  p.onCameraIdle = [this](const BrivelMapPoint& centre) {
    position_ = centre;
    viewModel_->reverseLater(position_);
    redraw();
  };
  // controller_ is set only from here, which is why moveTo tests it before animating.
  p.onMapCreated = [this](BrivelMapController* controller) { controller_ = controller; };
  return p;
}

void BrivelLocationPicker::setPoint(std::optional<double> latitude, std::optional<double> longitude) {
  // Compared with the values last given, not with position_: a parent that repeats the same values
  // after the user has dragged the map does not pull it back.
  if (latitude == params_.latitude && longitude == params_.longitude) return;
  params_.latitude = latitude;
  params_.longitude = longitude;
  const BrivelMapPoint start = safePoint(latitude, longitude);
  // The new values are already stored above, so the next call compares with them even when the map
  // needs no move.
  if (!start.movedFrom(position_)) return;
  position_ = start;
  viewModel_->reverseLater(position_);
  redraw();
}

void BrivelLocationPicker::setMapHeight(int height) {
  params_.height = height;
  // Zero or a negative height leaves an earlier fixed height in force.
  if (height > 0) box_->setFixedHeight(height);
}

void BrivelLocationPicker::redraw() {
  map_->setParams(mapParams());
  // Five decimals are shown, but position_ keeps its full precision: 12.3456789 reads 12.34568.
  coordinates_->setText(QStringLiteral("%1, %2").arg(position_.lat(), 0, 'f', 5).arg(position_.lng(), 0, 'f', 5));
  // The label is in no layout, and placeOverlays reads its width and height, so it must be sized
  // first.
  coordinates_->adjustSize();
  redrawSearch();
  redrawAddress();
}

void BrivelLocationPicker::redrawSearch() {
  const bool searching = viewModel_->isSearching();
  searchIcon_->setVisible(!searching);
  searchSpinner_->setVisible(searching);
  while (QLayoutItem* item = resultRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<BrivelMapSearchResult>& results = viewModel_->results();
  resultsDivider_->setVisible(!results.isEmpty());
  // Each row remembers only its index. That is enough because the rows are rebuilt from the
  // current results here, and chooseResult checks the index again.
  for (int i = 0; i < std::min<int>(kShownResults, results.size()); ++i) {
    auto* row = new ResultRow(results[i].label().value_or(QString()), [this, i] { chooseResult(i); }, searchPanel_);
    resultRows_->addWidget(row);
    // At once, not on the layout's next turn: the panel is sized from its rows right below.
    row->show();
  }
  // The panel's height depends on the number of rows and on how their texts wrap.
  placeOverlays();
}

void BrivelLocationPicker::redrawAddress() {
  const auto& address = viewModel_->address();
  const bool hasText = address && !address->address.isEmpty();
  // Without a text the label keeps its old one, which is not seen because the badge is hidden.
  if (hasText) addressText_->setText(address->address);
  addressBadge_->setVisible(hasText);
  // The spinner appears only while there is no address to show. If the view model still holds an
  // earlier address during a new look-up, the badge keeps showing that.
  addressSpinner_->setVisible(!hasText && viewModel_->isReversing());
  const bool locating = viewModel_->isLocating();
  locateButton_->setEnabled(!locating);
  // An empty icon makes room for the spinner, and the theme callback leaves it empty until the
  // locating ends.
  static_cast<QToolButton*>(locateButton_)->setIcon(locating ? QIcon() : myLocationIcon());
  locateSpinner_->setVisible(locating);
  placeOverlays();
}

// Lays out everything in the box by hand, in the box's own coordinates. It runs after each redraw
// and resize, so it must give the same result however often it is called.
void BrivelLocationPicker::placeOverlays() {
  const QRect r = box_->rect();
  map_->setGeometry(r);
  // QRect::center rounds down for even sizes, which the + 1 makes up for. In a box of 300 by 200
  // the centre is 149, 99 and the pin goes to 128, 56, so its tip is at 150, 98.
  pin_->move(r.center().x() - kPinSize / 2 + 1, r.center().y() - kPinSize + 1);
  // The box may still be narrower than its two margins before the first layout; the width then
  // becomes 0 rather than negative.
  const int panelWidth = std::max(0, r.width() - 2 * kEdge);
  QLayout* panel = searchPanel_->layout();
  // Makes the layout take in rows added or removed a moment ago; otherwise the height below could
  // come from the old contents.
  panel->activate();
  // Wrapped texts need more height in a narrow panel, so the height is asked for this very width
  // when the layout supports it.
  const int panelHeight = panel->hasHeightForWidth() ? panel->totalHeightForWidth(panelWidth) : panel->totalSizeHint().height();
  searchPanel_->setGeometry(kEdge, kEdge, panelWidth, panelHeight);
  // In a box of 300 by 200 the button goes to 248, 148, leaving 12 pixels at the right and at the
  // bottom.
  locateButton_->move(r.width() - kEdge - kLocateSize, r.height() - kEdge - kLocateSize);
  coordinates_->move(locateButton_->x() - kGap - coordinates_->width(),
                     locateButton_->y() + (kLocateSize - coordinates_->height()) / 2);
  // A box 240 wide gives a badge of 216, while from 284 upwards it stays at 260.
  const int badgeWidth = std::min(kAddressMaxWidth, r.width() - 2 * kEdge);
  QLayout* badge = addressBadge_->layout();
  badge->activate();
  const int badgeHeight = badge->hasHeightForWidth() ? badge->totalHeightForWidth(badgeWidth) : badge->totalSizeHint().height();
  // The badge is anchored by its bottom edge, so a second line of text makes it grow upwards, away
  // from the locate button.
  addressBadge_->setGeometry(r.width() - kEdge - badgeWidth, r.height() - kAddressBottom - badgeHeight, badgeWidth, badgeHeight);
  addressSpinner_->move(r.width() - kEdge - addressSpinner_->width(), r.height() - kAddressBottom - addressSpinner_->height());
  // The map fills the box, so the overlays have to be lifted above it. The last one raised ends on
  // top: a long result list covers the pin and the badge.
  for (QWidget* w : {pin_, static_cast<QWidget*>(coordinates_), locateButton_, addressBadge_, static_cast<QWidget*>(addressSpinner_), searchPanel_}) {
    w->raise();
  }
}

bool BrivelLocationPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::Resize) placeOverlays();
  // The resize is only observed; passing it on lets the box handle it as usual.
  return QWidget::eventFilter(watched, event);
}

void BrivelLocationPicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

void BrivelLocationPicker::chooseResult(int index) {
  // Copies of the list and the chosen entry are kept because clearResults below empties what the
  // view model holds.
  const QList<BrivelMapSearchResult> results = viewModel_->results();
  if (index < 0 || index >= results.size()) return;
  const BrivelMapSearchResult chosen = results[index];
  searchBox_->setText(chosen.label().value_or(QString()));
  searchBox_->clearFocus();
  viewModel_->clearResults();
  // The point is rebuilt without its label, which has served its purpose in the search box. The
  // task is not awaited: it runs up to its first suspension here and finishes on its own.
  moveTo(BrivelMapPoint(chosen.lat(), chosen.lng()));
}

// Moves the choice to the point first and the camera after it. The point is taken by value, since
// the caller's object may be gone when the coroutine resumes.
QCoro::Task<void> BrivelLocationPicker::moveTo(BrivelMapPoint point) {
  QPointer<BrivelLocationPicker> self(this);
  position_ = point;
  // Hands the new centre to the map through its parameters, which is the only way it gets there
  // while controller_ is null.
  redraw();
  if (controller_) {
    co_await controller_->animateCamera(point, 16);
    // The picker can be deleted during the animation, for instance when its page builds a new one,
    // and no member may be touched after that.
    if (!self) co_return;
  }
  // Asks for the target itself rather than position_, which the camera reports may have
  // overwritten during the animation.
  viewModel_->reverseLater(point);
  redrawAddress();
}

QCoro::Task<void> BrivelLocationPicker::locate() {
  // A second request while one is running is dropped.
  if (viewModel_->isLocating()) co_return;
  QPointer<BrivelLocationPicker> self(this);
  const std::optional<BrivelMapPoint> point = co_await viewModel_->locate();
  // If the picker was hidden during the wait, as when the page has gone on to its details, neither
  // the map moves nor a toast appears.
  if (!self || !isVisible()) co_return;
  if (point) {
    co_await moveTo(*point);
    co_return;
  }
  // Reached only without a point; a failure that left no message stays silent.
  if (const auto& message = viewModel_->message()) showAppToast(this, *message);
}

void BrivelLocationPicker::confirm() {
  // A copy, so that the address test below judges the same point onConfirm was given even if the
  // callback changes position_. The callback must leave the picker alive, because its members are
  // read afterwards.
  const BrivelMapPoint confirmed = position_;
  if (params_.onConfirm) params_.onConfirm(confirmed);
  // The address goes with the point only when it was looked up for this very point: while the
  // look-up of a newer point is pending, the address shown still names an earlier one.
  const auto& address = viewModel_->address();
  const auto& of = viewModel_->addressPoint();
  if (!address || address->address.isEmpty() || !of || of->movedFrom(confirmed)) return;
  if (params_.onAddress) params_.onAddress(address->address);
}

}  // namespace brivel
