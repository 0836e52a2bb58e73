/*
 * Builds the two package parts of a reservation's details: a section listing the chosen services
 * with their totals, and a strip of hero pictures that scrolls sideways. Both take their data
 * once, in the constructor, and have no way to rebind it. The section turns lines into boxes and
 * adds the totals as further rows. The hero first decides which pictures to show, builds the strip
 * from them, then sizes them all alike from its own width, at construction and again on every
 * resize.
 */
#include "app/core/reserves/presentation/display/reserve_packages_section.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/display/reserve_display_layout.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// Shared by the strip, the pictures and the corner radius the caption is clipped to, so that these
// change together.
constexpr int kHeroHeight = 188;

// Rounds to a whole number before formatting: 1249.6 is shown as 1250.
QString packageFaNumber(double value) { return formatPersianNumber(std::round(value), 0); }

// The box comes back without a parent, so the caller has to place it. The service name stands in
// as the title when the line has no name of its own, and gets a second line only when both are
// set.
QWidget* packageLineBox(const ReservePackageLine& line) {
  auto* box = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1.0, AppRadius::md});
  box->setObjectName(QStringLiteral("reservePackageLine"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  row->setSpacing(AppSpacing::md);
  // The image draws in a box half a pixel inside each edge, so the fallback icon is 63 × 0.4 =
  // 25.2 px across.
  row->addWidget(new ReserveNetworkImage(line.imageUrl, 64, {.icon = AppIcon::box, .iconShare = 0.4}), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xs);
  auto* title = new AppText(line.name.isEmpty() ? line.serviceName : line.name, AppTextStyles::size13.c(AppColors::textPrimary), 2);
  title->setObjectName(QStringLiteral("packageLineTitle"));
  texts->addWidget(title);
  if (!line.name.isEmpty() && !line.serviceName.isEmpty()) {
    auto* service = new AppText(line.serviceName, AppTextStyles::size11.c(AppColors::textMuted), 1);
    service->setObjectName(QStringLiteral("packageLineService"));
    texts->addWidget(service);
  }
  auto* chips = new AppFlow(12);
  chips->setObjectName(QStringLiteral("packageLineChips"));
  // A duration of zero or less gets no chip, while the price chip is added even at 0.
  if (line.minutes > 0) chips->add(new AppInfoChip(AppIcon::clock, packageFaNumber(line.minutes) + QStringLiteral(" دقیقه"), AppColors::info));
  chips->add(new AppInfoChip(AppIcon::tag, packageFaNumber(line.price) + QStringLiteral(" تومان"), AppColors::success));
  texts->addWidget(chips);
  row->addLayout(texts, 1);
  return box;
}

// `text` in at most two lines of `width`, the second elided when more would follow.
QString heroCaptionLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  int rest = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // Reached on the second pass, when the first line is already taken: only the place where the
    // rest begins is needed. When everything fits on one line the loop ends with `rest` still 0
    // and nothing more is appended.
    if (lines.size() == 1) {
      rest = line.textStart();
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  // The whole remainder is elided as one line, not just the words that wrapped onto line two;
  // otherwise the cut text would end without an ellipsis.
  if (rest > 0) lines.append(QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width));
  return lines.join(QLatin1Char('\n'));
}

// The caption over a hero picture: the name (at most two lines) and price on a gradient from
// clear to dark.
class HeroCaption : public QWidget {
 public:
  HeroCaption(QString caption, QString price, QWidget* parent) : QWidget(parent), caption_(std::move(caption)), price_(std::move(price)) {
    // The caption covers the whole picture, so without this it would take the mouse events meant
    // for what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The lower 55 %: at a height of 188 the shade starts at 84.6 and runs to the bottom edge.
    const QRectF band(0, height() * 0.45, width(), height() * 0.55);
    QLinearGradient shade(band.topLeft(), band.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 190));
    QPainterPath clip;
    // Keeps the dark band from showing as square corners outside the picture's rounded ones.
    clip.addRoundedRect(QRectF(rect()), AppRadius::fit(kHeroHeight), AppRadius::fit(kHeroHeight));
    p.setClipPath(clip);
    p.fillRect(band, shade);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    const Qt::Alignment start = Qt::AlignRight | Qt::AlignAbsolute;  // Persian captions start on the right in any direction
    // The bottom margin makes room for the price: at a height of 188 the name ends at 154 above a
    // price ending at 176, or at 176 itself without one. The width given for wrapping is the same
    // 24 px narrower, and the font must already be at 14 px, since the lines are measured with it.
    p.drawText(QRectF(rect()).adjusted(12, 0, -12, price_.isEmpty() ? -12 : -34), int(Qt::AlignBottom | start),
               heroCaptionLines(caption_, font, std::max(1, width() - 24)));
    if (!price_.isEmpty()) {
      font.setPixelSize(12);
      p.setFont(font);
      p.drawText(QRectF(rect()).adjusted(12, 0, -12, -12), int(Qt::AlignBottom | start), price_);
    }
  }

 private:
  QString caption_;
  QString price_;
};

