/*
 * Lays out the pieces of the role wizard on one right-to-left board, filled with fixed sample
 * data, and offers that board as a gallery section. The section's builder makes the board without
 * a parent and passes it to an AppSection, while other callers may supply a parent. Packages are
 * read from JSON through RolePackage::fromJson, so the tiles show parsed data. One generated
 * picture serves both the package tile and the image box.
 */
#include "tools/gallery/gallery_role_wizard.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/widgets/app_card.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel::gallery {

// Draws a gradient with a pale disc and returns it as PNG bytes, so the board needs no image file.
// The disc is centred: 100 + 120 + 100 = 320.
QByteArray roleSamplePicture() {
  QImage image(320, 320, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient fade(0, 0, 320, 320);
  fade.setColorAt(0, QColor(0x4B, 0xA3, 0xE3));
  fade.setColorAt(1, QColor(0x9A, 0x7C, 0xFF));
  p.fillRect(image.rect(), fade);
  p.setBrush(QColor(255, 255, 255, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRect(100, 100, 120, 120));
  // The painter must let go of the image before it is saved below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // QBuffer writes straight into `bytes`, and has to be open for writing before save() can use it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QWidget* roleWizardParts(QWidget* parent) {
  auto* board = new QWidget(parent);
  board->setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(board);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  column->addWidget(new WizardIntro(AppIcon::clock, QStringLiteral("مدت هر نوبت"), QStringLiteral("زمانی که یک نوبت در تقویم می‌گیرد.")));
  column->addWidget(new WizardLabel(QStringLiteral("قیمت هر شیوه"), QStringLiteral("هر شیوه قیمت جدای خودش را دارد.")));
  // The selected duration, 75, is the one the review line further down passes to durationText(),
  // so the two agree.
  column->addWidget(new DurationGrid(DurationGrid::kPresets, 75, false));
  column->addWidget(new PersonPickCard(WizardPerson{1, QStringLiteral("نگار احمدی"), QStringLiteral("مالک آرایشگاه"), QStringLiteral("09120000004"), std::nullopt}, true));
  // This person has neither name nor phone, which shows how the card copes with missing details.
  column->addWidget(new PersonPickCard(WizardPerson{2, QString(), QStringLiteral("پرسنل"), QString(), std::nullopt}, false));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  const RolePanelDescriptor& groomer = groomerPanel();
  // The tiles share the width equally and take different flags, so their states can be compared
  // side by side.
  tiles->addWidget(new RoleCatalogTile(groomer, RoleCatalogItem{1, QStringLiteral("شست‌وشو"), std::nullopt, true}, true, false, false, false), 1);
  tiles->addWidget(new RoleCatalogTile(groomer, RoleCatalogItem{2, QStringLiteral("اصلاح موی صورت"), std::nullopt, true}, false, true, false, false), 1);
  tiles->addWidget(new RoleCatalogTile(groomer, RoleCatalogItem{3, QStringLiteral("کوتاه کردن ناخن"), std::nullopt, false}, false, false, true, true), 1);
  column->addLayout(tiles);
  // Both prices are 0 here; the cost is given per day, 50000 over a stay of 30 days.
  const RolePackage boarding = RolePackage::fromJson(
      coachPanel(), QJsonObject{{"name", QStringLiteral("دوره‌ی یک‌ماهه")}, {"price", 0},
                                {"types", QJsonArray{QJsonObject{{"mode", 38}, {"price", 0}, {"stayDays", 30}, {"dailyPrice", 50000}}}}});
  column->addWidget(new RolePackageTile(coachPanel(), boarding, false));
  // The prepayment is 10% of the price (40000 of 400000), under the 12.5 given to needsPrepayFix()
  // below, where the same share would be 50000.
  const RolePackage deposit = RolePackage::fromJson(
      groomer, QJsonObject{{"name", QStringLiteral("بیعانه‌ی کم")}, {"price", 400000}, {"prePaymentPrice", 40000}, {"petSizes", QJsonArray{"S", "M"}}});
  // The picture is added to a copy, leaving `deposit` as parsed.
  RolePackage picked = deposit;
  picked.pictureBytes = roleSamplePicture();
  column->addWidget(new RolePackageTile(groomer, picked, deposit.needsPrepayFix(12.5)));
  auto* lines = new QWidget;
  auto* linesColumn = new QVBoxLayout(lines);
  linesColumn->setContentsMargins(0, 0, 0, 0);
  linesColumn->addWidget(new WizardReviewLine(QStringLiteral("زمان"), durationText(75)));
  column->addWidget(new WizardReviewSection(AppIcon::clock, QStringLiteral("مدت"), lines));
  auto* pay = new RolePayTiles(QStringLiteral("پرداخت در مرکز شما"));
  pay->setAmounts(100000, 300000);
  column->addWidget(pay);
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(12);
  auto* picture = new RolePackageImageBox;
  picture->present(roleSamplePicture(), std::nullopt, true, false);
  // Never given a picture, so it keeps the look it starts with.
  auto* empty = new RolePackageImageBox;
  boxes->addWidget(picture, 1);
  boxes->addWidget(empty, 1);
  column->addLayout(boxes);
  // Takes up spare height at the bottom, so the pieces stay packed at the top.
  column->addStretch(1);
  return board;
}

QList<GallerySection> roleWizardSections() {
  return {{QStringLiteral("ویزارد نقش‌ها"), [] { return new AppSection(AppIcon::box, QStringLiteral("اجزای ویزارد خدمت نقش‌ها"), roleWizardParts()); }}};
}

}  // namespace brivel::gallery
