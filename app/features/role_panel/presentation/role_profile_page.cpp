/*
 * Draws one profile as a column of blocks and carries out the changes made on them. The small
 * views paint themselves and hand taps to callbacks; the page owns the state, and render rebuilds
 * the blocks from it. A change runs as a coroutine: it asks through a seam, sets a busy mark,
 * renders, calls the repository, reads the server's state back, clears the mark and renders again.
 * The page can be deleted during an await, so its coroutines hold a QPointer to it and test that
 * before touching members.
 */
#include "app/features/role_panel/presentation/role_profile_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/settings_read_only_row.h"
#include "app/core/widgets/settings_section.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_profile_page.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel {

namespace {

// The band is 38 higher than the banner, which leaves room for the logo to hang over the banner's
// lower edge: its frame is 76 high and ends at 178, so it starts at 102 and covers the banner's
// last 38 pixels.
constexpr int kBandHeight = 178;
constexpr int kBannerHeight = 140;
constexpr int kLogoSize = 70;
constexpr int kTileWidth = 104;
constexpr int kTileHeight = 78;

// `image` inside `box`: filling it (cover) or whole inside it.
void paintImage(QPainter& p, const QImage& image, const QRectF& box, bool cover) {
  // Cover scales by the larger of the two ratios, whole by the smaller. A 400x200 picture in a
  // 104x78 box becomes 156x78 when covering, so 26 is cut on each side, and 104x52 when whole,
  // with 13 free above and below. Nothing is clipped here; a caller that covers must set the clip
  // first.
  const QSizeF s = QSizeF(image.size()).scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()), image);
}

// Treats a missing address and one of spaces alone the same way. An address that passes is
// returned as it came, not trimmed.
std::optional<QString> nonBlank(const std::optional<QString>& url) {
  if (!url || url->trimmed().isEmpty()) return std::nullopt;
  return url;
}

// Installs the layout on the owner, which must not have one yet. The page's holders are built with
// it too, and fill relies on finding a QVBoxLayout there.
QVBoxLayout* columnOf(QWidget* owner, int spacing, QMargins margins = {}) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

QWidget* detailRow(const QString& label, const QString& value) {
  auto* row = new AppDetailRow(AppDetailRowArgs{.label = label, .value = value});
  row->setObjectName(QStringLiteral("profileRow"));
  return row;
}

QString dashWhenEmpty(const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text; }

// A rounded box in a theme colour read at paint time, with a focus ring while focused.
class RoundBox : public QWidget {
 public:
  RoundBox(AdaptiveColor fill, qreal radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the focus ring inside the widget, since a pen of width 2 reaches 1
    // pixel past the edge it follows.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(hasFocus() ? QPen(QColor(AppColors::brand), 2) : Qt::NoPen);
    p.setBrush(QColor(fill_));
    // The radius is held to half the height. The 24x24 badge asks for 12, but its inset box is 22
    // high, so it gets 11 and comes out as a circle.
    p.drawRoundedRect(box, std::min(radius_, box.height() / 2), std::min(radius_, box.height() / 2));
  }
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  AdaptiveColor fill_;
  qreal radius_;
};

// The hero's band: its pieces sit at fixed places, mirrored for right to left.
class HeroBand : public QWidget {
 public:
  // Set by the hero once the band's pieces exist. Until then a resize moves nothing; afterwards
  // the next resize event does the first placement.
  std::function<void()> place;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (place) place();
  }
  void changeEvent(QEvent* event) override {
    // A change of direction need not change the size, so no resize event would follow and the
    // pieces would stay on their old sides.
    if (event->type() == QEvent::LayoutDirectionChange && place) place();
    QWidget::changeEvent(event);
  }
};

}  // namespace

AppIcon roleProfileIcon(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::coach: return AppIcon::school;
    case RolePanelRole::groomer: return AppIcon::scissors;
    case RolePanelRole::clinic: break;
  }
  // Reached for a clinic, and also for a value outside the enum, so the function returns an icon
  // in every case.
  return AppIcon::stethoscope;
}

// --- Small views -----------------------------------------------------------------------------

RoleMediaChip::RoleMediaChip(QString label, bool busy, std::function<void()> action, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), busy_(busy), action_(std::move(action)) {
  setObjectName(QStringLiteral("roleMediaChip"));
  // A busy chip leaves the tab order, so the keyboard cannot reach it. The mouse still can, which
  // is why tap tests busy_ again.
  setFocusPolicy(busy_ ? Qt::NoFocus : Qt::StrongFocus);
  setCursor(busy_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setAccessibleName(label_);
  if (busy_) {
    auto* spinner = new AppSpinner(14, 2, AppColors::brand, this);
    spinner->move(10, (sizeHint().height() - 14) / 2);
  }
}

QSize RoleMediaChip::sizeHint() const {
  const QFontMetrics metrics(AppTextStyles::size12.font());
  // The 44 beside the label is 30 before it (an inset of 10, the icon's 16 and a gap of 4), 8
  // after it and 6 to spare. paintEvent gives the label the width less 38, which is its own
  // advance plus those 6.
  return {metrics.horizontalAdvance(label_) + 44, 30};
}

// The one way to the action for both mouse and keys, so the busy test and the test for an empty
// callback stand here alone.
void RoleMediaChip::tap() {
  if (!busy_ && action_) action_();
}

void RoleMediaChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(QColor(AppColors::surface));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // In a chip 120 wide the icon spans 10 to 26 and the label 30 to 112 from left to right;
  // mirrored, the icon spans 94 to 110 and the label 8 to 90. The two rectangles have to change
  // together or the label runs under the icon.
  const QRectF icon(rtl ? width() - 26 : 10, (height() - 16) / 2.0, 16, 16);
  if (!busy_) paintAppIcon(p, AppIcon::image, icon, AppColors::brand);
  p.setPen(QColor(AppColors::textPrimary));
  p.setFont(AppTextStyles::size12.font());
  const QRectF text = rtl ? QRectF(8, 0, width() - 38, height()) : QRectF(30, 0, width() - 38, height());
  p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label_);
  if (hasFocus()) {
    p.setPen(QPen(QColor(AppColors::brand), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2, box.height() / 2);
  }
}

void RoleMediaChip::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the chip is ignored, so a press can still be called off by dragging away
  // before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void RoleMediaChip::keyPressEvent(QKeyEvent* event) {
  // Other keys go to the base class, which leaves them unaccepted, so a parent can still handle
  // them.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) tap();
  else QWidget::keyPressEvent(event);
}

