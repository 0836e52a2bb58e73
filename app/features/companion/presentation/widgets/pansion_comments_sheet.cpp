/*
 * Shows the comments left on a centre and lets the user answer them. The sheet holds a loading
 * flag, an error and the list; load() changes them, and render() rebuilds the summary line and the
 * body from them each time. A tap on a card's reply button starts replyToPansionComment(), which
 * asks for the text in a dialog, saves it through the repository and reports whether it was saved;
 * only then does the sheet load again. Since the sheet can be closed during any wait, the
 * coroutines hold guarded pointers and check them before touching a widget.
 */
#include "app/features/companion/presentation/widgets/pansion_comments_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

constexpr int kCommentsSheetMaxWidth = 680;
// Used for both the height and its upper limit, so the cap never cuts the height asked for.
constexpr qreal kCommentsSheetHeight = 0.85;

// The round avatar of a comment: the first letter of the name on a tint.
class PansionLetterAvatar final : public QWidget {
 public:
  PansionLetterAvatar(QString letter, QWidget* parent) : QWidget(parent), letter_(std::move(letter)) { setFixedSize(32, 32); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved at each paint rather than stored, so a repaint takes the colour that applies then.
    QColor fill = AppColors::brand.resolved();
    fill.setAlphaF(0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    painter.setPen(AppColors::brand.resolved());
    painter.setFont(AppTextStyles::size13.font());
    painter.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

// Callers cast the layout back to QHBoxLayout to add stretch, so it has to stay that type.
QWidget* commentsRow(QWidget* parent, int spacing) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return row;
}

}  // namespace

namespace {

// The answer typed, or none when the dialog was left.
QCoro::Task<std::optional<QString>> askPansionAnswer(OverlayHost* host, const PansionCommentItem& comment, const QString& text) {
  auto* frame = new AppDialogFrame(QStringLiteral("پاسخ به نظر ") + comment.userName);
  frame->setObjectName(QStringLiteral("pansionReplyDialog"));
  AppTextFieldArgs args;
  args.label = QStringLiteral("متن پاسخ");
  args.maxLines = 4;
  args.keyboardType = AppKeyboardType::multiline;
  args.inputFormatters.push_back(std::make_shared<MaxLengthFormatter>(kPansionAnswerMaxLength));
  auto* field = new AppTextField(args);
  field->setObjectName(QStringLiteral("pansionReplyField"));
  // Holds the earlier answer on the first round and the text of the failed attempt on later ones.
  field->setText(text);
  frame->setBody(field);
  auto* back = appTextButton(QStringLiteral("انصراف"));
  back->setObjectName(QStringLiteral("pansionReplyBack"));
  auto* save = new AppButton(QStringLiteral("ثبت پاسخ"), AppButtonVariant::primary, AppButtonSize::small);
  save->setObjectName(QStringLiteral("pansionReplySave"));
  frame->addAction(back);
  frame->addAction(save);
  QObject::connect(back, &AppButton::pressed, frame, [frame] { OverlayHost::dismiss(frame); });
  // Hands back the text exactly as typed, even if empty; the caller trims it and decides. Leaving
  // through the other button gives no result at all.
  QObject::connect(save, &AppButton::pressed, frame, [frame, field] { OverlayHost::close(frame, field->text()); });
  const OverlayResult chosen = co_await host->showDialog(frame);
  if (!chosen) co_return std::nullopt;
  co_return chosen->toString();
}

}  // namespace

// True only when the answer was saved, which callers take as the sign to load again. The comment
// and the repository are taken by value, since both are needed after the waits, when the card that
// started this may be gone.
QCoro::Task<bool> replyToPansionComment(QWidget* context, std::shared_ptr<CompanionPansionRepository> repository, PansionCommentItem comment) {
  QPointer<QWidget> screen(context);
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) co_return false;
  // A comment that already has an answer opens with it, so the same dialog serves for editing.
  QString typed = comment.answer.value_or(QString());
  // A failed save opens the dialog again with what was typed, until it is saved or left.
  for (;;) {
    const std::optional<QString> chosen = co_await askPansionAnswer(host, comment, typed);
    // A dialog that was left and a text of nothing but spaces both end up empty here, and both
    // stop without sending anything.
    const QString answer = chosen ? chosen->trimmed() : QString();
    if (answer.isEmpty() || !screen) co_return false;
    // Keeps the untrimmed text for a reopened dialog, while the repository gets the trimmed one.
    typed = *chosen;
    // Carries the failure out of the handler, because co_await is not allowed inside a catch block
    // and the next round has to wait on a dialog again.
    std::exception_ptr failure;
    try {
      co_await repository->replyPansionComment(comment.id, answer);
    } catch (...) {
      failure = std::current_exception();
    }
    // With the screen gone there is nowhere to show a toast or a dialog, but the caller still
    // learns whether the save went through.
    if (!screen) co_return !failure;
    if (!failure) break;
    showAppToast(screen, pansionFailureText(failure, QStringLiteral("پاسخ ثبت نشد. دوباره امتحان کنید.")), ToastType::error);
    // Looked up again because the host found before the waits may no longer be the right one or
    // may not exist.
    host = OverlayHost::of(screen);
    if (!host) co_return false;
  }
  showAppToast(screen, QStringLiteral("پاسخ شما ثبت شد."), ToastType::success);
  co_return true;
}

