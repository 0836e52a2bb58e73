/*
 * Draws the building blocks of the role wizards: labels, pictures, person cards, the duration
 * grid, the package picture box, payment tiles, review blocks, and catalogue and package tiles.
 * The widgets are filled from plain values in their constructors and report taps through signals,
 * leaving the decision to the owner; the picture box and the payment tiles also take new values
 * later. Pictures come from the shared VenuePictureCache: a known one is used at once, any other
 * is fetched by a coroutine that checks that its widget still exists before storing the result.
 * Helpers at the top supply the common layout, card and image fitting.
 */
#include "app/features/role_panel/presentation/role_wizard_parts.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {
namespace {

constexpr AppTextStyle kLine{10, QFont::Light, 1.5, std::nullopt};
constexpr int kImageBoxHeight = 180;

const QString kToman = QStringLiteral("تومان");

// An address of blanks counts as none, so no widget asks the cache for it. A real address is
// passed on untrimmed.
std::optional<QString> given(const std::optional<QString>& url) {
  if (!url || url->trimmed().isEmpty()) return std::nullopt;
  return url;
}

// Paints `image` into `box`: filling it (cover) or whole inside it (contain).
void drawFitted(QPainter& p, const QImage& image, const QRectF& box, bool cover) {
  // A 400x200 image in a 100x100 box becomes 200x100 when covering, 50 over on either side, and
  // 100x50 when contained, with 25 free above and below. Covering paints outside the box, so the
  // caller has to set a clip first.
  const QSizeF s = QSizeF(image.size()).scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()), image);
}

QVBoxLayout* column(QWidget* owner, int spacing) {
  auto* layout = new QVBoxLayout(owner);
  // Margins are cleared because a new layout otherwise takes them from the style, and the cards
  // bring their own padding.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Holds a card that fills it, the way every tile here is laid out.
AppCard* cardIn(QWidget* owner, QWidget* content, bool tappable) {
  auto* card = new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12)}, .tappable = tappable});
  column(owner, 0)->addWidget(card);
  return card;
}

// The round mark of a person card: a success-filled tick when chosen, an outline ring otherwise.
class PickMark : public QWidget {
 public:
  explicit PickMark(bool on) : on_(on) { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring's pen is 1.5 wide and reaches 0.75 beyond its path, so an inset of 1 keeps it from
    // being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (on_) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(AppColors::success));
      p.drawEllipse(box);
      // A 16 pixel tick centred in 24: (24 - 16) / 2 = 4.
      paintAppIcon(p, AppIcon::check, QRectF(4, 4, 16, 16), Qt::white);
    } else {
      p.setPen(QPen(QColor(AppColors::outline), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(box);
    }
  }

 private:
  bool on_;
};

}  // namespace

// Not the same choice as the shell menu's services icon: here a groomer gets the paw and a clinic
// the heart. Changing one table leaves the other as it is.
AppIcon roleServiceIcon(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::coach: return AppIcon::school;
    case RolePanelRole::groomer: return AppIcon::paw;
    case RolePanelRole::clinic: break;
  }
  return AppIcon::heart;
}

// --- Labels -------------------------------------------------------------------------------

WizardLabel::WizardLabel(QString title, QString subtitle, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wizardLabel"));
  QVBoxLayout* layout = column(this, AppSpacing::xxs);
  layout->addWidget(new AppText(std::move(title), AppTextStyles::size13.c(AppColors::textPrimary), 0));
  layout->addWidget(new AppText(std::move(subtitle), kLine.c(AppColors::textMuted), 0));
}

WizardIntro::WizardIntro(AppIcon icon, QString title, QString text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wizardIntro"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  // Top alignment keeps the icon beside the title when the text below runs over several lines.
  row->addWidget(new AppIconBox(icon, 40, AppColors::brand), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(std::move(title), AppTextStyles::size13.c(AppColors::textPrimary), 0));
  texts->addWidget(new AppText(std::move(text), kLine.c(AppColors::textMuted), 0));
  row->addLayout(texts, 1);
}