RoleBannerPlaceholder::RoleBannerPlaceholder(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("roleBannerPlaceholder")); }

void RoleBannerPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(rect()));
}

// Static, so that RoleBannerView can draw the same placeholder inside its own rounded clip without
// holding a child widget. The alpha values let whatever lies behind shine through the gradient.
void RoleBannerPlaceholder::paint(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(box.topLeft(), box.bottomRight());
  QColor from(AppColors::brand);
  from.setAlphaF(0.35);
  QColor to(AppColors::violet);
  to.setAlphaF(0.18);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  p.fillRect(box, gradient);
  const QRectF icon(box.center().x() - 16, box.center().y() - 16, 32, 32);
  paintAppIcon(p, AppIcon::image, icon, AppColors::brand);
}

RoleBannerView::RoleBannerView(std::optional<QString> url, std::optional<QByteArray> preview, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleBanner"));
  setFixedHeight(kBannerHeight);
  // Bytes that do not decode give a null image, and the view then falls back to the stored address
  // as if no preview had been passed.
  if (preview && !preview->isEmpty()) preview_ = QImage::fromData(*preview);
  if (preview_.isNull()) {
    if (const std::optional<QString> address = nonBlank(url)) {
      // A cached picture is there for the first paint, which matters because every render of the
      // page builds a new hero. Otherwise the load is started and not awaited; it runs on by
      // itself and repaints when it ends.
      if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*address)) picture_ = *known;
      else fetch(*address);
    }
  }
}

// Tests the images in the order paintEvent uses, a preview before a loaded picture. Keep the two
// in step, or this reports something other than what is drawn.
RoleBannerView::Shows RoleBannerView::shows() const {
  if (!preview_.isNull()) return Shows::preview;
  if (!picture_.isNull()) return Shows::picture;
  return Shows::placeholder;
}

// The address is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first suspension.
QCoro::Task<void> RoleBannerView::fetch(QString url) {
  QPointer<RoleBannerView> self(this);
  loading_ = true;
  const QImage image = co_await VenuePictureCache::instance().load(url);
  // A render may have replaced the hero, and this view with it, while the picture was loading; the
  // result is then dropped.
  if (!self) co_return;
  loading_ = false;
  // A null image is stored as it is and leaves the placeholder on screen.
  picture_ = image;
  update();
}

void RoleBannerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Rounded at the top only, inside the card's own corners.
  const QRectF box(rect());
  const qreal r = AppRadius::md;
  QPainterPath clip;
  clip.moveTo(box.left(), box.bottom());
  clip.lineTo(box.left(), box.top() + r);
  clip.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
  clip.lineTo(box.right() - r, box.top());
  clip.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
  clip.lineTo(box.bottomRight());
  clip.closeSubpath();
  p.setClipPath(clip);
  const QImage& image = preview_.isNull() ? picture_ : preview_;
  if (image.isNull()) {
    RoleBannerPlaceholder::paint(p, box);
    return;
  }
  // The picture is shown whole, so its box may have bars beside or above it, and this colour fills
  // them. A 400x200 picture in a 360x140 banner is drawn 280x140, with 40 of this colour on each
  // side.
  p.fillRect(box, QColor(AppColors::surfaceAlt));
  paintImage(p, image, box, false);
}

// --- The hero --------------------------------------------------------------------------------

RoleProfileHero::RoleProfileHero(RoleHeroArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("roleProfileHero"));
  // Refers to the member, since the constructor's argument has already been moved from.
  const RoleProfile& p = args_.profile;
  auto* content = new QWidget;
  auto* column = columnOf(content, 0);

  auto* band = new HeroBand;
  band->setFixedHeight(kBandHeight);
  banner_ = new RoleBannerView(p.backgroundUrl, args_.bannerPreview, band);
  // A preview counts as a banner, so the chip already offers a change while the first banner is
  // still being uploaded.
  const bool hasBanner = nonBlank(p.backgroundUrl) || (args_.bannerPreview && !args_.bannerPreview->isEmpty());
  chip_ = new RoleMediaChip(hasBanner ? QStringLiteral("تغییر بنر") : QStringLiteral("افزودن بنر"), args_.bannerBusy, args_.onBanner, band);
  chip_->setObjectName(QStringLiteral("roleBannerChip"));
  // A profile may come without a descriptor; the stethoscope then stands in, as it does for a
  // clinic.
  const AppIcon icon = p.descriptor ? roleProfileIcon(*p.descriptor) : AppIcon::stethoscope;
  auto* frame = new RoundBox(AppColors::surface, AppRadius::md, band);
  frame->setObjectName(QStringLiteral("roleLogoFrame"));
  frame->setFixedSize(kLogoSize + 6, kLogoSize + 6);
  frame->setAutoFillBackground(false);
  // The frame takes the keyboard focus and draws the ring, while the logo inside it takes the
  // mouse. That is why the event filter is installed on both.
  frame->setFocusPolicy(args_.logoBusy ? Qt::NoFocus : Qt::StrongFocus);
  frame->setAccessibleName(QStringLiteral("تغییر لوگو"));
  logo_ = new RoleThumb(p.pictureUrl, args_.logoPreview, kLogoSize, icon, frame);
  // The frame is 76 wide for a logo of 70, so this offset leaves an even border of 3 on all sides.
  logo_->move(3, 3);
  logo_->setCursor(args_.logoBusy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  logo_->installEventFilter(this);
  logoFrame_ = frame;
  frame->installEventFilter(this);
  auto* badge = new RoundBox(AppColors::brandStrong, 12, band);
  badge->setObjectName(args_.logoBusy ? QStringLiteral("roleLogoUploading") : QStringLiteral("roleLogoCamera"));
  badge->setFixedSize(24, 24);
  auto* badgeLayout = columnOf(badge, 0);
  if (args_.logoBusy) {
    badgeLayout->addWidget(new AppSpinner(16, 2, AdaptiveColor::fixed(0xFFFFFFFF)), 0, Qt::AlignCenter);
  } else {
    auto* camera = new AppIconView(AppIcon::image, 14, AdaptiveColor::fixed(0xFFFFFFFF));
    badgeLayout->addWidget(camera, 0, Qt::AlignCenter);
  }
  // Places the banner, chip and logo on the band, mirrored for right to left.
  band->place = [band, frame, badge, this] {
    const bool rtl = band->layoutDirection() == Qt::RightToLeft;
    banner_->setGeometry(0, 0, band->width(), kBannerHeight);
    // No layout manages the band's children, so the chip's size has to be taken from its hint and
    // set by hand.
    const QSize chip = chip_->sizeHint();
    chip_->setGeometry(rtl ? 12 : band->width() - 12 - chip.width(), 12, chip.width(), chip.height());
    // In a band 400 wide the frame starts at 16 from left to right and at 308 when mirrored, 16
    // from the edge either way. The badge passes the frame's outer side by 4: it ends at 96 where
    // the frame ends at 92, or starts at 304 where the frame starts at 308.
    const int x = rtl ? band->width() - 16 - frame->width() : 16;
    frame->move(x, kBandHeight - frame->height());
    badge->move(rtl ? x - 4 : x + frame->width() - badge->width() + 4, kBandHeight - badge->height() + 2);
    // The badge overlaps the frame and has to stay on top of it.
    badge->raise();
  };
  column->addWidget(band);

  auto* below = new QWidget;
  auto* lines = columnOf(below, AppSpacing::sm, QMargins(16, 8, 16, 16));
  auto* name = new AppText(p.name, AppTextStyles::size16.c(AppColors::textPrimary), 2);
  name->setObjectName(QStringLiteral("roleHeroName"));
  lines->addWidget(name);
  if (!p.summary.trimmed().isEmpty()) {
    auto* summary = new AppText(p.summary, AppTextStyles::size12.c(AppColors::textSecondary), 2);
    summary->setObjectName(QStringLiteral("roleHeroSummary"));
    lines->addWidget(summary);
  }
  auto* flow = new AppFlow(8);
  // Keeps each label in badges_ as well, in the order shown, so the list matches the badges on
  // screen. Approval and activity each give one badge whatever their value; the rating gives one
  // only when it has a text.
  const auto addBadge = [&](const QString& label, AdaptiveColor color) {
    auto* b = new StatusBadge(label, color);
    b->setObjectName(QStringLiteral("roleHeroBadge"));
    flow->add(b);
    badges_.append(label);
  };
  if (p.approved) addBadge(QStringLiteral("تأیید شده"), AppColors::success);
  else addBadge(QStringLiteral("در انتظار تأیید"), AppColors::warning);
  if (p.active) addBadge(QStringLiteral("فعال"), AppColors::success);
  else addBadge(QStringLiteral("غیرفعال"), AppColors::textMuted);
  if (const QString rating = roleRatingText(p); !rating.isEmpty()) addBadge(rating, AppColors::warning);
  lines->addWidget(flow);
  column->addWidget(below);

  // Without padding the banner reaches the card's edges, which is what its rounded top corners are
  // drawn for. The text below brings its own margins.
  auto* card = new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins()}});
  card->setObjectName(QStringLiteral("roleHeroCard"));
  columnOf(this, 0)->addWidget(card);
}

