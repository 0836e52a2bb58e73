// The package screens' rules as tables: the review note, the saved message, a card's status
// line, the form's opening values, prices typed in any digits, the content comparison and when a
// save asks for re-approval.
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

using Kind = ConsultationOwnerKind;
using Ch = ConsultationChannel;

// Name and minutes have defaults, so packages built without them agree on both and can land in one
// group. Description and picture are the same in every package made here, which leaves id,
// channel, price, active and the review flag as what a case varies. An approved of std::nullopt
// stands for a package that carries no review flag, which is different from false.
ConsultationPackage pkg(qint64 id, Ch channel, qint64 price, bool active, std::optional<bool> approved, QString name = QStringLiteral("ویزیت"),
                        int minutes = 30) {
  ConsultationPackage p;
  p.id = id;
  p.name = std::move(name);
  p.channel = channel;
  p.durationMinutes = minutes;
  p.price = price;
  p.active = active;
  p.approved = approved;
  p.description = QStringLiteral("توضیح");
  p.pictureId = 8003;
  return p;
}
// Keeps just the first group that from() builds. Members that don't belong together would be
// dropped without a failure, so callers pass packages with the same name and minutes. For an empty
// list, value(0) yields a default-constructed group rather than asserting.
ConsultationPackageGroup group(QList<ConsultationPackage> members) { return ConsultationPackageGroup::from(members).value(0); }

TEST(ConsultationPackageRules, ReviewNoteAndCardStatus) {
  const auto approved = group({pkg(1, Ch::chat, 1000, true, true)});
  const auto pending = group({pkg(2, Ch::chat, 1000, true, false)});
  // A mixed group: chat is refused and phone is approved, both off. One refused member is enough
  // to put the pending wording after the "off" wording in the status line.
  const auto refusedOff = group({pkg(3, Ch::chat, 1000, false, false), pkg(4, Ch::phone, 1000, false, true)});
  const auto plainOff = group({pkg(5, Ch::chat, 1000, false, std::nullopt)});
  const auto freeActive = group({pkg(6, Ch::chat, 0, true, std::nullopt)});
  const auto freePending = group({pkg(7, Ch::chat, 0, true, false)});

  struct Note {
    Kind kind;
    bool loaded;
    QList<ConsultationPackageGroup> groups;
    bool shown;
  };
  // The note needs a clinic or coach, a finished load and a refused group with no approved one
  // beside it. {pending, plainOff} still shows it, since a group without review flags doesn't
  // count as approved, while {pending, approved} hides it. A companion, an unfinished load and an
  // empty list each hide it too.
  const Note notes[] = {
      {Kind::clinic, true, {pending}, true},       {Kind::coach, true, {pending, plainOff}, true}, {Kind::clinic, true, {pending, approved}, false},
      {Kind::companion, true, {pending}, false},   {Kind::clinic, false, {pending}, false},        {Kind::clinic, true, {}, false},
  };
  for (const Note& n : notes) EXPECT_EQ(consultationReviewNoteShown(n.kind, n.loaded, n.groups), n.shown);

  using S = ConsultationGroupStatus;
  using T = ConsultationGroupTone;
  EXPECT_EQ(consultationGroupStatus(pending), (S{QStringLiteral("در انتظار تأیید بریول"), T::pending}));
  EXPECT_EQ(consultationGroupStatus(approved), (S{QStringLiteral("فعال"), T::active}));
  EXPECT_EQ(consultationGroupStatus(refusedOff), (S{QStringLiteral("غیرفعال · در انتظار تأیید"), T::muted}));
  EXPECT_EQ(consultationGroupStatus(plainOff), (S{QStringLiteral("غیرفعال"), T::muted}));
  // The package's own active flag is true here, so the line proves that the flag alone doesn't
  // decide: a price of 0 makes the group read as off.
  EXPECT_EQ(consultationGroupStatus(freeActive), (S{QStringLiteral("غیرفعال"), T::muted})) << "price 0 is not active";
  // With the same zero price but approved == false the pending line wins, so the refusal has to be
  // looked at before the price turns the group to "off".
  EXPECT_EQ(consultationGroupStatus(freePending), (S{QStringLiteral("در انتظار تأیید بریول"), T::pending}));
}

TEST(ConsultationPackageRules, SavedMessage) {
  const auto approved = group({pkg(1, Ch::chat, 1000, true, true), pkg(2, Ch::phone, 2000, true, true)});
  // Same ids, name and minutes as the approved group above, with the chat price changed and its
  // review flag back to false. It plays the edited group as it looks after the save.
  const auto resent = group({pkg(1, Ch::chat, 1500, true, false), pkg(2, Ch::phone, 2000, true, true)});
  const auto other = group({pkg(9, Ch::chat, 1000, true, false, QStringLiteral("دیگر"))});
  const auto noFlags = group({pkg(1, Ch::chat, 1000, true, std::nullopt)});
  struct Case {
    const char* name;
    Kind kind;
    std::optional<ConsultationPackageGroup> edited;
    QList<ConsultationPackageGroup> fresh;
    QString text;
  };
  // An empty edited group means a new package, and then one refused member in any fresh group
  // gives the review text. With an edited group just that group's own change counts. In the fourth
  // case it sits second in the list, so taking the first entry would be wrong, and in the fifth
  // the refused group "other" must not affect the message. The resent text needs approved before
  // and refused after; a group that had no flags or was already pending gets the plain text.
  const Case cases[] = {
      {"centre, always saved", Kind::companion, std::nullopt, {other}, kConsultationPackageSaved},
      {"new, a refused member anywhere", Kind::clinic, std::nullopt, {approved, other}, kConsultationPackageSavedForReview},
      {"new, nothing refused", Kind::clinic, std::nullopt, {approved}, kConsultationPackageSaved},
      {"approved group came back unapproved", Kind::coach, approved, {other, resent}, kConsultationPackageResent},
      {"approved group still approved", Kind::clinic, approved, {approved, other}, kConsultationPackageSaved},
      {"edited group not found", Kind::clinic, approved, {other}, kConsultationPackageSaved},
      {"old group had no review flags", Kind::clinic, noFlags, {resent}, kConsultationPackageSaved},
      {"old group was already pending", Kind::clinic, resent, {resent}, kConsultationPackageSaved},
  };
  for (const Case& c : cases) EXPECT_EQ(consultationSavedMessage(c.kind, c.edited, c.fresh), c.text) << c.name;
}

