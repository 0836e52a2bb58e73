/*
 * Builds the hub's role tiles and lays them out in a grid. The grid derives a column count from
 * its width, makes one tile per choice, in row form for a single column and compact form for
 * several, and turns a tap into entered with that choice. A tile combines an avatar, whose
 * pictures come over the network through a shared cache, with a corner icon and an inbox badge
 * that can change without a rebuild. A tile's form is fixed when it is made, so the grid rebuilds
 * when its width crosses between one column and several.
 */
#include "app/features/auth/presentation/widgets/role_tile.h"

#include <QHBoxLayout>
#include <QHash>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/motion/animated_counter.h"
#include "app/core/motion/pop_in.h"
#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kColumnWidth = 280;
constexpr int kGap = 12;
constexpr int kMaxColumns = 4;
constexpr int kCornerIcon = 30;
constexpr int kCornerInset = 12;

// These kinds get more room in compact form: up to three text lines instead of one, and a card 220
// high instead of 172.
bool isTall(const RoleChoice& c) { return c.kind == RoleKind::acting || c.kind == RoleKind::staff; }

// Pictures already fetched in this run, by address.
QHash<QString, QImage>& pictureCache() {
  // Shared by the avatars without a lock, so it has to stay on the GUI thread. The code here
  // doesn't drop entries.
  static QHash<QString, QImage> cache;
  return cache;
}

// Lies over the card outside its layout, so RoleTile::resizeEvent has to place it. It is
// transparent to the mouse so that a tap on it reaches the card.
class KindIcon : public QWidget {
 public:
  KindIcon(const RoleChoice& choice, QWidget* parent) : QWidget(parent), icon_(roleGlyph(choice.kind)), accent_(choice.accent) {
    setFixedSize(kCornerIcon, kCornerIcon);
    setToolTip(choice.kindLabel);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(accent_.withOpacity(0.35).resolved(), 1));
    p.setBrush(accent_.withOpacity(0.14).resolved());
    p.drawRoundedRect(box, 9, 9);
    const qreal side = 17;
    paintAppIcon(p, icon_, QRectF((width() - side) / 2, (height() - side) / 2, side, side), accent_.resolved(), 1.7);
  }

 private:
  AppIcon icon_;
  AdaptiveColor accent_;
};

// Compares the whole status text, including the zero-width non-joiner in the second one; other
// wording gets the info colour.
AdaptiveColor summaryColor(const NotificationRoleSummary& s) {
  if (s.status == QStringLiteral("در انتظار")) return AppColors::warning;
  if (s.status == QStringLiteral("پرداخت\u200cشده")) return AppColors::success;
  return AppColors::info;
}

// White on a dark fill and near-black on a light one, judged by what the fill resolves to at the
// time of the call.
AdaptiveColor pillText(const AdaptiveColor& fill) {
  return isEstimatedDark(fill.resolved()) ? AdaptiveColor::fixed(0xFFFFFFFF) : AdaptiveColor::fixed(0xFF0B1F33);
}

class InboxPill : public QWidget {
 public:
  InboxPill(const NotificationRoleSummary& summary, QWidget* parent) : QWidget(parent), color_(summaryColor(summary)) {
    setObjectName(QStringLiteral("roleInboxBadge"));
    setToolTip(summary.label());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::sm, 1, AppSpacing::sm, 1);
    counter_ = new AnimatedCounter(summary.count, [](qint64 v) { return formatPersianNumber(double(v)); },
                                   AppTextStyles::size11.c(pillText(color_)), this);
    layout->addWidget(counter_);
    setMinimumHeight(20);
  }

  // A new count runs up from the old one; the pill itself stays.
  void setSummary(const NotificationRoleSummary& summary) {
    setToolTip(summary.label());
    const AdaptiveColor color = summaryColor(summary);
    if (!(color == color_)) {
      color_ = color;
      counter_->setTextStyle(AppTextStyles::size11.c(pillText(color_)));
      update();
    }
    counter_->setValue(summary.count);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_.resolved());
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }

 private:
  AdaptiveColor color_;
  AnimatedCounter* counter_;
};