// Relies on the layout set in the constructor, and lets a parent layout give the box the height
// its text needs at that width.
int WizardIntro::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void WizardIntro::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(atOpacity(AppColors::brand, 0.25), 1));
  p.setBrush(atOpacity(AppColors::brand, 0.07));
  // The half pixel inset puts the middle of the 1 pixel pen on pixel centres, so the straight
  // edges come out sharp and whole.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
}

// --- Pictures -----------------------------------------------------------------------------

RoleThumb::RoleThumb(std::optional<QString> url, std::optional<QByteArray> bytes, int size, AppIcon icon, QWidget* parent)
    : QWidget(parent), size_(size), icon_(icon) {
  setObjectName(QStringLiteral("roleThumb"));
  setFixedSize(size_, size_);
  // Bytes win over the address. Bytes that cannot be decoded give a null image, and the thumb then
  // falls back to the address as if none had been passed.
  if (bytes && !bytes->isEmpty()) bytesImage_ = QImage::fromData(*bytes);
  if (bytesImage_.isNull()) {
    if (const std::optional<QString> address = given(url)) {
      // A cached picture is in place before the first paint, so the icon does not flash up first.
      if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*address)) urlImage_ = *known;
      else fetch(*address);
    }
  }
}

// Asks in the same order as paintEvent chooses, so the answer matches what is drawn. While a fetch
// is running it is still the icon.
RoleThumb::Shows RoleThumb::shows() const {
  if (!bytesImage_.isNull()) return Shows::bytes;
  if (!urlImage_.isNull()) return Shows::picture;
  return Shows::icon;
}

QCoro::Task<void> RoleThumb::fetch(QString url) {
  // The thumb may be deleted during the await, for instance when its step is rebuilt; nothing of
  // it is touched after that. The address is a by-value parameter, so it lives in the coroutine's
  // frame.
  QPointer<RoleThumb> self(this);
  loading_ = true;
  const QImage image = co_await VenuePictureCache::instance().load(url);
  if (!self) co_return;
  loading_ = false;
  // A null image is stored like any other and simply leaves the icon showing.
  urlImage_ = image;
  update();
}

void RoleThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, AppRadius::sm, AppRadius::sm);
  // The plate goes down first, so it lies behind the icon and shows through transparent pictures.
  p.fillPath(clip, QColor(AppColors::surfaceAlt));
  const QImage& image = bytesImage_.isNull() ? urlImage_ : bytesImage_;
  if (!image.isNull()) {
    // The clip cuts off what the covering picture paints outside the rounded box. It is undone
    // before the border, whose outer half would otherwise be cut away.
    p.save();
    p.setClipPath(clip);
    drawFitted(p, image, box, true);
    p.restore();
  } else {
    // At size 40 the icon is 18 wide and starts at (40 - 18) / 2 = 11.
    const qreal side = size_ * 0.45;
    paintAppIcon(p, icon_, QRectF((width() - side) / 2, (height() - side) / 2, side, side), AppColors::textMuted);
  }
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

PersonAvatar::PersonAvatar(QString name, std::optional<QString> photoUrl, int size, QWidget* parent)
    : QWidget(parent), initial_(initial(name)), size_(size) {
  setObjectName(QStringLiteral("personAvatar"));
  setFixedSize(size_, size_);
  if (const std::optional<QString> address = given(photoUrl)) {
    if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*address)) image_ = *known;
    else fetch(*address);
  }
}

QString PersonAvatar::initial(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("؟");
  // Cuts at a grapheme boundary, not after one QChar, so a letter keeps its combining marks and an
  // emoji made of two UTF-16 units is not split. A blank name gives a question mark.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1);
}

