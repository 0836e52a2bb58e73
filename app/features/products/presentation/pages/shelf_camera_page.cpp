#include "app/features/products/presentation/pages/shelf_camera_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/brivel_support.h"

namespace brivel {
namespace {

const QColor kBlue(0x3b, 0x82, 0xf6);
const QColor kGreen(0x22, 0xc5, 0x5e);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kSlate(0x94, 0xa3, 0xb8);
const QColor kRed(0xef, 0x44, 0x44);
const QColor kViolet(0x8b, 0x5c, 0xf6);
const QColor kOrange(0xf9, 0x73, 0x16);
const QColor kSky(0x38, 0xbd, 0xf8);

QString countText(qsizetype n) { return QString::number(n); }

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(alpha);
  return c;
}

QToolButton* darkButton(const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton{color:white;background:transparent;border:none;padding:4px}"
                                  "QToolButton:disabled{color:rgba(255,255,255,97)}"
                                  "QToolButton:focus{outline:none;border:1px solid rgba(255,255,255,140);border-radius:6px}"));
  return b;
}

// A side tile of the control row: the label under a rounded square in its colour.
QToolButton* sideAction(const QString& text, QColor color, QWidget* parent) {
  auto* b = darkButton(text, parent);
  b->setFixedSize(96, 70);
  b->setStyleSheet(QStringLiteral("QToolButton{color:white;background:rgba(%1,%2,%3,40);border:1.4px solid rgba(%1,%2,%3,140);border-radius:12px}"
                                  "QToolButton:disabled{color:rgba(255,255,255,97);background:rgba(%1,%2,%3,15);border-color:rgba(255,255,255,140)}"
                                  "QToolButton:focus{border-color:white}")
                       .arg(color.red())
                       .arg(color.green())
                       .arg(color.blue()));
  return b;
}

// The viewed photo, stretched to its frame so the boxes' fractions line up with it, with the scan
// line while it is analysed.
class ShotPhoto : public QWidget {
 public:
  ShotPhoto(const QByteArray& bytes, bool analysing, QWidget* parent) : QWidget(parent) {
    picture_.loadFromData(bytes);
    if (analysing) {
      scan_ = new MotionAnimation(1600, this);
      scan_->setRepeating(true);
      connect(scan_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
      scan_->play();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 14, 14);
    p.setClipPath(clip);
    if (picture_.isNull())
      p.fillRect(rect(), QColor(40, 40, 40));
    else
      p.drawPixmap(rect(), picture_);
    if (scan_) {
      const qreal y = scan_->t() * (height() - 3);
      for (int glow = 14; glow > 0; glow -= 2) p.fillRect(QRectF(0, y - glow / 2.0, width(), 3 + glow), withAlpha(kBlue, 0.8 / 14));
      p.fillRect(QRectF(0, y, width(), 3), kBlue.lighter(130));
    }
  }

 private:
  QPixmap picture_;
  MotionAnimation* scan_ = nullptr;
};

// The room above the result panel; the photo inside is placed by hand, so its size never feeds
// back into the layout.
class PhotoSlot : public QWidget {
 public:
  PhotoSlot(std::function<void()> resized, QWidget* parent) : QWidget(parent), resized_(std::move(resized)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return {0, 0}; }
  QSize minimumSizeHint() const override { return {0, 80}; }

 protected:
  void resizeEvent(QResizeEvent*) override { resized_(); }

 private:
  std::function<void()> resized_;
};

}  // namespace

QColor shelfStatusColor(ProductCatalogStatus status) {
  switch (status) {
    case ProductCatalogStatus::matched: return kGreen;
    case ProductCatalogStatus::ambiguous: return kBlue;
    case ProductCatalogStatus::missing: return kAmber;
    case ProductCatalogStatus::failed: return kSlate;
  }
  return kSlate;
}

QString shelfStatusLabel(ProductCatalogStatus status) {
  switch (status) {
    case ProductCatalogStatus::matched: return QStringLiteral("در کاتالوگ");
    case ProductCatalogStatus::ambiguous: return QStringLiteral("چند پیشنهاد");
    case ProductCatalogStatus::missing: return QStringLiteral("در کاتالوگ نیست");
    case ProductCatalogStatus::failed: return QStringLiteral("نامشخص");
  }
  return {};
}

