/*
 * Draws the two narrow-window bars as one card frame that each subclass fills. The base
 * constructor makes an empty row inside the card's margins; the subclass adds its own leading
 * widgets, gives one of them the stretch, and calls addActions last, since the tiles are appended
 * after whatever the row already holds. The avatar alone changes by itself: it starts with an
 * initial and repaints once its picture has been downloaded and decoded. The panel switch goes
 * through the router given to the card, or the application's one when that is null.
 */
#include "app/core/widgets/brivel_mobile_top_bar.h"

#include <QHBoxLayout>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/network/http/http_client.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kTile = 36;

// A 36 × 36 tile in the field fill around one action.
class BarTile : public QWidget {
 public:
  BarTile(QWidget* content, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("barTile"));
    setFixedSize(kTile, kTile);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A cap, not a fixed size: smaller content keeps its own size and is centred, while larger
    // content cannot push past the tile.
    content->setMaximumSize(kTile, kTile);
    layout->addWidget(content, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::fieldFill));
    painter.drawRoundedRect(rect(), AppRadius::xs, AppRadius::xs);
  }
};

// A 36 px circle in the brand tint: the account's picture, cropped to cover, or the first
// character of the name while there is none (no address, still loading, or it failed).
class Avatar : public QWidget {
 public:
  Avatar(const QString& name, const QString& url, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topBarAvatar"));
    setFixedSize(kTile, kTile);
    if (!name.isEmpty()) {
      // The first grapheme: a letter with its marks, or a pair of surrogates, stays whole.
      QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
      const qsizetype end = graphemes.toNextBoundary();
      initial_ = name.left(end > 0 ? end : 1);
    }
    setProperty("initial", initial_);
    setFont(AppTextStyles::size12.font());
    load(url);
  }
  const QString& initial() const { return initial_; }
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, atOpacity(AppColors::brand, 0.14));
    if (!picture_.isNull()) {
      painter.setClipPath(circle);
      // Expanding fills the circle and lets the longer side overflow: a 200 × 100 picture becomes
      // 72 × 36, starts at x = (36 - 72) / 2 = -18, and the clip cuts 18 px from each side.
      const QSizeF cover = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
      const QRectF target(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
      painter.drawImage(target, picture_);
      return;
    }
    painter.setPen(QColor(AppColors::brand));
    painter.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  // Only pictures on the web: a text with any other scheme shows the initial.
  void load(const QString& url) {
    const QUrl address(url.trimmed());
    const QString scheme = address.scheme().toLower();
    // An empty address, the top bar's default, ends here, so no request is made and the initial
    // stays.
    if (address.isEmpty() || !address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
      return;
    QNetworkReply* reply = sharedGet(QNetworkRequest(address));
    QPointer<Avatar> self(this);
    // The reply is the context, not the avatar: the handler still runs, and frees the reply, when
    // the avatar was destroyed during the download. The guarded pointer then keeps it from
    // touching the dead widget.
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
      reply->deleteLater();
      if (!self || reply->error() != QNetworkReply::NoError) return;
      QImage picture;
      if (!picture.loadFromData(reply->readAll())) return;
      self->picture_ = picture;
      self->setProperty("hasPicture", true);
      self->update();
    });
  }

  QString initial_;
  QImage picture_;
};

AppText* barText(const QString& text, const AppTextStyle& style, const QString& name, QWidget* parent) {
  auto* label = new AppText(text, style, 1, parent);
  label->setObjectName(name);
  return label;
}

QWidget* target(int order, const QString& title, const QString& body, QWidget* tile) {
  return new tour::Coach(order, tour::CoachTip{title, body}, tile);
}

}  // namespace

AppHeaderCard::AppHeaderCard(AppRouter* router, QWidget* parent) : QWidget(parent), router_(router) {
  // The margins are added on top of kHeight because paintEvent trims sm above and xs below: the
  // card itself stays 60 px high.
  setFixedHeight(kHeight + AppSpacing::sm + AppSpacing::xs);
  row_ = new QHBoxLayout(this);
  // Sideways, lg is the gap outside the card and md the padding inside it; vertically there is
  // only the outside gap, so the row gets the card's full height.
  row_->setContentsMargins(AppSpacing::lg + AppSpacing::md, AppSpacing::sm, AppSpacing::lg + AppSpacing::md,
                           AppSpacing::xs);
  row_->setSpacing(0);
  // The card's shadow, in both appearances.
  attachCardShadow(this);
}