void RoleProfileHero::tapLogo() {
  if (!args_.logoBusy && args_.onLogo) args_.onLogo();
}

// Brings a release on the logo and Space, Return or Enter on its frame to tapLogo. Those events
// stop here, even when tapLogo does nothing because an upload is running; all others go to the
// base class.
bool RoleProfileHero::eventFilter(QObject* watched, QEvent* event) {
  if (logo_ && watched == logo_ && event->type() == QEvent::MouseButtonRelease) {
    tapLogo();
    return true;
  }
  if (logoFrame_ && watched == logoFrame_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
      tapLogo();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Gallery tiles ---------------------------------------------------------------------------

RoleGalleryThumb::RoleGalleryThumb(RolePicture picture, bool deleting, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
  setObjectName(QStringLiteral("roleGalleryThumb"));
  setFixedSize(kTileWidth, kTileHeight);
  auto* remove = new AppRemoveDot(this);
  remove->setObjectName(QStringLiteral("roleGalleryDelete"));
  // The mark is fixed when the thumbnail is built. The page makes new thumbnails when its set of
  // running deletions changes, so the dot comes back that way after a failed deletion.
  remove->setEnabled(!deleting);
  remove->onTap = [onDelete = std::move(onDelete)] {
    if (onDelete) onDelete();
  };
  delete_ = remove;
  remove->move(layoutDirection() == Qt::RightToLeft ? 6 : kTileWidth - 6 - AppRemoveDot::kSide, 6);
  if (const std::optional<QString> url = nonBlank(picture_.url)) {
    // Same path as the banner: a cached picture is set at once, any other is loaded in the
    // background and painted when it arrives.
    if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*url)) image_ = *known;
    else fetch(*url);
  }
}

QSize RoleGalleryThumb::sizeHint() const { return {kTileWidth, kTileHeight}; }

QCoro::Task<void> RoleGalleryThumb::fetch(QString url) {
  QPointer<RoleGalleryThumb> self(this);
  const QImage image = co_await VenuePictureCache::instance().load(url);
  // The gallery may have been rebuilt during the load, which deletes this thumbnail.
  if (!self) co_return;
  image_ = image;
  update();
}

void RoleGalleryThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Serves twice: first filled as the dark box, then set as the clip. The clip is needed because a
  // covering picture is drawn larger than the tile unless the proportions match.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
  // A picture that does not load is a plain dark box.
  p.fillPath(clip, QColor(0xFF2A3140));
  if (!image_.isNull()) {
    p.setClipPath(clip);
    paintImage(p, image_, QRectF(rect()), true);
  }
}

RoleGalleryAddTile::RoleGalleryAddTile(bool busy, std::function<void()> action, QWidget* parent, QSize size)
    : QWidget(parent), busy_(busy), action_(std::move(action)) {
  setObjectName(QStringLiteral("roleGalleryAdd"));
  // An empty size, with a width or height of zero or less, means the gallery's own tile size. This
  // has to come before the spinner is placed, since the spinner is centred from width() and
  // height(): in a 104x78 tile it lands at 41, 28.
  setFixedSize(size.isEmpty() ? QSize(kTileWidth, kTileHeight) : size);
  setFocusPolicy(busy_ ? Qt::NoFocus : Qt::StrongFocus);
  setCursor(busy_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("افزودن تصویر"));
  if (busy_) {
    auto* spinner = new AppSpinner(22, 2.5, AppColors::brand, this);
    spinner->move((width() - 22) / 2, (height() - 22) / 2);
  }
}

QSize RoleGalleryAddTile::sizeHint() const { return size(); }

void RoleGalleryAddTile::tap() {
  // A busy tile still receives mouse events, so the test is repeated here and not left to the
  // focus policy.
  if (!busy_ && action_) action_();
}

void RoleGalleryAddTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill(AppColors::brand);
  fill.setAlphaF(0.08);
  QColor line(AppColors::brand);
  line.setAlphaF(hasFocus() ? 1.0 : 0.5);
  // Focus turns the thin dashed line at half strength into a solid one of width 2 in full colour,
  // so the tile needs no separate ring.
  p.setPen(QPen(line, hasFocus() ? 2 : 1, hasFocus() ? Qt::SolidLine : Qt::DashLine));
  p.setBrush(fill);
  p.drawRoundedRect(box, AppRadius::sm, AppRadius::sm);
  // While busy the spinner child holds the middle, and the icon and label would lie under it.
  // Otherwise both are centred as one block of 48: icon 24, gap 4, label 20. In a tile 78 high the
  // icon spans 15 to 39 and the label 43 to 63.
  if (busy_) return;
  // The icon and its line, together in the middle.
  const qreal top = (height() - 48) / 2.0;
  paintAppIcon(p, AppIcon::imagePlus, QRectF(width() / 2.0 - 12, top, 24, 24), AppColors::brand);
  p.setPen(QColor(AppColors::brand));
  p.setFont(AppTextStyles::size11.font());
  p.drawText(QRectF(0, top + 28, width(), 20), Qt::AlignCenter, QStringLiteral("افزودن تصویر"));
}

void RoleGalleryAddTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void RoleGalleryAddTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) tap();
  else QWidget::keyPressEvent(event);
}

// --- The page --------------------------------------------------------------------------------

RoleProfilePage::RoleProfilePage(RolePanelSession& session, RoleProfile profile, RoleProfileSeams seams, QWidget* parent)
    : QWidget(parent), session_(&session), repository_(session.repository()), profile_(std::move(profile)), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("roleProfilePage"));
  // Each question to the user goes through a seam. A caller may supply its own; the ones left
  // empty get the real dialogs here. They capture the page itself, so they are meant to be called
  // only while it lives.
  if (!seams_.pickImage)
    seams_.pickImage = [this](QString title, bool square) {
      return pickAndCropImage(this, square ? AppImageCropPreset::square : AppImageCropPreset::landscape, std::move(title));
    };
  if (!seams_.pickAddress)
    seams_.pickAddress = [this](QString address, std::optional<double> latitude, std::optional<double> longitude) {
      return showBrivelAddressPicker(this, std::move(address), latitude, longitude);
    };
  if (!seams_.confirm)
    seams_.confirm = [this](QString title, QString message, QString confirm, bool destructive) {
      return confirmRoleAction(this, std::move(confirm), std::move(message), std::move(title), destructive);
    };
  if (!seams_.pickProfile)
    seams_.pickProfile = [this](QString title, QList<RoleProfile> profiles, RoleProfile shown) -> QCoro::Task<std::optional<RoleProfile>> {
      // The picker deals in ids, so the answer has to be turned back into a profile from the list
      // that was passed in. A closed picker, an answer without a value, an unknown id and a page
      // deleted meanwhile all give none.
      QPointer<RoleProfilePage> self(this);
      // Profiles compare by id only for the preselected row.
      QList<qint64> ids;
      for (const RoleProfile& p : profiles) ids.append(p.id);
      // The naming function holds its own copy of the list, because the picker may call it at any
      // time while it is open.
      const auto picked = co_await showAppPicker<qint64>(
          this, ids, [profiles](const qint64& id) {
            for (const RoleProfile& p : profiles)
              if (p.id == id) return p.name;
            return QString();
          },
          std::move(title), qint64(shown.id));
      if (!self || !picked || !picked->value) co_return std::nullopt;
      for (const RoleProfile& p : profiles)
        if (p.id == *picked->value) co_return p;
      co_return std::nullopt;
    };
  if (!seams_.openWizard) {
    const QString root = session.descriptor().root;
    seams_.openWizard = [this, root](int step) -> QCoro::Task<bool> {
      // The router that shows this page, so the wizard's pop answers it.
      RouterView* view = nullptr;
      // Looked up on each call and not in the constructor, when the page may not yet sit under its
      // router's view. With no such view among the parents the application's router is used.
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      AppRouter& router = view ? view->router() : AppRouter::router();
      // Step 2 gives the descriptor's root followed by /wizard?edit=1&step=2.
      const QString location = root + QStringLiteral("/wizard?edit=1&step=") + QString::number(step);
      const QVariant saved = co_await router.push(location);
      // A wizard closed without a result answers with an invalid QVariant, which converts to false
      // and so counts as not saved.
      co_return saved.toBool();
    };
  }

  auto* layout = columnOf(this, 0);
  QList<QWidget*> blocks;
  // One fixed holder for each block, in page order: 0 hero, 1 notice, 2 switch, 3 profile
  // switcher, 4 sections, 5 statuses, 6 gallery, 7 delete. render addresses them by these numbers,
  // so adding or moving a block means changing both places.
  for (int i = 0; i < 8; ++i) {
    auto* holder = new QWidget;
    columnOf(holder, 0);
    holders_.append(holder);
    blocks.append(holder);
  }
  AppPageArgs args;
  args.spacing = 12;
  args.onRefresh = [this] { return refresh(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("roleProfileList"));
  layout->addWidget(page);
  connect(&session, &RolePanelSession::changed, this, &RoleProfilePage::render);
  // Drawn first from what is already known, with an empty gallery. The load started next renders
  // again when the pictures arrive, so opening the page does not wait for them.
  render();
  loadPictures();
}

RoleProfilePage::~RoleProfilePage() = default;

// Prefers the session's copy, which is newer after a reload, but only while it has the same id. If
// the page was built for profile 5 and the session now holds 7, the page goes on showing its own
// copy of 5 and does not mix the two.
RoleProfile RoleProfilePage::shown() const {
  if (session_ && session_->profile() && session_->profile()->id == profile_.id) return *session_->profile();
  return profile_;
}

QCoro::Task<void> RoleProfilePage::refresh() {
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  // The session may be gone while the page still stands; the pictures are then read alone.
  if (session) co_await session->reload();
  if (!self) co_return;
  co_await self->loadPictures();
}

QCoro::Task<void> RoleProfilePage::loadPictures() {
  QPointer<RoleProfilePage> self(this);
  // Holds the repository for the length of the call, even if the page that shares it is deleted
  // during the await.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // Numbers the loads so that only the latest may write. If loads 3 and 4 overlap and 3 answers
  // last, it finds the counter at 4 and is dropped; it is dropped too when 4 has failed, and the
  // gallery then stays as it was.
  const quint64 mine = ++pictureLoads_;
  std::optional<QList<RolePicture>> fresh;
  try {
    fresh = co_await repository->loadPictures(ownerId);
  } catch (...) {
    // A failed gallery read keeps the gallery shown.
  }
  if (!self || !fresh || mine != self->pictureLoads_) co_return;
  self->pictures_ = std::move(*fresh);
  self->render();
}