// A text centred by its layout: two pixels of slack so rounding never cuts a word that fits.
class CentredText : public AppText {
 public:
  using AppText::AppText;
  QSize sizeHint() const override { return AppText::sizeHint() + QSize(2, 0); }
};

AppText* label(const QString& text, AppTextStyle style, int lines, Qt::Alignment align, QWidget* parent) {
  auto* t = align & Qt::AlignHCenter ? new CentredText(text, style, lines, parent) : new AppText(text, style, lines, parent);
  t->setAlignment(align);
  return t;
}

// Both builders call this after checking pending, so a rejected choice shows its status here when
// pending is set too. The prefix lets the compact form put the branch into the same badge.
StatusBadge* reviewBadge(const RoleChoice& c, const QString& prefix, QWidget* parent) {
  const QString status = c.rejected ? QStringLiteral("رد شده") : QStringLiteral("در حال بررسی");
  auto* badge = new StatusBadge(prefix + status, c.rejected ? AppColors::danger : AppColors::warning, {}, parent);
  badge->setObjectName(QStringLiteral("roleStatusBadge"));
  return badge;
}

}  // namespace

QString branchLabel(int branch) { return QStringLiteral("شعبه ") + formatPersianNumber(double(branch)); }

AppIcon roleGlyph(RoleKind kind) {
  switch (kind) {
    case RoleKind::store: return AppIcon::store;
    case RoleKind::centre: return AppIcon::dashboard;
    case RoleKind::pansion: return AppIcon::home;
    case RoleKind::groomer: return AppIcon::paw;
    case RoleKind::coach: return AppIcon::star;
    case RoleKind::school: return AppIcon::document;
    case RoleKind::clinic: return AppIcon::heart;
    case RoleKind::staff: return AppIcon::users;
    case RoleKind::driver: return AppIcon::car;
    case RoleKind::acting: return AppIcon::shield;
  }
  return AppIcon::user;
}

// Takes the columns that fit, capped at four and at the number of tiles, and at least one because
// callers divide and step by the result. Gaps aren't counted: a width of 840 gives 840 / 280 = 3
// columns, though the tiles then come out 272 wide. Two choices at that width get two columns.
int roleGridColumns(int width, int count) {
  const int fit = std::max(1, width / kColumnWidth);
  return std::max(1, std::min({fit, kMaxColumns, std::max(1, count)}));
}

// Gaps lie between columns, so there is one fewer than columns: at 900 with 3 columns, (900 - 24)
// / 3 = 292.
qreal roleTileWidth(int width, int columns) { return (width - kGap * (columns - 1)) / qreal(columns); }

// --- Avatar -------------------------------------------------------------------------------------

RoleAvatar::RoleAvatar(const RoleChoice& choice, int size, QWidget* parent) : QWidget(parent), choice_(choice), size_(size) {
  setObjectName(QStringLiteral("roleAvatar"));
  // Two images make a double avatar and further ones are ignored; imageUrl counts when the list is
  // empty. With no address at all, urls_ stays empty and one circle with the kind's glyph is
  // painted.
  if (choice.images.size() >= 2) urls_ = choice.images.mid(0, 2);
  else if (!choice.images.isEmpty()) urls_ = {choice.images.first()};
  else if (choice.imageUrl) urls_ = {*choice.imageUrl};
  // Sized before fetch(), which writes into its slot at once when the picture is cached.
  pictures_.resize(urls_.size());
  for (int i = 0; i < urls_.size(); ++i) fetch(i, urls_[i]);
  setFixedSize(sizeHint());
}

// Two circles overlap, so they need 1.55 times the size and not twice: 48 gives 74.4, rounded up
// to 75.
QSize RoleAvatar::sizeHint() const { return {urls_.size() >= 2 ? int(std::ceil(size_ * 1.55)) : size_, size_}; }

