// The tone of a status label; status badges turn it into a colour.
#pragma once

namespace brivel {

enum class CompanionStatusKind { neutral, pending, success, danger, progress };

}  // namespace brivel