QString shelfDisplayName(const ProductImportCandidate& c) {
  if (c.catalogStatus() == ProductCatalogStatus::matched) {
    if (c.productName && !c.productName->isEmpty()) return *c.productName;
    if (!c.matches.isEmpty()) return c.matches.first().name;
  }
  return c.detectedName;
}

ShelfBoxOverlay::ShelfBoxOverlay(int number, QColor color, QWidget* parent) : QAbstractButton(parent), number_(number), color_(color) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString::number(number));
}

void ShelfBoxOverlay::place(const ProductBoundingBox& box, QSizeF drawn) {
  // The badge hangs 6 outside at the side and 9 above; the widget grows to hold it.
  const QRectF r(box.x * drawn.width(), box.y * drawn.height(), box.width * drawn.width(), box.height * drawn.height());
  setGeometry(r.toRect());
}

void ShelfBoxOverlay::setMarks(bool selected, bool dimmed) {
  selected_ = selected;
  dimmed_ = dimmed;
  update();
}

void ShelfBoxOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (dimmed_) p.setOpacity(0.35);
  const qreal border = selected_ ? 3 : 1.8;
  p.setPen(QPen(color_, border));
  p.setBrush(withAlpha(color_, selected_ ? 0.22 : 0.08));
  p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
  const QRectF badge(isRightToLeft() ? width() - 22 : 2, 2, 20, 20);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(color_);
  p.drawRoundedRect(badge, 10, 10);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, QString::number(number_));
}

ShelfShotThumb::ShelfShotThumb(ShelfShotPtr shot, int position, bool viewed, QWidget* parent)
    : QAbstractButton(parent), shot_(std::move(shot)), position_(position), viewed_(viewed) {
  setFixedSize(58, 58);
  setCursor(Qt::PointingHandCursor);
  QPixmap full;
  full.loadFromData(shot_->bytes);
  if (!full.isNull()) picture_ = full.scaledToWidth(160, Qt::SmoothTransformation);
  remove_ = new QToolButton(this);
  remove_->setFixedSize(20, 20);
  remove_->setText(QStringLiteral("×"));
  remove_->setAccessibleName(QStringLiteral("حذف عکس"));
  remove_->setStyleSheet(QStringLiteral("QToolButton{color:white;background:black;border-radius:10px}"));
  remove_->move(0, 38);
  setAccessibleName(QStringLiteral("عکس %1").arg(position));
}

QString ShelfShotThumb::badge() const {
  return shot_->status == ShelfShotStatus::done ? countText(shot_->candidates.size()) : countText(position_);
}

void ShelfShotThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(1.2, 1.2, -1.2, -1.2);
  QPainterPath clip;
  clip.addRoundedRect(frame, 10, 10);
  p.save();
  p.setClipPath(clip);
  if (!picture_.isNull()) {
    const QSize cover = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRect(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), picture_);
  }
  if (shot_->status == ShelfShotStatus::analyzing) p.fillRect(rect(), withAlpha(Qt::black, 0.55));
  if (shot_->status == ShelfShotStatus::failed) p.fillRect(rect(), withAlpha(kRed, 0.55));
  p.restore();
  const bool failed = shot_->status == ShelfShotStatus::failed;
  p.setPen(QPen(viewed_ ? kBlue : failed ? kRed : withAlpha(Qt::white, 0.24), viewed_ ? 2.4 : 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame, 10, 10);
  if (shot_->status == ShelfShotStatus::analyzing) paintAppIcon(p, AppIcon::refresh, QRectF(19, 19, 20, 20), Qt::white);
  if (failed) paintAppIcon(p, AppIcon::refresh, QRectF(19, 19, 20, 20), Qt::white);
  const QRectF badgeBox(isRightToLeft() ? width() - 22 : 2, 2, 20, 20);
  p.setPen(Qt::NoPen);
  p.setBrush(shot_->status == ShelfShotStatus::done ? kGreen : kBlue);
  p.drawRoundedRect(badgeBox, 10, 10);
  p.setPen(Qt::white);
  p.drawText(badgeBox, Qt::AlignCenter, badge());
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
  }
}