QCoro::Task<void> PersonAvatar::fetch(QString url) {
  QPointer<PersonAvatar> self(this);
  const QImage image = co_await VenuePictureCache::instance().load(url);
  if (!self) co_return;
  image_ = image;
  update();
}

void PersonAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  // The tinted disc backs both cases: the initial stands on it, and a transparent picture lets it
  // through.
  p.fillPath(circle, atOpacity(AppColors::brand, 0.14));
  if (!image_.isNull()) {
    p.setClipPath(circle);
    drawFitted(p, image_, QRectF(rect()), true);
    // The picture replaces the initial, which is drawn only while there is none. The clip needs no
    // restoring, as the painter ends here.
    return;
  }
  p.setFont(AppTextStyles::size13.font());
  p.setPen(QColor(AppColors::brand));
  p.drawText(rect(), Qt::AlignCenter, initial_);
}

// --- Person card --------------------------------------------------------------------------

QString PersonPickCard::nameText(const WizardPerson& person) {
  // Only the printed name gets this fallback. The avatar receives the raw name, so a blank one
  // shows the question mark there and not the first letter of this text.
  return person.name.trimmed().isEmpty() ? QStringLiteral("کاربر بریول") : person.name;
}

QString PersonPickCard::lineText(const WizardPerson& person) {
  // Without a mobile the separator is left out as well, so the line does not end in a stray dot.
  return person.mobile.isEmpty() ? person.roleLabel : person.roleLabel + QStringLiteral(" · ") + person.mobile;
}

PersonPickCard::PersonPickCard(WizardPerson person, bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
  setObjectName(QStringLiteral("personPickCard"));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new PersonAvatar(person.name, person.pictureUrl, 40));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(nameText(person), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(lineText(person), AppTextStyles::size11.c(AppColors::textMuted), 1));
  row->addLayout(texts, 1);
  // The mark and the green border are both taken from `selected` here and have to agree.
  row->addWidget(new PickMark(selected));
  card_ = cardIn(this, content, true);
  card_->setAccessibleName(nameText(person));
  if (selected) card_->setBorderColor(AppColors::success);
  connect(card_, &AppCard::tapped, this, &PersonPickCard::tapped);
}

// --- Duration grid ------------------------------------------------------------------------

bool DurationGrid::isCustom(const QList<int>& presets, int value, bool custom) { return custom || (value >= 1 && !presets.contains(value)); }

QString DurationGrid::presetCaption(int minutes) {
  // Whole hours are named as such: 120 gives "۲ ساعت" under the number 120. 45 and 90 get only the
  // word for minutes.
  if (minutes >= 60 && minutes % 60 == 0) return faNumber(minutes / 60) + QStringLiteral(" ساعت");
  return QStringLiteral("دقیقه");
}

