/*
 * Shows the driver's profile and lets the driver edit it in a sheet. The free helpers turn a
 * DriverProfile into cards, rows and tiles; DriverProfilePage loads that profile and renders a
 * skeleton, an error card or the content, keeping one built view at a time. Its edit button opens
 * DriverProfileEditor over a copy of the profile, where pictures are uploaded one at a time for
 * their ids before the page's save callback receives the edited whole. A sheet closed with true
 * makes the page load again and confirm. The page's and editor's coroutines may outlive their
 * widget, so they hold a QPointer across each wait and test it before touching members.
 */
#include "app/features/driver/presentation/pages/driver_profile_page.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_iran_plate.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/photo_viewer.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

using tour::Coach;
using tour::CoachTip;

namespace {

const QString kProfileSaved = QStringLiteral("تغییرات ثبت شد و برای بازبینی مجدد ارسال شد.");

// The amount is rounded to a whole number first, halves away from zero, so 12500.5 is grouped as
// 12501 and no fraction is ever shown.
QString profileMoney(double amount) { return toPersianDigits(formatGroupedNumber(qint64(std::llround(amount)))) + QStringLiteral(" تومان"); }
QString profileCount(qint64 n) { return toPersianDigits(QString::number(n)); }

// A blank value becomes a dash, so callers can pass an empty string for something unknown. The
// trim only decides that; a value with text in it is shown with its own spaces.
QWidget* profileInfoRow(AppIcon icon, const QString& label, const QString& value) {
  auto* row = new AppDetailRow({.label = label, .value = value.trimmed().isEmpty() ? QStringLiteral("—") : value, .icon = icon});
  return row;
}

// The flag picks the wording and the colour together, and the row and its badge share that colour.
// False is a warning here, not an error.
QWidget* profileStatusRow(AppIcon icon, const QString& label, bool flag, const QString& yes, const QString& no) {
  const AdaptiveColor colour = flag ? AppColors::success : AppColors::warning;
  auto* badge = new StatusBadge(flag ? yes : no, colour);
  return new AppDetailRow({.label = label, .icon = icon, .color = colour, .valueView = badge});
}

// A picture held in memory, drawn as a stored one would be.
class ProfilePictureThumb final : public QWidget {
 public:
  // Used by the editor for bytes just uploaded. Bytes that QImage cannot decode arrive as a null
  // image, which is why the fallback is kept and handed to the painter along with it.
  ProfilePictureThumb(QImage image, int size, ReserveImageFallback fallback, QWidget* parent) : QWidget(parent), image_(std::move(image)), fallback_(std::move(fallback)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintReservePicture(p, QRectF(rect()), image_, fallback_, false);
  }