ShelfCameraPage::ShelfCameraPage(ShelfCameraPageSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  HttpClient& http = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  state_ = std::make_unique<ShelfScanState>(std::make_shared<ProductImportRepository>(http), std::make_shared<MissingProductRepository>(http));
  setObjectName(QStringLiteral("shelfCameraPage"));
  connect(state_.get(), &ShelfScanState::changed, this, &ShelfCameraPage::render);
  if (!seams_.close)
    seams_.close = [](std::optional<ShelfScanOutcome> outcome) {
      AppRouter::router().pop(outcome ? QVariant::fromValue(*outcome) : QVariant());
    };

  setAutoFillBackground(true);
  QPalette dark = palette();
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  setPalette(dark);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 8, 12, 8);
  auto* backButton = darkButton(QStringLiteral("بازگشت"), this);
  backButton->setAccessibleName(QStringLiteral("بازگشت"));
  connect(backButton, &QToolButton::clicked, this, &ShelfCameraPage::back);
  auto* title = new QLabel(kTitle, this);
  QFont titleFont = title->font();
  if (titleFont.pixelSize() > 0)
    titleFont.setPixelSize(titleFont.pixelSize() * 6 / 5);
  else
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color:white"));
  bar->addWidget(backButton);
  bar->addWidget(title, 1);
  flash_ = darkButton(QString(), this);
  flash_->setVisible(false);
  connect(flash_, &QAbstractButton::clicked, this, &ShelfCameraPage::cycleFlash);
  bar->addWidget(flash_);
  root->addLayout(bar);

  auto* mainHost = new QWidget(this);
  main_ = new QStackedLayout(mainHost);
  noticePage_ = new QWidget(mainHost);
  auto* noticeColumn = new QVBoxLayout(noticePage_);
  noticeColumn->addStretch(1);
  auto* cameraOff = new QLabel(noticePage_);
  cameraOff->setFixedSize(72, 72);
  cameraOff->setStyleSheet(QStringLiteral("background:rgba(245,158,11,46);border-radius:18px"));
  {
    QPixmap icon(72, 72);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    paintAppIcon(p, AppIcon::videoOff, QRectF(20, 20, 32, 32), kAmber, 2);
    cameraOff->setPixmap(icon);
  }
  noticeColumn->addWidget(cameraOff, 0, Qt::AlignHCenter);
  // No live camera on this desktop: photos come from files.
  notice_ = new QLabel(kNoCamera, noticePage_);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setStyleSheet(QStringLiteral("color:white;padding:0 24px"));
  notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  noticeColumn->addWidget(notice_);
  pick_ = new AppButton(kPick, AppButtonVariant::primary, AppButtonSize::medium, noticePage_);
  pick_->setIcon(AppIcon::image);
  connect(pick_, &AppButton::pressed, this, [this] { pickPhotos(); });
  noticeColumn->addWidget(pick_, 0, Qt::AlignHCenter);
  noticeColumn->addStretch(1);
  main_->addWidget(noticePage_);
  viewer_ = new QWidget(mainHost);
  main_->addWidget(viewer_);
  previewPage_ = new QWidget(mainHost);
  auto* previewColumn = new QVBoxLayout(previewPage_);
  preview_ = new QLabel(previewPage_);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setMinimumSize(1, 1);
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  previewColumn->addWidget(preview_, 1);
  main_->addWidget(previewPage_);
  root->addWidget(mainHost, 1);

  auto* controls = new QWidget(this);
  controls->setAttribute(Qt::WA_StyledBackground);
  controls->setObjectName(QStringLiteral("shelfControls"));
  controls->setStyleSheet(QStringLiteral("#shelfControls{background:rgba(255,255,255,18);border-top-left-radius:16px;border-top-right-radius:16px;"
                                         "border-top:1px solid rgba(255,255,255,30)}"));
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(16, 12, 16, 12);
  summary_ = new QWidget(controls);
  summaryLayout_ = new QHBoxLayout(summary_);
  summaryLayout_->setContentsMargins(0, 0, 0, 0);
  summaryLayout_->setSpacing(8);
  column->addWidget(summary_);
  // Twelve photos are wider than a narrow window: the strip scrolls.
  auto* stripScroll = new QScrollArea(controls);
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidgetResizable(true);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
  stripScroll->viewport()->setAutoFillBackground(false);
  stripScroll->viewport()->setStyleSheet(QStringLiteral("background:transparent"));
  strip_ = new QWidget;
  strip_->setObjectName(QStringLiteral("shelfStrip"));
  strip_->setAttribute(Qt::WA_StyledBackground);
  strip_->setStyleSheet(QStringLiteral("#shelfStrip{background:transparent}"));
  strip_->setFixedHeight(62);
  stripLayout_ = new QHBoxLayout(strip_);
  stripLayout_->setContentsMargins(0, 2, 0, 2);
  stripLayout_->setSpacing(10);
  stripScroll->setWidget(strip_);
  stripScroll->setFixedHeight(62 + stripScroll->horizontalScrollBar()->sizeHint().height());
  column->addWidget(stripScroll);
  stripScroll_ = stripScroll;
  auto* row = new QHBoxLayout;
  gallery_ = sideAction(QStringLiteral("گالری"), kViolet, controls);
  connect(gallery_, &QAbstractButton::clicked, this, [this] { pickPhotos(); });
  shutter_ = darkButton(QString(), controls);
  shutter_->setFixedSize(110, 70);
  connect(shutter_, &QAbstractButton::clicked, this, [this] { shutterPressed(); });
  finish_ = sideAction(QString(), kGreen, controls);
  connect(finish_, &QAbstractButton::clicked, this, [this] { finish(); });
  row->addWidget(gallery_);
  row->addStretch(1);
  row->addWidget(shutter_);
  row->addStretch(1);
  row->addWidget(finish_);
  column->addLayout(row);
  root->addWidget(controls);

  camera_ = openShelfCamera();
  if (camera_) {
    connect(camera_.get(), &ShelfCamera::frame, this, &ShelfCameraPage::showFrame);
    connect(camera_.get(), &ShelfCamera::failed, this, [this](const QString& message) {
      cameraError_ = message;
      render();
    });
    // The device is the machine's: given back while the program is in the background.
    connect(&AppLifecycle::instance(), &AppLifecycle::suspended, this, &ShelfCameraPage::releaseCamera);
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &ShelfCameraPage::restartCamera);
    camera_->start();
  } else {
    cameraError_ = kNoCamera;
  }
  render();
}

