#include "app/core/presentation/window_overlay_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"

namespace brivel {

namespace {

// Around a toast's geometry, what its effect may have painted (the rise, a swipe, the shadow).
constexpr int kToastPaintMargin = 24;

// The card a layer shows its content in: the surface with a 1 px border, all corners rounded
// for a dialog, the top ones for a sheet (with its handle).
class OverlayCard : public QWidget {
 public:
  OverlayCard(bool sheet, const AppOverlayStyle& style, QWidget* parent) : QWidget(parent), sheet_(sheet), style_(style) {
    setObjectName(QStringLiteral("overlayCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, sheet ? style.sheetHandleArea : 0, 0, 0);
    layout->setSpacing(0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, sheet_ ? style_.sheetRadius : -0.5);
    const qreal radius = sheet_ ? style_.sheetRadius : style_.dialogRadius;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, style_.fill.resolved());
    painter.setPen(QPen(style_.border.resolved(), 1));
    painter.drawPath(path);
    if (!sheet_) return;
    const QSizeF handle = style_.sheetHandle;
    const QRectF bar(QPointF((width() - handle.width()) / 2, (style_.sheetHandleArea - handle.height()) / 2), handle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.sheetHandleColor.resolved());
    painter.drawRoundedRect(bar, handle.height() / 2, handle.height() / 2);
  }

 private:
  bool sheet_;
  AppOverlayStyle style_;
};

// Every scroll view around a control that took the focus scrolls it into sight (Tab inside a
// sheet, arrows in a list, focus given back after a sheet), not only the Tab of a scroll area.
void bringIntoView(QWidget* focused) {
  for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(focused))
      area->ensureWidgetVisible(focused, 0, 16);
}

bool canTakeTabFocus(const QWidget* w, const QWidget* window) {
  return (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(window) && w->focusProxy() == nullptr;
}

}  // namespace

class OverlayLayer : public QWidget {
 public:
  OverlayLayer(WindowOverlayHost& host, QWidget* content, bool sheet, SheetArgs sheetArgs, DialogArgs dialogArgs)
      : QWidget(host.window_),
        host_(host),
        content_(content),
        sheet_(sheet),
        sheetArgs_(sheetArgs),
        dialogArgs_(dialogArgs),
        card_(new OverlayCard(sheet, host.style_, this)),
        completion_(new OverlayCompletion(this)),
        appear_(new MotionAnimation(host.style_.enterMs, this)),
        cardEffect_(new MotionEffect(this)) {
    setObjectName(QStringLiteral("overlayLayer"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    card_->layout()->addWidget(content_);
    if (!sheet_) card_->setGraphicsEffect(cardEffect_);
    previousFocus_ = QApplication::focusWidget();
    // The nearest control around the focus that the window names once: what to look for again
    // when the page rebuilds under the layer.
    for (QWidget* w = previousFocus_; w && w != host.window_; w = w->parentWidget()) {
      const QString name = w->objectName();
      if (!name.isEmpty() && host.window_->findChildren<QWidget*>(name).size() == 1) {
        previousFocusName_ = name;
        break;
      }
    }
    connect(appear_, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    connect(appear_, &QAbstractAnimation::finished, this, [this] { relayout(); });
  }

  QWidget* content() const { return content_; }
  QWidget* card() const { return card_; }
  OverlayCompletion* completion() const { return completion_; }
  bool dismissible() const { return sheet_ ? sheetArgs_.dismissible : dialogArgs_.dismissible; }
  QPointer<QWidget> previousFocus() const { return previousFocus_; }
  // The opener's name: a page that rebuilt while the layer was open has a control of that name
  // in the opener's place.
  QString previousFocusName() const { return previousFocusName_; }

  void appear() {
    relayout();
    show();
    raise();
    appear_->play();
    relayout();
    focusFirst();
  }

  qreal appearValue() const {
    return appear_->state() == QAbstractAnimation::Stopped ? 1 : MotionCurves::standard().valueForProgress(appear_->t());
  }

  void relayout() {
    setGeometry(parentWidget()->rect());
    const int w = width();
    const int h = height();
    const qreal v = appearValue();
    QLayout* layout = card_->layout();
    auto naturalHeight = [layout, this](int cardWidth) {
      return layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : card_->sizeHint().height();
    };
    if (sheet_) {
      const int cardWidth = std::min(w, sheetArgs_.maxWidth);
      const int cardHeight = sheetArgs_.heightFraction > 0
                                 ? int(h * sheetArgs_.heightFraction)
                                 : std::min(naturalHeight(cardWidth), int(h * sheetArgs_.maxHeightFraction));
      const int y = h - cardHeight + int((1 - v) * cardHeight);
      card_->setGeometry((w - cardWidth) / 2, y, cardWidth, cardHeight);
    } else {
      const int margin = host_.style_.windowMargin;
      const int cardWidth = std::max(0, std::min(dialogArgs_.maxWidth, w - 2 * margin));
      const int cardHeight = std::max(0, std::min({naturalHeight(cardWidth), dialogArgs_.maxHeight, h - 2 * margin}));
      card_->setGeometry((w - cardWidth) / 2, (h - cardHeight) / 2, cardWidth, cardHeight);
      cardEffect_->setOpacity(v);
    }
    update();
  }

  // The widgets Tab reaches inside this layer, in focus-chain order.
  QList<QWidget*> tabChain() const {
    QList<QWidget*> chain;
    QWidget* w = nextInFocusChain();
    for (int guard = 0; w != nullptr && w != this && guard < 10000; ++guard, w = w->nextInFocusChain()) {
      if (isAncestorOf(w) && canTakeTabFocus(w, window())) chain.append(w);
    }
    return chain;
  }

  void focusFirst() {
    const auto chain = tabChain();
    if (chain.isEmpty()) {
      setFocus(Qt::OtherFocusReason);
    } else {
      chain.first()->setFocus(Qt::TabFocusReason);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (sheet_ && sheetArgs_.transparentBackdrop) return;
    QPainter painter(this);
    QColor dim = host_.style_.backdrop;
    dim.setAlphaF(dim.alphaF() * appearValue());
    painter.fillRect(rect(), dim);
  }

  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) requestDismiss();
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      requestDismiss();
      return;
    }
    event->accept();  // keys never reach the page under the layer
  }

  bool focusNextPrevChild(bool next) override {
    const auto chain = tabChain();
    if (chain.isEmpty()) {
      setFocus(Qt::TabFocusReason);
      return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0) {
      to = next ? 0 : chain.size() - 1;
    } else {
      to = (at + (next ? 1 : -1) + chain.size()) % chain.size();
    }
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

 private:
  // The user's dismissal (Esc, the backdrop): once the sheet's question, if it has one, agrees.
  void requestDismiss() {
    if (!dismissible() || asking_) return;
    if (!sheet_ || !sheetArgs_.mayDismiss) {
      host_.closeLayer(content_, std::nullopt);
      return;
    }
    askToDismiss();
  }
  QCoro::Task<void> askToDismiss() {
    QPointer<OverlayLayer> self(this);
    const std::function<QCoro::Task<bool>()> ask = sheetArgs_.mayDismiss;
    asking_ = true;
    const bool agreed = co_await ask();
    if (!self) co_return;
    asking_ = false;
    // Closed by code meanwhile: closeLayer finds nothing.
    if (agreed) host_.closeLayer(content_, std::nullopt);
  }

  WindowOverlayHost& host_;
  QWidget* content_;
  bool sheet_;
  SheetArgs sheetArgs_;
  DialogArgs dialogArgs_;
  OverlayCard* card_;
  OverlayCompletion* completion_;
  MotionAnimation* appear_;
  MotionEffect* cardEffect_;
  QPointer<QWidget> previousFocus_;
  QString previousFocusName_;
  bool asking_ = false;
};

WindowOverlayHost::WindowOverlayHost(QWidget* window, AppOverlayStyle style)
    : OverlayHost(window), window_(window), style_(style) {
  attach(window, this);
  window_->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, &WindowOverlayHost::onFocusChanged);
}

WindowOverlayHost::~WindowOverlayHost() {
  window_->removeEventFilter(this);
  const auto layers = layers_;
  layers_.clear();
  for (const auto& layer : layers) {
    if (!layer) continue;
    unregisterContent(layer->content());
    delete layer.data();  // its completion ends the awaiting caller with nothing, on the next turn
  }
  delete toast_.data();
}

int WindowOverlayHost::layerCount() const {
  return int(std::count_if(layers_.begin(), layers_.end(), [](const auto& l) { return !l.isNull(); }));
}

OverlayLayer* WindowOverlayHost::top() const {
  for (auto it = layers_.crbegin(); it != layers_.crend(); ++it) {
    if (*it) return it->data();
  }
  return nullptr;
}

QWidget* WindowOverlayHost::topLayer() const { return top(); }

OverlayLayer* WindowOverlayHost::open(OverlayLayer* layer) {
  registerContent(layer->content());
  layers_.append(layer);
  layer->appear();
  if (toast_) toast_->raise();
  return layer;
}

QCoro::Task<OverlayResult> WindowOverlayHost::showSheet(QWidget* content, SheetArgs args) {
  auto* layer = open(new OverlayLayer(*this, content, true, args, {}));
  return awaitCompletion(layer->completion());
}

QCoro::Task<OverlayResult> WindowOverlayHost::showDialog(QWidget* content, DialogArgs args) {
  auto* layer = open(new OverlayLayer(*this, content, false, {}, args));
  return awaitCompletion(layer->completion());
}

bool WindowOverlayHost::closeLayer(QWidget* content, OverlayResult result) {
  const auto it = std::find_if(layers_.begin(), layers_.end(), [content](const auto& l) { return l && l->content() == content; });
  if (it == layers_.end()) return false;
  QPointer<OverlayLayer> layer = *it;
  const bool wasTop = layer == top();
  layers_.erase(it);
  unregisterContent(content);
  layer->hide();
  if (wasTop) {
    QWidget* previous = layer->previousFocus();
    if (!previous && !layer->previousFocusName().isEmpty()) {
      // The opener went with a rebuild: the control of the same name in its place, or the first
      // thing in it that takes the keyboard.
      const QList<QWidget*> named = window_->findChildren<QWidget*>(layer->previousFocusName());
      if (named.size() == 1 && named.first()->isVisible() && !layer->isAncestorOf(named.first())) {
        QWidget* successor = named.first();
        if (!(successor->focusPolicy() & Qt::TabFocus)) {
          QWidget* inner = nullptr;
          for (QWidget* w : successor->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
              inner = w;
              break;
            }
          successor = inner;
        }
        previous = successor;
      }
    }
    if (previous && (top() == nullptr || top()->isAncestorOf(previous))) {
      previous->setFocus(Qt::OtherFocusReason);
    } else if (top() != nullptr) {
      top()->focusFirst();
    }
  }
  // Resumes the caller; the layer (and its content) goes once the caller is through.
  layer->completion()->finish(std::move(result));
  if (layer) layer->deleteLater();
  return true;
}

void WindowOverlayHost::showToastWidget(QWidget* toast) {
  // The old toast may be the sender of the call that shows this one (a snack bar's action):
  // it goes from the screen now and from memory once that call has returned.
  if (toast_ && toast_ != toast) {
    window_->update(toast_->geometry().adjusted(-kToastPaintMargin, -kToastPaintMargin, kToastPaintMargin, kToastPaintMargin));
    toast_->hide();
    toast_->deleteLater();
  }
  toast_ = toast;
  toast->setParent(window_);
  placeToast();
  toast->show();
  toast->raise();
}

void WindowOverlayHost::removeToastWidget(QWidget* toast) {
  if (toast == nullptr || toast_ != toast) return;
  toast_ = nullptr;
  // Its effect paints beyond its geometry (the rise, the swipe, the shadow): repaint all of that,
  // or a strip of the card stays on the page.
  window_->update(toast->geometry().adjusted(-kToastPaintMargin, -kToastPaintMargin, kToastPaintMargin, kToastPaintMargin));
  toast->hide();
  toast->deleteLater();
}

void WindowOverlayHost::placeToast() {
  if (!toast_) return;
  const int margin = style_.toastMargin;
  const int width = std::max(0, std::min(style_.toastMaxWidth, window_->width() - 2 * margin));
  const int height = toast_->hasHeightForWidth() ? toast_->heightForWidth(width) : toast_->sizeHint().height();
  toast_->setGeometry((window_->width() - width) / 2, window_->height() - margin - height, width, height);
}

bool WindowOverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    for (const auto& layer : layers_) {
      if (layer) layer->relayout();
    }
    placeToast();
  }
  return OverlayHost::eventFilter(watched, event);
}

void WindowOverlayHost::onFocusChanged(QWidget*, QWidget* now) {
  if (now && window_ && now->window() == window_->window()) bringIntoView(now);
  OverlayLayer* layer = top();
  if (layer == nullptr || now == nullptr || now == layer || layer->isAncestorOf(now)) return;
  if (now->window() != window_->window()) return;                  // another window, a popup
  if (toast_ && (now == toast_ || toast_->isAncestorOf(now))) return;  // the toast stays usable
  layer->focusFirst();
}

}  // namespace brivel