// Call it once, after the bar's own widgets: each call appends another set of three tiles at the
// row's end.
void AppHeaderCard::addActions() {
  row_->addSpacing(AppSpacing::sm);
  row_->addWidget(target(1, QStringLiteral("تماس با پشتیبانی"),
                         QStringLiteral("هر وقت سؤال یا مشکلی داشتید، با این دکمه مستقیم با پشتیبانی بریول تماس بگیرید."),
                         new BarTile(new BrivelSupportCallButton())));
  row_->addSpacing(AppSpacing::sm);
  auto* bell = new BrivelNotificationBell();
  bell->setObjectName(QStringLiteral("topBarBell"));
  row_->addWidget(target(2, QStringLiteral("اعلان\u200cها"),
                         QStringLiteral("رزرو یا سفارش تازه، پرداخت و پیام\u200cهای مهم اینجا جمع می\u200cشوند. عدد قرمز یعنی اعلان خوانده\u200cنشده دارید؛ با لمس آن فهرست اعلان\u200cها باز می\u200cشود."),
                         new BarTile(bell)));
  row_->addSpacing(AppSpacing::sm);
  AppIconButtonStyle style;
  style.size = kTile;
  style.iconSize = 20;
  style.color = AppColors::textPrimary;
  auto* switchRole = new AppIconButton(AppIcon::users, QStringLiteral("خروج به انتخاب نقش"), style);
  switchRole->setObjectName(QStringLiteral("switchRoleButton"));
  // The application's router is looked up at each press, not kept. A router passed in is held as a
  // plain pointer and must outlive the card.
  connect(switchRole, &AppIconButton::pressed, this, [this] {
    (router_ ? *router_ : AppRouter::router()).go(QStringLiteral("/profiles"));
  });
  row_->addWidget(target(3, QStringLiteral("تعویض پنل"),
                         QStringLiteral("اگر چند نقش دارید (مثلاً فروشگاه و راننده)، با این دکمه به صفحه\u200cی انتخاب نقش برمیگردید و پنل دیگری را باز می\u200cکنید."),
                         new BarTile(switchRole)));
}

void AppHeaderCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The extra half pixel puts the middle of the 1 px border on pixel centres, so the straight
  // edges stay sharp under antialiasing and the line lies wholly inside the card's 60 px.
  const QRectF card = QRectF(rect()).adjusted(AppSpacing::lg + 0.5, AppSpacing::sm + 0.5, -AppSpacing::lg - 0.5,
                                              -AppSpacing::xs - 0.5);
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(QColor(AppColors::surface));
  painter.drawRoundedRect(card, AppRadius::xs, AppRadius::xs);
}

BrivelMobileTopBar::BrivelMobileTopBar(QString name, QString role, QString avatarUrl, AppRouter* router, QWidget* parent)
    : AppHeaderCard(router, parent) {
  setObjectName(QStringLiteral("brivelMobileTopBar"));
  row()->addWidget(new Avatar(name, avatarUrl, this));
  row()->addSpacing(AppSpacing::md);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  column->addStretch(1);
  // An ellipsis stands in for an empty name; the avatar then has no initial and, without a
  // picture, shows only its tint.
  column->addWidget(barText(name.isEmpty() ? QStringLiteral("…") : name, AppTextStyles::size12.c(AppColors::textPrimary),
                            QStringLiteral("topBarName"), this));
  column->addWidget(barText(role, AppTextStyles::size11.c(AppColors::textMuted), QStringLiteral("topBarRole"), this));
  column->addStretch(1);
  // The only stretch in the row: the name column takes the spare width and keeps the action tiles
  // at the far end.
  row()->addLayout(column, 1);
  addActions();
}

AppMobileHeader::AppMobileHeader(QString title, std::function<void()> onBack, AppRouter* router, QWidget* parent)
    : AppHeaderCard(router, parent) {
  setObjectName(QStringLiteral("appMobileHeader"));
  AppIconButtonStyle style;
  style.size = kTile;
  style.iconSize = 20;
  style.color = AppColors::textPrimary;
  // Back points to the start side: right in a right-to-left window.
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"), style);
  back->setObjectName(QStringLiteral("headerBack"));
  // onBack is copied into the connection and can run as long as the header lives, so whatever it
  // captures must stay valid until then. An empty one makes the button do nothing.
  connect(back, &AppIconButton::pressed, this, [onBack] {
    if (onBack) onBack();
  });
  row()->addWidget(new BarTile(back));
  title_ = barText(title, AppTextStyles::size13.c(AppColors::textPrimary), QStringLiteral("headerTitle"), this);
  title_->setAlignment(Qt::AlignCenter);
  row()->addWidget(title_, 1);
  addActions();
}

void AppMobileHeader::setTitle(const QString& title) { title_->setText(title); }

}  // namespace brivel