ShelfCameraPage::~ShelfCameraPage() {
  if (camera_) camera_->stop();
}

void ShelfCameraPage::releaseCamera() {
  if (camera_) camera_->stop();
}

void ShelfCameraPage::restartCamera() {
  if (camera_ && !camera_->isActive() && !closed_) camera_->start();
}

void ShelfCameraPage::showFrame(const QImage& image) {
  // Covers the area, keeping its proportions; what overflows is cut.
  const QSize area = preview_->size();
  if (image.isNull() || area.isEmpty()) return;
  const QImage cover = image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  preview_->setPixmap(QPixmap::fromImage(cover.copy((cover.width() - area.width()) / 2, (cover.height() - area.height()) / 2, area.width(), area.height())));
}

QCoro::Task<void> ShelfCameraPage::shutterPressed() {
  if (state_->viewingId()) {
    state_->view(std::nullopt);
    co_return;
  }
  if (!camera_ || !camera_->isActive() || capturing_ || state_->room() == 0) co_return;
  QPointer<ShelfCameraPage> self(this);
  capturing_ = true;
  render();
  QByteArray still;
  std::optional<QString> error;
  try {
    still = co_await camera_->capture();
  } catch (const CameraCaptureError& e) {
    error = e.message();
  }
  if (!self) co_return;
  capturing_ = false;
  cameraError_ = error;
  if (!error) co_await state_->addPhoto(QStringLiteral("shelf-capture.jpg"), still);
  if (self) render();
}

void ShelfCameraPage::cycleFlash() {
  if (!camera_) return;
  // A mode the camera refuses is passed over.
  CameraFlash mode = camera_->flash();
  for (int i = 0; i < 3; ++i) {
    mode = nextCameraFlash(mode);
    if (camera_->setFlash(mode)) break;
  }
  render();
}