 private:
  QImage image_;
  ReserveImageFallback fallback_;
};

// The editor's fields scroll when the window is short; asked for its size, it wants all of them, so
// the sheet grows to its own limit first.
class ProfileEditorScroll final : public QScrollArea {
 public:
  explicit ProfileEditorScroll(QWidget* parent) : QScrollArea(parent) {
    // Resizing lets the body follow the viewport's width. With horizontal scrolling off, a body of
    // fixed width could be cut at the side with no way to reach the rest.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own surface shows through.
    viewport()->setAutoFillBackground(false);
    // No Tab stop of its own: it follows the focus through the fields.
    setFocusPolicy(Qt::NoFocus);
  }
  // QScrollArea caps its own hint at a few dozen text lines, which would keep the sheet short even
  // with room to spare. Before setWidget() there is no body to ask, so the base hint stands in.
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

// A picture opened whole; the thumbnail's own copy when it is in, else read first.
void openProfilePicture(QWidget* context, ReserveNetworkImage* thumb, const QString& url) {
  if (thumb && thumb->showsPicture()) {
    showPhotoViewer(context, thumb->picture());
    return;
  }
  // The read can finish after the context is gone, so the callback tests the guard. A null image
  // opens no viewer and the tap ends quietly.
  QPointer<QWidget> guard(context);
  loadReservePicture(url, context, [guard](const QImage& image) {
    if (guard && !image.isNull()) showPhotoViewer(guard, image);
  });
}

// The badge follows the uploaded flag while tapping depends on the url, so a document known only
// by its id reads as uploaded and still cannot be opened. The optional flag changes the caption
// alone: a missing optional picture gets the same danger badge as a required one.
QWidget* profileDocTile(const QString& title, AppIcon icon, const std::optional<QString>& url, bool uploaded, bool optional) {
  const bool hasUrl = url && !url->isEmpty();
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
  row->setSpacing(AppSpacing::md);
  // An empty url is turned into no url, so both cases reach the thumbnail the same way and leave
  // it the icon to show.
  auto* thumb = new ReserveNetworkImage(hasUrl ? url : std::nullopt, 56, ReserveImageFallback{.icon = icon, .iconShare = 0.45}, false, face);
  thumb->setObjectName(QStringLiteral("driverProfileDocThumb"));
  row->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(title, AppTextStyles::size13.c(AppColors::textPrimary), 1, face));
  texts->addWidget(new AppText(optional ? QStringLiteral("اختیاری") : QStringLiteral("الزامی"), AppTextStyles::size11.c(AppColors::textSecondary), 1, face));
  row->addLayout(texts, 1);
  auto* badge = new StatusBadge(uploaded ? QStringLiteral("بارگذاری شده") : QStringLiteral("بارگذاری نشده"), uploaded ? AppColors::success : AppColors::danger,
                                {}, face);
  badge->setObjectName(QStringLiteral("driverProfileDocBadge"));
  row->addWidget(badge);
  QWidget* tile = face;
  if (hasUrl) {
    // The url parameter is a reference that ends with this call, while the tap handler lives as
    // long as the tile, so the handler needs its own copy.
    const QString address = *url;
    QPointer<ReserveNetworkImage> image(thumb);
    auto* press = new Pressable(face, {}, {.borderRadius = AppRadius::md});
    QPointer<Pressable> self(press);
    press->setOnTap([self, image, address] {
      if (self) openProfilePicture(self, image, address);
    });
    press->setAccessibleName(title);
    // From here the Pressable stands for the tile, so the name and property below land on the
    // outer widget the section receives, whichever of the two it is.
    tile = press;
  }
  tile->setObjectName(QStringLiteral("driverProfileDoc"));
  tile->setProperty("opens", hasUrl);
  return tile;
}

// Ready needs approval and activity together, and it drives the beam, the border and the note,
// while the two badges report each flag alone. Approved but inactive gives a success badge, a
// danger badge and a warning beam.
QWidget* profileHeaderCard(const DriverProfile& p) {
  const bool ready = p.approved && p.active;
  const AdaptiveColor colour = ready ? AppColors::success : AppColors::warning;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  ReserveImageFallback fallback{.icon = AppIcon::user, .iconShare = 0.45, .tint = AppColors::info};
  fallback.iconColor = AppColors::info;
  auto* avatar = new ReserveNetworkImage(p.pictureUrl, 92, fallback, true, body);
  avatar->setObjectName(QStringLiteral("driverProfileAvatar"));
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  auto* name = new AppText(p.name, AppTextStyles::size20.c(AppColors::textPrimary), 1, body);
  name->setAlignment(Qt::AlignHCenter);
  column->addWidget(name);
  auto* phone = new AppText(toPersianDigits(p.phone), AppTextStyles::size13.c(AppColors::textSecondary), 1, body);
  phone->setAlignment(Qt::AlignHCenter);
  column->addWidget(phone);
  auto* rating = new QHBoxLayout;
  rating->setSpacing(AppSpacing::sm);
  rating->addStretch(1);
  // The stars take whole numbers and the text beside them keeps one decimal: a rate of 4.6 draws 5
  // stars next to 4.6, and 4.4 draws 4.
  rating->addWidget(new AppStarRating(int(std::round(p.rate)), {}, body));
  rating->addWidget(new AppText(toPersianDigits(QString::number(p.rate, 'f', 1)), AppTextStyles::size13.c(AppColors::warning), 1, body));
  rating->addStretch(1);
  column->addLayout(rating);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(AppSpacing::sm);
  badges->addStretch(1);
  auto* approval = new StatusBadge(p.approved ? QStringLiteral("راننده تأیید شده") : QStringLiteral("در انتظار تأیید"),
                                   p.approved ? AppColors::success : AppColors::warning, {}, body);
  approval->setObjectName(QStringLiteral("driverProfileApproval"));
  auto* activity = new StatusBadge(p.active ? QStringLiteral("حساب فعال") : QStringLiteral("حساب غیرفعال"), p.active ? AppColors::info : AppColors::danger, {}, body);
  activity->setObjectName(QStringLiteral("driverProfileActivity"));
  badges->addWidget(approval);
  badges->addWidget(activity);
  badges->addStretch(1);
  column->addLayout(badges);
  // An absent note and a blank one are treated alike. The note appears only while the account is
  // not ready, so text left over from an earlier decision is hidden once both flags are set.
  const QString note = p.adminDetail.value_or(QString()).trimmed();
  if (!ready && !note.isEmpty()) {
    auto* hint = new AppHint(note, AppHintTone::warning, body);
    hint->setObjectName(QStringLiteral("driverProfileAdminNote"));
    column->addWidget(hint);
  }
  AppCardArgs args;
  args.highlighted = true;
  args.beamColor = colour;
  // The border takes the state colour at 0.4 opacity, resolved to one RGBA value when the card is
  // built, whereas the beam receives the AdaptiveColor itself.
  args.borderColor = AdaptiveColor::fixed(atOpacity(QColor(colour), 0.4).rgba());
  auto* card = new AppCard(body, args);
  card->setObjectName(QStringLiteral("driverProfileHeader"));
  card->setProperty("ready", ready);
  return card;
}

QWidget* profileStatsSection(const DriverProfile& p) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("driverProfileStats"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // The order here is the order on screen, two to a row. The loops below have fixed bounds for six
  // entries, so adding or removing a tile means changing them too.
  const struct {
    QString label;
    QString value;
    AdaptiveColor colour;
  } tiles[] = {
      {QStringLiteral("درآمد امروز"), profileMoney(p.todayIncome), AppColors::success},   {QStringLiteral("سفرهای امروز"), profileCount(p.todayTrips), AppColors::info},
      {QStringLiteral("سفر تکمیل‌شده"), profileCount(p.completedTrips), AppColors::brand}, {QStringLiteral("سفر لغوشده"), profileCount(p.canceledTrips), AppColors::danger},
      {QStringLiteral("مجموع درآمد"), profileMoney(p.totalIncome), AppColors::success},   {QStringLiteral("کل سفرها"), profileCount(p.totalTrips), AppColors::violet},
  };
  for (int r = 0; r < 3; ++r) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::sm);
    for (int c = 0; c < 2; ++c) {
      // Row by row: r = 1 and c = 0 give index 2, the completed trips. The page runs right to
      // left, so column 0 is on the right.
      const auto& t = tiles[r * 2 + c];
      auto* tile = new AppStatTile(t.label, t.value, t.colour, {}, box);
      tile->setObjectName(QStringLiteral("driverProfileStat"));
      row->addWidget(tile, 1);
    }
    column->addLayout(row);
  }
  column->addWidget(new AppText(QStringLiteral("آمار کل بر اساس ۱۰۰ سفر اخیر شما محاسبه می‌شود."), AppTextStyles::size11.c(AppColors::textSecondary), 2, box));
  return box;
}

