/*
 * Lets a user propose a photo for a product: ProductImageSuggestionSection for one that exists,
 * SuggestionPhotoPicker for one still being entered. The section loads the present proposal, then
 * sends or withdraws through the repository; the picker uploads nothing and only reports the
 * chosen path. Both change their members first and then call render, which rebuilds the whole
 * column from them. The coroutines run on without being awaited by the buttons, so after each wait
 * they check through a QPointer that the widget still exists before they touch a member.
 */
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/domain/product_import_exception.h"

namespace brivel {

namespace {

const QString kPhotoHint = QStringLiteral("ترجیحاً عکس با پس\u200cزمینه\u200cی سفید باشد، محصول صاف و روبهرو (نه کج) و کامل در کادر دیده شود.");

// Widgets are deleted later because render may run inside the pressed handler of a button in this
// column: withdraw and clear both redraw before that handler returns. Layout items have no such
// tie and go at once.
void clearColumn(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* child = inner->takeAt(0)) {
        if (child->widget()) child->widget()->deleteLater();
        delete child;
      }
    }
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

// Gives `owner` its only layout, holding a frame, and returns the column inside the frame. It is
// called once per widget; later renders clear just the inner column and the frame stays.
QVBoxLayout* framedColumn(QWidget* owner) {
  auto* frame = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::border, .radius = AppRadius::md});
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  return column;
}

// The chosen photo's bytes in a rounded 56 px square.
class BytesPreview : public QWidget {
 public:
  explicit BytesPreview(const QByteArray& bytes) {
    setObjectName(QStringLiteral("suggestionPreview"));
    setFixedSize(56, 56);
    // Bytes that are no readable image leave image_ null, and the square then shows its background
    // alone.
    image_.loadFromData(bytes);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(AppColors::surfaceAlt));
    if (!image_.isNull()) p.drawImage(QRectF(rect()), image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  }

 private:
  QImage image_;
};

}  // namespace

// Rethrows to learn the type, as an exception_ptr cannot be asked for it. A ProductImportException
// brings its own text for the user; anything else falls through the empty catch to errorText.
QString suggestionFailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ProductImportException& e) {
    return e.message();
  } catch (...) {
  }
  return errorText(failure);
}

ProductImageSuggestionSection::ProductImageSuggestionSection(std::shared_ptr<ProductImageSuggestionRepository> repository, qint64 productId,
                                                             std::function<QCoro::Task<void>()> onChanged, bool hasImage, QUrl fileHost,
                                                             QWidget* parent)
    : QWidget(parent),
      repository_(std::move(repository)),
      productId_(productId),
      onChanged_(std::move(onChanged)),
      hasImage_(hasImage),
      fileHost_(std::move(fileHost)) {
  setObjectName(QStringLiteral("productImageSuggestionSection"));
  body_ = framedColumn(this);
  // Drawn before the load starts, so the section has content while the list is on its way. load
  // catches its own failures, since nobody awaits its task.
  render();
  load();
}

// An approved proposal gets no label of its own: like no proposal at all, it falls to the question
// whether the product has an image.
QString ProductImageSuggestionSection::sendLabel() const {
  if (latest_ && latest_->status == ImageSuggestionStatus::pending) return QStringLiteral("تغییر عکس");
  if (latest_ && latest_->status == ImageSuggestionStatus::rejected) return QStringLiteral("ارسال عکس دیگر");
  return hasImage_ ? QStringLiteral("عکس بهتری دارید؟ پیشنهاد دهید") : QStringLiteral("ارسال عکس برای این محصول");
}

QCoro::Task<void> ProductImageSuggestionSection::load() {
  QPointer<ProductImageSuggestionSection> self(this);
  // The local copy keeps the repository alive through the wait even if the widget, and its member
  // with it, is destroyed meanwhile.
  const std::shared_ptr<ProductImageSuggestionRepository> repository = repository_;
  std::optional<QList<ProductImageSuggestion>> listed;
  try {
    listed = co_await repository->list(productId_);
  } catch (...) {
    // A failed first look leaves the section without a proposal, and without a message.
  }
  if (!self) co_return;
  // Only the first entry of the list is used, so what the section shows depends on the
  // repository's order.
  if (listed && !listed->isEmpty()) latest_ = listed->first();
  loading_ = false;
  render();
}

