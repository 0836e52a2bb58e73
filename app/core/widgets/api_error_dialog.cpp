/*
 * Shows a failure's report in a dialog and copies it on request. Both public entry points reduce
 * the error to an ApiFailure, take its report text and hand a new dialog to showThrough, which
 * waits for the overlay host to close it. The buttons close the dialog with true after a copy and
 * false otherwise, and that result decides whether the toast follows. The panel measures its own
 * text, so the dialog grows with the report up to a fixed height.
 */
#include "app/core/widgets/api_error_dialog.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_tone_icon.h"

namespace brivel {

namespace {

constexpr int kPanelPadding = 14;
constexpr int kCopySignSize = 17;
constexpr qreal kLineHeight = 1.7;  // of the text size

QString rgba(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// The report in a tinted panel, as tall as its text up to the dialog's limit; beyond it the
// text scrolls inside the panel.
class ReportPanel : public QWidget {
 public:
  // The text must be set before the line directions, since those are block formats and
  // setPlainText() replaces the blocks.
  ReportPanel(const QString& report, QWidget* parent = nullptr) : QWidget(parent), view_(new QTextEdit(this)) {
    setObjectName(QStringLiteral("apiErrorReportPanel"));
    // No layout: a layout's height-for-width would stand in for this panel's own.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    view_->setObjectName(QStringLiteral("apiErrorReport"));
    view_->setReadOnly(true);
    // Comes after setReadOnly(), which puts interaction flags of its own in place.
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->setFocusPolicy(Qt::ClickFocus);  // Tab goes to the buttons
    view_->setLayoutDirection(Qt::RightToLeft);
    view_->setFont(AppTextStyles::size12.font());
    QTextDocument* doc = view_->document();
    // With no document margin, kPanelPadding is the only space around the text, as
    // heightForWidth() assumes.
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // There is no horizontal scroll bar, so a long unbroken run, such as an address in the report,
    // has to break anywhere to stay readable.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    view_->setPlainText(report);
    setLineDirections();
    applyColors();
  }

  QTextEdit* view() const { return view_; }

  bool hasHeightForWidth() const override { return true; }
  // Lays out a clone, so that trying a width does not disturb the document on screen. The result
  // is kept for the last width only; the text does not change after construction, so width alone
  // decides it.
  int heightForWidth(int width) const override {
    const int inner = std::max(1, width - 2 * kPanelPadding);
    // inner is at least 1 and the kept width starts at -1, so the first call measures.
    if (inner != measuredWidth_) {
      std::unique_ptr<QTextDocument> doc(view_->document()->clone());
      doc->setTextWidth(inner);
      measuredWidth_ = inner;
      measuredHeight_ = int(std::ceil(doc->size().height()));
    }
    // A text 100 high asks for 100 + 28 + 2 = 130; from 390 on, the limit of 420 holds and the
    // view scrolls.
    return std::min(ApiErrorDialog::kReportMaxHeight, measuredHeight_ + 2 * kPanelPadding + 2);
  }
  QSize sizeHint() const override { return {ApiErrorDialog::kReportMaxWidth, heightForWidth(ApiErrorDialog::kReportMaxWidth)}; }
  QSize minimumSizeHint() const override { return {2 * kPanelPadding, 2 * kPanelPadding}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget instead of
    // across its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
    painter.fillPath(path, AppColors::background.resolved());
    painter.setPen(QPen(AppColors::border.resolved(), 1));
    painter.drawPath(path);
  }

  void resizeEvent(QResizeEvent*) override {
    // Stands in for a layout; the padding has to match the one heightForWidth() subtracts, or the
    // text wraps differently from its measurement.
    view_->setGeometry(rect().adjusted(kPanelPadding, kPanelPadding, -kPanelPadding, -kPanelPadding));
  }

  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The application sets a new palette when the theme flips.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
  }

 private:
  // The sheet holds the colours as resolved now, so it has to be rebuilt when the theme flips;
  // paintEvent() resolves its own each time.
  void applyColors() {
    QColor selection = AppColors::brand.resolved();
    selection.setAlphaF(AppStateOpacity::selection);
    const QString sheet = QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; color: %1;"
                                         " selection-background-color: %2; selection-color: %1; }")
                              .arg(rgba(AppColors::textPrimary.resolved()), rgba(selection));
    // Skipping an equal sheet avoids restyling the view when a palette event changes none of these
    // colours.
    if (view_->styleSheet() != sheet) view_->setStyleSheet(sheet);
  }