// A blank plate gets a line of text instead of an empty plate drawing. A real one is trimmed and
// held to at most 300 by 44, so it does not stretch across a wide page.
QWidget* profilePlateRow(const QString& plate) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("driverProfilePlate"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("شماره پلاک"), AppTextStyles::size12.c(AppColors::textSecondary), 1, box));
  if (plate.trimmed().isEmpty()) {
    auto* none = new AppText(QStringLiteral("پلاک ثبت نشده"), AppTextStyles::size13.c(AppColors::textSecondary), 1, box);
    none->setObjectName(QStringLiteral("driverProfileNoPlate"));
    none->setAlignment(Qt::AlignHCenter);
    column->addWidget(none);
  } else {
    auto* shown = new AppIranPlate(plate.trimmed(), box);
    shown->setMaximumSize(300, 44);
    shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(shown, 0, Qt::AlignHCenter);
  }
  return box;
}

// Falls from the name to the id to nothing: a blank name with id 12 gives the word for identifier
// and 12 in Persian digits, and with no id either the empty result becomes the dash of
// profileInfoRow().
QString profilePlaceText(const QString& name, const std::optional<qint64>& id) {
  if (!name.trimmed().isEmpty()) return name;
  return id ? QStringLiteral("شناسه ") + toPersianDigits(QString::number(*id)) : QString();
}

// The picker used when the page is given none. Nothing chosen comes back as nullopt, which the
// editor takes as no change. The title is taken by value because the coroutine can be suspended
// after the caller's string has gone.
QCoro::Task<std::optional<QString>> pickProfilePicture(QWidget* context, QString title) {
  const QStringList files = co_await pickImages(context, true, 1, title);
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

}  // namespace

// Returns the message for the first problem found, or nullopt when the edit may be sent. Texts are
// checked before documents, so one warning shows at a time; the profile picture is not asked for
// because it is optional.
std::optional<QString> driverProfileEditIssue(const QString& name, const QString& phone, const QString& vehicle, const QString& plate,
                                              std::optional<qint64> certificatePictureId, std::optional<qint64> vehicleCardPictureId) {
  for (const QString* field : {&name, &phone, &vehicle, &plate})
    if (field->trimmed().isEmpty()) return QStringLiteral("همه فیلدهای ضروری را کامل کنید.");
  // Only an id counts here. A document that has a url but no id does not pass, since ids are what
  // the edited profile carries.
  if (!certificatePictureId || !vehicleCardPictureId) return QStringLiteral("تصویر گواهینامه و کارت خودرو الزامی است.");
  return std::nullopt;
}

// --- The page ---------------------------------------------------------------------------------

DriverProfilePage::DriverProfilePage(DriverProfilePageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), doubts_(std::make_shared<WriteDoubts>()) {
  setObjectName(QStringLiteral("driverProfilePage"));
  setLayoutDirection(Qt::RightToLeft);
  // Either dependency may be left empty by the caller. Both are filled before load() runs, which
  // uses the repository without a null test.
  if (!deps_.repository) deps_.repository = DriverRepository::create();
  if (!deps_.pickPicture) deps_.pickPicture = &pickProfilePicture;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  layout_ = new QVBoxLayout(inner);
  layout_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new tour::CoachHost(QStringLiteral("driver.profile"), inner, this));
  render();
  // The coroutine runs at once up to its first wait, so the skeleton it renders is already in
  // place when the constructor returns. The task is dropped on purpose of no one waiting for it;
  // the coroutine finishes by itself.
  load();
}