QString DurationGrid::clockText(int minutes) {
  const int safe = std::max(0, minutes);
  // The minutes are padded to two digits: 75 gives "۱:۱۵" and 5 gives "۰:۰۵". Negative input is
  // raised to 0 first and gives "۰:۰۰".
  return toPersianDigits(QString::number(safe / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(safe % 60, 2, 10, QLatin1Char('0')));
}

DurationGrid::DurationGrid(QList<int> presets, int value, bool custom, QWidget* parent)
    : QWidget(parent), presets_(std::move(presets)), value_(value), custom_(isCustom(presets_, value, custom)) {
  setObjectName(QStringLiteral("durationGrid"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  const auto tile = [this, grid](QWidget* top, const QString& caption, bool selected) {
    auto* content = new QWidget;
    QVBoxLayout* stack = column(content, AppSpacing::xxs);
    stack->addWidget(top, 0, Qt::AlignHCenter);
    auto* text = new AppText(caption, AppTextStyles::size11.c(selected ? AppColors::brand : AppColors::textMuted), 1);
    text->setAlignment(Qt::AlignCenter);
    stack->addWidget(text);
    AppCard* card = new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins(8, 10, 8, 10)}, .tappable = true});
    card->setAccessibleName(caption);
    if (selected) card->setBorderColor(AppColors::brand);
    // The number of tiles so far is the new tile's position, read before it is appended. In rows
    // of three, index 4 lands in row 1, column 1.
    const int index = int(tiles_.size());
    grid->addWidget(card, index / 3, index % 3);
    tiles_.append(card);
    return card;
  };
  for (int minutes : presets_) {
    // A custom value that happens to equal a preset lights the custom tile only, not both.
    const bool selected = !custom_ && value_ == minutes;
    auto* number = new AppText(faNumber(minutes), AppTextStyles::size16.c(selected ? AppColors::brand : AppColors::textPrimary), 1);
    AppCard* card = tile(number, presetCaption(minutes), selected);
    // The tap is only reported; neither value_ nor the highlighting changes here.
    connect(card, &AppCard::tapped, this, [this, minutes] { Q_EMIT picked(minutes); });
  }
  // The two branches make different widget types, and the conditional needs one common pointer
  // type, hence the cast.
  QWidget* top = custom_ ? static_cast<QWidget*>(new AppText(clockText(value_), AppTextStyles::size16.c(AppColors::brand), 1))
                         : new AppIconView(AppIcon::clock, 24, AppColors::textMuted);
  AppCard* customTile = tile(top, customCaption(), custom_);
  customTile->setObjectName(QStringLiteral("durationCustomTile"));
  connect(customTile, &AppCard::tapped, this, &DurationGrid::customTapped);
  // Equal stretch keeps the columns at a third each, even when the tiles do not fill a row.
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

std::optional<int> DurationGrid::selectedPreset() const {
  // Also covers a value of 0, when nothing has been chosen: neither custom nor a preset, so the
  // answer is none.
  if (custom_ || !presets_.contains(value_)) return std::nullopt;
  return value_;
}

QString DurationGrid::customCaption() const { return custom_ ? durationText(value_) : QStringLiteral("زمان دلخواه"); }

// --- Package picture box ------------------------------------------------------------------

RolePackageImageBox::RolePackageImageBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rolePackageImageBox"));
  setFixedHeight(kImageBoxHeight);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("تصویر بسته"));
  glyph_ = new QWidget(this);
  // Lets clicks on the hint pass to the box underneath, which is the one that handles the mouse.
  glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QVBoxLayout* stack = column(glyph_, AppSpacing::xs);
  stack->addStretch(1);
  stack->addWidget(new AppIconView(AppIcon::imagePlus, 24, AppColors::textMuted), 0, Qt::AlignHCenter);
  stack->addWidget(new AppText(QStringLiteral("افزودن تصویر بسته"), kLine.c(AppColors::textMuted), 1), 0, Qt::AlignHCenter);
  stack->addStretch(1);
  spinner_ = new AppSpinner(24, 2, AppColors::brand, this);
  auto* remove = new AppRemoveDot(this);
  remove->setObjectName(QStringLiteral("rolePackageImageRemove"));
  remove->onTap = [this] { Q_EMIT removeRequested(); };
  remove_ = remove;
  // Sets the empty state. It has to come last because place() moves the glyph, the spinner and the
  // remove button.
  present(std::nullopt, std::nullopt, false, false);
}

// Takes the whole state at once and may be called again at any time. Bytes are decoded on each
// call, while the address is acted on only when it differs from the one before.
void RolePackageImageBox::present(std::optional<QByteArray> bytes, std::optional<QString> url, bool hasPicture, bool uploading) {
  bytesImage_ = bytes && !bytes->isEmpty() ? QImage::fromData(*bytes) : QImage();
  hasPicture_ = hasPicture;
  uploading_ = uploading;
  // Without a stored picture the address is ignored, so none is fetched and an earlier one is
  // forgotten.
  const std::optional<QString> address = hasPicture ? given(url) : std::nullopt;
  // The same address again keeps its picture or its running fetch. A different one clears the old
  // picture at once, so it does not show while the new one loads.
  if (address != url_) {
    url_ = address;
    urlImage_ = QImage();
    if (url_) {
      if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*url_)) urlImage_ = *known;
      else fetch(*url_);
    }
  }
  setCursor(uploading_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
  place();
  update();
}