  // Each line reads in its own direction, so the server's JSON keeps its braces and quotes in
  // place: a line takes the direction of its first letter; a line without letters takes that of
  // the nearest line after it that has one, else the one before (right to left at the start).
  void setLineDirections() {
    // For the lines خطا, {, "code": 5, } the backward pass gives the opening brace the
    // left-to-right direction of the line after it. The closing brace has nothing after it and
    // takes the same direction from the line before in the forward pass.
    QTextDocument* doc = view_->document();
    QList<std::optional<Qt::LayoutDirection>> directions;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) directions.append(directionOf(block.text()));
    std::optional<Qt::LayoutDirection> next;
    for (auto it = directions.rbegin(); it != directions.rend(); ++it) {
      if (*it) next = *it;
      else *it = next;
    }
    Qt::LayoutDirection previous = Qt::RightToLeft;
    qsizetype i = 0;
    // Setting a block's format adds or removes no blocks, so i stays in step with the list
    // gathered above.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++i) {
      const Qt::LayoutDirection direction = directions[i].value_or(previous);
      previous = direction;
      QTextBlockFormat format = block.blockFormat();
      format.setLayoutDirection(direction);
      // Without AlignAbsolute, Qt mirrors left and right in a right-to-left paragraph, and
      // AlignRight would put the text on the left.
      format.setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
      format.setLineHeight(AppTextStyles::size12.pixelSize * kLineHeight, QTextBlockFormat::FixedHeight);
      QTextCursor(block).setBlockFormat(format);
    }
  }

  // Digits, braces, quotes and spaces have no strong direction and are passed over, so "{ 12 }"
  // gives none.
  static std::optional<Qt::LayoutDirection> directionOf(const QString& line) {
    for (const QChar c : line) {
      switch (c.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
      }
    }
    return std::nullopt;
  }

  // A child of the panel, which deletes it; the dialog only borrows the pointer.
  QTextEdit* view_;
  mutable int measuredWidth_ = -1;
  mutable int measuredHeight_ = 0;
};

// The arguments are taken by value because they live on in the coroutine's frame. The context is a
// QPointer since the calling view may be destroyed while the dialog is open.
QCoro::Task<void> showThrough(OverlayHost* host, QPointer<QWidget> context, ApiErrorDialog* dialog) {
  DialogArgs placement;
  // The frame's share of xl on both sides is added, so the report itself can reach its full width.
  placement.maxWidth = ApiErrorDialog::kReportMaxWidth + 2 * AppSpacing::xl;
  const OverlayResult closed = co_await host->showDialog(dialog, placement);
  // A dialog closed without a result counts as not copied.
  const bool copied = closed.has_value() && closed->toBool();
  // Given as a success: the wording alone would read as an error ("خطا" wins over "کپی شد").
  if (copied && context && context->isVisible()) showAppToast(context, QStringLiteral("گزارش خطا کپی شد."), ToastType::success);
}

}  // namespace

// The report is moved into the member first, so everything below must read report_, not the
// emptied parameter. Widgets made here without a parent get one as they are placed in the frame
// and the layout.
ApiErrorDialog::ApiErrorDialog(QString report, const QString& title, QWidget* parent)
    : QWidget(parent), report_(std::move(report)) {
  setObjectName(QStringLiteral("apiErrorDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new AppDialogFrame(title);
  auto* panel = new ReportPanel(report_);
  view_ = panel->view();
  frame->setBody(panel);
  auto* close = appTextButton(QStringLiteral("بستن"));
  close->setObjectName(QStringLiteral("apiErrorClose"));
  auto* copy = new AppButton(QStringLiteral("کپی گزارش"), AppButtonVariant::primary);
  copy->setLeading(new ToneIcon(ToneGlyph::copy, kCopySignSize, copy->buttonStyle().content));
  copy->setObjectName(QStringLiteral("apiErrorCopy"));
  frame->addAction(close);
  frame->addAction(copy);
  layout->addWidget(frame);
  connect(close, &AppButton::pressed, this, [this] { OverlayHost::close(this, false); });
  connect(copy, &AppButton::pressed, this, [this] {
    // Takes the stored report, not the view's text or selection, so the clipboard gets it
    // unaltered.
    QGuiApplication::clipboard()->setText(report_);
    OverlayHost::close(this, true);  // nothing happens when the dialog already went
  });
}

// Rethrowing is the way to learn the type behind an exception_ptr. A null pointer must not be
// rethrown, so it skips that and goes to ApiFailure::local like any foreign error.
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
    // Returns a task that finishes at once, so a caller awaiting it carries on when there is no
    // host.
    return []() -> QCoro::Task<void> { co_return; }();
  }
  // Built before any suspension, so the caller's failure and title may be temporaries.
  return showThrough(host, context, new ApiErrorDialog(failure.report(), title));
}

QCoro::Task<void> showApiErrorDialog(QWidget* context, std::exception_ptr error, const QString& title) {
  // The temporary failure lasts until the inner call returns, and by then its report has been
  // handed to the dialog.
  return showApiErrorDialog(context, apiFailureOf(error), title);
}

}  // namespace brivel