void RoleAvatar::fetch(int index, const QString& url) {
  if (pictureCache().contains(url)) {
    pictures_[index] = pictureCache().value(url);
    return;
  }
  QNetworkReply* reply = sharedGet(QNetworkRequest(QUrl(url)));
  QPointer<RoleAvatar> self(this);
  // The reply is its own context, so the answer is handled even when the avatar is gone: the
  // picture still reaches the cache, and self is checked before the widget is touched. A failed or
  // undecodable answer isn't cached, so the glyph stays and a later avatar asks again.
  QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply, index, url] {
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    if (!image.isNull()) pictureCache().insert(url, image);
    if (!self) return;
    self->pictures_[index] = image;
    self->update();
  });
}

void RoleAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int count = std::max<int>(1, int(urls_.size()));
  // The second circle sits 0.55 × size further along the reading direction, under the first.
  for (int i = count - 1; i >= 0; --i) {
    // At size 48 the shift is 26.4. In right-to-left the first circle starts at 75 - 48 = 27 and
    // the second at 0.6, so both stay inside the widget.
    const qreal shift = i * size_ * 0.55;
    const qreal x = rtl ? width() - size_ - shift : shift;
    const QRectF circle(x + 1, 1, size_ - 2, size_ - 2);
    p.setPen(QPen(AppColors::surface.resolved(), 2));
    p.setBrush(choice_.accent.resolved());
    p.drawEllipse(circle);
    const QImage picture = i < pictures_.size() ? pictures_[i] : QImage();
    if (!picture.isNull()) {
      QPainterPath clip;
      clip.addEllipse(circle.adjusted(1, 1, -1, -1));
      p.save();
      p.setClipPath(clip);
      // Scaled to cover the circle, not to fit in it: at size 48 the circle is 46 wide, a 200 ×
      // 100 picture becomes 92 × 46, and the clip cuts 23 from either side.
      const QSize scaled = picture.size().scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding);
      const QRectF target(circle.center().x() - scaled.width() / 2.0, circle.center().y() - scaled.height() / 2.0, scaled.width(), scaled.height());
      p.drawImage(target, picture);
      p.restore();
    } else {
      const qreal glyph = size_ * 0.42;
      paintAppIcon(p, roleGlyph(choice_.kind), QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                   QColor(Qt::white), kAppIconStroke * glyph / 20.0);
    }
  }
}

// --- Tile ---------------------------------------------------------------------------------------

RoleTile::RoleTile(const RoleChoice& choice, bool compact, std::optional<NotificationRoleSummary> summary, QWidget* parent)
    : QWidget(parent), choice_(choice), compact_(compact) {
  setObjectName(QStringLiteral("roleTile"));
  AppCardArgs args;
  args.tappable = true;
  args.borderColor = choice.accent.withOpacity(0.45);
  args.style.padding = compact ? QMargins(AppSpacing::md, AppSpacing::lg, AppSpacing::md, AppSpacing::md)
                               : QMargins(AppSpacing::lg + kCornerIcon + AppSpacing::sm, AppSpacing::md, AppSpacing::lg, AppSpacing::md);  // the corner icon's side
  card_ = new AppCard(compact ? buildCompact() : buildRow(), args, this);
  connect(card_, &AppCard::tapped, this, &RoleTile::tapped);
  auto* layout = new QVBoxLayout(this);
  // The top margin leaves a strip above the card for the inbox badge, which sits at the tile's
  // upper edge.
  layout->setContentsMargins(0, kBadgeOverlap, 0, 0);
  layout->addWidget(card_, 0, Qt::AlignTop);
  if (compact) card_->setFixedHeight(isTall(choice) ? 220 : 172);

  kindIcon_ = new KindIcon(choice, card_);
  // Comes last, since the badge's position is read from card_.
  setSummary(summary);
}