// Local bytes are enough on their own, but a fetched picture also needs the owner to say there is
// one. During an upload the answer is no, whatever is held.
bool RolePackageImageBox::showsPicture() const { return !uploading_ && (!bytesImage_.isNull() || (hasPicture_ && !urlImage_.isNull())); }

QWidget* RolePackageImageBox::removeButton() const { return remove_; }

QCoro::Task<void> RolePackageImageBox::fetch(QString url) {
  QPointer<RolePackageImageBox> self(this);
  const QImage image = co_await VenuePictureCache::instance().load(url);
  // The address may have changed during the await. If A is replaced by B, the late answer for A
  // finds B in url_ and is dropped instead of covering B.
  if (!self || url_ != url) co_return;
  urlImage_ = image;
  place();
  update();
}

void RolePackageImageBox::place() {
  glyph_->setGeometry(rect());
  // showsPicture() is false during an upload too, so the upload is tested separately; otherwise
  // the hint would appear behind the spinner.
  glyph_->setVisible(!uploading_ && !showsPicture());
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  spinner_->setVisible(uploading_);
  // The remove button goes with a picture that is there to remove: bytes, or a stored picture.
  const bool removable = !uploading_ && (!bytesImage_.isNull() || (hasPicture_ && url_));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The button sits 8 pixels from the trailing edge, which is the left one in a right-to-left
  // layout. It is placed by hand, so Qt does not mirror it.
  remove_->move(rtl ? 8 : width() - 8 - AppRemoveDot::kSide, 8);
  remove_->setVisible(removable);
  remove_->raise();
}

void RolePackageImageBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, AppRadius::md, AppRadius::md);
  p.fillPath(clip, QColor(AppColors::surfaceAlt));
  // During an upload the plate stays bare for the spinner, even when a picture is already held.
  if (!uploading_) {
    const QImage& image = bytesImage_.isNull() ? urlImage_ : bytesImage_;
    if (!image.isNull() && (!bytesImage_.isNull() || hasPicture_)) {
      p.save();
      p.setClipPath(clip);
      // Unlike the thumbs, the box shows the picture whole, with the plate visible beside it where
      // the proportions differ.
      drawFitted(p, image, box, false);
      p.restore();
    }
  }
  // The thicker brand-coloured border is the keyboard focus mark; the box accepts focus and can be
  // worked by keys.
  p.setPen(QPen(hasFocus() ? QColor(AppColors::brand) : QColor(AppColors::border), hasFocus() ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

void RolePackageImageBox::mouseReleaseEvent(QMouseEvent*) {
  if (!uploading_) Q_EMIT pickRequested();
}

void RolePackageImageBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (!uploading_) Q_EMIT pickRequested();
    return;
  }
  // The visible button is the test, so Delete works exactly when the picture can also be removed
  // by mouse.
  if (event->key() == Qt::Key_Delete && remove_->isVisible()) {
    Q_EMIT removeRequested();
    return;
  }
  // Other keys go on to the base class so that parent widgets can still react to them.
  QWidget::keyPressEvent(event);
}

// The children lie in no layout of the box, so they have to be placed again whenever its size
// changes.
void RolePackageImageBox::resizeEvent(QResizeEvent*) { place(); }

// --- Payment tiles ------------------------------------------------------------------------