QCoro::Task<void> ShelfCameraPage::pickPhotos() {
  const int room = state_->room();
  if (room == 0) co_return;
  QPointer<ShelfCameraPage> self(this);
  const QStringList files = co_await pickImages(this, true, room);
  if (!self || files.isEmpty()) co_return;
  co_await state_->addFiles(files);
}

QCoro::Task<void> ShelfCameraPage::finish() {
  QPointer<ShelfCameraPage> self(this);
  std::optional<ShelfScanOutcome> outcome = co_await state_->finish();
  if (!self || !outcome || closed_) co_return;
  closed_ = true;
  seams_.close(std::move(outcome));
}

void ShelfCameraPage::back() {
  if (closed_) return;
  closed_ = true;
  seams_.close(std::nullopt);
}

QStringList ShelfCameraPage::summaryTexts() const {
  QStringList out;
  for (QLabel* l : summary_->findChildren<QLabel*>()) out << l->text();
  return out;
}

void ShelfCameraPage::select(int index) {
  selected_ = selected_ == index ? std::nullopt : std::optional<int>(index);
  renderViewer();
}

void ShelfCameraPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBoxes();
}

void ShelfCameraPage::render() {
  const QList<ShelfShotPtr>& shots = state_->shots();
  const QList<ProductImportCandidate> merged = state_->merged();
  qsizetype found = 0, missing = 0, unknown = 0;
  for (const ProductImportCandidate& c : merged) {
    const ProductCatalogStatus s = c.catalogStatus();
    if (s == ProductCatalogStatus::matched || s == ProductCatalogStatus::ambiguous) ++found;
    if (s == ProductCatalogStatus::missing) ++missing;
    if (s == ProductCatalogStatus::failed) ++unknown;
  }
  qsizetype analysing = 0;
  for (const ShelfShotPtr& shot : shots) analysing += shot->status == ShelfShotStatus::analyzing;

  qDeleteAll(summary_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  while (QLayoutItem* item = summaryLayout_->takeAt(0)) delete item;
  auto* flow = new AppFlow(8, summary_);
  const auto chip = [&](const QString& text, QColor color) {
    auto* label = new QLabel(text, flow);
    label->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,40);border-radius:10px;padding:3px 10px")
                             .arg(color.name())
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
    flow->add(label);
  };
  chip(countText(found) + QStringLiteral(" در کاتالوگ"), kGreen);
  if (missing > 0) chip(countText(missing) + QStringLiteral(" در کاتالوگ نیست"), kAmber);
  if (unknown > 0) chip(countText(unknown) + QStringLiteral(" نامشخص"), kOrange);
  if (analysing > 0) chip(countText(analysing) + QStringLiteral(" عکس در حال تحلیل"), kSky);
  summaryLayout_->addWidget(flow, 1);
  summary_->setVisible(!shots.isEmpty());

  qDeleteAll(thumbs_);
  thumbs_.clear();
  while (QLayoutItem* item = stripLayout_->takeAt(0)) delete item;
  for (int i = 0; i < shots.size(); ++i) {
    const ShelfShotPtr& shot = shots.at(i);
    auto* thumb = new ShelfShotThumb(shot, i + 1, state_->viewingId() == shot->id, strip_);
    const int id = shot->id;
    connect(thumb, &QAbstractButton::clicked, this, [this, id] { state_->view(id); });
    connect(thumb->removeButton(), &QAbstractButton::clicked, this, [this, id] { state_->remove(id); });
    stripLayout_->addWidget(thumb);
    thumbs_ << thumb;
  }
  stripLayout_->addStretch(1);
  stripScroll_->setVisible(!shots.isEmpty());

  const bool full = state_->room() == 0;
  const bool viewing = state_->viewing() != nullptr;
  notice_->setText(cameraError_.value_or(QStringLiteral("دوربین آماده نیست.")));
  flash_->setVisible(camera_ && camera_->isActive());
  if (camera_) {
    static const QStringList flashNames{QStringLiteral("فلاش خاموش"), QStringLiteral("فلاش خودکار"), QStringLiteral("فلاش روشن"), QStringLiteral("چراغ روشن")};
    flash_->setText(flashNames.at(int(camera_->flash())));
    flash_->setAccessibleName(flash_->text());
  }
  gallery_->setEnabled(!full);
  shutter_->setText(viewing ? QStringLiteral("عکس بعدی") : QStringLiteral("گرفتن عکس"));
  shutter_->setAccessibleName(viewing ? QStringLiteral("برگشت به دوربین برای عکس بعدی") : QStringLiteral("گرفتن عکس از قفسه"));
  shutter_->setEnabled(viewing || (!full && !capturing_));
  const bool canFinish = !merged.isEmpty() && analysing == 0 && !state_->finishing();
  finish_->setEnabled(canFinish);
  finishBadge_ = canFinish && found > 0 ? QString::number(found) : QString();
  const QString label = state_->finishing() ? QStringLiteral("در حال ثبت…") : analysing > 0 ? QStringLiteral("در حال شناسایی…") : QStringLiteral("پایان و ادامه");
  finish_->setText(finishBadge_.isEmpty() ? label : label + QStringLiteral("  (") + finishBadge_ + QLatin1Char(')'));
  finish_->setAccessibleName(label);

  viewerFor(state_->viewingId());
  renderViewer();
}