// An existing badge is updated in place, so the count runs on from the old value instead of
// popping in again; nullopt removes the badge and clears both pointers.
void RoleTile::setSummary(const std::optional<NotificationRoleSummary>& summary) {
  if (!summary) {
    delete badge_;
    badge_ = nullptr;
    pill_ = nullptr;
    return;
  }
  if (badge_) {
    static_cast<InboxPill*>(pill_)->setSummary(*summary);
    badge_->setToolTip(summary->label());
  } else {
    auto* pill = new InboxPill(*summary, nullptr);
    pill_ = pill;
    badge_ = new PopIn(pill, this);
    badge_->setToolTip(summary->label());
    badge_->show();
  }
  // The badge is outside the layout, so its size, which follows the text, its position and its
  // place on top are set by hand, here and in resizeEvent.
  badge_->adjustSize();
  badge_->move(card_->geometry().left() + AppSpacing::xs, 0);
  badge_->raise();
}

// The single-column form. Branch and review status are two separate badges here, and a branch of 0
// shows none.
QWidget* RoleTile::buildRow() {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new RoleAvatar(choice_, 48, body), 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout;
  text->setSpacing(AppSpacing::xxs);
  text->addWidget(label(choice_.title, AppTextStyles::size14.c(AppColors::textPrimary), 1, Qt::AlignLeading, body));
  auto* kindRow = new QHBoxLayout;
  kindRow->setSpacing(AppSpacing::sm);
  kindRow->addWidget(label(choice_.kindLabel, AppTextStyles::size12.c(AppColors::textSecondary), 1, Qt::AlignLeading, body), 1);
  if (choice_.branch > 0) kindRow->addWidget(new StatusBadge(branchLabel(choice_.branch), choice_.accent, {}, body));
  text->addLayout(kindRow);
  if (choice_.pending) {
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(reviewBadge(choice_, QString(), body));
    statusRow->addStretch();
    text->addLayout(statusRow);
  }
  row->addLayout(text, 1);
  return body;
}

QWidget* RoleTile::buildCompact() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::xs);
  column->addWidget(new RoleAvatar(choice_, 64, body), 0, Qt::AlignHCenter);
  column->addSpacing(AppSpacing::xs);
  const int lines = isTall(choice_) ? 3 : 1;
  // Centred by the layout: a text as wide as it needs, at most the tile's width.
  column->addWidget(label(choice_.title, AppTextStyles::size14.c(AppColors::textPrimary), lines, Qt::AlignHCenter, body), 0, Qt::AlignHCenter);
  column->addWidget(label(choice_.kindLabel, AppTextStyles::size12.c(AppColors::textSecondary), lines, Qt::AlignHCenter, body), 0, Qt::AlignHCenter);
  QWidget* badge = nullptr;
  // The compact form has room for one badge: a pending choice of branch 2 gives "شعبه ۲ · در حال
  // بررسی", one that isn't pending gives the branch alone.
  if (choice_.pending) badge = reviewBadge(choice_, choice_.branch > 0 ? branchLabel(choice_.branch) + QStringLiteral(" · ") : QString(), body);
  else if (choice_.branch > 0) badge = new StatusBadge(branchLabel(choice_.branch), choice_.accent, {}, body);
  if (badge) column->addWidget(badge, 0, Qt::AlignHCenter);
  column->addStretch();
  return body;
}

// Qt passes the resize to the layout first, so the card's geometry is already the new one. The
// icon is a child of the card and moves in its coordinates: on a compact card 280 wide, x is 280 -
// 12 - 30 = 238. The badge is a child of the tile and therefore adds c.left().
void RoleTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect c = card_->geometry();
  // Row form: the left edge; compact form: the right edge.
  const int x = compact_ ? c.width() - kCornerInset - kCornerIcon : kCornerInset;
  kindIcon_->move(x, kCornerInset);
  kindIcon_->raise();
  if (badge_) {
    badge_->adjustSize();
    badge_->move(c.left() + AppSpacing::xs, 0);
    badge_->raise();
  }
}

// --- Grid ---------------------------------------------------------------------------------------