RolePayTiles::RolePayTiles(QString venueLabel, QWidget* parent) : QWidget(parent), venueLabel_(std::move(venueLabel)) {
  setObjectName(QStringLiteral("rolePayTiles"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::sm);
  online_ = new AppMoneyTile(QStringLiteral("پرداخت در بریول"), faNumber(0), AppColors::success, kToman);
  row->addWidget(online_);
  // Makes the venue tile, which does not exist before this call; venueText() depends on it.
  setAmounts(0, 0);
}

void RolePayTiles::setAmounts(double online, double atVenue) {
  online_->setAmount(faNumber(online));
  // The tile's colour is fixed at creation: a change of tone makes a new one.
  delete venue_;
  // An amount due at the venue is shown in the warning colour, and zero is muted. The pointer is
  // new after each call, so nobody may keep the old tile.
  venue_ = new AppMoneyTile(venueLabel_, faNumber(atVenue), atVenue > 0 ? AppColors::warning : AppColors::textMuted, kToman);
  // Deleting the old tile took it out of the row, so appending puts the new one back in second
  // place. The cast holds because the constructor installs a horizontal layout.
  static_cast<QHBoxLayout*>(layout())->addWidget(venue_);
}

QString RolePayTiles::onlineText() const { return online_->amountText(); }
QString RolePayTiles::venueText() const { return venue_->amountText(); }

// --- Review -------------------------------------------------------------------------------

WizardReviewSection::WizardReviewSection(AppIcon icon, QString title, QWidget* content, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wizardReviewSection"));
  auto* body = new QWidget;
  QVBoxLayout* stack = column(body, AppSpacing::sm);
  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::sm);
  head->addWidget(new AppIconBox(icon, 32, AppColors::brand));
  head->addWidget(new AppText(std::move(title), AppTextStyles::size13.c(AppColors::textPrimary), 1), 1);
  auto* edit = new AppButton(QStringLiteral("ویرایش"), AppButtonVariant::tertiary, AppButtonSize::small);
  connect(edit, &AppButton::pressed, this, &WizardReviewSection::editRequested);
  head->addWidget(edit);
  stack->addLayout(head);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  // A bare widget paints no background of its own; with this flag it fills its single pixel of
  // height with the palette's window colour set below.
  divider->setAutoFillBackground(true);
  QPalette palette = divider->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::border));
  divider->setPalette(palette);
  stack->addWidget(divider);
  // Null content is allowed and leaves the heading, the edit button and the divider.
  if (content) stack->addWidget(content);
  cardIn(this, body, false);
}

WizardReviewLine::WizardReviewLine(QString label, QString value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wizardReviewLine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The label takes the spare width and the value keeps its own, which pushes the value to the far
  // edge.
  row->addWidget(new AppText(std::move(label), AppTextStyles::size12.c(AppColors::textMuted), 1), 1);
  row->addWidget(new AppText(std::move(value), AppTextStyles::size12.c(AppColors::textPrimary), 1));
}

// --- Catalogue and package tiles ----------------------------------------------------------

QString RoleCatalogTile::captionOf(bool added, bool unavailable) {
  // Being unavailable outranks being added, so an added service that is switched off does not
  // invite the user to add a package.
  if (unavailable) return QStringLiteral("فعلاً غیرفعال است");
  if (added) return QStringLiteral("اضافه شده؛ افزودن بسته");
  return {};
}

