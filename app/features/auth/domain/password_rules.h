// The one rule a new password must meet, shared by password recovery and the change-password
// sheet.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

// The Persian description of the first rule `password` breaks, exactly as typed (nothing is
// trimmed, length in UTF-16 code units); none when it is acceptable. Only the Latin digits 0 to
// 9 count as digits, any Unicode letter as a letter.
std::optional<QString> passwordIssue(const QString& password);

}  // namespace brivel