void ShelfCameraPage::viewerFor(std::optional<int> id) {
  if (id == viewerId_) return;
  // Another photo: the viewer starts afresh.
  viewerId_ = id;
  selected_.reset();
  showBoxes_ = true;
  expanded_ = false;
}

void ShelfCameraPage::renderViewer() {
  const ShelfShotPtr shot = state_->viewing();
  const bool live = camera_ && camera_->isActive() && !cameraError_;
  main_->setCurrentWidget(shot ? viewer_ : live ? previewPage_ : noticePage_);
  qDeleteAll(viewer_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  delete viewer_->layout();
  boxes_.clear();
  rows_.clear();
  photo_ = nullptr;
  photoSlot_ = nullptr;
  boxesToggle_ = nullptr;
  panelMessage_ = nullptr;
  panelRetry_ = nullptr;
  panelHeader_ = nullptr;
  if (!shot) return;

  auto* column = new QVBoxLayout(viewer_);
  column->setContentsMargins(16, 8, 16, 8);
  photoSlot_ = new PhotoSlot([this] { placeBoxes(); }, viewer_);
  photo_ = new ShotPhoto(shot->bytes, shot->status == ShelfShotStatus::analyzing, photoSlot_);
  column->addWidget(photoSlot_, 1);
  const QList<ProductImportCandidate>& candidates = shot->candidates;
  bool anyBox = false;
  if (shot->status == ShelfShotStatus::done) {
    for (int i = 0; i < candidates.size(); ++i) {
      anyBox = anyBox || !candidates.at(i).boundingBoxes.isEmpty();
      if (!showBoxes_) continue;
      for (const ProductBoundingBox& box : candidates.at(i).boundingBoxes) {
        auto* overlay = new ShelfBoxOverlay(i + 1, shelfStatusColor(candidates.at(i).catalogStatus()), photo_);
        overlay->setProperty("box", QVariant::fromValue(QRectF(box.x, box.y, box.width, box.height)));
        overlay->setMarks(selected_ == i, selected_ && selected_ != i);
        connect(overlay, &QAbstractButton::clicked, this, [this, i] { select(i); });
        boxes_ << overlay;
      }
    }
  }
  if (anyBox) {
    boxesToggle_ = darkButton(QString(), photo_);
    boxesToggle_->setToolTip(showBoxes_ ? QStringLiteral("مخفی‌کردن کادرها") : QStringLiteral("نمایش کادرها"));
    boxesToggle_->setAccessibleName(boxesToggle_->toolTip());
    boxesToggle_->setText(showBoxes_ ? QStringLiteral("◉") : QStringLiteral("◎"));
    boxesToggle_->setStyleSheet(QStringLiteral("QToolButton{color:white;background:rgba(0,0,0,140);border-radius:18px}"));
    boxesToggle_->setFixedSize(36, 36);
    connect(boxesToggle_, &QAbstractButton::clicked, this, [this] {
      showBoxes_ = !showBoxes_;
      renderViewer();
    });
  }

  panel_ = new QWidget(viewer_);
  panel_->setObjectName(QStringLiteral("shelfResult"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(QStringLiteral("#shelfResult{background:rgba(255,255,255,31);border-radius:14px}"));
  panelLayout_ = new QVBoxLayout(panel_);
  const auto message = [&](const QString& text, QColor color) {
    panelMessage_ = new QLabel(text, panel_);
    panelMessage_->setWordWrap(true);
    panelMessage_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,179);border-right:4px solid %1;padding:6px").arg(color.name()));
    panelLayout_->addWidget(panelMessage_);
  };
  const auto retry = [&](const QString& text) {
    panelRetry_ = darkButton(text, panel_);
    const int id = shot->id;
    connect(panelRetry_, &QAbstractButton::clicked, this, [this, id] { state_->retry(id); });
    return panelRetry_;
  };
  if (shot->status == ShelfShotStatus::analyzing) {
    message(QStringLiteral("در حال شناسایی محصولات این عکس…"), kViolet);
  } else if (shot->status == ShelfShotStatus::failed) {
    message(shot->error.value_or(ShelfScanState::kAnalyzeFailed), kRed);
    panelLayout_->addWidget(retry(QStringLiteral("تلاش دوباره")), 0, Qt::AlignLeading);
  } else if (candidates.isEmpty()) {
    message(QStringLiteral("محصولی در این عکس شناسایی نشد. نزدیک‌تر و روبه‌روتر بگیرید."), kAmber);
  } else {
    auto* header = new QHBoxLayout;
    qsizetype failed = 0;
    for (const ProductImportCandidate& c : candidates) failed += c.catalogStatus() == ProductCatalogStatus::failed;
    QString text = countText(candidates.size()) + QStringLiteral(" محصول در این عکس");
    if (failed > 0) text += QStringLiteral(" (") + countText(failed) + QStringLiteral(" نامشخص)");
    panelHeader_ = darkButton(text + (expanded_ ? QStringLiteral("  ▴") : QStringLiteral("  ▾")), panel_);
    connect(panelHeader_, &QAbstractButton::clicked, this, [this] {
      expanded_ = !expanded_;
      renderViewer();
    });
    header->addWidget(panelHeader_, 1, Qt::AlignLeading);
    if (failed > 0) header->addWidget(retry(QStringLiteral("تحلیل دوباره")));
    panelLayout_->addLayout(header);
    if (expanded_) {
      for (int i = 0; i < candidates.size(); ++i) {
        const ProductImportCandidate& c = candidates.at(i);
        const QColor color = shelfStatusColor(c.catalogStatus());
        auto* rowButton = darkButton(QStringLiteral("%1. %2  · %3").arg(i + 1).arg(shelfDisplayName(c), shelfStatusLabel(c.catalogStatus())), panel_);
        rowButton->setCheckable(true);
        rowButton->setChecked(selected_ == i);
        rowButton->setStyleSheet(QStringLiteral("QToolButton{color:white;border:none;border-radius:8px;padding:4px;text-align:right}"
                                                "QToolButton:checked{background:rgba(%1,%2,%3,41)}")
                                     .arg(color.red())
                                     .arg(color.green())
                                     .arg(color.blue()));
        connect(rowButton, &QAbstractButton::clicked, this, [this, i] { select(i); });
        panelLayout_->addWidget(rowButton);
        rows_ << rowButton;
      }
    }
  }
  panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  column->addWidget(panel_);
  column->activate();
  placeBoxes();
}

void ShelfCameraPage::placeBoxes() {
  const ShelfShotPtr shot = state_->viewing();
  if (!shot || !photo_ || !photoSlot_) return;
  // The photo at its aspect, as large as the room above the panel allows, centred.
  const QSize room = photoSlot_->size();
  if (room.isEmpty()) return;
  const QSize drawn = QSizeF(shot->aspect * 1000, 1000).toSize().scaled(room, Qt::KeepAspectRatio);
  photo_->setGeometry(QRect(QPoint((room.width() - drawn.width()) / 2, (room.height() - drawn.height()) / 2), drawn));
  for (ShelfBoxOverlay* overlay : boxes_) {
    const QRectF f = overlay->property("box").toRectF();
    overlay->place(ProductBoundingBox{f.x(), f.y(), f.width(), f.height()}, QSizeF(drawn));
  }
  if (boxesToggle_) boxesToggle_->move(isRightToLeft() ? 8 : drawn.width() - 44, 8);
}

}  // namespace brivel
