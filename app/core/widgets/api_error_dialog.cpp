#include "app/core/widgets/api_error_dialog.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_message_parts.h"
#include "app/core/widgets/app_toast.h"

namespace brivel {

namespace {

constexpr int kPanelPadding = 14;
constexpr qreal kLineHeightPercent = 170;

QString rgba(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// The report in a tinted panel, as tall as its text up to the dialog's limit; beyond it the
// text scrolls inside the panel.
class ReportPanel : public QWidget {
 public:
  ReportPanel(const QString& report, QWidget* parent = nullptr) : QWidget(parent), view_(new QTextEdit(this)) {
    setObjectName(QStringLiteral("apiErrorReportPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    layout->addWidget(view_);
    view_->setObjectName(QStringLiteral("apiErrorReport"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->setFocusPolicy(Qt::ClickFocus);  // Tab goes to the buttons
    view_->setLayoutDirection(Qt::RightToLeft);
    view_->setFont(AppTextStyles::size12.font());
    QTextDocument* doc = view_->document();
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    view_->setPlainText(report);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(block);
    applyColors();
  }

  QTextEdit* view() const { return view_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int inner = std::max(1, width - 2 * kPanelPadding);
    if (inner != measuredWidth_) {
      std::unique_ptr<QTextDocument> doc(view_->document()->clone());
      doc->setTextWidth(inner);
      measuredWidth_ = inner;
      measuredHeight_ = int(std::ceil(doc->size().height()));
    }
    return std::min(ApiErrorDialog::kReportMaxHeight, measuredHeight_ + 2 * kPanelPadding + 2);
  }
  QSize sizeHint() const override { return {ApiErrorDialog::kReportMaxWidth, heightForWidth(ApiErrorDialog::kReportMaxWidth)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
    painter.fillPath(path, AppColors::background.resolved());
    painter.setPen(QPen(AppColors::border.resolved(), 1));
    painter.drawPath(path);
  }

  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The application sets a new palette when the theme flips.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
  }

 private:
  void applyColors() {
    QColor selection = AppColors::brand.resolved();
    selection.setAlphaF(AppStateOpacity::selection);
    const QString sheet = QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; color: %1;"
                                         " selection-background-color: %2; selection-color: %1; }")
                              .arg(rgba(AppColors::textPrimary.resolved()), rgba(selection));
    if (view_->styleSheet() != sheet) view_->setStyleSheet(sheet);
  }

  QTextEdit* view_;
  mutable int measuredWidth_ = -1;
  mutable int measuredHeight_ = 0;
};

QCoro::Task<void> showThrough(OverlayHost* host, QPointer<QWidget> context, ApiErrorDialog* dialog) {
  DialogArgs placement;
  placement.maxWidth = ApiErrorDialog::kReportMaxWidth + 2 * AppSpacing::xl;
  const OverlayResult closed = co_await host->showDialog(dialog, placement);
  const bool copied = closed.has_value() && closed->toBool();
  if (copied && context && context->isVisible()) showAppToast(context, QStringLiteral("گزارش خطا کپی شد."));
}

}  // namespace

ApiErrorDialog::ApiErrorDialog(QString report, const QString& title, QWidget* parent)
    : QWidget(parent), report_(std::move(report)) {
  setObjectName(QStringLiteral("apiErrorDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new AppDialogFrame(title);
  auto* panel = new ReportPanel(report_);
  view_ = panel->view();
  frame->setBody(panel);
  auto* close = MessageButton::text(QStringLiteral("بستن"));
  close->setObjectName(QStringLiteral("apiErrorClose"));
  auto* copy = MessageButton::filled(QStringLiteral("کپی گزارش"), AppButtonVariant::primary, ToneGlyph::copy, 17);
  copy->setObjectName(QStringLiteral("apiErrorCopy"));
  frame->addAction(close);
  frame->addAction(copy);
  layout->addWidget(frame);
  connect(close, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this, false); });
  connect(copy, &QAbstractButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(report_);
    OverlayHost::close(this, true);  // nothing happens when the dialog already went
  });
}

ApiFailure apiFailureOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiFailure& failure) {
    return failure;
  } catch (...) {
  }
  return ApiFailure::local(error);
}

QCoro::Task<void> showApiErrorDialog(QWidget* context, const ApiFailure& failure, const QString& title) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showApiErrorDialog: no overlay host serves this widget; the report is not shown");
    return []() -> QCoro::Task<void> { co_return; }();
  }
  // Built before any suspension, so the caller's failure and title may be temporaries.
  return showThrough(host, context, new ApiErrorDialog(failure.report(), title));
}

QCoro::Task<void> showApiErrorDialog(QWidget* context, std::exception_ptr error, const QString& title) {
  return showApiErrorDialog(context, apiFailureOf(error), title);
}

}  // namespace brivel