RoleCatalogTile::RoleCatalogTile(const RolePanelDescriptor& d, RoleCatalogItem item, bool selected, bool added, bool unavailable,
                                 bool disabled, QWidget* parent)
    : QWidget(parent), caption_(captionOf(added, unavailable)), disabled_(disabled) {
  setObjectName(QStringLiteral("roleCatalogTile"));
  auto* content = new QWidget;
  // The card is meant to be at least 104 high; its padding of 12 above and 12 below leaves 80 for
  // the content.
  content->setMinimumHeight(104 - 24);
  QVBoxLayout* stack = column(content, AppSpacing::xs);
  stack->addStretch(1);
  // The tick replaces the service icon only, so a tile with a picture shows its selection by fill
  // and border alone.
  stack->addWidget(new RoleThumb(item.pictureUrl, std::nullopt, 56, selected ? AppIcon::check : roleServiceIcon(d)), 0, Qt::AlignHCenter);
  auto* name = new AppText(item.name, AppTextStyles::size13.c(AppColors::textPrimary), 2);
  name->setAlignment(Qt::AlignCenter);
  stack->addWidget(name);
  if (!caption_.isEmpty()) {
    auto* line = new AppText(caption_, AppTextStyles::size11.c(unavailable ? AppColors::textMuted : AppColors::brand), 1);
    line->setAlignment(Qt::AlignCenter);
    stack->addWidget(line);
  }
  stack->addStretch(1);
  card_ = new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12),
                                                                 .fill = selected ? AppColors::selected : AppColors::surface},
                                           .tappable = !disabled});
  column(this, 0)->addWidget(card_);
  card_->setAccessibleName(item.name);
  if (selected) card_->setBorderColor(AppColors::brand);
  // Dimming follows `disabled` alone. `unavailable` changes just the caption, so a caller who
  // wants such a tile blocked has to pass both.
  if (disabled) {
    auto* dim = new QGraphicsOpacityEffect(card_);
    dim->setOpacity(0.45);
    card_->setGraphicsEffect(dim);
  }
  connect(card_, &AppCard::tapped, this, [this] {
    if (!disabled_) Q_EMIT tapped();
  });
}

QString RolePackageTile::lineOf(const RolePanelDescriptor& d, const RolePackage& package) {
  const QString sizes = petSizesLabel(package.petSizes);
  // With modes the line lists them and leaves out the split between online and venue payment.
  if (!d.modes.isEmpty()) return sizes + QStringLiteral(" · ") + packageModesLine(package);
  const double online = package.onlineAmount();
  const double rest = package.price - online;
  // A price of 500 with 200 paid online leaves 300 and names both parts. With nothing left over,
  // the line says that the whole amount is paid online.
  if (rest > 0) return sizes + QStringLiteral(" · در بریول ") + faNumber(online) + QStringLiteral(" · در مرکز ") + faNumber(rest);
  return sizes + QStringLiteral(" · کل مبلغ در بریول");
}

QString RolePackageTile::priceOf(const RolePanelDescriptor& d, const RolePackage& package) {
  const QString amount = faNumber(package.shownPrice()) + QLatin1Char(' ') + kToman;
  // With modes the amount is introduced by "از" ("from"), so it does not read as the one fixed
  // price.
  return d.modes.isEmpty() ? amount : QStringLiteral("از ") + amount;
}

RolePackageTile::RolePackageTile(const RolePanelDescriptor& d, RolePackage package, bool needsFix, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rolePackageTile"));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  // The thumb prefers bytes to the address, so a picture held locally shows even when the package
  // has no address for it.
  row->addWidget(new RoleThumb(package.pictureUrl, package.pictureBytes, 40, AppIcon::box), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(package.name, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(lineOf(d, package), AppTextStyles::size11.c(AppColors::textMuted), 1));
  // Adds a warning line and nothing more; the tile can still be opened and removed.
  if (needsFix) texts->addWidget(new AppText(QStringLiteral("نیاز به اصلاح پیش‌پرداخت"), AppTextStyles::size11.c(AppColors::warning), 1));
  row->addLayout(texts, 1);
  row->addWidget(new AppText(priceOf(d, package), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  remove_ = new AppIconButton(AppIcon::trash, QStringLiteral("حذف بسته"), AppIconButtonStyle{.color = AppColors::danger});
  // Removing has its own signal, apart from the card's tap, so the owner can tell opening a
  // package from deleting it.
  connect(remove_, &AppIconButton::pressed, this, &RolePackageTile::removeRequested);
  row->addWidget(remove_);
  card_ = cardIn(this, content, true);
  card_->setAccessibleName(package.name);
  connect(card_, &AppCard::tapped, this, &RolePackageTile::tapped);
}

}  // namespace brivel
