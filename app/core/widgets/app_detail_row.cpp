/*
 * Builds a label and value line in a single pass through the constructor. A blank row stops early
 * and stays without children. Otherwise the icon is settled first, from the arguments or from the
 * label's words through a static keyword table, and the tint follows from that icon, or from the
 * label when there is none. The painted mark takes both, and the value side is added last.
 */
#include "app/core/widgets/app_detail_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// `words` only refers to its array. The arrays last as long as the table because the groups are
// built in place inside a static aggregate; a list assigned from a temporary would dangle.
struct KeywordGroup {
  std::initializer_list<const char16_t*> words;
  AppIcon icon;
};

// Tried in this order; a plain substring test, so "همزمان" meets the time group's "زمان".
const std::array<KeywordGroup, 17>& keywordGroups() {
  // Order settles labels that hold several keywords: "تاریخ پرداخت" meets both the calendar and
  // the banknote words and gets the calendar, and "نام پت" gets the heart because that group
  // stands before the one with "نام". Moving a group can change the icon of existing labels.
  static const std::array<KeywordGroup, 17> groups{{
      {{u"زمان", u"ساعت", u"مهلت", u"مدت"}, AppIcon::history},
      {{u"تاریخ", u"تولد", u"سن"}, AppIcon::calendar},
      {{u"ایمیل"}, AppIcon::mail},
      {{u"تماس", u"موبایل", u"همراه", u"شماره"}, AppIcon::phone},
      {{u"محل", u"نشانی", u"آدرس", u"شهر"}, AppIcon::mapPin},
      {{u"میکروچیپ"}, AppIcon::qrCode},
      {{u"بیماری", u"دارو", u"عقیم"}, AppIcon::bug},
      {{u"وزن", u"اندازه", u"سایز"}, AppIcon::ruler},
      {{u"نژاد", u"نوع"}, AppIcon::tag},
      {{u"حیوان", u"پت"}, AppIcon::heart},
      {{u"مسئول"}, AppIcon::userCheck},
      {{u"جنسیت", u"نام"}, AppIcon::user},
      {{u"یادداشت", u"توضیح"}, AppIcon::notePad},
      {{u"کیف"}, AppIcon::wallet},
      {{u"تخفیف"}, AppIcon::percent},
      {{u"قیمت", u"مبلغ", u"پرداخت", u"سهم", u"باقی", u"هزینه", u"کمیسیون"}, AppIcon::banknote},
      {{u"وضعیت", u"تسویه"}, AppIcon::clipboard},
  }};
  return groups;
}

constexpr int kMarkBox = 28;
constexpr int kDot = 6;
constexpr int kLabelWidth = 120;

class LeadingMark : public QWidget {
 public:
  LeadingMark(std::optional<AppIcon> icon, AdaptiveColor tint) : icon_(icon), tint_(tint) {
    setObjectName(icon ? QStringLiteral("detailRowIcon") : QStringLiteral("detailRowDot"));
    // The dot's widget is 6 by 14 px and the dot is painted from y = 8, so a top-aligned mark
    // still sits lower, beside the label's first line.
    setFixedSize(icon ? QSize(kMarkBox, kMarkBox) : QSize(kDot, kDot + 8));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_.resolved();
    painter.setPen(Qt::NoPen);
    if (!icon_) {
      painter.setBrush(tint);
      painter.drawEllipse(QRectF(0, 8, kDot, kDot));
      return;
    }
    painter.setBrush(atOpacity(tint, 0.14));
    painter.drawRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
    // A 16 px glyph in the 28 px box leaves (28 - 16) / 2 = 6 px on each side; a new box size
    // needs new numbers here.
    paintAppIcon(painter, *icon_, QRectF(6, 6, 16, 16), tint, 1.5);
  }

 private:
  std::optional<AppIcon> icon_;
  AdaptiveColor tint_;
};

}  // namespace

// The group order decides, not the position of the word in the label. An empty label contains no
// keyword and gives none.
std::optional<AppIcon> detailIconFor(const QString& label) {
  for (const KeywordGroup& group : keywordGroups())
    for (const char16_t* word : group.words)
      if (label.contains(QString::fromUtf16(word))) return group.icon;
  return std::nullopt;
}

AppDetailRow::AppDetailRow(AppDetailRowArgs args, QWidget* parent) : QWidget(parent), tint_(AppColors::brand) {
  setObjectName(QStringLiteral("appDetailRow"));
  if (args.value.trimmed().isEmpty() && !args.valueView) {
    // A blank row returns before any layout exists, so its icon stays unset, its tint stays brand
    // and valueText() stays null. The explicit hide keeps it hidden when its parent is shown.
    empty_ = true;
    setVisible(false);
    setFixedHeight(0);
    return;
  }
  icon_ = args.icon ? args.icon : detailIconFor(args.label);
  tint_ = icon_ ? AppIconBox::tintFor(*icon_) : AppColors::tintFor(args.label);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
  row->setSpacing(0);
  row->addWidget(new LeadingMark(icon_, tint_), 0, Qt::AlignTop);
  row->addSpacing(AppSpacing::sm);
  auto* label = new AppText(args.label, AppTextStyles::size11.c(AppColors::textSecondary), 0);
  label->setObjectName(QStringLiteral("detailRowLabel"));
  label->setMaximumWidth(kLabelWidth);
  row->addWidget(label, 0, Qt::AlignTop);
  row->addSpacing(AppSpacing::md);
  // A value view takes precedence over the text: value, color and emphasized go unused and
  // valueText() stays null, so callers must check it.
  if (args.valueView) {
    row->addWidget(args.valueView, 1, Qt::AlignTop);
    return;
  }
  // A given colour beats the brand colour of an emphasized row, but the larger text size still
  // applies.
  const AdaptiveColor color = args.color ? *args.color : args.emphasized ? AppColors::brand : AppColors::textPrimary;
  const AppTextStyle style = (args.emphasized ? AppTextStyles::size12 : AppTextStyles::size11).c(color);
  valueText_ = new AppText(args.value, style, 0);
  valueText_->setObjectName(QStringLiteral("detailRowValue"));
  // The label takes all the stretch, so the alignment inside it is what puts the text at the end
  // side, mirrored with the layout direction.
  valueText_->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
  valueText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(valueText_, 1, Qt::AlignTop);
}

}  // namespace brivel