// Opens the wizard at the step whose section was pressed and reads everything again only if it
// saved. The answer is returned even when the page is gone, so a waiting caller must make its own
// check.
QCoro::Task<bool> RoleProfilePage::edit(int step) {
  QPointer<RoleProfilePage> self(this);
  // The copy keeps the callable and its captures alive during the await. Called straight from
  // seams_, it would be destroyed along with the page while still running. The other methods copy
  // their seams for the same reason.
  auto open = seams_.openWizard;
  const bool saved = co_await open(step);
  if (!self) co_return saved;
  if (saved) co_await self->refresh();
  co_return saved;
}

// Asks before a change that sends the profile back for approval; `what` names the changed part in
// the message. The final false marks the question as not destructive.
QCoro::Task<bool> RoleProfilePage::confirmResubmit(QString what) {
  auto confirm = seams_.confirm;
  const QString message = roleProfilePageTexts(repository_->descriptor()).resubmitMessage.arg(what);
  co_return co_await confirm(QStringLiteral("ارسال دوباره برای بررسی"), message, QStringLiteral("تغییر بده"), false);
}

QCoro::Task<void> RoleProfilePage::setActive(bool value) {
  const RoleProfile p = shown();
  // Nothing is sent for a profile that is not approved, during a switch that is still running, or
  // for the value the profile already has.
  if (!p.approved || switching_ || value == p.active) {
    render();  // the switch goes back to what the profile says
    co_return;
  }
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 id = profile_.id;
  switching_ = true;
  render();
  // C++ does not allow co_await inside a catch block, so the exception is kept here and dealt with
  // after it. The other changes on this page do the same.
  std::exception_ptr failure;
  try {
    co_await repository->setActive(id, value);
  } catch (...) {
    failure = std::current_exception();
  }
  // The switch shows what the server holds, read back whatever the answer was.
  if (session) co_await session->reload();
  if (!self) co_return;
  if (failure) showAppToast(self, roleErrorText(failure), ToastType::error);
  // Cleared only after the read back, so a second tap in between is refused and cannot work from
  // the old value.
  self->switching_ = false;
  self->render();
}

QCoro::Task<void> RoleProfilePage::chooseProfile() {
  if (!session_) co_return;
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  auto pick = seams_.pickProfile;
  const QList<RoleProfile> profiles = session_->profiles();
  const RoleProfile current = shown();
  const std::optional<RoleProfile> picked = co_await pick(roleProfilePageTexts(repository_->descriptor()).switcherTitle, profiles, current);
  // Choosing the profile already shown changes nothing. Otherwise the session is told, and this
  // page's own profile_ stays as it was.
  if (!self || !session || !picked || picked->id == current.id) co_return;
  session->select(*picked);
}