TEST(ConsultationPackageRules, FormDefaultsPricesAndContentChanges) {
  const ConsultationPackageFormValues fresh = consultationPackageFormValues(std::nullopt);
  EXPECT_EQ(fresh.durationMinutes, 30);
  EXPECT_TRUE(fresh.active);
  EXPECT_TRUE(consultationPackagePrices(fresh).isEmpty());

  // Chat has Persian digits with a separator and reads as 120000. Video is offered with no text
  // and comes out as 0 rather than being left out, so a missing price can still be noticed. Phone
  // has a text but isn't offered, so it is absent from the result.
  ConsultationPackageFormValues typed = fresh;
  typed.offered[Ch::videoCall] = true;
  typed.offered[Ch::chat] = true;
  typed.priceTexts[Ch::chat] = QStringLiteral("۱۲۰,۰۰۰");
  typed.priceTexts[Ch::phone] = QStringLiteral("5000");  // typed, then switched off
  EXPECT_EQ(consultationPackagePrices(typed), (QMap<Ch, qint64>{{Ch::chat, 120000}, {Ch::videoCall, 0}}));

  const auto approved = group({pkg(1, Ch::chat, 120000, true, true), pkg(2, Ch::phone, 90000, true, true)});
  const ConsultationPackageFormValues base = consultationPackageFormValues(approved);
  EXPECT_EQ(base.priceTexts.value(Ch::chat), QStringLiteral("120,000"));
  // Opening the form and saving it untouched must count as no change, even though the price went
  // through the text "120,000" and back. Otherwise an approved package would go to review again
  // without an edit.
  EXPECT_FALSE(consultationPackageContentChanged(approved, base));
  struct Edit {
    const char* name;
    std::function<void(ConsultationPackageFormValues&)> change;
    bool changed;
  };
  // Names and descriptions compare after blanks are trimmed and Arabic yeh is folded into the
  // Persian one, and prices compare as numbers. The swap row gives video the same 90,000 that
  // phone had, so comparing the amounts without their channels would miss it. Switching the
  // package on or off is not content.
  const Edit edits[] = {
      {"active only", [](auto& f) { f.active = false; }, false},
      {"spacing and Arabic yeh", [](auto& f) { f.name = QStringLiteral("  ويزیت "); }, false},
      {"name", [](auto& f) { f.name = QStringLiteral("ویزیت ویژه"); }, true},
      {"description blanks only", [](auto& f) { f.description += QStringLiteral("  "); }, false},
      {"description", [](auto& f) { f.description = QStringLiteral("تازه"); }, true},
      {"picture removed", [](auto& f) { f.pictureId.reset(); }, true},
      {"duration", [](auto& f) { f.durationMinutes = 45; }, true},
      {"a channel switched off", [](auto& f) { f.offered[Ch::phone] = false; }, true},
      {"a channel swapped", [](auto& f) { f.offered[Ch::phone] = false; f.offered[Ch::videoCall] = true; f.priceTexts[Ch::videoCall] = "90,000"; }, true},
      {"a price in Persian digits, same value", [](auto& f) { f.priceTexts[Ch::chat] = QStringLiteral("۱۲۰۰۰۰"); }, false},
      {"a price", [](auto& f) { f.priceTexts[Ch::chat] = QStringLiteral("130,000"); }, true},
  };
  for (const Edit& e : edits) {
    // A fresh copy for each row, so edits don't pile up and a row's result doesn't depend on the
    // rows before it.
    ConsultationPackageFormValues f = base;
    e.change(f);
    EXPECT_EQ(consultationPackageContentChanged(approved, f), e.changed) << e.name;
    // For a clinic whose group is approved, the two answers must agree row by row. The companion
    // line below uses the same edits and expects no re-approval even when the content did change.
    EXPECT_EQ(consultationPackageNeedsReapproval(Kind::clinic, approved, f), e.changed) << e.name;
    EXPECT_FALSE(consultationPackageNeedsReapproval(Kind::companion, approved, f)) << e.name;
  }
  ConsultationPackageFormValues renamed = base;
  renamed.name = QStringLiteral("نام تازه");
  // One refused member beside an approved one already makes the group pending, so the rename, a
  // real content change, has no approval left to lose. The same holds for a group without review
  // flags and for a new package.
  const auto pending = group({pkg(1, Ch::chat, 120000, true, false), pkg(2, Ch::phone, 90000, true, true)});
  const auto unreviewed = group({pkg(1, Ch::chat, 120000, true, std::nullopt)});
  EXPECT_FALSE(consultationPackageNeedsReapproval(Kind::clinic, pending, renamed));
  EXPECT_FALSE(consultationPackageNeedsReapproval(Kind::coach, unreviewed, renamed));
  EXPECT_FALSE(consultationPackageNeedsReapproval(Kind::clinic, std::nullopt, renamed));
}

}  // namespace
}  // namespace brivel
