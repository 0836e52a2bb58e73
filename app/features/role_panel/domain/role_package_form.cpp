/*
 * Turns a service package into an editable form and a filled form back into a package.
 * rolePackageForm copies the package's fields and, for a role with modes, builds one row per
 * visible mode through RoleModeRow::from. Amounts stay as typed text and are parsed again whenever
 * an accessor reads them. submitRolePackage runs its checks in a fixed order and returns the form
 * together with a package only when all of them pass. Form rows and package rows hold pointers
 * into the descriptor, so it must outlive both.
 */
#include "app/features/role_panel/domain/role_package_form.h"

#include "app/core/utils/digits.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/prepay.h"

namespace brivel {
namespace {

constexpr int kMaxNameLength = 200;

// Text that yields no amount counts as 0, so the checks below treat it as a missing value.
qint64 amountOf(const QString& text) { return parseAmount(text).value_or(0); }

QString amountText(double value) { return value > 0 ? formatAmount(value) : QString(); }
QString countText(qint64 value) { return value >= 1 ? QString::number(value) : QString(); }

RolePackageTexts textsOf(RolePanelRole role) {
  switch (role) {
    case RolePanelRole::coach:
      return {QStringLiteral("مثال: جلسه‌ی خصوصی"), QStringLiteral("مثال: شامل تمرین در منزل و پیگیری"), QStringLiteral("پیش‌پرداخت (تومان)"),
              QStringLiteral("پرداخت در محل"),
              QStringLiteral("مشتری کل این مبلغ را هنگام رزرو در بریول پرداخت می‌کند؛ مشاوره آنلاین است و پرداخت در محل ندارد. بعد از پرداخت، "
                             "چت باز می‌شود و تماس صوتی از ۳۰ دقیقه قبل از نوبت."),
              QStringLiteral("مالک مربی")};
    case RolePanelRole::groomer:
      // The online-only sentence stays empty because this role has no modes: its form has no rows,
      // so onlineOnly() is false.
      return {QStringLiteral("مثال: شست‌وشوی کامل"), QStringLiteral("مثال: شامل شامپوی مخصوص و سشوار"), QStringLiteral("پرداخت در بریول (تومان)"),
              QStringLiteral("پرداخت در مرکز شما"), QString(), QStringLiteral("مالک آرایشگاه")};
    case RolePanelRole::clinic: break;
  }
  return {QStringLiteral("مثال: ویزیت اولیه"), QStringLiteral("مثال: شامل معاینه و توصیه"), QStringLiteral("پرداخت در بریول (تومان)"),
          QStringLiteral("پرداخت در مرکز"),
          QStringLiteral("مشتری کل این مبلغ را هنگام رزرو در بریول پرداخت می‌کند؛ مشاوره آنلاین است و پرداخت در مرکز ندارد. بعد از پرداخت، "
                         "چت باز می‌شود و تماس صوتی از ۳۰ دقیقه قبل از نوبت."),
          QStringLiteral("مالک کلینیک")};
}

// The result points into the package's own list and is valid only while that package is left
// unchanged. If a mode occurs twice, the first row wins.
const RolePackageRow* rowOf(const std::optional<RolePackage>& package, int modeId) {
  if (!package) return nullptr;
  for (const RolePackageRow& row : package->types)
    if (row.mode == modeId) return &row;
  return nullptr;
}

// The fields every role's package takes from the form alike.
RolePackage packageFrom(const RolePackageForm& form, const QString& name) {
  // The package is built afresh, so a field of the edited package that is not copied here falls
  // back to its default.
  RolePackage p;
  p.id = form.package ? form.package->id : 0;
  p.name = name;
  p.description = form.note.trimmed();
  p.petSizes = joinPetSizes(form.sizes);
  p.active = form.package ? form.package->active : true;
  p.pictureId = form.pictureId;
  // The address and bytes go along only with a picture id, so leftovers of a cleared picture are
  // not submitted.
  if (form.pictureId) {
    p.pictureUrl = form.pictureUrl;
    p.pictureBytes = form.pictureBytes;
  }
  return p;
}

RolePackageSubmit withoutModes(RolePackageForm form, const QString& name) {
  const qint64 price = form.price();
  const qint64 deposit = form.deposit();
  // An empty name and a missing price are flagged in one pass, and an older error text is dropped
  // so that only the field marks remain.
  if (name.isEmpty() || price < 1) {
    form.nameMissing = name.isEmpty();
    form.priceMissing = price < 1;
    form.error.reset();
    return {std::move(form), std::nullopt};
  }
  // QString counts UTF-16 units, so an emoji outside the basic plane uses two of the 200.
  if (name.size() > kMaxNameLength) {
    form.error = kRolePackageNameTooLong;
    return {std::move(form), std::nullopt};
  }
  if (const QString e = prepayError(deposit, price, form.percent); !e.isEmpty()) {
    form.error = e;
    return {std::move(form), std::nullopt};
  }
  RolePackage p = packageFrom(form, name);
  p.price = double(price);
  p.prePaymentPrice = double(deposit);
  form.error.reset();
  return {std::move(form), std::move(p)};
}

}  // namespace

const RolePackageTexts& rolePackageTexts(const RolePanelDescriptor& d) {
  // Indexed by the enum's value, so the entries must keep the order of RolePanelRole, and a new
  // role needs its entry here. The array is built once, which keeps the returned reference valid.
  static const RolePackageTexts texts[] = {textsOf(RolePanelRole::clinic), textsOf(RolePanelRole::coach), textsOf(RolePanelRole::groomer)};
  return texts[int(d.role)];
}

QList<WizardPerson> peopleFrom(const RolePanelDescriptor& d, const QJsonObject& currentUser, const QList<RoleStaff>& staff) {
  return wizardPeople(currentUser, staff, rolePackageTexts(d).ownerLabel);
}

qint64 RoleModeRow::price() const { return amountOf(priceText); }
qint64 RoleModeRow::prepay() const { return amountOf(prepayText); }
qint64 RoleModeRow::sessions() const { return amountOf(sessionsText); }
qint64 RoleModeRow::daily() const { return amountOf(dailyText); }
qint64 RoleModeRow::stayDays() const { return amountOf(stayText); }

// A boarding row with course fee 0 and daily fee 200,000 passes; any other row with price 0 does
// not.
bool RoleModeRow::missingPrice() const { return boarding ? price() < 1 && daily() < 1 : price() < 1; }

// A course fee of 1,000,000 and 5 days at 200,000 give a cap of 2,000,000. Submit checks the stay
// length before it uses this total.
qint64 RoleModeRow::depositCap() const { return boarding ? price() + daily() * stayDays() : price(); }

RolePackageRow RoleModeRow::toRow(const RolePanelDescriptor& d, bool onlyOnline) const {
  RolePackageRow row;
  row.descriptor = &d;
  row.mode = mode ? mode->id : 0;
  row.price = double(price());
  // For an online-only form the typed prepayment is ignored and the full price takes its place.
  row.prePaymentPrice = onlyOnline && row.mode == kModeOnline ? row.price : double(prepay());
  if (d.trainingBoarding) {
    if (row.mode == kModeAtHome) row.sessionCount = sessions();
    if (boarding) {
      // A stay of 0 days leaves the field unset, whereas the daily price is written even when it
      // is 0.
      if (stayDays() > 0) row.stayDays = stayDays();
      row.dailyPrice = double(daily());
    }
  }
  return row;
}

RoleModeRow RoleModeRow::from(const RolePanelDescriptor& d, const RoleMode& mode, const std::optional<RolePackage>& package,
                              const QList<int>& profileModes, const QList<const RoleMode*>& visible) {
  RoleModeRow row;
  row.mode = &mode;
  row.boarding = d.trainingBoarding && mode.id == kModeInPerson;
  const RolePackageRow* type = rowOf(package, mode.id);
  // A package without rows lends its one price and deposit to every row and switches them all on;
  // saving then gives it a row per enabled mode.
  const bool legacy = package && package->types.isEmpty();
  if (package) {
    row.enabled = type || legacy;
  } else {
    bool anyInProfile = false;
    for (const RoleMode* m : visible) anyInProfile = anyInProfile || profileModes.contains(m->id);
    if (anyInProfile) {
      row.enabled = profileModes.contains(mode.id);
    } else {
      // With no visible mode in the profile, exactly one row starts switched on: in-person if
      // visible, otherwise the first. For visible ids 37 and 39 that is 37; for 37, 38 and 39 it
      // is 38.
      const RoleMode* only = visible.isEmpty() ? nullptr : visible.first();
      for (const RoleMode* m : visible)
        if (m->id == kModeInPerson) only = m;
      row.enabled = only && only->id == mode.id;
    }
  }
  const double price = type ? type->price : legacy ? package->price : 0;
  const double prepay = type ? type->prePaymentPrice : legacy ? package->prePaymentPrice : 0;
  row.priceText = amountText(price);
  row.prepayText = amountText(prepay);
  if (d.trainingBoarding && type) {
    row.sessionsText = countText(type->sessionCount);
    row.dailyText = amountText(type->dailyPrice.value_or(0));
    row.stayText = countText(type->stayDays.value_or(0));
  }
  // A boarding row newly offered on a package that has other rows is not marked, since it has no
  // stored values to complete.
  row.legacyStay = row.boarding && package && (type || legacy) && (!type || type->stayDays.value_or(0) < 1);
  return row;
}

QList<const RoleMode*> visibleRoleModes(const RolePanelDescriptor& d, const QList<int>& allowedModes, const std::optional<RolePackage>& package) {
  QList<const RoleMode*> out;
  // Iterates by reference because the stored pointers must refer to the descriptor's own elements.
  // A mode the package already uses stays even when it is no longer allowed, so editing does not
  // drop it.
  for (const RoleMode& mode : d.modes)
    if (allowedModes.isEmpty() || allowedModes.contains(mode.id) || rowOf(package, mode.id)) out.append(&mode);
  return out;
}

// Judged by the rows shown, not by those switched on: with an in-person row also present, its
// switch off, the online prepayment is still typed and checked.
bool RolePackageForm::onlineOnly() const { return rows.size() == 1 && rows.first().mode && rows.first().mode->id == kModeOnline; }
qint64 RolePackageForm::price() const { return amountOf(priceText); }
qint64 RolePackageForm::deposit() const { return amountOf(depositText); }

RolePackageForm rolePackageForm(const RolePanelDescriptor& d, const QList<int>& allowedModes, double percent,
                                const std::optional<RolePackage>& package, const QList<int>& profileModes) {
  RolePackageForm form;
  form.package = package;
  form.percent = percent;
  if (package) {
    form.name = package->name;
    form.note = package->description;
    form.sizes = parsePetSizes(package->petSizes);
    form.pictureId = package->pictureId;
    form.pictureUrl = package->pictureUrl;
    form.pictureBytes = package->pictureBytes;
  }
  if (d.modes.isEmpty()) {
    // The price is formatted even at 0, while a zero deposit opens as an empty field.
    if (package) form.priceText = formatAmount(package->price);
    if (package) form.depositText = amountText(package->prePaymentPrice);
    return form;
  }
  const QList<const RoleMode*> visible = visibleRoleModes(d, allowedModes, package);
  for (const RoleMode* mode : visible) form.rows.append(RoleModeRow::from(d, *mode, package, profileModes, visible));
  return form;
}

RolePackageSubmit submitRolePackage(const RolePanelDescriptor& d, RolePackageForm form) {
  if (!validPetSizes(form.sizes)) {
    form.error = kRolePackageBadSizes;
    return {std::move(form), std::nullopt};
  }
  // A separate trimmed copy, so it stays usable when the form is moved into withoutModes.
  const QString name = form.name.trimmed();
  if (form.uploading) {
    form.error = kRolePackageWaitUpload;
    return {std::move(form), std::nullopt};
  }
  if (d.modes.isEmpty()) return withoutModes(std::move(form), name);

  const bool onlyOnline = form.onlineOnly();
  // The only row is priced whatever its switch says, so "no mode chosen" cannot occur here.
  if (onlyOnline) form.rows.first().enabled = true;
  // Indexes rather than pointers, because writing to form.rows below may detach the list and move
  // its elements.
  QList<qsizetype> chosen;
  bool anyMissing = false;
  bool boardingMissing = false;
  for (qsizetype i = 0; i < form.rows.size(); ++i) {
    const RoleModeRow& row = form.rows.at(i);
    if (!row.enabled) continue;
    chosen.append(i);
    anyMissing = anyMissing || row.missingPrice();
    boardingMissing = boardingMissing || (row.boarding && row.missingPrice());
  }
  // Name, modes and prices are reported together so that every gap is marked at once. A missing
  // name or ordinary price sets only flags; having no mode takes precedence over the boarding
  // message.
  if (name.isEmpty() || chosen.isEmpty() || anyMissing) {
    form.nameMissing = name.isEmpty();
    form.modeMissing = chosen.isEmpty();
    for (RoleModeRow& row : form.rows) row.priceMissing = row.enabled && row.missingPrice();
    if (chosen.isEmpty()) form.error = kRolePackageNoMode;
    else if (boardingMissing) form.error = kRolePackageBoardingPrice;
    else form.error.reset();
    return {std::move(form), std::nullopt};
  }
  if (name.size() > kMaxNameLength) {
    form.error = kRolePackageNameTooLong;
    return {std::move(form), std::nullopt};
  }
  for (qsizetype i : chosen) {
    RoleModeRow& row = form.rows[i];
    // Must precede the prepayment check, whose cap multiplies by this number of days.
    if (row.boarding && (row.stayDays() < 1 || row.stayDays() > RoleModeRow::kMaxStayDays)) {
      row.stayMissing = true;
      form.error = kRolePackageStayDays;
      return {std::move(form), std::nullopt};
    }
  }
  // Skipped for an online-only form, where toRow replaces the prepayment with the price.
  if (!onlyOnline) {
    for (qsizetype i : chosen) {
      const RoleModeRow& row = form.rows.at(i);
      if (const QString e = prepayError(row.prepay(), row.depositCap(), form.percent); !e.isEmpty()) {
        form.error = QStringLiteral("شیوه‌ی «") + row.mode->label + QStringLiteral("»: ") + e;
        return {std::move(form), std::nullopt};
      }
    }
  }
  if (d.trainingBoarding) {
    for (qsizetype i : chosen) {
      const RoleModeRow& row = form.rows.at(i);
      // 1000 sessions pass and 1001 stop the submit; a count that does not parse reads as 0 and
      // passes.
      if (row.mode->id == kModeAtHome && row.sessions() > RoleModeRow::kMaxSessions) {
        form.error = QStringLiteral("تعداد جلسات در «") + row.mode->label + QStringLiteral("» باید بین ۰ تا ۱۰۰۰ باشد.");
        return {std::move(form), std::nullopt};
      }
    }
  }
  RolePackage p = packageFrom(form, name);
  const RolePackageRow* cheapest = nullptr;
  for (qsizetype i : chosen) p.types.append(form.rows.at(i).toRow(d, onlyOnline));
  // Starts only after all rows are appended, since growing the list could invalidate the pointer.
  // At least one mode is chosen by now, so a row is always found. Prices 500,000, 300,000 and
  // 300,000 pick the second row, and its prepayment goes with it.
  for (const RolePackageRow& row : p.types)
    if (!cheapest || row.price < cheapest->price) cheapest = &row;
  p.price = cheapest->price;
  p.prePaymentPrice = cheapest->prePaymentPrice;
  form.error.reset();
  return {std::move(form), std::move(p)};
}

}  // namespace brivel
