// The completion of a boarding stay and of a school enrolment: the centre's own records entering
// the one completion flow every panel opens (showProviderReserveCompletion).
#pragma once

#include <QCoroTask>
#include <QWidget>

#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"

namespace brivel {

struct CompanionSchoolReserve;
struct PansionReserveItem;

QCoro::Task<bool> completePansionReserve(QWidget* context, PansionReserveItem reserve, ReserveCompletionEnvironment environment = {});
// Reads the enrolment again first; false when it can no longer be read.
QCoro::Task<bool> completeSchoolReserve(QWidget* context, CompanionSchoolReserve reserve, ReserveCompletionEnvironment environment = {});

}  // namespace brivel