// Picks one photo, reads it, submits it and then lets the owner react. A cancelled picker changes
// nothing, since busy_ is set only after a photo was chosen.
QCoro::Task<void> ProductImageSuggestionSection::send() {
  if (busy_) co_return;
  QPointer<ProductImageSuggestionSection> self(this);
  const QStringList chosen = co_await pickImages(this, false, 1, QStringLiteral("عکس محصول را چطور اضافه می\u200cکنید؟"));
  if (!self || chosen.isEmpty()) co_return;
  busy_ = true;
  render();
  // Copied into the coroutine because the members go with the widget, while the submission may
  // outlast it. `doubts` is passed on as a raw pointer, so this copy is also what keeps it valid.
  const std::shared_ptr<ProductImageSuggestionRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::function<QCoro::Task<void>()> changed = onChanged_;
  std::exception_ptr failure;
  bool stop = false;
  try {
    QFile file(chosen.first());
    // Thrown rather than shown here, so an unreadable file takes the same way out as a failed
    // submission: one toast, then busy_ is reset.
    if (!file.open(QIODevice::ReadOnly)) throw ProductImportException(QStringLiteral("فایل انتخاب\u200cشده خوانده نشد."));
    const QByteArray bytes = file.readAll();
    const ProductImageSuggestion sent = co_await repository->submit(productId_, bytes, doubts.get());
    if (!self) {
      stop = true;
    } else {
      latest_ = sent;
      showAppToast(this, QStringLiteral("عکس پیشنهادی ارسال شد و بعد از بررسی تیم بریول جایگزین می\u200cشود."), ToastType::success);
      // Shows the new proposal before the owner's callback is awaited. busy_ is still true, so the
      // buttons stay disabled until that callback ends. If it fails, the error is shown but
      // latest_ keeps the proposal that was sent.
      render();
      if (changed) co_await changed();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the toast and the reset because a failure, too, can arrive after the widget is
  // gone; it is then dropped without a message.
  if (stop || !self) co_return;
  if (failure) showAppToast(this, suggestionFailureText(failure), ToastType::error);
  busy_ = false;
  render();
}

QCoro::Task<void> ProductImageSuggestionSection::withdraw() {
  if (busy_ || !latest_) co_return;
  QPointer<ProductImageSuggestionSection> self(this);
  busy_ = true;
  render();
  const std::shared_ptr<ProductImageSuggestionRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const std::function<QCoro::Task<void>()> changed = onChanged_;
  // Read before the wait, so the request does not depend on latest_ staying set.
  const qint64 id = latest_->id;
  std::exception_ptr failure;
  bool stop = false;
  try {
    co_await repository->remove(id, doubts.get());
    if (!self) {
      stop = true;
    } else {
      // Cleared only once the removal has succeeded; a failed one leaves the proposal on screen
      // with its buttons enabled again.
      latest_.reset();
      render();
      if (changed) co_await changed();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (stop || !self) co_return;
  if (failure) showAppToast(this, suggestionFailureText(failure), ToastType::error);
  busy_ = false;
  render();
}

// Rebuilds everything from loading_, latest_, hasImage_ and busy_. The two button pointers are
// reset first because clearColumn has just given up their widgets; withdraw_ stays null unless the
// proposal is pending.
void ProductImageSuggestionSection::render() {
  clearColumn(body_);
  send_ = nullptr;
  withdraw_ = nullptr;
  body_->addWidget(new AppText(QStringLiteral("عکس محصول"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  body_->addWidget(new AppText(QStringLiteral("عکس شما بعد از تأیید تیم بریول تصویر اصلی این محصول می\u200cشود."), AppTextStyles::size12.c(AppColors::textSecondary), 0));
  // Ends before the buttons are made, so nothing can be sent until the first look has finished,
  // whether it succeeded or not.
  if (loading_) {
    auto* spinner = new AppSpinner(18, 2, AppColors::brand);
    spinner->setObjectName(QStringLiteral("suggestionLoading"));
    body_->addWidget(spinner, 0, Qt::AlignHCenter);
    return;
  }
  if (latest_) {
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(AppSpacing::md);
    // An approved picture gets no thumbnail: as its badge says, it is the product's main image by
    // then.
    if (latest_->pictureUrl && latest_->status != ImageSuggestionStatus::approved) {
      auto* thumb = new ReserveNetworkImage(DioClient::fileUrl(*latest_->pictureUrl, fileHost_), 56, ReserveImageFallback{.icon = AppIcon::image});
      thumb->setObjectName(QStringLiteral("suggestionThumbnail"));
      rowLayout->addWidget(thumb);
    }
    // Any status that is neither pending nor approved gets the rejected badge.
    StatusBadge* badge = latest_->status == ImageSuggestionStatus::pending
                             ? new StatusBadge(QStringLiteral("عکس شما در انتظار بررسی است"), AppColors::warning)
                         : latest_->status == ImageSuggestionStatus::approved
                             ? new StatusBadge(QStringLiteral("عکس شما تأیید شد و تصویر اصلی محصول است"), AppColors::success)
                             : new StatusBadge(QStringLiteral("عکس شما رد شد"), AppColors::danger);
    badge->setObjectName(QStringLiteral("suggestionStatus"));
    rowLayout->addWidget(badge, 0, Qt::AlignVCenter);
    rowLayout->addStretch(1);
    body_->addWidget(row);
    if (latest_->status == ImageSuggestionStatus::rejected && !latest_->rejectionReason.isEmpty()) {
      auto* reason = new AppHint(QStringLiteral("دلیل رد: ") + latest_->rejectionReason, AppHintTone::warning);
      reason->setObjectName(QStringLiteral("suggestionRejection"));
      body_->addWidget(reason);
    }
  }
  auto* buttons = new QWidget;
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(AppSpacing::sm);
  // The send button is the primary one only while the product has neither an image nor a proposal.
  const bool secondary = hasImage_ || latest_.has_value();
  send_ = new AppButton(sendLabel(), secondary ? AppButtonVariant::secondary : AppButtonVariant::primary, AppButtonSize::small);
  send_->setObjectName(QStringLiteral("suggestionSend"));
  send_->setIcon(AppIcon::imagePlus);
  send_->setLoading(busy_);
  send_->setEnabled(!busy_);
  QPointer<ProductImageSuggestionSection> self(this);
  connect(send_, &AppButton::pressed, this, [self] {
    if (self) self->send();
  });
  buttonRow->addWidget(send_);
  // Only a pending proposal can be withdrawn; an approved or rejected one offers just the send
  // button.
  if (latest_ && latest_->status == ImageSuggestionStatus::pending) {
    withdraw_ = new AppButton(QStringLiteral("پسگرفتن"), AppButtonVariant::secondary, AppButtonSize::small);
    withdraw_->setObjectName(QStringLiteral("suggestionWithdraw"));
    withdraw_->setEnabled(!busy_);
    connect(withdraw_, &AppButton::pressed, this, [self] {
      if (self) self->withdraw();
    });
    buttonRow->addWidget(withdraw_);
  }
  buttonRow->addStretch(1);
  body_->addWidget(buttons);
  body_->addWidget(new AppText(kPhotoHint, AppTextStyles::size11.c(AppColors::textMuted), 0));
}

SuggestionPhotoPicker::SuggestionPhotoPicker(std::function<void(std::optional<QString>)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("suggestionPhotoPicker"));
  body_ = framedColumn(this);
  render();
}

// Reads the file for the preview alone and reports its path. A cancelled picker or an unreadable
// file returns early, so an earlier choice and what the owner knows of it stay as they were.
QCoro::Task<void> SuggestionPhotoPicker::pick() {
  QPointer<SuggestionPhotoPicker> self(this);
  const QStringList chosen = co_await pickImages(this);
  if (!self || chosen.isEmpty()) co_return;
  QFile file(chosen.first());
  if (!file.open(QIODevice::ReadOnly)) {
    showAppToast(this, QStringLiteral("فایل انتخاب\u200cشده خوانده نشد."), ToastType::error);
    co_return;
  }
  preview_ = file.readAll();
  render();
  // The callback comes last, after the redraw, so no member is used once the owner's code has run.
  if (onChanged_) onChanged_(chosen.first());
}

// Reports nullopt, by which the owner learns that no photo is chosen any more.
void SuggestionPhotoPicker::clear() {
  preview_.clear();
  render();
  if (onChanged_) onChanged_(std::nullopt);
}

// Whether preview_ holds bytes decides the whole row: empty gives the icon, the invitation and the
// pick button, otherwise the preview, the note on when it is sent and the remove button.
void SuggestionPhotoPicker::render() {
  clearColumn(body_);
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(AppSpacing::md);
  if (preview_.isEmpty()) rowLayout->addWidget(new AppIconView(AppIcon::imagePlus, 28, AppColors::brand));
  else rowLayout->addWidget(new BytesPreview(preview_));
  auto* text = new QWidget;
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new AppText(QStringLiteral("عکس محصول را اضافه کنید (اختیاری)"), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  column->addWidget(new AppText(preview_.isEmpty() ? QStringLiteral("عکس شما بعد از تأیید تیم بریول تصویر اصلی محصول می\u200cشود.")
                                                   : QStringLiteral("بعد از ثبت محصول برای بررسی ارسال می\u200cشود."),
                                AppTextStyles::size11.c(AppColors::textSecondary), 0));
  rowLayout->addWidget(text, 1);
  QPointer<SuggestionPhotoPicker> self(this);
  if (preview_.isEmpty()) {
    auto* choose = new AppButton(QStringLiteral("انتخاب عکس"), AppButtonVariant::secondary, AppButtonSize::small);
    choose->setObjectName(QStringLiteral("suggestionPick"));
    connect(choose, &AppButton::pressed, this, [self] {
      if (self) self->pick();
    });
    rowLayout->addWidget(choose);
  } else {
    auto* remove = new AppIconButton(AppIcon::close, QStringLiteral("برداشتن عکس"));
    remove->setObjectName(QStringLiteral("suggestionClear"));
    // clear redraws and so replaces this very button, which lives on until the event loop deletes
    // it.
    connect(remove, &AppIconButton::pressed, this, [self] {
      if (self) self->clear();
    });
    rowLayout->addWidget(remove);
  }
  body_->addWidget(row);
  body_->addWidget(new AppText(kPhotoHint, AppTextStyles::size11.c(AppColors::textMuted), 0));
}

}  // namespace brivel