RoleTileGrid::RoleTileGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleTileGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Replaces the tiles altogether; when just the counts have changed, updateSummaries() keeps them
// and lets the badges animate.
void RoleTileGrid::setChoices(QList<RoleChoice> choices, SummaryOf summaryOf) {
  choices_ = std::move(choices);
  summaryOf_ = std::move(summaryOf);
  rebuild(roleGridColumns(std::max(1, width()), int(choices_.size())));
}

void RoleTileGrid::updateSummaries(SummaryOf summaryOf) {
  summaryOf_ = std::move(summaryOf);
  for (RoleTile* tile : tiles_) {
    const RoleChoice& choice = tile->choice();
    // summaryOf_ may be empty and is asked just for choices with an audience; the others end up
    // without a badge.
    tile->setSummary(choice.audience && summaryOf_ ? summaryOf_(choice) : std::nullopt);
  }
}

void RoleTileGrid::rebuild(int columns) {
  qDeleteAll(tiles_);
  tiles_.clear();
  columns_ = columns;
  const bool compact = columns > 1;
  for (const RoleChoice& choice : choices_) {
    auto* tile = new RoleTile(choice, compact, choice.audience && summaryOf_ ? summaryOf_(choice) : std::nullopt, this);
    tile->setObjectName(QStringLiteral("roleTile:") + choice.key());
    connect(tile, &RoleTile::tapped, this, [this, choice] { Q_EMIT entered(choice); });
    // Needed because a child added to a parent already on screen stays hidden until it is shown.
    tile->show();
    tiles_.append(tile);
  }
  place();
  updateGeometry();
}

// Measuring and placing share this routine, so heightForWidth() and place() can't disagree; apply
// decides whether tiles move. The first inner loop finds the row's tallest tile, the second gives
// that height to the whole row. Five tiles at a width of 900 make rows of 3 and 2; with rows 180
// high, y ends at 384 and dropping the last gap gives 372.
int RoleTileGrid::layoutHeight(int width, bool apply) const {
  if (tiles_.isEmpty()) return 0;
  const int columns = roleGridColumns(width, int(tiles_.size()));
  const qreal tileWidth = roleTileWidth(width, columns);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int y = 0;
  for (int start = 0; start < tiles_.size(); start += columns) {
    int rowHeight = 0;
    for (int i = start; i < std::min<int>(start + columns, int(tiles_.size())); ++i) {
      RoleTile* tile = tiles_[i];
      const int h = tile->hasHeightForWidth() ? tile->heightForWidth(int(tileWidth)) : tile->sizeHint().height();
      rowHeight = std::max(rowHeight, h);
    }
    for (int i = start; i < std::min<int>(start + columns, int(tiles_.size())); ++i) {
      const int column = i - start;
      const qreal left = column * (tileWidth + kGap);
      // Mirrors the column for right-to-left: with tiles 292 wide in 900, the first one lands at
      // 900 - 0 - 292 = 608. Rounding waits until setGeometry, so fractions don't add up across
      // columns.
      const qreal x = rtl ? width - left - tileWidth : left;
      if (apply) tiles_[i]->setGeometry(QRect(int(std::round(x)), y, int(std::round(tileWidth)), rowHeight));
    }
    y += rowHeight + kGap;
  }
  return y - kGap;
}

int RoleTileGrid::heightForWidth(int width) const { return layoutHeight(width, false); }

// Before the grid has a real width, the height is worked out for 280, which means one column.
QSize RoleTileGrid::sizeHint() const { return {kColumnWidth, layoutHeight(std::max(width(), kColumnWidth), false)}; }

void RoleTileGrid::place() { layoutHeight(width(), true); }

void RoleTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = roleGridColumns(event->size().width(), int(choices_.size()));
  // Between two and four columns the tiles are just moved, keeping their badges and pictures;
  // crossing to or from one column needs the other form and so new tiles.
  if ((columns > 1) != (columns_ > 1)) rebuild(columns);
  columns_ = columns;
  place();
  // Reserves the height of the rows at this width, so a parent layout can't squash them.
  setMinimumHeight(heightForWidth(event->size().width()));
}

}  // namespace brivel
