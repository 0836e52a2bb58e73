/*
 * Builds widgets in one state and then changes them through their setters, so what shows is the
 * result of an update and not of a fresh construction. updateSections() returns a single section,
 * whose lambda stacks four groups when it runs. The settings, address and block groups make their
 * changes before the widgets are placed under captions that mostly name the setter used. The
 * filter tiles differ: one of them only gets an object name, by which it can be found and focused.
 */
#include "tools/gallery/gallery_updates.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/map/presentation/app_address_field.h"
#include "app/core/motion/pressable.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/settings_save_bar.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/flow_layout.h"
#include "tools/gallery/gallery_support.h"

namespace brivel::gallery {

namespace {

QByteArray picture() {
  QImage image(QSize(320, 180), QImage::Format_ARGB32);
  image.fill(AppColors::brand.resolved());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppColors::orange.resolved());
  p.drawEllipse(QPointF(220, 70), 46, 46);
  // Ends the painting before encoding, so no painter is still active on the image while pngBytes()
  // reads it.
  p.end();
  return pngBytes(image);
}

QWidget* listRow(const QString& title) { return new AppListRow(AppListRowArgs{.title = title, .icon = AppIcon::heart}); }

// A lazy grid's card: only its text changes when it shows another index.
class GridCard : public QWidget {
 public:
  // The label starts empty and stays so until bind() runs, so a new card must be bound before it
  // is shown.
  GridCard() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
    layout->addWidget(new AppCard(text_, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 10, 12, 10)}}));
  }
  // Indexes start at 0 and the text counts from 1, so index 0 reads as card 1 in Persian digits.
  void bind(int index) { text_->setText(t(u"کارت ") + formatPersianNumber(index + 1)); }

 private:
  AppText* text_;
};

QWidget* settingsAfterLoad() {
  auto* header = new SettingsHeader({.title = t(u"تنظیمات فروشگاه"), .subtitle = t(u"ساخته شده در انتظار، سپس تأیید شد"), .approved = false,
                                     .supportNote = t(u"مدارک ناقص است."), .onRefresh = [] {}});
  // The header was built unapproved with a support note; this call turns the approval on and
  // passes an empty note in place of the old one.
  header->setApproval(true, QString());
  auto* bar = new SettingsSaveBar(false, [] {}, [] {}, t(u"ثبت تغییرات"));
  bar->setBusy(true);
  auto* media = new QWidget;
  auto* flow = new FlowLayout(media, AppSpacing::md);
  auto* picked = new SettingsMediaPicker({.width = 180, .title = t(u"لوگو"), .hint = t(u"پیشنهاد: مربع"), .onPick = [] {}});
  picked->setPicture(picture(), std::nullopt);
  auto* uploading = new SettingsMediaPicker({.width = 180, .title = t(u"کاور"), .hint = t(u"پیشنهاد: 16:9"), .onPick = [] {}});
  uploading->setBusy(true);
  flow->addWidget(picked);
  flow->addWidget(uploading);
  auto* hint = new AppHint(t(u"متن پیش از بارگذاری"), AppHintTone::info);
  hint->setText(t(u"متن تازه پس از بارگذاری: ۳ سفارش منتظر تأیید است"));
  return stack({labelled(t(u"setApproval: تأیید شد"), header), labelled(t(u"setBusy روی نوار ذخیره"), bar),
                labelled(t(u"setPicture و setBusy روی کاشی تصویر"), media), labelled(t(u"setText روی راهنما"), hint)});
}

QWidget* fieldsAfterLoad() {
  auto* disabled = new AppAddressField(t(u"نشانی فروشگاه"), t(u"تهران، خیابان ولیعصر، کوچهٔ بهار، پلاک ۱۲"), [] {});
  disabled->setEnabled(false);
  auto* failed = new AppAddressField(t(u"نشانی تحویل"), QString(), [] {});
  failed->setErrorText(t(u"نشانی را روی نقشه انتخاب کنید."));
  return stack({labelled(t(u"setEnabled(false)"), disabled), labelled(t(u"setErrorText"), failed)});
}

QWidget* blocksAfterLoad() {
  // Kept in a variable because replaceBlock() is told which block to replace by its pointer. The
  // page ends with three blocks: the first, the replacement and the added one.
  auto* old = listRow(t(u"بلوک پیش از بارگذاری"));
  auto* page = new AppPage({listRow(t(u"بلوک اول")), old});
  page->replaceBlock(old, listRow(t(u"بلوک جایگزین‌شده")));
  page->addBlock(listRow(t(u"بلوک افزوده‌شده")));
  page->setFixedHeight(220);
  auto* grid = new AppCardGrid(
      2,
      [](QWidget* recycled, int index) -> QWidget* {
        // The cast relies on this callback being the one that makes the grid's cards: a recycled
        // widget is a GridCard returned earlier. A null pointer means there is none to reuse, so a
        // new one is made.
        auto* card = recycled ? static_cast<GridCard*>(recycled) : new GridCard;
        // Runs for reused cards too, since they still carry the text of their former index.
        card->bind(index);
        return card;
      });
  // Four cards means indexes 0 to 3, shown as cards 1 to 4.
  grid->setCount(4);
  return stack({labelled(t(u"replaceBlock و addBlock"), page), labelled(t(u"setCount(4) روی شبکهٔ تنبل"), grid)});
}

QWidget* keyboardTiles() {
  auto* focused = new AppFilterBox(t(u"در انتظار"), AppIcon::clock, 6, false, [] {});
  // The name goes on the Pressable inside the tile, so a lookup of kFocusedTile yields that child
  // and not the box around it. findChild() may return null, hence the test.
  if (auto* press = focused->findChild<Pressable*>()) press->setObjectName(QLatin1String(kFocusedTile));
  QList<QWidget*> tiles{new AppFilterBox(t(u"همه"), AppIcon::box, 48, true, [] {}), focused,
                        new AppFilterBox(t(u"تکمیل‌شده"), AppIcon::check, 39, false, [] {})};
  return labelled(t(u"کاشی‌ها با Tab: حلقهٔ فوکوس"), new AppChipRow(tiles, 0, AppChipRow::kFilterBoxHeight));
}

}  // namespace

QList<GallerySection> updateSections() {
  return {{t(u"به‌روزرسانی در جا"), [] {
             return new AppSection(AppIcon::refresh, t(u"تغییر حالت پس از ساخت"),
                                   stack({keyboardTiles(), settingsAfterLoad(), fieldsAfterLoad(), blocksAfterLoad()}));
           }}};
}

}  // namespace brivel::gallery