DriverProfilePage::~DriverProfilePage() = default;

QCoro::Task<void> DriverProfilePage::load() {
  QPointer<DriverProfilePage> self(this);
  // A local share keeps the repository alive for the request even if the page, and its deps_ with
  // it, is destroyed meanwhile.
  std::shared_ptr<DriverRepository> repository = deps_.repository;
  // Numbers the loads so that the newest wins. If a refresh starts load 2 while load 1 is waiting,
  // load 1 finds 1 against 2 on its return and leaves without touching the state, whichever reply
  // comes first.
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  render();
  std::optional<DriverProfile> read;
  std::exception_ptr failure;
  try {
    read = co_await repository->loadDriverProfileStrict();
  } catch (...) {
    // The exception is kept rather than handled here, so success and failure pass through the same
    // checks below before any member is written.
    failure = std::current_exception();
  }
  // The order matters: self must be tested before generation_ is read through it. A superseded
  // load also leaves loading_ alone, because the newer one is still running and will clear it.
  if (!self || generation != self->generation_) co_return;
  self->loading_ = false;
  // A failure keeps a profile read earlier.
  if (read) self->profile_ = std::move(read);
  else self->error_ = errorText(failure, QStringLiteral("دریافت پروفایل راننده انجام نشد."));
  self->render();
}

QCoro::Task<void> DriverProfilePage::editProfile() {
  if (!profile_) co_return;
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  QPointer<DriverProfilePage> self(this);
  std::shared_ptr<DriverRepository> repository = deps_.repository;
  // The save callback passes a raw pointer to this object, so it captures a share of it as well.
  // The page hands the same object to each of its saves, so what it records lasts from one opening
  // of the editor to the next.
  std::shared_ptr<WriteDoubts> doubts = doubts_;
  DriverProfileSave save = [repository, doubts](DriverProfile edited) -> QCoro::Task<void> {
    co_await repository->updateDriverProfile(std::move(edited), doubts.get());
  };
  // The last argument is the toast context, not the parent: the editor's messages are shown
  // through the page.
  auto* editor = new DriverProfileEditor(*profile_, repository, deps_.pickPicture, std::move(save), this);
  SheetArgs args;
  args.maxWidth = 640;
  args.maxHeightFraction = 0.88;
  const OverlayResult result = co_await host->showSheet(editor, args);
  // Only a save that went through closes the sheet with true, in submit(). Any empty or false
  // result means nothing was stored, so there is nothing to reload.
  if (!self || !result || !result->toBool()) co_return;
  co_await self->load();
  // load() waited too, so the earlier test of self no longer holds.
  if (self) showAppToast(self, kProfileSaved, ToastType::success);
}

// Replaces the whole view from loading_, profile_ and error_. Callers set those first and then
// call this; nothing in the old view is updated in place.
void DriverProfilePage::render() {
  if (shown_) {
    // A reload rebuilds the page: the focused control is looked for again by name in what follows.
    for (QWidget* w = QApplication::focusWidget(); w && shown_->isAncestorOf(w); w = w->parentWidget())
      if (!w->objectName().isEmpty()) {
        // The focused widget may have no name, so the walk goes up to its nearest named ancestor
        // inside the old view and remembers that.
        refocus_ = w->objectName();
        break;
      }
    // Deletion has to wait for the event loop: the retry button lives in this view, and its
    // pressed signal leads straight through load() to here, so deleting now would destroy the
    // sender in the middle of its own signal. Hiding keeps the old view from showing until then.
    shown_->hide();
    shown_->deleteLater();
  }
  // Loading is tested first, so a reload shows the skeleton even while an earlier profile is held.
  // The error card appears only when there is no profile at all.
  QWidget* next = nullptr;
  if (loading_) {
    next = new AppSkeletonList(4);
    next->setObjectName(QStringLiteral("driverProfileSkeleton"));
  } else if (!profile_) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("driverProfileRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    const QString message = error_.value_or(QStringLiteral("اتصال را بررسی کنید و دوباره تلاش کنید."));
    next = new AppEmptyState(AppIcon::alertCircle, QStringLiteral("پروفایل راننده دریافت نشد"), message, retry);
    next->setObjectName(QStringLiteral("driverProfileError"));
  } else {
    next = content();
  }
  shown_ = next;
  layout_->addWidget(next);
  // A widget added to a parent already on screen starts hidden, and the layout would show it only
  // later. Showing it now lets the focus below take effect at once.
  next->show();
  // A reload renders twice. The name remembered when the content goes away must survive the
  // skeleton, so it is used and cleared only by the render that ends the loading.
  if (loading_ || refocus_.isEmpty()) return;
  // Only while the focus is nowhere else (the driver may have moved on meanwhile).
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus == this || isAncestorOf(focus))
    for (QWidget* again : next->findChildren<QWidget*>(refocus_))
      if (again->focusPolicy() & Qt::TabFocus) {
        // Several widgets can share a name, as the document tiles do, so the first one that
        // accepts Tab gets the focus. Containers and labels that do not are passed over.
        again->setFocus(Qt::OtherFocusReason);
        break;
      }
  // Cleared even when no match was found or the focus was elsewhere, so an old name cannot pull
  // the focus on some later render.
  refocus_.clear();
}