// --- Card ------------------------------------------------------------------------------------

PansionCommentCard::PansionCommentCard(PansionCommentItem comment, std::function<void()> onReply, std::optional<QString> section, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pansionCommentCard") + QString::number(comment.id));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  if (section) column->addWidget(new StatusBadge(*section, AppColors::info, {}, content), 0, Qt::AlignLeading);

  auto* head = commentsRow(content, AppSpacing::sm);
  // A comment without a name still gets a letter in its avatar.
  letter_ = comment.userName.isEmpty() ? QStringLiteral("ک") : comment.userName.left(1);
  head->layout()->addWidget(new PansionLetterAvatar(letter_, head));
  auto* who = new QWidget(head);
  auto* whoColumn = new QVBoxLayout(who);
  whoColumn->setContentsMargins(0, 0, 0, 0);
  whoColumn->setSpacing(0);
  whoColumn->addWidget(new AppText(comment.userName, AppTextStyles::size13.c(AppColors::textPrimary), 1, who));
  if (!comment.createDate.isEmpty()) whoColumn->addWidget(new AppText(comment.createDate, AppTextStyles::size11.c(AppColors::textMuted), 1, who));
  head->layout()->addWidget(who);
  // Takes up the free width, so the stars sit at the far end of the row.
  static_cast<QHBoxLayout*>(head->layout())->addStretch(1);
  AppStarRatingStyle stars;
  stars.size = 14;
  auto* rating = new AppStarRating(comment.filledStars(), stars, head);
  rating->setObjectName(QStringLiteral("pansionCommentStars"));
  head->layout()->addWidget(rating);
  column->addWidget(head);

  column->addWidget(new AppText(comment.text, AppTextStyles::size13.c(AppColors::textSecondary), 0, content));
  // An answer that is present but empty counts as none: the box is left out and the button offers
  // to answer, not to edit.
  showsAnswer_ = comment.answer && !comment.answer->isEmpty();
  if (showsAnswer_) {
    auto* box = new QWidget(content);
    box->setObjectName(QStringLiteral("pansionCommentAnswer"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    boxColumn->addWidget(new AppText(QStringLiteral("پاسخ شما:"), AppTextStyles::size11.c(AppColors::brand), 1, box));
    boxColumn->addWidget(new AppText(*comment.answer, AppTextStyles::size12.c(AppColors::textPrimary), 0, box));
    AppCardArgs tint;
    tint.shadow = false;
    tint.borderColor = AppColors::brand;
    column->addWidget(new AppCard(box, tint, content));
  }
  reply_ = appTextButton(showsAnswer_ ? QStringLiteral("ویرایش پاسخ") : QStringLiteral("پاسخ دادن"), AppColors::brand);
  reply_->setObjectName(QStringLiteral("pansionCommentReply"));
  reply_->setIcon(AppIcon::message);
  column->addWidget(reply_, 0, Qt::AlignLeading);
  // The callback is copied into the connection and may be empty; then a tap does nothing.
  connect(reply_, &AppButton::pressed, this, [onReply] {
    if (onReply) onReply();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(content));
}

// --- Sheet -----------------------------------------------------------------------------------

PansionCommentsSheet::PansionCommentsSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, QWidget* parent)
    : QWidget(parent), centre_(std::move(centre)), repository_(repository ? std::move(repository) : makePansionRepository()) {
  setObjectName(QStringLiteral("pansionCommentsSheet"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column_->setSpacing(AppSpacing::md);
  auto* header = commentsRow(this, AppSpacing::sm);
  header->layout()->addWidget(new AppIconBox(AppIcon::message, 40));
  auto* titles = new QWidget(header);
  auto* titleColumn = new QVBoxLayout(titles);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(2);
  auto* title = new AppText(QStringLiteral("نظرات و بازخوردها: ") + centre_.name, AppTextStyles::size16.c(AppColors::textPrimary), 1, titles);
  title->setObjectName(QStringLiteral("pansionCommentsSheetTitle"));
  titleColumn->addWidget(title);
  // An empty placeholder: render() swaps the summary by replacing the widget already in the
  // layout, so one has to be there before the first call.
  summary_ = new QWidget(titles);
  titleColumn->addWidget(summary_);
  header->layout()->addWidget(titles);
  // Index 1 is the titles column, which takes the spare width between the icon and the close
  // button.
  static_cast<QHBoxLayout*>(header->layout())->setStretch(1, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, header);
  close->setObjectName(QStringLiteral("pansionCommentsSheetClose"));
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  header->layout()->addWidget(close);
  column_->addWidget(header);
  scroll_ = makePansionSheetScroll(this, QStringLiteral("pansionCommentsSheetScroll"));
  column_->addWidget(scroll_, 1);
  // Has to come after the summary and the scroll area are in place, since render() uses both.
  render();
  // The task is not awaited: a QCoro task starts at once and runs on after its handle is dropped.
  load();
}

// The average comes from the centre as it was handed in, the count from the list held now. A new
// load therefore changes only the count, which is 0 until the first one succeeds.
QString PansionCommentsSheet::headerLine() const {
  return pansionRatingText(centre_.rateAvg) + QStringLiteral(" (") + formatPersianNumber(comments_.size()) + QStringLiteral(" نظر ثبت\u200cشده)");
}

QCoro::Task<void> PansionCommentsSheet::load() {
  QPointer<PansionCommentsSheet> self(this);
  // An own reference keeps the repository alive until the answer arrives, even if the sheet is
  // deleted meanwhile.
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  // Numbers the loads so only the latest one counts. If load 1 is still waiting when a saved reply
  // starts load 2, the answer to 1 finds the counter at 2 and is dropped.
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  render();
  std::optional<QList<PansionCommentItem>> loaded;
  try {
    // A failure of any kind leaves the optional empty and becomes the error message below; an
    // empty list is a success.
    loaded = co_await repository->loadPansionComments(centre_.id);
  } catch (...) {
  }
  // The pointer is tested first because generation_ belongs to the sheet and cannot be read once
  // that is gone.
  if (!self || generation != generation_) co_return;
  // A failed load leaves the earlier list as it was, so the header keeps its count while the body
  // shows the error.
  if (loaded)
    comments_ = std::move(*loaded);
  else
    error_ = QStringLiteral("نظرها بارگذاری نشد. اتصال اینترنت را بررسی کنید و دوباره امتحان کنید.");
  loading_ = false;
  render();
}

// Rebuilds from the state alone, so it can be called after any change of it.
void PansionCommentsSheet::render() {
  auto* summary = commentsRow(nullptr, AppSpacing::xs);
  summary->setObjectName(QStringLiteral("pansionCommentsSheetSummary"));
  summary->layout()->addWidget(new AppIconView(AppIcon::star, 14, AppColors::warning, summary));
  auto* line = new AppText(headerLine(), AppTextStyles::size12.c(AppColors::textSecondary), 1, summary);
  line->setObjectName(QStringLiteral("pansionCommentsSheetCount"));
  summary->layout()->addWidget(line);
  static_cast<QHBoxLayout*>(summary->layout())->addStretch(1);
  // replaceWidget() hands back the old layout item, which the caller has to delete; the old widget
  // is not part of that and is dealt with next.
  delete summary_->parentWidget()->layout()->replaceWidget(summary_, summary);
  // Deletion waits for the event loop, so without hiding it the old line could still be painted
  // over the new one.
  summary_->hide();
  summary_->deleteLater();
  summary_ = summary;

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("pansionCommentsSheetBody"));
  auto* list = new QVBoxLayout(body);
  const int side = pansionSheetSide(this);
  list->setContentsMargins(side, 0, side, 0);
  list->setSpacing(12);
  // The order matters: loading hides an earlier error or list, and an error comes before the empty
  // notice, so a failed first load is not shown as a centre without comments.
  if (loading_) {
    addPansionSheetSpinner(list);
  } else if (error_) {
    addPansionSheetNotice(list, AppIcon::alertCircle, AppColors::danger, *error_, QStringLiteral("pansionCommentsSheetError"), [this] { load(); });
  } else if (comments_.isEmpty()) {
    addPansionSheetNotice(list, AppIcon::message, AppColors::textMuted, QStringLiteral("هنوز نظری برای این پانسیون ثبت نشده است."),
                          QStringLiteral("pansionCommentsSheetEmpty"));
  } else {
    // The cards' callbacks hold a guarded pointer and their own reference to the repository, not
    // the bare sheet.
    QPointer<PansionCommentsSheet> self(this);
    std::shared_ptr<CompanionPansionRepository> repository = repository_;
    for (const PansionCommentItem& comment : comments_) {
      list->addWidget(new PansionCommentCard(comment, [self, repository, comment] {
        if (!self) return;
        // The coroutine lambda captures nothing and takes everything as parameters. Parameters are
        // copied into the coroutine's frame, whereas captures would live in the lambda object, a
        // temporary that is gone by the time the first wait ends.
        [](QPointer<PansionCommentsSheet> sheet, std::shared_ptr<CompanionPansionRepository> repo, PansionCommentItem item) -> QCoro::Task<void> {
          const bool saved = co_await replyToPansionComment(sheet, repo, item);
          // Loading again replaces all cards, including the tapped one, so the saved answer is
          // shown as the server returns it. A dialog that was left changes nothing and loads
          // nothing.
          if (saved && sheet) co_await sheet->load();
        }(self, repository, comment);
      }));
    }
  }
  // Keeps a short list or a notice at the top instead of spreading it over the height.
  list->addStretch(1);
  setPansionSheetBody(scroll_, body);
}

// A null context or a missing host ends the task with nothing shown. The context is not used after
// the wait begins, so it needs no guard here.
QCoro::Task<void> showPansionCommentsSheet(QWidget* context, PansionItem centre) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) co_return;
  SheetArgs args;
  args.maxWidth = kCommentsSheetMaxWidth;
  args.heightFraction = kCommentsSheetHeight;
  args.maxHeightFraction = kCommentsSheetHeight;
  co_await host->showSheet(new PansionCommentsSheet(std::move(centre)), args);
}

}  // namespace brivel
