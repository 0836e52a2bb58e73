// The package screens' rules, free of widgets: the page's review note and saved message, a
// card's status line, and the form's prices, content comparison and re-approval question.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

inline const QString kConsultationPackageSaved = QStringLiteral("پکیج ذخیره شد.");
inline const QString kConsultationPackageSavedForReview =
    QStringLiteral("بسته ذخیره شد و پس از تأیید بریول برای کاربران نمایش داده می\u200cشود.");
inline const QString kConsultationPackageResent = QStringLiteral("تغییرات ذخیره شد و بسته برای تأیید دوباره ارسال شد.");

// The page's warning that nothing is shown to customers yet: loaded, not a centre, some group
// waits for review and none is visible.
bool consultationReviewNoteShown(ConsultationOwnerKind owner, bool loaded, const QList<ConsultationPackageGroup>& groups);

// The success toast after the sheet saved; `edited` is the group before editing (none: new), the
// groups are the freshly loaded ones.
QString consultationSavedMessage(ConsultationOwnerKind owner, const std::optional<ConsultationPackageGroup>& edited,
                                 const QList<ConsultationPackageGroup>& fresh);

enum class ConsultationGroupTone { pending, active, muted };
struct ConsultationGroupStatus {
  QString text;
  ConsultationGroupTone tone = ConsultationGroupTone::muted;
  bool operator==(const ConsultationGroupStatus&) const = default;
};
// "در انتظار تأیید بریول", "فعال", "غیرفعال · در انتظار تأیید" or "غیرفعال", in that precedence.
ConsultationGroupStatus consultationGroupStatus(const ConsultationPackageGroup& group);

// The form's values that the comparison and the save read.
struct ConsultationPackageFormValues {
  QString name;
  int durationMinutes = 30;
  QString description;
  std::optional<qint64> pictureId;
  bool active = true;
  QMap<ConsultationChannel, bool> offered;
  QMap<ConsultationChannel, QString> priceTexts;  // as typed (Persian digits and "," allowed)

  bool operator==(const ConsultationPackageFormValues&) const = default;
};

// The values a sheet opens with: the group's, or a new package's (30 minutes, on sale, nothing offered).
ConsultationPackageFormValues consultationPackageFormValues(const std::optional<ConsultationPackageGroup>& group);
// The offered channels in channel order with their typed prices as whole toman (0 when none typed).
QMap<ConsultationChannel, qint64> consultationPackagePrices(const ConsultationPackageFormValues& form);
// True when an edited group's content differs (name after normalising, description trimmed,
// picture, length, the channels and their prices); the active flag is not content.
bool consultationPackageContentChanged(const std::optional<ConsultationPackageGroup>& group, const ConsultationPackageFormValues& form);
// A clinic's or trainer's approved group whose content changed is hidden until approved again: ask first.
bool consultationPackageNeedsReapproval(ConsultationOwnerKind owner, const std::optional<ConsultationPackageGroup>& group,
                                        const ConsultationPackageFormValues& form);

}  // namespace brivel