// Needs profile_ to be set, which render() has tested. The handlers connected below capture the
// page and not p, because load() can replace the profile that p refers to.
QWidget* DriverProfilePage::content() {
  const DriverProfile& p = *profile_;
  QList<QWidget*> blocks;
  blocks << new Coach(0, CoachTip{QStringLiteral("پروفایل شما"), QStringLiteral("خلاصه‌ی اطلاعات و وضعیت حساب راننده‌ی شما.")}, profileHeaderCard(p));
  blocks << new Coach(0, CoachTip{QStringLiteral("آمار شما"), QStringLiteral("تعداد سفرها، امتیاز و درآمد شما در یک نگاه.")}, profileStatsSection(p));

  QList<QWidget*> personal{profileInfoRow(AppIcon::user, QStringLiteral("نام و نام خانوادگی"), p.name),
                           profileInfoRow(AppIcon::phone, QStringLiteral("شماره همراه"), toPersianDigits(p.phone)),
                           profileInfoRow(AppIcon::mapPin, QStringLiteral("شهر فعالیت"), profilePlaceText(p.cityName, p.cityId)),
                           profileInfoRow(AppIcon::mapPin, QStringLiteral("محله فعالیت"), profilePlaceText(p.neighborhoodName, p.neighborhoodId))};
  // Unlike city and neighbourhood, which show a dash when unknown, the description and the request
  // status below are left out when blank.
  if (!p.ownerDetail.trimmed().isEmpty()) personal << profileInfoRow(AppIcon::notePad, QStringLiteral("توضیحات"), p.ownerDetail);
  auto* personalSection = new AppDetailSection({.icon = AppIcon::user, .title = QStringLiteral("اطلاعات شخصی"), .rows = personal});
  personalSection->setObjectName(QStringLiteral("driverProfilePersonal"));
  blocks << personalSection;

  auto* vehicleSection = new AppDetailSection({.icon = AppIcon::car,
                                               .title = QStringLiteral("مشخصات خودرو"),
                                               .rows = {profileInfoRow(AppIcon::car, QStringLiteral("مدل خودرو"), p.vehicle),
                                                        profileInfoRow(AppIcon::tag, QStringLiteral("رنگ خودرو"), p.color), profilePlateRow(p.plate)}});
  vehicleSection->setObjectName(QStringLiteral("driverProfileVehicle"));
  blocks << vehicleSection;

  // Either an id or a non-empty url is enough for a document to count as uploaded, since the
  // profile may carry one without the other.
  const auto has = [](const std::optional<QString>& url) { return url && !url->isEmpty(); };
  auto* docs = new AppDetailSection(
      {.icon = AppIcon::document,
       .title = QStringLiteral("مدارک و تصاویر"),
       .rows = {profileDocTile(QStringLiteral("تصویر پرسنلی"), AppIcon::user, p.pictureUrl, p.profilePictureId || has(p.pictureUrl), true),
                profileDocTile(QStringLiteral("گواهینامه رانندگی"), AppIcon::card, p.certificatePictureUrl, p.certificatePictureId || has(p.certificatePictureUrl), false),
                profileDocTile(QStringLiteral("کارت خودرو"), AppIcon::car, p.vehicleCardPictureUrl, p.vehicleCardPictureId || has(p.vehicleCardPictureUrl), false)}});
  docs->setObjectName(QStringLiteral("driverProfileDocs"));
  blocks << new Coach(0,
                      CoachTip{QStringLiteral("مدارک و تصاویر"),
                               QStringLiteral("گواهینامه و کارت خودرو. هر تغییر مدارک یا مشخصات، حساب را دوباره برای بررسی بریول می‌فرستد.")},
                      docs);

  QList<QWidget*> account{profileStatusRow(AppIcon::userCheck, QStringLiteral("تأیید مدیریت بریول"), p.approved, QStringLiteral("تأیید شده"), QStringLiteral("در انتظار تأیید")),
                          profileStatusRow(AppIcon::shield, QStringLiteral("فعال بودن حساب"), p.active, QStringLiteral("فعال"), QStringLiteral("غیرفعال"))};
  if (!p.statusName.trimmed().isEmpty()) account << profileInfoRow(AppIcon::info, QStringLiteral("وضعیت درخواست"), p.statusName);
  account << profileInfoRow(AppIcon::tag, QStringLiteral("شناسه راننده"), toPersianDigits(QString::number(p.id)));
  account << new AppHint(QStringLiteral("با هر ویرایش مشخصات خودرو یا مدارک، حساب دوباره برای بازبینی مدیریت ارسال می‌شود و تا تأیید مجدد امکان دریافت سفر ندارید."),
                         AppHintTone::info);
  auto* accountSection = new AppDetailSection({.icon = AppIcon::shield, .title = QStringLiteral("وضعیت حساب"), .rows = account});
  accountSection->setObjectName(QStringLiteral("driverProfileAccount"));
  blocks << accountSection;

  auto* edit = new AppButton(QStringLiteral("ویرایش مشخصات و مدارک"), AppButtonVariant::primary, AppButtonSize::large);
  edit->setObjectName(QStringLiteral("driverProfileEdit"));
  edit->setIcon(AppIcon::edit);
  edit->setExpand(true);
  connect(edit, &AppButton::pressed, this, [this] { editProfile(); });
  blocks << new Coach(0,
                      CoachTip{QStringLiteral("ویرایش مشخصات"),
                               QStringLiteral("نام، خودرو، پلاک و مدارک را از اینجا اصلاح کنید. بعد از ثبت، تا تأیید دوباره‌ی بریول ممکن است سفر نگیرید.")},
                      edit);
  auto* switchRole = new AppButton(QStringLiteral("تعویض نقش و بازگشت به پنل‌های دیگر"), AppButtonVariant::secondary, AppButtonSize::medium);
  switchRole->setObjectName(QStringLiteral("driverProfileSwitchRole"));
  switchRole->setExpand(true);
  connect(switchRole, &AppButton::pressed, this, [this] {
    // The page may be shown where no router is found; the button then does nothing.
    if (AppRouter* router = driverRouterOf(this)) router->go(QStringLiteral("/profiles"));
  });
  blocks << switchRole;

  AppPageArgs args;
  args.maxWidth = 760;
  QPointer<DriverProfilePage> self(this);
  // load() replaces the very view this callback was given to, so nothing captured is read after
  // the wait.
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("driverProfileContent"));
  return page;
}

