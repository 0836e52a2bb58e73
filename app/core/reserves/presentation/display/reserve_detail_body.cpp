/*
 * Builds the detail view of one reserve as a column of boxes. The ReserveDetailBody constructor
 * reads its data once and passes each box to add() in display order: pictures, pet header,
 * service, owner, location, pet files with their earlier records, invoice, clinical report, notes
 * and extra views. Boxes without content to show are mostly left out, and views handed in but not
 * shown are deleted. PetRecordsList is the part that changes later: it loads a pet's records in a
 * coroutine and swaps its content through show(), with a generation number to drop replies that
 * come too late.
 */
#include "app/core/reserves/presentation/display/reserve_detail_body.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/reserves/data/operator_pet_records.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_packages_section.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kBodyGap = 12;

// Installs the layout on `owner`, which must not have one yet: Qt keeps a widget's first layout
// and refuses another.
QVBoxLayout* bodyColumn(QWidget* owner, int spacing) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// `name` becomes the object name by which the label can be found; it must be Latin-1 text, and
// null leaves the label unnamed.
AppText* bodyText(const QString& text, AppTextStyle style, int lines, const char* name = nullptr) {
  auto* t = new AppText(text, style, lines);
  if (name) t->setObjectName(QLatin1String(name));
  return t;
}

