// The gallery's sections: each shows one family of components in its states.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/pop_in.h"
#include "app/core/motion/shimmer.h"
#include "app/core/motion/sparkles.h"
#include "app/core/motion/success_check.h"
#include "app/core/motion/text_shimmer.h"
#include "app/core/network/api_failure.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_bone.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_menu_group.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/gallery_support.h"
#include "tools/gallery/component_gallery.h"
#include "tools/gallery/flow_layout.h"
#include "tools/gallery/gallery_finance.h"
#include "tools/gallery/gallery_role_wizard.h"
#include "tools/gallery/gallery_look.h"
#include "tools/gallery/gallery_calls.h"
#include "tools/gallery/gallery_page_frame.h"
#include "tools/gallery/gallery_forms.h"
#include "tools/gallery/gallery_pickers_media.h"
#include "tools/gallery/gallery_updates.h"

namespace brivel::gallery {

namespace {

// Shared by the builder lambdas in gallerySections(); it only frames a body that the caller has
// already built.
QWidget* section(AppIcon icon, const QString& title, QWidget* body) { return new AppSection(icon, title, body); }

// Returns the concrete type instead of QWidget, so callers can still set an icon, loading or the
// enabled state before the button goes into a layout.
AppButton* button(const QString& label, AppButtonVariant variant, AppButtonSize size = AppButtonSize::medium) {
  return new AppButton(label, variant, size);
}

// Every button is created without a parent and handed to group() or stack(), whose layouts place
// it. States that exclude each other get a button of their own, since loading and enabled belong
// to the whole widget.
QWidget* buttons() {
  const QList<QPair<AppButtonVariant, QString>> variants{
      {AppButtonVariant::primary, t(u"اصلی")},
      {AppButtonVariant::secondary, t(u"دوم")},
      {AppButtonVariant::tertiary, t(u"سوم")},
      {AppButtonVariant::destructive, t(u"حذف")},
      {AppButtonVariant::destructiveSecondary, t(u"لغو")}};
  // Collected as plain QWidget pointers because group() takes such a list; the order of the list
  // is the order in the row.
  QList<QWidget*> byVariant;
  for (const auto& [variant, label] : variants) byVariant << button(label, variant);
  auto* focused = button(t(u"فوکوس صفحه کلید"), AppButtonVariant::secondary);
  // Nothing here gives this button focus. The object name is the handle by which other code can
  // find it in the widget tree, so renaming it breaks such a lookup.
  focused->setObjectName(QStringLiteral("galleryFocusedButton"));
  byVariant << focused;

  auto* small = button(t(u"کوچک"), AppButtonVariant::primary, AppButtonSize::small);
  auto* medium = button(t(u"متوسط"), AppButtonVariant::primary, AppButtonSize::medium);
  auto* large = button(t(u"بزرگ"), AppButtonVariant::primary, AppButtonSize::large);

  auto* withIcon = button(t(u"افزودن خدمت"), AppButtonVariant::primary);
  withIcon->setIcon(AppIcon::plus);
  auto* withTrailing = button(t(u"ادامه"), AppButtonVariant::secondary);
  withTrailing->setTrailing(AppIcon::chevronLeft);
  auto* loading = button(t(u"ذخیره"), AppButtonVariant::primary);
  // No code here clears the loading state, so the button stays in it for as long as the section
  // lives.
  loading->setLoading(true);
  auto* disabled = button(t(u"ذخیره"), AppButtonVariant::primary);
  disabled->setEnabled(false);
  auto* disabledSecondary = button(t(u"ویرایش"), AppButtonVariant::secondary);
  disabledSecondary->setEnabled(false);
  auto* disabledLarge = button(t(u"پرداخت"), AppButtonVariant::primary, AppButtonSize::large);
  disabledLarge->setEnabled(false);

  // This button goes straight into a column under its caption, not into group() like the others: a
  // wrapping row places its items side by side, while a column can hand one item the whole width.
  auto* expanded = button(t(u"ثبت و ادامه"), AppButtonVariant::primary, AppButtonSize::large);
  expanded->setExpand(true);
  return stack({group(t(u"گونهها"), byVariant), group(t(u"اندازهها"), {small, medium, large}),
                group(t(u"آیکن، در حال بارگذاری، غیرفعال"),
                      {withIcon, withTrailing, loading, disabled, disabledSecondary, disabledLarge}),
                stack({caption(t(u"تمام عرض")), expanded}, AppSpacing::sm)});
}

// Each field is configured in two steps: the args struct holds what is fixed at construction, and
// setters then bring the field into the state to show, such as filled, failed or disabled. Fields
// without a setText() call stay empty.
QWidget* fields() {
  AppTextFieldArgs name;
  name.label = t(u"نام مرکز");
  name.hint = t(u"مثلا کلینیک دامپزشکی آوا");
  name.prefixIcon = AppIcon::store;
  auto* nameField = new AppTextField(name);
  nameField->setHelperText(t(u"همان نامی که مشتریان میبینند"));

  AppTextFieldArgs amount;
  amount.label = t(u"مبلغ (تومان)");
  amount.hint = QStringLiteral("0");
  amount.keyboardType = AppKeyboardType::number;
  // The formatter is held by shared pointer, so it does not depend on this local args struct as
  // long as a copy of the pointer lives on.
  amount.inputFormatters = {std::make_shared<AmountInputFormatter>(12)};
  // main.cpp sets the whole application to right-to-left, so the amount and phone fields must ask
  // for left-to-right themselves; the remaining fields keep the default of their args struct.
  amount.textDirection = Qt::LeftToRight;
  auto* amountField = new AppTextField(amount);
  // Seven Persian digits without separators: grouping seen on screen comes from the field's side,
  // not from this string.
  amountField->setText(t(u"۱۲۵۰۰۰۰"));

  AppTextFieldArgs phone;
  phone.label = t(u"شماره همراه");
  phone.hint = QStringLiteral("09xxxxxxxxx");
  phone.keyboardType = AppKeyboardType::phone;
  phone.prefixIcon = AppIcon::phone;
  phone.textDirection = Qt::LeftToRight;
  auto* phoneField = new AppTextField(phone);
  phoneField->setText(QStringLiteral("0912"));
  // The error is set by hand and is not the result of a check. The text has four digits, 0912, and
  // the message asks for eleven, so keep the two in step when changing either.
  phoneField->setErrorText(t(u"شماره همراه باید ۱۱ رقم باشد"));

  AppTextFieldArgs password;
  password.label = t(u"رمز عبور");
  password.obscure = true;
  password.prefixIcon = AppIcon::lock;
  auto* passwordField = new AppTextField(password);
  // An obscured field needs some text, or there would be no masked characters to look at.
  passwordField->setText(QStringLiteral("secret"));
  passwordField->setSuffix(new AppIconButton(AppIcon::eye, t(u"نمایش رمز")));

  AppTextFieldArgs locked;
  locked.label = t(u"کد ملی (غیرفعال)");
  auto* lockedField = new AppTextField(locked);
  lockedField->setText(t(u"۰۰۱۲۳۴۵۶۷۸"));
  // Disabling is per field, so this one can show its value in the disabled look while the others
  // stay editable.
  lockedField->setEnabled(false);

  AppTextFieldArgs notes;
  notes.label = t(u"توضیحات");
  notes.hint = t(u"چند خط درباره خدمات خود بنویسید");
  notes.maxLines = 3;
  auto* notesField = new AppTextField(notes);

  // One search field stays empty and one is filled, since a single field can show only one of
  // these states at a time.
  auto* search = new AppSearchField(t(u"جستجوی خدمت یا مشتری"));
  auto* searchFilled = new AppSearchField(t(u"جستجو"));
  searchFilled->setText(t(u"واکسن"));
  return stack({nameField, amountField, phoneField, passwordField, lockedField, notesField,
                stack({caption(t(u"جستجو")), search, searchFilled}, AppSpacing::sm)});
}

// There is no model behind these controls. The live ones are wired to themselves, so the state
// shown is the state kept by the widget; the ones demonstrating a fixed state are left without a
// connection.
QWidget* choices() {
  auto* segmented = new AppSegmented({{0, t(u"روزانه")}, {1, t(u"هفتگی")}, {2, t(u"ماهانه")}}, 1);
  // Feeds the control's own signal back into its setter: a press on the third segment reports its
  // value 2, and setValue(2) makes it the selected one. It starts at 1, the weekly segment.
  QObject::connect(segmented, &AppSegmented::changed, segmented, &AppSegmented::setValue);
  auto* single = new AppSegmented({{0, t(u"فقط یک گزینه")}}, 0);
  // The value 9 matches neither segment, 0 or 1, so this shows how the control draws itself when
  // nothing can be selected.
  auto* unknown = new AppSegmented({{0, t(u"نقدی")}, {1, t(u"کارت")}}, 9);
  auto* disabledSegmented = new AppSegmented({{0, t(u"فعال")}, {1, t(u"غیرفعال")}}, 0);
  disabledSegmented->setEnabled(false);

  auto* on = new AppSwitch(true);
  auto* off = new AppSwitch(false);
  // Only the two enabled switches are wired. The disabled pair below needs no connection, because
  // Qt delivers no mouse or key input to a disabled widget.
  for (AppSwitch* s : {on, off}) QObject::connect(s, &AppSwitch::changed, s, &AppSwitch::setValue);
  auto* disabledOn = new AppSwitch(true);
  disabledOn->setEnabled(false);
  auto* disabledOff = new AppSwitch(false);
  disabledOff->setEnabled(false);
  // The last two arguments are the texts for on and off, in that order, as the second tile shows
  // by passing just the words for "on" and "off". One tile starts on and the other off, so both
  // texts are visible at once.
  auto* tile = new AppSwitchTile(t(u"پذیرش نوبت آنلاین"), true, t(u"مشتریان میتوانند نوبت بگیرند"),
                                 t(u"نوبتدهی بسته است"));
  QObject::connect(tile, &AppSwitchTile::changed, tile, &AppSwitchTile::setValue);
  auto* tileOff = new AppSwitchTile(t(u"ارسال پیامک یادآوری"), false, t(u"روشن"), t(u"خاموش"));
  QObject::connect(tileOff, &AppSwitchTile::changed, tileOff, &AppSwitchTile::setValue);

  QList<QWidget*> chips;
  const QStringList labels{t(u"همه"), t(u"در انتظار"), t(u"تایید شده"), t(u"لغو شده"), t(u"انجام شده")};
  for (int i = 0; i < int(labels.size()); ++i) {
    // Only index 1 starts selected, so the row shows one selected chip among plain ones.
    auto* chip = new AppChoiceChip(labels.at(i), i == 1);
    // Gives the counts 3, 10, 17, 24 and 31, so both one-digit and two-digit numbers appear in the
    // row.
    chip->setCount(i * 7 + 3);
    // Each chip flips only itself, so several chips or none can be selected at once; a filter with
    // a single choice would also have to clear the others. The chip is the connection's context
    // object, so the lambda with its captured pointer goes away together with the chip.
    QObject::connect(chip, &AppChoiceChip::tapped, chip, [chip] { chip->setSelected(!chip->isSelected()); });
    chips << chip;
  }
  // Built as selected with a colour of its own, next to chips that use the default one.
  auto* coloured = new AppChoiceChip(t(u"فوری"), true, AppColors::danger);
  auto* disabledChip = new AppChoiceChip(t(u"غیرفعال"), false);
  disabledChip->setEnabled(false);
  chips << coloured << disabledChip;

  return stack({stack({caption(t(u"کنترل بخشبندی")), segmented, single, unknown, disabledSegmented}, AppSpacing::sm),
                group(t(u"کلید: روشن، خاموش، غیرفعال"), {on, off, disabledOn, disabledOff}), tile, tileOff,
                group(t(u"تراشههای انتخاب"), chips)});
}

// Covers read-only indicators: none of them is connected to anything, and each is fully described
// by its constructor arguments.
QWidget* badges() {
  QList<QWidget*> stars;
  // The two ends of the scale and a value between them.
  for (int rating : {0, 3, 5}) stars << new AppStarRating(rating, AppStarRatingStyle{18, 3});
  // The match of status and colour is made in this list; StatusBadge just receives both, so a new
  // status needs its colour chosen here.
  const QList<QPair<QString, AdaptiveColor>> statuses{{t(u"تایید شده"), AppColors::success},
                                                      {t(u"در انتظار"), AppColors::warning},
                                                      {t(u"لغو شده"), AppColors::danger},
                                                      {t(u"در حال انجام"), AppColors::info},
                                                      {t(u"پیشنویس"), AppColors::textSecondary}};
  QList<QWidget*> badgeList;
  for (const auto& [label, color] : statuses) badgeList << new StatusBadge(label, color);

  // The first bone gets no width of its own, while the others ask for 180 and 120. All three sit
  // in one column so that a single Shimmer can cover them together instead of one effect per bone.
  auto* bones = stack({new AppBone(std::nullopt, 14), new AppBone(180, 12), new AppBone(120, 12)}, AppSpacing::sm);
  return stack({group(t(u"امتیاز ۰، ۳ و ۵"), stars), group(t(u"نشان وضعیت"), badgeList),
                stack({caption(t(u"اسکلت بارگذاری")), new Shimmer(bones)}, AppSpacing::sm)});
}

// Each args struct changes a single flag from its default, so every card shows one trait alone and
// can be compared with the plain card.
QWidget* cards() {
  auto* plain = new AppCard(new AppText(t(u"کارت ساده با حاشیه و سایه در حالت روشن"),
                                        AppTextStyles::size13.c(AppColors::textPrimary), 0));
  AppCardArgs tappable;
  tappable.tappable = true;
  auto* tapCard = new AppCard(new AppText(t(u"کارت لمسی: با اشاره رنگ میگیرد"),
                                          AppTextStyles::size13.c(AppColors::textPrimary), 0),
                              tappable);
  AppCardArgs highlighted;
  highlighted.highlighted = true;
  auto* beamCard = new AppCard(new AppText(t(u"کارت برجسته با نور دور حاشیه"),
                                           AppTextStyles::size13.c(AppColors::textPrimary), 0),
                               highlighted);
  return stack({plain, tapCard, beamCard});
}

// Goes from small parts to whole rows: icon boxes, list rows, stat tiles, then menu groups. The
// samples lean towards awkward content, such as overlong text, missing parts and values that are
// not plain numbers.
QWidget* rows() {
  QList<QWidget*> boxes;
  // This loop varies the size with one icon, and the next varies the icon at one size, so a
  // difference seen in the row has a single cause.
  for (int size : {32, 40, 48}) boxes << new AppIconBox(AppIcon::paw, size);
  for (AppIcon icon : {AppIcon::calendar, AppIcon::wallet, AppIcon::users, AppIcon::bell, AppIcon::chart})
    boxes << new AppIconBox(icon, 40);

  AppListRowArgs service;
  service.title = t(u"ویزیت عمومی");
  service.subtitle = t(u"۳۰ دقیقه · ۲۵۰٬۰۰۰ تومان");
  service.icon = AppIcon::heart;
  service.tappable = true;
  AppListRowArgs withBadge;
  withBadge.title = t(u"تسویه حساب مهر");
  withBadge.subtitle = t(u"واریز به حساب ملت");
  withBadge.icon = AppIcon::wallet;
  // The trailing slot takes a whole widget, created without a parent and passed on through the
  // args struct.
  withBadge.trailing = new StatusBadge(t(u"پرداخت شده"), AppColors::success);
  withBadge.tappable = true;
  AppListRowArgs plainRow;
  // Has no icon, subtitle or trailing widget and is not tappable, so the row has to lay out a
  // title alone, one long enough to be cut.
  plainRow.title = t(u"ردیف بدون آیکن و بدون عمل، با عنوانی بلند که باید با سه نقطه کوتاه شود");

  QList<QWidget*> tiles;
  // The values are ready-made strings, not numbers: with a separator, without one, negative,
  // decimal, and a dash for an unknown value. The tile has to cope with every one of these forms.
  const QList<QPair<QString, QString>> stats{{t(u"نوبتهای امروز"), t(u"۱۲٬۳۴۵")},
                                             {t(u"بدون جداکننده"), t(u"۱۲۳۴۵")},
                                             {t(u"منفی"), t(u"-۵")},
                                             {t(u"اعشاری"), t(u"۴٫۵")},
                                             {t(u"نامعلوم"), t(u"—")}};
  // Matched to stats by position through at(), which asserts on a bad index in debug builds, so a
  // sixth stat needs a sixth colour.
  const QList<AdaptiveColor> colors{AppColors::brand, AppColors::success, AppColors::danger, AppColors::warning,
                                    AppColors::textSecondary};
  for (int i = 0; i < int(stats.size()); ++i) {
    auto* tile = new AppStatTile(stats.at(i).first, stats.at(i).second, colors.at(i));
    // One fixed width keeps the tiles even in the wrapping row, whatever the length of their
    // value.
    tile->setFixedWidth(118);
    tiles << tile;
  }

  // The items mix rows with and without a description, an empty QString meaning none, and rows
  // without a colour with one in the danger colour. The callbacks are empty, so pressing a row
  // does nothing beyond its own feedback.
  auto* menu = new AppMenuGroup(
      t(u"تنظیمات"),
      {AppMenuItem{AppIcon::user, t(u"حساب کاربری"), t(u"نام، شماره همراه و رمز عبور"), std::nullopt, [] {}},
       AppMenuItem{AppIcon::clock, t(u"ساعات کاری"), QString(), std::nullopt, [] {}},
       AppMenuItem{AppIcon::document, t(u"قوانین و شرایط"),
                   t(u"توضیحی بلند که در سه خط جا میشود اما فقط دو خط از آن دیده میشود و بقیه با سه نقطه کوتاه "
                     u"میشود تا ردیف بلند نشود و فهرست مرتب بماند"),
                   std::nullopt, [] {}},
       AppMenuItem{AppIcon::logout, t(u"خروج"), QString(), AppColors::danger, [] {}}});
  // The smallest group: no title and a single item, so neither a heading nor a neighbouring row is
  // there.
  auto* single = new AppMenuGroup(QString(), {AppMenuItem{AppIcon::moon, t(u"حالت نمایش"), QString(), std::nullopt, [] {}}});
  return stack({group(t(u"کاشی آیکن ۳۲، ۴۰ و ۴۸"), boxes), new AppListRow(service), new AppListRow(withBadge),
                new AppListRow(plainRow), group(t(u"کاشی آمار"), tiles), menu, single});
}

// Effects come in two kinds here: PopIn and Sparkles wrap another widget, while the check, the
// number and the shimmering text draw their own content.
QWidget* motion() {
  auto* check = new SuccessCheck(48);
  auto* badge = new PopIn(new StatusBadge(t(u"جدید"), AppColors::orange));
  auto* sparkles = new Sparkles(new AppIconBox(AppIcon::star, 48, AppColors::warning));
  // The sentence has two numbers among its words, one with separators and one without, so the
  // widget has to deal with digits inside running text.
  auto* number = new AnimatedNumberText(t(u"درآمد این ماه ۱۲٬۵۰۰٬۰۰۰ تومان از ۴۸ نوبت"),
                                        AppTextStyles::size14.c(AppColors::textPrimary));
  auto* shimmer = new TextShimmer(t(u"در حال تحلیل و تطبیق با کاتالوگ بریول"));
  return stack({group(t(u"تیک موفقیت، ورود نشان، درخشش"), {check, badge, sparkles}), number, shimmer},
               AppSpacing::md);
}

// Hints inline; toasts and dialogs open in the window's overlay host on a press.
QWidget* messages() {
  QList<QWidget*> hints;
  // Each element spells out std::pair because a range-for over a braced list must deduce one
  // element type, which bare inner braces would not allow. The pair holds the tone first, while
  // AppHint takes the text first.
  for (const auto& [tone, text] :
       {std::pair{AppHintTone::info, t(u"نوبتها هر ۴۵ ثانیه بهروز میشوند")},
        std::pair{AppHintTone::warning, t(u"حساب بانکی هنوز تایید نشده است")},
        std::pair{AppHintTone::error, t(u"پرداخت انجام نشد")},
        std::pair{AppHintTone::success, t(u"مدارک شما تایید شد")}})
    hints << new AppHint(text, tone);
  auto* toast = button(t(u"نمایش پیام"), AppButtonVariant::secondary, AppButtonSize::small);
  // The button serves twice: as the context that ends the connection when it is destroyed, and as
  // the widget from which the toast's window is found.
  QObject::connect(toast, &AppButton::pressed, toast, [toast] { showAppToast(toast, t(u"تغییرات ذخیره شد")); });
  auto* confirm = button(t(u"تایید حذف"), AppButtonVariant::destructiveSecondary, AppButtonSize::small);
  QObject::connect(confirm, &AppButton::pressed, confirm, [confirm] {
    // The answer to the dialog is not used, so confirming deletes nothing.
    confirmAppAction(confirm, ConfirmArgs{t(u"حذف خدمت"), t(u"این خدمت از فهرست شما حذف میشود."), t(u"حذف"), true});
  });
  auto* failure = button(t(u"خطای سرور"), AppButtonVariant::tertiary, AppButtonSize::small);
  QObject::connect(failure, &AppButton::pressed, failure, [failure] {
    // The failure is put together by hand from a message, method, path and status, and no request
    // is sent. Status 503, HTTP's "service unavailable", fits the message that the server cannot
    // be reached.
    showApiErrorDialog(failure, ApiFailure(t(u"سرور در دسترس نیست."), QStringLiteral("GET"),
                                           QStringLiteral("/api/provider/services"), 503),
                       t(u"بارگذاری خدمات"));
  });
  return stack({stack(hints, AppSpacing::sm), group(t(u"پیام، تایید و خطا"), {toast, confirm, failure})});
}

}  // namespace

// Pairs each short title with a builder instead of a finished widget: a section is built only when
// its lambda runs, and each run makes a new one. The title in the pair may be shorter than the
// heading inside the section, as with the choices entry.
QList<GallerySection> gallerySections() {
  QList<GallerySection> sections{
      {t(u"دکمهها"), [] { return section(AppIcon::plus, t(u"دکمهها"), buttons()); }},
      {t(u"فیلدها"), [] { return section(AppIcon::edit, t(u"فیلدها"), fields()); }},
      {t(u"انتخاب"), [] { return section(AppIcon::sliders, t(u"انتخاب و کلیدها"), choices()); }},
      {t(u"ردیفها"), [] { return section(AppIcon::document, t(u"ردیفها، کاشیها و منو"), rows()); }},
      {t(u"امتیاز"), [] { return section(AppIcon::star, t(u"امتیاز، وضعیت و اسکلت"), badges()); }},
      {t(u"کارتها"), [] { return section(AppIcon::card, t(u"کارتها"), cards()); }},
      {t(u"حرکت"), [] { return section(AppIcon::heart, t(u"حرکت و جلوهها"), motion()); }},
      {t(u"پیامها"), [] { return section(AppIcon::message, t(u"پیامها، گفتگوها و راهنما"), messages()); }},
      {t(u"فرمها"), formSections},
  };
  // From here on, whole lists are appended. On a QList, << and += with another list do the same,
  // and the order of these lines is the order of the returned sections.
  sections << pageFrameSections();
  sections += pickersMediaSections();
  sections += lookSections();
  sections += updateSections();
  sections += financeSections();
  sections += callSections();
  sections += roleWizardSections();
  return sections;
}

}  // namespace brivel::gallery