// --- The editor -------------------------------------------------------------------------------

DriverProfileEditor::DriverProfileEditor(DriverProfile profile, std::shared_ptr<DriverRepository> repository, DriverPickPicture pick,
                                         DriverProfileSave save, QWidget* toastContext, QWidget* parent)
    : QWidget(parent),
      profile_(std::move(profile)),
      repository_(std::move(repository)),
      pick_(std::move(pick)),
      save_(std::move(save)),
      toastContext_(toastContext),
      profilePictureId_(profile_.profilePictureId),
      certificatePictureId_(profile_.certificatePictureId),
      vehicleCardPictureId_(profile_.vehicleCardPictureId) {
  setObjectName(QStringLiteral("driverProfileEditor"));
  setLayoutDirection(Qt::RightToLeft);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::sm);
  column->setSpacing(AppSpacing::md);
  // The texts and fields are created on the editor, but the column belongs to body, so adding them
  // moves them there and they scroll with it.
  column->addWidget(new AppText(QStringLiteral("ویرایش مشخصات و مدارک"), AppTextStyles::size16.c(AppColors::textPrimary), 1, this));
  column->addWidget(new AppText(QStringLiteral("با ثبت تغییرات، پروفایل طبق قوانین سرویس برای بازبینی مجدد ارسال می‌شود."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 3, this));
  // Builds one labelled field holding the stored value and appends it to the column, so the order
  // of the calls is the order on screen. The name gives the object name its ending, such as
  // driverProfileField_plate.
  const auto field = [&](const char* name, const QString& label, const QString& value, std::optional<AppKeyboardType> keyboard) {
    AppTextFieldArgs args;
    args.label = label;
    args.keyboardType = keyboard;
    auto* f = new AppTextField(args, this);
    f->setObjectName(QStringLiteral("driverProfileField_") + QLatin1String(name));
    f->setText(value);
    column->addWidget(f);
    return f;
  };
  name_ = field("name", QStringLiteral("نام و نام خانوادگی"), profile_.name, std::nullopt);
  phone_ = field("phone", QStringLiteral("شماره همراه"), profile_.phone, AppKeyboardType::phone);
  vehicle_ = field("vehicle", QStringLiteral("مدل و مشخصات خودرو"), profile_.vehicle, std::nullopt);
  plate_ = field("plate", QStringLiteral("شماره پلاک خودرو"), profile_.plate, std::nullopt);

  column->addWidget(new AppText(QStringLiteral("مدارک"), AppTextStyles::size14.c(AppColors::textPrimary), 1, this));
  // Each entry holds the kind, the row's label, the picker's title and the stored url, with the
  // bytes empty until an upload succeeds. The kind is matched as text in pick(), where anything
  // but profile and certificate is stored as the vehicle card, so a further document needs a
  // branch of its own there.
  docs_ = {{QStringLiteral("profile"), QStringLiteral("تصویر پرسنلی (اختیاری)"), QStringLiteral("تصویر پرسنلی"), profile_.pictureUrl, {}, nullptr},
           {QStringLiteral("certificate"), QStringLiteral("گواهینامه رانندگی"), QStringLiteral("تصویر گواهینامه"), profile_.certificatePictureUrl, {}, nullptr},
           {QStringLiteral("card"), QStringLiteral("کارت خودرو"), QStringLiteral("تصویر کارت خودرو"), profile_.vehicleCardPictureUrl, {}, nullptr}};
  auto* docBox = new QWidget(this);
  auto* docColumn = new QVBoxLayout(docBox);
  docColumn->setContentsMargins(0, 0, 0, 0);
  docColumn->setSpacing(AppSpacing::sm);
  for (Doc& d : docs_) {
    d.row = new QWidget(docBox);
    d.row->setObjectName(QStringLiteral("driverProfileDocPicker_") + d.kind);
    // The row gets its text and button here but no thumbnail; refreshDocs() inserts that at
    // position 0 and swaps it later.
    auto* row = new QHBoxLayout(d.row);
    row->addWidget(new AppText(d.label, AppTextStyles::size13.c(AppColors::textPrimary), 1, d.row));
    row->addStretch(1);
    // The button stays while the row changes, so the keyboard's focus stays on it.
    d.button = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::small, d.row);
    d.button->setObjectName(QStringLiteral("driverProfilePick_") + d.kind);
    const QString kind = d.kind;
    // The constructor's parameter pick hides the method of that name, hence the explicit this. The
    // kind is captured rather than the entry, and pick() looks the entry up again.
    connect(d.button, &AppButton::pressed, this, [this, kind] {
      if (!uploading_) this->pick(kind);
    });
    row->addWidget(d.button);
    docColumn->addWidget(d.row);
  }
  column->addWidget(docBox);

  // The active state is only displayed. The edited profile carries it over unchanged.
  auto* activeRow = new QHBoxLayout;
  auto* activeTexts = new QVBoxLayout;
  activeTexts->addWidget(new AppText(QStringLiteral("فعال بودن حساب راننده"), AppTextStyles::size13.c(AppColors::textPrimary), 1, this));
  activeTexts->addWidget(new AppText(QStringLiteral("این وضعیت را فقط پشتیبانی بریول، پس از بررسی مدارک، تغییر می‌دهد."),
                                     AppTextStyles::size11.c(AppColors::textSecondary), 2, this));
  activeRow->addLayout(activeTexts, 1);
  activeRow->addWidget(new StatusBadge(profile_.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), profile_.active ? AppColors::success : AppColors::danger, {},
                                       this));
  column->addLayout(activeRow);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, AppSpacing::lg);
  outer->setSpacing(AppSpacing::sm);
  auto* scroll = new ProfileEditorScroll(this);
  scroll->setObjectName(QStringLiteral("driverProfileEditorScroll"));
  scroll->setWidget(body);
  // Only the fields and documents scroll; the save button sits outside the scroll area and stays
  // in view in a short window.
  outer->addWidget(scroll, 1);
  submit_ = new AppButton(QStringLiteral("ثبت تغییرات"), AppButtonVariant::primary, AppButtonSize::large, this);
  submit_->setObjectName(QStringLiteral("driverProfileSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, 0);
  buttonRow->addWidget(submit_);
  outer->addLayout(buttonRow);
  // Reading order: the fields, the documents, then the save.
  QWidget* previous = plate_;
  for (const Doc& d : docs_) {
    // Links the plate field to the three document buttons in turn and the last of them to the
    // save. Qt wants both widgets in one window, so this comes after body has been put into the
    // scroll area.
    setTabOrder(previous, d.button);
    previous = d.button;
  }
  setTabOrder(previous, submit_);
  // Comes last because it uses each document's row and button and the save button, all of which
  // must exist by now.
  refreshDocs();
}

// The page can be gone while the editor is still up; the editor then serves as the context itself.
void DriverProfileEditor::toast(const QString& message, ToastType type) { showAppToast(toastContext_ ? toastContext_.data() : this, message, type); }

// Gives null for an unknown kind. The pointer leads into docs_ and dies with the editor, so it
// must not be used across a wait; pick() asks again afterwards.
DriverProfileEditor::Doc* DriverProfileEditor::doc(const QString& kind) {
  for (Doc& d : docs_)
    if (d.kind == kind) return &d;
  return nullptr;
}

// Derives thumbnails, labels and button states from bytes, url, uploading_ and saving_. Call it
// after changing any of these, or the sheet keeps showing the old state.
void DriverProfileEditor::refreshDocs() {
  for (Doc& d : docs_) {
    // The cast holds because the constructor gives each row a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(d.row->layout());
    if (d.thumb) {
      row->removeWidget(d.thumb);
      d.thumb->hide();
      // The old thumbnail leaves the layout and is hidden first, so it does not lie over the new
      // one until the event loop deletes it.
      d.thumb->deleteLater();
    }
    const bool hasUrl = d.url && !d.url->isEmpty();
    const ReserveImageFallback fallback{.icon = AppIcon::document, .iconShare = 0.45};
    // Newly uploaded bytes first, then the stored picture, then the icon.
    d.thumb = d.bytes.isEmpty() ? static_cast<QWidget*>(new ReserveNetworkImage(hasUrl ? d.url : std::nullopt, 56, fallback, false, d.row))
                                : new ProfilePictureThumb(QImage::fromData(d.bytes), 56, fallback, d.row);
    d.thumb->setObjectName(QStringLiteral("driverProfilePickerThumb"));
    row->insertWidget(0, d.thumb);
    d.thumb->show();
    const bool exists = !d.bytes.isEmpty() || hasUrl;
    d.button->setLabel(exists ? QStringLiteral("تغییر") : QStringLiteral("بارگذاری"));
    // Loading rather than disabled: a disabled button would hand its focus on.
    d.button->setLoading(uploading_ == d.kind);
    // Saving disables all the document buttons. During an upload the others stay enabled, but
    // their presses are dropped by the test of uploading_ in their handler.
    d.button->setEnabled(!saving_);
  }
  submit_->setLoading(saving_);
  // Saving waits for an upload to end, because the new picture's id is known only then.
  submit_->setEnabled(!uploading_);
}

QCoro::Task<void> DriverProfileEditor::pick(QString kind) {
  Doc* d = doc(kind);
  if (!d || uploading_ || saving_) co_return;
  QPointer<DriverProfileEditor> self(this);
  // The picker and the title are copied into the coroutine, since the editor that owns both can be
  // destroyed while the chooser is open.
  DriverPickPicture picker = pick_;
  const QString title = d->title;
  const std::optional<QString> path = co_await picker(this, title);
  // uploading_ is not yet set while a chooser is open, so another upload may have begun by now;
  // the one that began first goes on and this choice is dropped.
  if (!self || !path || self->uploading_) co_return;
  QFile file(*path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  const QString name = QFileInfo(*path).fileName();
  // Set before the request and cleared as soon as it returns, with a refresh each time, so the row
  // shows its loading state for just that span.
  self->uploading_ = kind;
  self->refreshDocs();
  std::shared_ptr<DriverRepository> repository = self->repository_;
  std::optional<qint64> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadDriverPicture(bytes, name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->uploading_.reset();
  // An upload can end without an id and without an exception as well; both cases go to the message
  // below.
  if (id) {
    if (kind == QLatin1String("profile")) self->profilePictureId_ = *id;
    else if (kind == QLatin1String("certificate")) self->certificatePictureId_ = *id;
    else self->vehicleCardPictureId_ = *id;
    // The bytes are shown only once their id is stored, so the thumbnail matches the picture a
    // save would send.
    if (Doc* shown = self->doc(kind)) shown->bytes = bytes;
  } else {
    // The document keeps the picture it had.
    self->toast(errorText(failure, QStringLiteral("آپلود تصویر انجام نشد؛ دوباره تلاش کنید.")), ToastType::error);
  }
  self->refreshDocs();
}

// Starts from the profile the editor was opened with, so what the sheet does not offer, such as
// the colour or the city, goes back as it came. The picture ids also began as the stored ones and
// differ only after an upload.
DriverProfile DriverProfileEditor::edited() const {
  // Designated initialisers must follow the order in which the struct declares its members, so
  // these lines cannot be rearranged freely.
  return profile_.copyWith({.name = name_->text().trimmed(),
                            .phone = phone_->text().trimmed(),
                            .vehicle = vehicle_->text().trimmed(),
                            .plate = plate_->text().trimmed(),
                            .certificatePictureId = certificatePictureId_,
                            .profilePictureId = profilePictureId_ ? profilePictureId_ : profile_.profilePictureId,
                            .vehicleCardPictureId = vehicleCardPictureId_});
}

QCoro::Task<void> DriverProfileEditor::submit() {
  // Covers a second press during a save and a press during an upload, so at most one save runs at
  // a time.
  if (saving_ || uploading_) co_return;
  if (const std::optional<QString> issue =
          driverProfileEditIssue(name_->text(), phone_->text(), vehicle_->text(), plate_->text(), certificatePictureId_, vehicleCardPictureId_)) {
    toast(*issue, ToastType::warning);
    co_return;
  }
  QPointer<DriverProfileEditor> self(this);
  // The callback's captures live inside the callable, and its coroutine reads them while it runs.
  // This copy keeps them alive even if the editor and its save_ are destroyed during the save.
  DriverProfileSave save = save_;
  // Taken before the wait, so typing while the save runs does not change what is being sent.
  const DriverProfile profile = edited();
  saving_ = true;
  refreshDocs();
  std::exception_ptr failure;
  try {
    // With no callback given, no failure is recorded and the sheet closes as after a save.
    if (save) co_await save(profile);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->saving_ = false;
  if (!failure) {
    // The value true is what editProfile() waits for before it reloads. The editor goes away with
    // the sheet, so its buttons are not refreshed on this path.
    OverlayHost::close(self, true);
    co_return;
  }
  // Everything typed stays for the next try.
  self->refreshDocs();
  self->toast(errorText(failure, QStringLiteral("ویرایش اطلاعات راننده انجام نشد.")), ToastType::error);
}

}  // namespace brivel