// One hero picture: the image (or the package fallback) with its caption when it has a name.
class HeroPicture : public QWidget {
 public:
  HeroPicture(const ReservePackageInfo& info, bool fromPackages, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("reserveHeroPicture"));
    setFixedHeight(kHeroHeight);
    image_ = new ReserveNetworkImage(info.imageUrl, kHeroHeight, {.icon = AppIcon::box, .iconShare = 0.2}, false, this);
    // The image fixes itself to a square in its constructor; unless both limits are lifted,
    // setGeometry could not stretch it to the picture's width.
    image_->setMinimumSize(0, 0);
    image_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!info.name.isEmpty()) {
      caption_ = (fromPackages ? QStringLiteral("پکیج: ") : QString()) + info.name;
      const QString price = info.price > 0 ? formatGroupedNumber(info.price) + QStringLiteral(" تومان") : QString();
      // Made after the image, so it stacks above it. A picture without a name gets no overlay, and
      // its price is then not shown either.
      overlay_ = new HeroCaption(caption_, price, this);
    }
  }
  QString caption() const { return caption_; }

 protected:
  // No layout manages the two children: they overlap, so both are given the full area by hand.
  void resizeEvent(QResizeEvent*) override {
    image_->setGeometry(rect());
    if (overlay_) overlay_->setGeometry(rect());
  }

 private:
  ReserveNetworkImage* image_;
  HeroCaption* overlay_ = nullptr;
  QString caption_;
};

}  // namespace

ReservePackagesSection::ReservePackagesSection(AppIcon icon, QList<ReservePackageLine> lines, int totalMinutes, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reservePackagesSection"));
  QList<QWidget*> rows;
  double sum = 0;
  for (const ReservePackageLine& line : lines) {
    rows.append(packageLineBox(line));
    // Sums the rounded prices so that the total agrees with the chips: two lines of 100.4 show 100
    // each and total 200, where rounding the plain sum would give 201.
    sum += std::round(line.price);
  }
  // The total duration is the caller's figure, not a sum of the lines' minutes.
  if (totalMinutes > 0) rows.append(new ReserveDetailRow(QStringLiteral("مدت کل"), packageFaNumber(totalMinutes) + QStringLiteral(" دقیقه")));
  if (lines.size() > 1) rows.append(new ReserveDetailRow(QStringLiteral("جمع قیمت خدمت\u200cها"), packageFaNumber(sum) + QStringLiteral(" تومان"), true));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ReserveDetailSection(QStringLiteral("خدمت\u200cها و پکیج\u200cهای انتخابی"), icon, rows));
}

ReservePackageHero::ReservePackageHero(QList<ReservePackageInfo> packages, QString fallbackName, std::optional<QString> fallbackImageUrl,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reservePackageHero"));
  // The flag tells a package's own picture from the fallback; only the former has the package
  // prefix in its caption.
  QList<std::pair<ReservePackageInfo, bool>> shown;
  for (const ReservePackageInfo& info : packages) {
    if (info.imageUrl && !info.imageUrl->trimmed().isEmpty()) shown.append({info, true});
  }
  // Used only when no package has an image address. Its price of 0 leaves the price line out.
  if (shown.isEmpty() && fallbackImageUrl && !fallbackImageUrl->trimmed().isEmpty()) {
    shown.append({ReservePackageInfo{fallbackName, QString(), 0, fallbackImageUrl}, false});
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Leaves before the strip is made; `pictures_` stays empty, which is what stops placePictures
  // from touching the strip on later resizes.
  if (shown.isEmpty()) {
    setFixedHeight(0);  // nothing to show takes no space
    return;
  }
  column->setSpacing(AppSpacing::sm);
  auto* header = new QHBoxLayout;
  header->addWidget(new AppText(QStringLiteral("تصاویر خدمات و پکیج\u200cها"), AppTextStyles::size13.c(AppColors::textPrimary), 1), 1);
  if (shown.size() > 1) {
    count_ = new AppText(formatPersianNumber(double(shown.size()), 0) + QStringLiteral(" تصویر"), AppTextStyles::size12.c(AppColors::textMuted), 1);
    count_->setObjectName(QStringLiteral("heroCount"));
    header->addWidget(count_);
  }
  column->addLayout(header);
  strip_ = new QScrollArea;
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  strip_->setFixedHeight(kHeroHeight + 8);
  strip_->viewport()->setAutoFillBackground(false);
  auto* row = new QWidget;
  row->setAutoFillBackground(false);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  for (const auto& [info, fromPackages] : shown) {
    auto* picture = new HeroPicture(info, fromPackages);
    pictures_.append(picture);
    line->addWidget(picture);
  }
  line->addStretch(1);
  // The scroll area is not set to resize its widget, so the row keeps the size placePictures gives
  // it and scrolls when that is wider than the view.
  strip_->setWidget(row);
  column->addWidget(strip_);
  column->addSpacing(12);
  placePictures();
}

// An index out of range gives an empty text, as does a picture without a name. The cast relies on
// `pictures_` being filled with HeroPicture objects alone.
QString ReservePackageHero::captionOf(int index) const {
  if (index < 0 || index >= pictures_.size()) return {};
  return static_cast<HeroPicture*>(pictures_[index])->caption();
}

void ReservePackageHero::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePictures();
}

// Three pictures in a width of 572 get (572 − 12) / 2 = 280 each, making a row of 3 × 280 + 2 × 12
// = 864 that scrolls; at 500 they get 78 %, 390 each.
void ReservePackageHero::placePictures() {
  if (pictures_.isEmpty()) return;
  const int available = std::max(1, width());
  const int each = reserveHeroPictureWidth(available, int(pictures_.size()));
  for (QWidget* picture : pictures_) picture->setFixedWidth(each);
  // The row must be resized after the pictures have their new widths, since its size hint is
  // computed from them.
  if (QWidget* row = strip_->widget()) row->resize(row->sizeHint());
}

}  // namespace brivel