QCoro::Task<void> RoleProfilePage::addPicture() {
  if (adding_) co_return;
  // Tested before the picker opens, so that nobody crops a picture that then has no place.
  if (pictures_.size() >= kRoleGalleryLimit) {
    showAppToast(this, kGalleryFull, ToastType::warning);
    co_return;
  }
  QPointer<RoleProfilePage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  auto pick = seams_.pickImage;
  const std::optional<AppCroppedImage> image = co_await pick(QStringLiteral("برش تصویر گالری"), false);
  // adding_ is set only after the pick, so two pickers can be open at once. The second test lets
  // the first to finish go on and drops the other.
  if (!self || !image || self->adding_) co_return;
  self->adding_ = true;
  self->render();
  std::exception_ptr failure;
  try {
    // Two calls: the upload returns an id, and only the second call ties that id to the profile's
    // gallery. A failure in either ends in the same message.
    const int pictureId = co_await repository->uploadPicture(image->bytes, image->name);
    co_await repository->addPicture(ownerId, pictureId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(self, QStringLiteral("افزودن تصویر انجام نشد: ") + roleErrorText(failure), ToastType::error);
  self->adding_ = false;
  self->render();
  // Whatever the answer, the gallery is what the server holds.
  co_await self->loadPictures();
}

QCoro::Task<void> RoleProfilePage::deletePicture(RolePicture picture) {
  // Deletions are tracked by picture id, so several pictures can be deleted at the same time while
  // a second request for the same one is refused.
  if (deleting_.contains(picture.id)) co_return;
  QPointer<RoleProfilePage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  auto confirm = seams_.confirm;
  const QString message = roleProfilePageTexts(repository->descriptor()).pictureDeleteMessage;
  const bool yes = co_await confirm(QStringLiteral("حذف تصویر"), message, QStringLiteral("حذف"), true);
  // The mark is not set while the question is open, so the same picture may have been confirmed
  // elsewhere in the meantime.
  if (!self || !yes || self->deleting_.contains(picture.id)) co_return;
  self->deleting_.insert(picture.id);
  // Rebuilds the gallery with this picture's delete dot disabled, since the mark is part of the
  // gallery key.
  self->render();
  std::exception_ptr failure;
  try {
    co_await repository->deletePicture(picture.id, ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(self, roleErrorText(failure), ToastType::error);
  self->deleting_.remove(picture.id);
  self->render();
  co_await self->loadPictures();
}

QCoro::Task<void> RoleProfilePage::deleteProfile() {
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  const std::shared_ptr<RoleRepository> repository = repository_;
  // Taken before the question, so the profile named in it is the one deleted, whatever the session
  // moves on to while the dialog is open.
  const RoleProfile p = shown();
  const QString label = roleProfilePageTexts(repository->descriptor()).deleteLabel;
  auto confirm = seams_.confirm;
  const bool yes = co_await confirm(label, roleProfileDeleteMessage(p.name), label, true);
  if (!self || !yes) co_return;
  std::exception_ptr failure;
  try {
    co_await repository->deleteProfile(p.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && self) showAppToast(self, roleErrorText(failure), ToastType::error);
  // The session then shows another profile, or the gate says there is none; after a failure it
  // shows what the server still holds.
  if (session) co_await session->reload();
}

QCoro::Task<void> RoleProfilePage::changeLocation() {
  // The button is marked busy only once both questions are answered, so this test is made again
  // after them.
  if (locationBusy_) co_return;
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  const std::shared_ptr<RoleRepository> repository = repository_;
  const RoleProfile p = shown();
  auto pickAddress = seams_.pickAddress;
  const std::optional<BrivelAddressPickResult> picked = co_await pickAddress(p.addressValue, p.latitude, p.longitude);
  if (!self || !picked) co_return;
  const bool yes = co_await self->confirmResubmit(QStringLiteral("نشانی و موقعیت"));
  if (!self || !yes || self->locationBusy_) co_return;
  self->locationBusy_ = true;
  self->render();
  // Sends only the changed values. x is the longitude and y the latitude: a pick at latitude 35.5
  // and longitude 51.25 is sent as x 51.25, y 35.5. Only 0 for both counts as no point; a single
  // zero is still sent.
  QJsonObject fields{{QStringLiteral("addressValue"), picked->address}};
  // A pick without a point keeps the stored one.
  if (picked->latitude != 0 || picked->longitude != 0)
    fields.insert(QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), picked->longitude}, {QStringLiteral("y"), picked->latitude}});
  std::exception_ptr failure;
  try {
    co_await repository->saveProfile(p, fields);
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the test on the page, so the session is up to date even if the page was closed
  // during the save. It also follows a failure, when the server may have stored the change after
  // all.
  if (session) co_await session->reload();
  if (!self) co_return;
  if (failure) showAppToast(self, roleErrorText(failure), ToastType::error);
  else showAppToast(self, QStringLiteral("موقعیت تغییر کرد."), ToastType::success);
  self->locationBusy_ = false;
  self->render();
}

QCoro::Task<void> RoleProfilePage::changeImage(bool banner) {
  // Banner and logo share this guard, so only one of them is ever in work. The guard is repeated
  // after each question, as the marks are set later.
  if (bannerBusy_ || logoBusy_) co_return;
  QPointer<RoleProfilePage> self(this);
  QPointer<RolePanelSession> session = session_;
  const std::shared_ptr<RoleRepository> repository = repository_;
  const RoleProfilePageTexts& texts = roleProfilePageTexts(repository->descriptor());
  auto pick = seams_.pickImage;
  // The second argument asks for a square crop: the logo is square, the banner landscape.
  const std::optional<AppCroppedImage> image = co_await pick(banner ? texts.bannerCropTitle : texts.logoCropTitle, !banner);
  if (!self || !image || self->bannerBusy_ || self->logoBusy_) co_return;
  const RoleProfile p = self->shown();
  // Decides between two ways. A profile that can store a single value is saved here, after a
  // warning that it will be checked again. Any other only has its picture uploaded; the id waits
  // in the session and the wizard is opened to complete the profile.
  const bool canSave = p.canSavePartially();
  if (canSave) {
    const bool yes = co_await self->confirmResubmit(banner ? QStringLiteral("بنر") : QStringLiteral("لوگو"));
    if (!self || !yes || self->bannerBusy_ || self->logoBusy_) co_return;
  }
  (banner ? self->bannerPreview_ : self->logoPreview_) = image->bytes;
  (banner ? self->bannerBusy_ : self->logoBusy_) = true;
  // Shows the picked picture in the hero at once, while the upload is still running.
  self->render();
  std::exception_ptr failure;
  try {
    const int pictureId = co_await repository->uploadPicture(image->bytes, image->name);
    if (canSave) {
      const QJsonObject fields{{banner ? QStringLiteral("backgroundPictureId") : QStringLiteral("pictureId"), pictureId}};
      co_await repository->saveProfile(p, fields);
    } else if (session) {
      // The profile cannot store one value yet: the wizard takes the picture over.
      std::optional<PendingRoleImages>& pending = session->pendingImages();
      // An entry already waiting is kept and added to, so setting one picture's id does not
      // discard the other's.
      if (!pending) pending = PendingRoleImages{};
      if (banner) {
        pending->backgroundPictureId = pictureId;
      } else {
        pending->pictureId = pictureId;
        // Only the logo's bytes go along; for a banner the id alone is handed over.
        pending->pictureBytes = image->bytes;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A save that may have reached the server is read back before the page says anything.
  if (canSave && session) co_await session->reload();
  if (!self) co_return;
  // A failure takes the preview away, so the hero returns to the stored picture. After a success
  // the preview stays and the hero goes on drawing the picked bytes.
  if (failure) {
    (banner ? self->bannerPreview_ : self->logoPreview_).reset();
    showAppToast(self, QStringLiteral("بارگذاری انجام نشد: ") + roleErrorText(failure), ToastType::error);
  } else if (canSave) {
    showAppToast(self, banner ? QStringLiteral("بنر تغییر کرد.") : QStringLiteral("لوگو تغییر کرد."), ToastType::success);
  } else {
    showAppToast(self, texts.incompleteToast, ToastType::info);
    // The busy mark stays set while the wizard is open, so no other picture can be picked
    // underneath it.
    const bool saved = co_await self->edit(1);
    if (!self) co_return;
    // Leaving the wizard without saving gives the picture up: the waiting ids and both previews
    // are dropped, so a later visit does not pick them up.
    if (!saved) {
      if (session) session->pendingImages().reset();
      self->bannerPreview_.reset();
      self->logoPreview_.reset();
    }
  }
  // Clearing both is right for either picture, as the guard above lets only one be set at a time.
  self->bannerBusy_ = false;
  self->logoBusy_ = false;
  self->render();
}

// --- Rendering -------------------------------------------------------------------------------

void RoleProfilePage::fill(QWidget* holder, QWidget* content) {
  // Valid because the constructor gives each holder its layout through columnOf.
  auto* layout = static_cast<QVBoxLayout*>(holder->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // Gone from the screen now; deleted once the event that may have built it is over.
      old->hide();
      old->deleteLater();
    }
    // takeAt passes the layout item to the caller. Deleting it does not delete the widget, which
    // is dealt with above.
    delete item;
  }
  if (content) layout->addWidget(content);
  // Null content hides the whole holder, which is how the notice and the profile switcher
  // disappear when they do not apply.
  holder->setVisible(content != nullptr);
}

QWidget* RoleProfilePage::sections(const RoleProfile& p) {
  const RolePanelDescriptor& d = repository_->descriptor();
  const RoleProfilePageTexts& texts = roleProfilePageTexts(d);
  QPointer<RoleProfilePage> self(this);
  // The step serves as the wizard step to open and as the end of the object name: 0 information, 1
  // place, 2 method, 3 rules. The stretch after the button keeps it from growing to the card's
  // width.
  const auto editButton = [self](const QString& label, int step) {
    auto* button = new AppButton(label, AppButtonVariant::secondary, AppButtonSize::small);
    button->setObjectName(QStringLiteral("roleProfileEdit") + QString::number(step));
    button->setIcon(AppIcon::edit);
    // The button is the context of the connection, so it ends when a render deletes the button.
    connect(button, &AppButton::pressed, button, [self, step] {
      if (self) self->edit(step);
    });
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(button);
    line->addStretch(1);
    return row;
  };
  const auto section = [](const QString& title, const QString& subtitle, AppIcon icon, QList<QWidget*> parts, const char* name) {
    auto* body = new QWidget;
    auto* column = columnOf(body, AppSpacing::sm);
    for (QWidget* part : parts) column->addWidget(part);
    auto* s = new SettingsSection(title, subtitle, icon, body, AppColors::brand);
    s->setObjectName(QLatin1String(name));
    return s;
  };
  const auto chipsOf = [](const QStringList& labels, AdaptiveColor color) {
    auto* flow = new AppFlow(8);
    for (const QString& label : labels) {
      auto* chip = new AppInfoChip(AppIcon::check, label, color);
      chip->setObjectName(QStringLiteral("roleProfileChip"));
      flow->add(chip);
    }
    return flow;
  };

  QList<QWidget*> info{detailRow(QStringLiteral("نام"), p.name)};
  // Shown only for a role whose descriptor has centre types, and then only if the profile names at
  // least one.
  if (d.centreTypes && !p.typeIds.isEmpty()) info.append(detailRow(QStringLiteral("نوع مرکز"), roleCentreTypesText(p.typeIds)));
  info.append(detailRow(QStringLiteral("تماس"), p.phone));
  if (!p.summary.trimmed().isEmpty()) info.append(detailRow(QStringLiteral("معرفی کوتاه"), p.summary));
  if (!p.description.trimmed().isEmpty()) info.append(detailRow(QStringLiteral("توضیحات"), p.description));
  info.append(editButton(QStringLiteral("ویرایش"), 0));

  // Both coordinates are needed. The chip's text and colour and the button's wording follow from
  // this one value, so they cannot disagree.
  const bool point = p.latitude && p.longitude;
  auto* pointChip = new AppInfoChip(AppIcon::mapPin, point ? QStringLiteral("موقعیت روی نقشه ثبت شده") : QStringLiteral("موقعیت روی نقشه ثبت نشده"),
                                    point ? AppColors::success : AppColors::warning);
  pointChip->setObjectName(QStringLiteral("roleProfilePointChip"));
  auto* pointChipRow = new QWidget;
  auto* pointLine = new QHBoxLayout(pointChipRow);
  pointLine->setContentsMargins(0, 0, 0, 0);
  pointLine->addWidget(pointChip);
  pointLine->addStretch(1);
  auto* locate = new AppButton(point ? QStringLiteral("تغییر موقعیت روی نقشه") : QStringLiteral("انتخاب موقعیت روی نقشه"), AppButtonVariant::secondary,
                               AppButtonSize::medium);
  locate->setObjectName(QStringLiteral("roleProfileLocate"));
  locate->setIcon(AppIcon::mapPin);
  // Read when the button is built, so changeLocation has to render after each change of the mark
  // for the loading state to come and go.
  locate->setLoading(locationBusy_);
  connect(locate, &AppButton::pressed, locate, [self] {
    if (self) self->changeLocation();
  });
  auto* locateRow = new QWidget;
  auto* locateLine = new QHBoxLayout(locateRow);
  locateLine->setContentsMargins(0, 0, 0, 0);
  locateLine->addWidget(locate);
  locateLine->addStretch(1);
  QList<QWidget*> place{detailRow(QStringLiteral("شهر"), dashWhenEmpty(p.cityName)), detailRow(QStringLiteral("نشانی"), dashWhenEmpty(p.addressValue)),
                        pointChipRow, locateRow, editButton(QStringLiteral("ویرایش استان و شهر"), 1)};

  QList<QWidget*> method;
  const QStringList chips = roleProfileChips(p);
  if (!chips.isEmpty()) method.append(chipsOf(chips, AppColors::brand));
  method.append(detailRow(QStringLiteral("حداکثر حیوان همزمان"), faNumber(double(p.maxConcurrentPets))));
  method.append(editButton(QStringLiteral("ویرایش"), 2));

  QList<QWidget*> rules{detailRow(QStringLiteral("قوانین"), dashWhenEmpty(p.regulations))};
  for (const RoleTextRow& row : roleProfileLinkRows(p)) rules.append(detailRow(row.label, row.value));
  rules.append(editButton(QStringLiteral("ویرایش"), 3));

  QList<QWidget*> cards{section(QStringLiteral("اطلاعات و تماس"), texts.infoSubtitle, AppIcon::user, info, "roleProfileInfo"),
                        section(QStringLiteral("نشانی و موقعیت"), QStringLiteral("مشتری با همین موقعیت شما را روی نقشه پیدا می‌کند"), AppIcon::mapPin, place,
                                "roleProfilePlace"),
                        section(QStringLiteral("روش خدمت و امکانات"), QStringLiteral("کجا و چطور خدمت می‌دهید"), roleProfileIcon(d), method, "roleProfileMethod"),
                        section(QStringLiteral("قوانین و پیوندها"), QStringLiteral("قوانین مرکز، مجوز، سال تأسیس و شبکه‌های اجتماعی"), AppIcon::document, rules,
                                "roleProfileRules")};
  auto* grid = new AppCardGrid(cards, 12);
  grid->setObjectName(QStringLiteral("roleProfileSections"));
  return grid;
}

// Builds rows that can only be read: three that are there for every profile and a commission row
// only when there is a text for it.
QWidget* RoleProfilePage::statuses(const RoleProfile& p) {
  auto* body = new QWidget;
  auto* column = columnOf(body, AppSpacing::sm);
  const auto row = [column](AppIcon icon, const QString& label, const QString& hint, const QString& value, AdaptiveColor color) {
    auto* r = new SettingsReadOnlyRow(icon, label, hint, value, color);
    r->setObjectName(QStringLiteral("roleStatusRow"));
    // Joins label and value, so that assistive technology reads the state together with what it
    // belongs to.
    r->setAccessibleName(label + QStringLiteral(": ") + value);
    column->addWidget(r);
  };
  row(AppIcon::shield, QStringLiteral("تأیید مدیر"), QStringLiteral("بعد از هر ویرایش دوباره بررسی می‌شود"),
      p.approved ? QStringLiteral("تأیید شده") : QStringLiteral("در انتظار"), p.approved ? AppColors::success : AppColors::warning);
  row(AppIcon::eye, QStringLiteral("نمایش در سایت"), QStringLiteral("دیده‌شدن در سایت و جست‌وجوی مشتری"),
      p.showToSite() ? QStringLiteral("نمایش داده می‌شود") : QStringLiteral("نمایش داده نمی‌شود"), p.showToSite() ? AppColors::success : AppColors::textMuted);
  row(AppIcon::document, QStringLiteral("مجوز"), QStringLiteral("تأیید مجوز فعالیت"),
      p.licenseApproved() ? QStringLiteral("تأیید شده") : QStringLiteral("تأیید نشده"), p.licenseApproved() ? AppColors::success : AppColors::textMuted);
  if (const QString commission = roleCommissionText(p); !commission.isEmpty())
    row(AppIcon::percent, QStringLiteral("کمیسیون بریول"), QStringLiteral("سهم بریول از هر رزرو"), commission, AppColors::brand);
  auto* section = new SettingsSection(QStringLiteral("وضعیت‌ها"), QStringLiteral("فقط مدیر بریول این موارد را تغییر می‌دهد"), AppIcon::info, body,
                                      AppColors::warning);
  section->setObjectName(QStringLiteral("roleProfileStatuses"));
  return section;
}

QWidget* RoleProfilePage::gallery() {
  QPointer<RoleProfilePage> self(this);
  auto* flow = new AppFlow(8);
  flow->setObjectName(QStringLiteral("roleGallery"));
  // The add tile comes first, so it keeps its place however many pictures follow.
  flow->add(new RoleGalleryAddTile(adding_, [self] {
    if (self) self->addPicture();
  }));
  // Each delete callback holds its own copy of the picture, because pictures_ may be replaced by a
  // later load before the dot is tapped.
  for (const RolePicture& picture : pictures_)
    flow->add(new RoleGalleryThumb(picture, deleting_.contains(picture.id), [self, picture] {
      if (self) self->deletePicture(picture);
    }));
  auto* section = new SettingsSection(QStringLiteral("گالری تصاویر"), roleGallerySubtitle(repository_->descriptor(), int(pictures_.size())), AppIcon::image,
                                      flow, AppColors::brand);
  section->setObjectName(QStringLiteral("roleProfileGallery"));
  return section;
}

void RoleProfilePage::render() {
  // One copy serves the whole render, so all blocks show the same state of the profile.
  const RoleProfile p = shown();
  const RolePanelDescriptor& d = repository_->descriptor();
  const RoleProfilePageTexts& texts = roleProfilePageTexts(d);
  QPointer<RoleProfilePage> self(this);

  RoleHeroArgs hero{p, bannerPreview_, logoPreview_, bannerBusy_, logoBusy_, [self] {
                      if (self) self->changeImage(true);
                    },
                    [self] {
                      if (self) self->changeImage(false);
                    }};
  hero_ = new RoleProfileHero(std::move(hero));
  // fill drops the old hero only after the new one is built, so hero_ already points at the one
  // that stays.
  fill(holders_[0], hero_);

  if (!p.approved) {
    QStringList lines{texts.noticeLine};
    // The approval note adds a second line only when it holds more than spaces.
    if (!p.activationValue.trimmed().isEmpty()) lines.append(p.activationValue);
    auto* notice = new AppNotice(AppIcon::clock, AppColors::warning, QStringLiteral("در انتظار تأیید مدیر بریول"), lines);
    notice->setObjectName(QStringLiteral("roleProfileNotice"));
    fill(holders_[1], notice);
  } else {
    fill(holders_[1], nullptr);
  }

  const QString off = p.approved ? QStringLiteral("غیرفعال؛ مشتری نمی‌بیند") : QStringLiteral("بعد از تأیید مدیر قابل فعال‌سازی است");
  switch_ = new AppSwitchTile(QStringLiteral("نمایش و رزرو برای مشتری"), p.active, QStringLiteral("فعال؛ مشتری‌ها می‌توانند رزرو کنند"), off);
  switch_->setObjectName(QStringLiteral("roleProfileSwitch"));
  // A tap flips the tile before setActive decides. Where the change is refused or fails, the next
  // render replaces the tile with one built from the profile.
  connect(switch_, &AppSwitchTile::changed, this, [self](bool value) {
    if (self) self->setActive(value);
  });
  auto* switchCard = new AppCard(switch_, AppCardArgs{.borderColor = p.active ? std::optional<AdaptiveColor>(AppColors::success) : std::nullopt});
  switchCard->setObjectName(QStringLiteral("roleProfileSwitchCard"));
  fill(holders_[2], switchCard);

  // A single profile leaves nothing to switch to, so the field needs at least two.
  if (session_ && session_->profiles().size() >= 2) {
    auto* field = new AppPickerField(AppPickerFieldArgs{.label = texts.switcherLabel, .placeholder = texts.switcherTitle, .value = p.name});
    field->setObjectName(QStringLiteral("roleProfileSwitcher"));
    connect(field, &AppPickerField::tapped, this, [self] {
      if (self) self->chooseProfile();
    });
    fill(holders_[3], field);
  } else {
    fill(holders_[3], nullptr);
  }

  fill(holders_[4], sections(p));
  fill(holders_[5], statuses(p));
  // The thumbnails are kept while the gallery and its marks stay, so a render reads no picture again.
  QStringList galleryKey{QString::number(adding_)};
  // Each picture adds its id, a dash while it is being deleted, and its address: picture 7 at
  // "a.jpg" gives "7a.jpg", or "7-a.jpg" during deletion. The running upload is the first entry.
  // Anything new that the gallery should show must enter this key, or it will not be redrawn.
  for (const RolePicture& picture : pictures_)
    galleryKey.append(QString::number(picture.id) + (deleting_.contains(picture.id) ? QStringLiteral("-") : QString()) + picture.url);
  if (galleryKey != galleryKey_ || holders_[6]->isHidden()) {
    galleryKey_ = galleryKey;
    fill(holders_[6], gallery());
  }

  auto* remove = new AppButton(texts.deleteLabel, AppButtonVariant::destructiveSecondary, AppButtonSize::medium);
  remove->setObjectName(QStringLiteral("roleProfileDelete"));
  connect(remove, &AppButton::pressed, remove, [self] {
    if (self) self->deleteProfile();
  });
  auto* removeRow = new QWidget;
  auto* line = new QHBoxLayout(removeRow);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(remove);
  line->addStretch(1);
  fill(holders_[7], removeRow);
  // Emitted last, when all the holders and the hero_ and switch_ pointers belong to the new
  // render.
  Q_EMIT rendered();
}

}  // namespace brivel