// An image, a title and a second line, as the service card lists its items.
QWidget* serviceItem(const std::optional<QString>& url, int size, AppIcon icon, const QString& title, const QString& second,
                     const QString& trailing = {}) {
  // An empty second line or trailing text adds no label at all, so the row keeps no gap for it.
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("reserveServiceItem"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
  line->setSpacing(AppSpacing::md);
  line->addWidget(new ReserveNetworkImage(url, size, {.icon = icon, .iconShare = 0.4}), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(bodyText(title, AppTextStyles::size13.c(AppColors::textPrimary), 2, "serviceItemTitle"));
  if (!second.isEmpty()) texts->addWidget(bodyText(second, AppTextStyles::size11.c(AppColors::textMuted), 2, "serviceItemSecond"));
  // Takes up the spare height when the image is taller than the texts, which keeps the title at
  // the top beside it.
  texts->addStretch(1);
  line->addLayout(texts, 1);
  if (!trailing.isEmpty()) line->addWidget(bodyText(trailing, AppTextStyles::size13.c(AppColors::brand), 1, "serviceItemPrice"), 0, Qt::AlignTop);
  return row;
}

// The phone row of the owner box: the number left to right in the accent colour; a tap dials it
// and a failed launch shows nothing.
class OwnerPhoneValue : public QWidget {
 public:
  explicit OwnerPhoneValue(QString phone) : phone_(std::move(phone)) {
    setObjectName(QStringLiteral("ownerPhoneValue"));
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(AppSpacing::xs);
    auto* number = bodyText(phone_.trimmed(), AppTextStyles::size13.c(AppColors::brand), 1, "ownerPhoneNumber");
    // A direction set on the label itself overrides the right-to-left one it would inherit from
    // the body, so the number keeps its reading order.
    number->setLayoutDirection(Qt::LeftToRight);
    line->addWidget(number);
    line->addWidget(new AppIconView(AppIcon::phone, 16, AppColors::brand));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release has to land inside the row, so pressing and then sliding off it cancels the
    // call.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) dialReservePhone(phone_);
  }

 private:
  QString phone_;
};

QWidget* petHeader(const ReserveDetailData& data) {
  // The header shows the first pet alone, even when the reserve has several; the others appear in
  // their own file sections further down. Without pets the name falls back to the general word for
  // a pet, the picture to the paw icon, and the kind line is dropped.
  const std::optional<CompanionReservationPet> pet = data.pets.isEmpty() ? std::nullopt : std::optional(data.pets.first());
  auto* frame = new TintedFrame(TintedFrameStyle{data.statusColor, 0.08, data.statusColor, 0.3, AppRadius::lg});
  frame->setObjectName(QStringLiteral("reservePetHeader"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new ReserveNetworkImage(pet ? pet->pictureUrl : std::nullopt, 84, {.icon = AppIcon::paw}), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xs);
  const QString name = pet && !pet->name.isEmpty() ? pet->name : QStringLiteral("پت");
  texts->addWidget(bodyText(name, AppTextStyles::size16.c(AppColors::textPrimary), 1, "petHeaderName"));
  const QString kind = pet ? joinFilled({pet->kindName, pet->breedName}, QStringLiteral(" - ")) : QString();
  if (!kind.isEmpty()) texts->addWidget(bodyText(kind, AppTextStyles::size12.c(AppColors::textSecondary), 1, "petHeaderKind"));
  texts->addWidget(bodyText(QStringLiteral("کد رزرو: ") + data.code, AppTextStyles::size12.c(AppColors::textSecondary), 1, "petHeaderCode"));
  if (!data.clinicName.isEmpty()) {
    texts->addWidget(bodyText(QStringLiteral("کلینیک: ") + data.clinicName, AppTextStyles::size12.c(AppColors::textSecondary), 1, "petHeaderClinic"));
  }
  auto* badges = new QHBoxLayout;
  badges->setSpacing(AppSpacing::sm);
  badges->addWidget(new StatusBadge(reserveVisitTypeText(data.mode), AppColors::violet));
  badges->addWidget(new StatusBadge(data.statusLabel, data.statusColor));
  badges->addStretch(1);
  texts->addLayout(badges);
  if (!data.dateText.isEmpty() || !data.timeText.isEmpty()) {  // a line of their own, so narrow sheets keep their text
    auto* chips = new QHBoxLayout;
    chips->setSpacing(AppSpacing::sm);
    if (!data.dateText.isEmpty()) chips->addWidget(new AppInfoChip(AppIcon::calendar, data.dateText, AppColors::info));
    if (!data.timeText.isEmpty()) chips->addWidget(new AppInfoChip(AppIcon::clock, data.timeText, AppColors::info));
    chips->addStretch(1);
    texts->addLayout(chips);
  }
  row->addLayout(texts, 1);
  return frame;
}

QWidget* ownerHeader(const std::optional<QString>& picture, const QString& name) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(AppSpacing::md);
  line->addWidget(new ReserveNetworkImage(picture, 56, {.icon = AppIcon::user}));
  line->addWidget(bodyText(name, AppTextStyles::size14.c(AppColors::textPrimary), 1, "ownerHeaderName"), 1);
  return row;
}

QString faCount(int n) { return QString::number(n); }

}  // namespace

// --- service card ----------------------------------------------------------------------------

ReserveServiceCard::ReserveServiceCard(QString serviceName, std::optional<QString> serviceImageUrl, QList<ReservePackageInfo> packages,
                                       QList<QWidget*> rows, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reserveServiceCard"));
  QList<QWidget*> items;
  // The service itself leads the list, with a general word as its title when the name is empty. A
  // rule goes before each package and one more before the rows: 2 packages and 3 rows make 1 + 4 +
  // 1 + 3 = 9 items.
  items.append(serviceItem(serviceImageUrl, 64, AppIcon::tag, serviceName.isEmpty() ? QStringLiteral("خدمت") : serviceName, QStringLiteral("خدمت")));
  for (const ReservePackageInfo& p : packages) {
    items.append(horizontalRule());
    // A price of 0 or less becomes an empty string, so serviceItem() draws no price instead of a
    // zero amount.
    items.append(serviceItem(p.imageUrl, 56, AppIcon::box, p.name, p.subtitle,
                             p.price > 0 ? formatGroupedNumber(p.price) + QStringLiteral(" تومان") : QString()));
  }
  if (!rows.isEmpty()) {
    items.append(horizontalRule());
    items.append(rows);
  }
  bodyColumn(this, 0)->addWidget(new ReserveDetailSection(QStringLiteral("اطلاعات خدمت و پکیج انتخابی"), AppIcon::tag, items, nullptr, AppColors::brand));
}

// --- pet file section ------------------------------------------------------------------------

ReservePetFileSection::ReservePetFileSection(const CompanionReservationPet& pet, bool medical, int petCount, QWidget* parent)
    : QWidget(parent), full_(!reservePetIsSparse(pet)) {
  // full_ decides how blanks are read. In a full record a missing value is reported as not
  // recorded; in a sparse one nothing is known about it, so it stays blank. The title promises
  // complete information for a full record alone.
  setObjectName(QStringLiteral("reservePetFileSection"));
  if (!full_) {
    title_ = QStringLiteral("مشخصات ") + pet.name;
  } else {
    title_ = (medical ? QStringLiteral("پرونده پزشکی و اطلاعات کامل ") : QStringLiteral("اطلاعات کامل ")) + pet.name;
  }
  auto* header = new QWidget;
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(AppSpacing::md);
  line->addWidget(new ReserveNetworkImage(pet.pictureUrl, 64, {.icon = AppIcon::paw}));
  line->addWidget(bodyText(joinFilled({pet.name, pet.kindName, pet.breedName}, QStringLiteral(" - ")),
                           AppTextStyles::size13.c(AppColors::textPrimary), 2, "petFileHeader"), 1);

  // The age text that came with the pet wins; the birthday is used to work one out when that text
  // is empty.
  const QString age = pet.age.isEmpty() ? reserveAgeText(pet.birthday) : pet.age;
  // Cuts off the time of an ISO date and time: 2020-05-01T00:00:00 becomes 2020-05-01. A value
  // without a T stays whole.
  const QString birthday = pet.birthday.section(QLatin1Char('T'), 0, 0);
  QString sterile;
  // A set flag is shown for any record, but an unset one is reported as not sterilised just for a
  // full record, as a sparse one may simply not say.
  if (pet.isSterile) {
    sterile = QStringLiteral("عقیم شده");
  } else if (full_) {
    sterile = QStringLiteral("عقیم نشده");
  }
  // When the chip code, disease and medicine are all blank, the reader may lack access to them, so
  // the message allows for that too. If one of them is filled, say the chip code, a blank disease
  // reads plainly as not recorded.
  const bool noneOfThree = pet.microChipCode.trimmed().isEmpty() && pet.specificDisease.trimmed().isEmpty() &&
                           pet.specificMedicine.trimmed().isEmpty();
  // Returns a filled value unchanged, and in a sparse record a blank one as well; the messages are
  // for blanks in a full record.
  auto orMissing = [&](const QString& value) {
    if (!value.trimmed().isEmpty() || !full_) return value;
    return noneOfThree ? QStringLiteral("ثبت نشده یا برای شما قابل مشاهده نیست") : QStringLiteral("ثبت نشده");
  };
  QList<QWidget*> rows{
      new ReserveDetailRow(QStringLiteral("نام پت"), pet.name),
      new ReserveDetailRow(QStringLiteral("نوع"), pet.kindName),
      new ReserveDetailRow(QStringLiteral("نژاد"), pet.breedName),
      new ReserveDetailRow(QStringLiteral("جنسیت"), pet.sex),
      new ReserveDetailRow(QStringLiteral("سن"), age),
      new ReserveDetailRow(QStringLiteral("تاریخ تولد"), birthday),
      new ReserveDetailRow(QStringLiteral("وزن"), reservePetWeightText(pet.weight)),
      new ReserveDetailRow(QStringLiteral("اندازه"), pet.size),
      new ReserveDetailRow(QStringLiteral("عقیمسازی"), sterile),
      new ReserveDetailRow(QStringLiteral("کد میکروچیپ"), orMissing(pet.microChipCode)),
      new ReserveDetailRow(QStringLiteral("بیماری خاص"), orMissing(pet.specificDisease)),
      new ReserveDetailRow(QStringLiteral("داروی مصرفی"), orMissing(pet.specificMedicine)),
  };
  // The number of accompanying pets is worth a row from two pets on.
  if (petCount > 1) rows.append(new ReserveDetailRow(QStringLiteral("تعداد پت\u200cهای همراه"), faCount(petCount) + QStringLiteral(" پت")));
  bodyColumn(this, 0)->addWidget(new ReserveDetailSection(title_, medical ? AppIcon::heart : AppIcon::paw, rows, header));
}

// --- pet records -----------------------------------------------------------------------------

PetRecordsList::PetRecordsList(qint64 userPetId, HttpClient* client, QWidget* parent)
    : QWidget(parent), client_(client ? *client : DioClient::instance().httpClient()), userPetId_(userPetId) {
  setObjectName(QStringLiteral("petRecordsList"));
  // show() adds its content through layout(), so this column has to exist before load() runs.
  bodyColumn(this, 0);
  load();
}

void PetRecordsList::setUserPetId(qint64 userPetId) {
  // The same id keeps the current content, so this call does not retry a failed load.
  if (userPetId == userPetId_) return;
  userPetId_ = userPetId;
  load();
}

void PetRecordsList::load() {
  // Each load takes a new number and the reply is compared with it. If the load for pet 5 has
  // number 1 and a change to pet 8 starts number 2, the late reply for 5 finds 2 and is dropped,
  // whichever of them arrives first.
  const int generation = ++generation_;
  show(State::loading);
  // Everything the coroutine needs comes in as an argument, since captures would be gone once the
  // lambda is destroyed at the end of load(). The id is passed by value because userPetId_ can
  // change during the request; client is a reference and must outlive it.
  auto run = [](QPointer<PetRecordsList> self, HttpClient& client, qint64 id, int generation) -> QCoro::Task<void> {
    QList<OperatorPetRecord> records;
    std::exception_ptr failure;
    try {
      records = co_await loadOperatorPetRecords(client, id);
    } catch (...) {
      // The exception is kept for later, so that the test below covers success and failure alike
      // before the widget is touched.
      failure = std::current_exception();
    }
    if (!self || self->generation_ != generation) co_return;  // gone, or now bound to another pet
    if (failure) {
      // Stays empty when the exception is of neither type caught below. An empty optional equals
      // neither 401 nor 403, so such a failure is shown as failed and not as denied.
      std::optional<int> status;
      try {
        std::rethrow_exception(failure);
      } catch (const ApiFailure& f) {
        status = f.statusCode();
      } catch (const HttpError& e) {
        status = e.statusCode();
      } catch (...) {
      }
      self->show(status == 401 || status == 403 ? State::denied : State::failed);
      co_return;
    }
    const State state = records.isEmpty() ? State::empty : State::shown;  // before the records move
    self->show(state, std::move(records));
  };
  QCoro::connect(run(QPointer<PetRecordsList>(this), client_, userPetId_, generation), this, [] {});
}

// Replaces the whole content for the new state. records_ is overwritten in every state, so a load
// that starts or fails also clears the records of the pet before.
void PetRecordsList::show(State state, QList<OperatorPetRecord> records) {
  state_ = state;
  records_ = std::move(records);
  // Cut before the boxes are built, so the view and shownTitles() agree on at most kShown records.
  if (records_.size() > kShown) records_.resize(kShown);
  // Null on the first call. Later the old content is hidden right away, because deleteLater()
  // leaves it alive until the event loop runs and it would show beside the new one.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = bodyColumn(content_, AppSpacing::sm);
  switch (state) {
    case State::loading:
      column->addWidget(new AppSpinner(18, 2, AppColors::brand), 0, Qt::AlignHCenter);
      break;
    case State::denied:
    // Both failures share one look and differ in their text, which messageText() returns as well.
    case State::failed:
      column->addWidget(bodyText(state == State::denied ? kDenied : kFailed, AppTextStyles::size12.c(AppColors::warning), 0, "petRecordsMessage"));
      break;
    case State::empty:
      column->addWidget(bodyText(kEmpty, AppTextStyles::size12.c(AppColors::textMuted), 0, "petRecordsMessage"));
      break;
    case State::shown:
      for (const OperatorPetRecord& record : records_) {
        auto* box = new TintedFrame(TintedFrameStyle{AppColors::info, 0.06, AppColors::info, 0.2, AppRadius::md});
        box->setObjectName(QStringLiteral("petRecord"));
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        lines->setSpacing(AppSpacing::xxs);
        lines->addWidget(bodyText(record.title, AppTextStyles::size13.c(AppColors::textPrimary), 2, "petRecordTitle"));
        if (!record.description.isEmpty()) lines->addWidget(bodyText(record.description, AppTextStyles::size12.c(AppColors::textSecondary), 0));
        lines->addWidget(bodyText(joinFilled({record.operatorName, record.dateLabel}, QStringLiteral(" · ")),
                                  AppTextStyles::size11.c(AppColors::textMuted), 1));
        column->addWidget(box);
      }
      break;
  }
  // The cast holds because the constructor installed a QVBoxLayout through bodyColumn().
  static_cast<QVBoxLayout*>(layout())->addWidget(content_);
  // Sent once the new content is in place. The first loading state is announced from inside the
  // constructor, before a caller can connect.
  Q_EMIT stateChanged();
}

QStringList PetRecordsList::shownTitles() const {
  QStringList titles;
  // Gives an empty list while loading and after a failure, not the titles of an earlier load.
  if (state_ == State::shown) {
    for (const OperatorPetRecord& r : records_) titles << r.title;
  }
  return titles;
}

QString PetRecordsList::messageText() const {
  switch (state_) {
    case State::denied:
      return kDenied;
    case State::failed:
      return kFailed;
    case State::empty:
      return kEmpty;
    // Loading and shown have no message, so the text is empty for them.
    default:
      return {};
  }
}

ReserveRecordsBuilder petRecordsBuilder(HttpClient* client) {
  // The pointer is kept in the builder and read each time it is called; null makes the list use
  // DioClient's client. A given client must outlive the builder and the lists it makes.
  return [client](const CompanionReservationPet& pet) -> QWidget* { return new PetRecordsList(pet.id, client); };
}

// --- the body --------------------------------------------------------------------------------

ReserveDetailBody::ReserveDetailBody(ReserveDetailData data, ReserveRecordsBuilder recordsBuilder, QWidget* clinicalRecords,
                                     QList<QWidget*> extra, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
  setObjectName(QStringLiteral("reserveDetailBody"));
  setLayoutDirection(Qt::RightToLeft);
  // add() relies on this layout, so it comes before the first box.
  bodyColumn(this, kBodyGap);
  // The `data` parameter has been moved from by now; all reads go through data_ under this short
  // name.
  const ReserveDetailData& d = data_;

  auto* hero = new ReservePackageHero(d.packages, d.serviceName, d.serviceImageUrl);
  // The hero is built first because it is the one to ask how many pictures there are. It has no
  // parent until add() puts it in the layout, so an unused one must be deleted here.
  if (hero->pictureCount() > 0) {
    add(hero);
  } else {
    hero->deleteLater();
  }
  add(petHeader(d));

  // The service box.
  QList<ReservePackageInfo> packages;
  QStringList packageNames;
  for (const ReservePackageInfo& p : d.packages) {
    // The service card gets copies with an empty string in the second field, while the hero above
    // received the packages as they came.
    packages.append(ReservePackageInfo{p.name, QString(), p.price, p.imageUrl});
    packageNames << p.name;
  }
  QList<QWidget*> rows;
  if (d.onChat) {
    auto* chat = new AppButton(QStringLiteral("گفتگو با مشتری"), AppButtonVariant::secondary);
    chat->setObjectName(QStringLiteral("reserveChat"));
    chat->setIcon(AppIcon::message);
    chat->setExpand(true);
    // The handler is copied into the connection, so it does not depend on data_. With `this` as
    // context the connection ends when the body is destroyed.
    connect(chat, &AppButton::pressed, this, [f = d.onChat] { f(); });
    rows.append(chat);
  }
  // The join button belongs to the call status: with an empty status neither is shown, even if
  // onCall is set.
  if (!d.callStatus.isEmpty()) {
    rows.append(new ReserveDetailRow(QStringLiteral("وضعیت تماس"), d.callStatus));
    if (d.onCall) {
      auto* call = new AppButton(d.callLabel, AppButtonVariant::primary);
      call->setObjectName(QStringLiteral("reserveJoinCall"));
      call->setIcon(AppIcon::video);
      call->setExpand(true);
      connect(call, &AppButton::pressed, this, [f = d.onCall] { f(); });
      rows.append(call);
    }
  }
  const QString visitType = reserveVisitTypeText(d.mode);
  rows.append(new ReserveDetailRow(QStringLiteral("خدمت"), d.serviceName));
  rows.append(new ReserveDetailRow(QStringLiteral("پکیج انتخابی"), packageNames.isEmpty() ? QStringLiteral("بدون پکیج") : packageNames.join(QStringLiteral("، "))));
  rows.append(new ReserveDetailRow(QStringLiteral("نوع مراجعه"), visitType));
  rows.append(new ReserveDetailRow(QStringLiteral("تاریخ مراجعه"), d.dateText));
  // An unset time is stated in words and stays plain; a real time is highlighted, like the final
  // amount below.
  rows.append(d.timeText.isEmpty() ? new ReserveDetailRow(QStringLiteral("ساعت مراجعه"), QStringLiteral("ساعت تعیین نشده"))
                                   : new ReserveDetailRow(QStringLiteral("ساعت مراجعه"), d.timeText, true));
  rows.append(new ReserveDetailRow(QStringLiteral("مبلغ پرداختی"), reserveMoneyText(d.paidAmount)));
  rows.append(new ReserveDetailRow(QStringLiteral("مبلغ نهایی"), reserveMoneyText(d.finalAmount), true));
  rows.append(new ReserveDetailRow(QStringLiteral("وضعیت مالی"), d.financeStatus));
  rows.append(new ReserveDetailRow(QStringLiteral("وضعیت انجام"), d.progressStatus));
  // Three cases: no answer adds no row, true says the customer confirmed the service, and false
  // says it was not confirmed and needs following up.
  if (d.userResponse) {
    rows.append(new ReserveDetailRow(QStringLiteral("پاسخ کاربر"),
                                     *d.userResponse ? QStringLiteral("خدمت را تأیید کرد") : QStringLiteral("تأیید نکرد؛ نیازمند پیگیری")));
  }
  add(new ReserveServiceCard(d.serviceName, d.serviceImageUrl, packages, rows));

  // The owner box.
  QList<QWidget*> owner{new ReserveDetailRow(QStringLiteral("نام و نام خانوادگی"), d.ownerName)};
  const bool hasPhone = !d.ownerPhone.trimmed().isEmpty();
  // A blank phone drops both the row that dials and the call button at the end of this box.
  if (hasPhone) {
    owner.append(new AppDetailRow(AppDetailRowArgs{.label = QStringLiteral("شماره تماس"), .icon = AppIcon::phone,
                                                   .valueView = new OwnerPhoneValue(d.ownerPhone)}));
  }
  owner.append(new ReserveDetailRow(QStringLiteral("ایمیل"), d.ownerEmail));
  for (const ReserveInfoRow& r : d.ownerRows) owner.append(new ReserveDetailRow(r.label, r.value));
  owner.append(new ReserveDetailRow(QStringLiteral("جنسیت متخصص درخواستی"), d.requestedGender));
  if (hasPhone) owner.append(new ReserveCallButton(d.ownerPhone, d.ownerName));
  add(new ReserveDetailSection(QStringLiteral("مشخصات صاحب پت"), AppIcon::user, owner, ownerHeader(d.ownerPictureUrl, d.ownerName)));

  // Where: at the customer's place always, elsewhere only with a point to show.
  const bool home = d.mode == CompanionReservationMode::home;
  if (home || d.address.hasPoint()) {
    // The time is replaced by words when unset, so the visit line does not pass off a bare date as
    // complete.
    const QString visit = joinFilled({d.dateText, d.timeText.isEmpty() ? QStringLiteral("ساعت تعیین نشده") : d.timeText}, QStringLiteral(" | "));
    add(new AppLocationCard(d.address, QStringLiteral("موقعیت و نشانی کاربر"), home, visit));
  }

  for (const CompanionReservationPet& pet : d.pets) {
    // Each section is told the total, so with three pets every one of them carries the row with
    // the count 3.
    add(new ReservePetFileSection(pet, d.medical, int(d.pets.size())));
    // Records need a builder and a pet with a positive id. The builder may still return null, and
    // then the box is left out and no empty heading remains.
    if (recordsBuilder && pet.id > 0) {
      if (QWidget* records = recordsBuilder(pet)) {
        add(new ReserveDetailSection(QStringLiteral("سوابق و نسخه\u200cهای قبلی ") + pet.name, AppIcon::history, {records}));
      }
    }
  }

  QList<QWidget*> invoice;
  for (const ReserveInfoRow& r : d.invoiceRows) invoice.append(new ReserveDetailRow(r.label, r.value, r.highlight));
  // Added even without invoice rows, unlike the notes box below.
  add(new ReserveDetailSection(QStringLiteral("جزئیات فاکتور"), AppIcon::document, invoice));

  if (d.medical) {
    QList<QWidget*> clinical;
    // The box is present for every medical reserve; a blank report is replaced by a line saying
    // that nothing has been written yet.
    if (d.clinicalReport.trimmed().isEmpty()) {
      clinical.append(bodyText(QStringLiteral("هنوز گزارش یا نسخه\u200cای برای این رزرو ثبت نشده است."), AppTextStyles::size12.c(AppColors::textMuted), 0, "clinicalReport"));
    } else {
      clinical.append(bodyText(d.clinicalReport, AppTextStyles::size13.c(AppColors::textPrimary), 0, "clinicalReport"));
    }
    // The body takes over clinicalRecords: it goes into this box for a medical reserve and is
    // deleted in the branch below for others, since nothing else would own it.
    if (clinicalRecords) {
      clinical.append(bodyText(QStringLiteral("سوابق بالینی ثبت\u200cشده برای این پت"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
      clinical.append(clinicalRecords);
    }
    auto* box = new ReserveDetailSection(QStringLiteral("گزارش بالینی و نسخه"), AppIcon::clipboard, clinical);
    box->setObjectName(QStringLiteral("reserveClinicalBox"));
    add(box);
  } else if (clinicalRecords) {
    clinicalRecords->deleteLater();
  }

  bool anyNote = false;
  // One filled note is enough for the box, which then receives all the note rows, blank ones
  // included. If every value is blank the box is left out.
  for (const ReserveInfoRow& r : d.noteRows) anyNote = anyNote || !r.value.trimmed().isEmpty();
  if (anyNote) {
    QList<QWidget*> notes;
    for (const ReserveInfoRow& r : d.noteRows) notes.append(new ReserveDetailRow(r.label, r.value));
    auto* box = new ReserveDetailSection(QStringLiteral("توضیحات و یادداشت\u200cها"), AppIcon::notePad, notes);
    box->setObjectName(QStringLiteral("reserveNotesBox"));
    add(box);
  }
  for (QWidget* view : extra) add(view);
}

// Keeps boxes_ in the same order as the layout. addWidget() makes the body the parent of the box,
// so the box is deleted with it; `box` must not be null.
void ReserveDetailBody::add(QWidget* box) {
  boxes_.append(box);
  layout()->addWidget(box);
}

}  // namespace brivel
