// Prepayment of a reservable package: the platform's share (`percent` of the total) must be paid
// in advance. Amounts are whole toman.
#pragma once

#include <QString>

namespace brivel {

// The smallest allowed prepayment: total × percent / 100 rounded up; 0 without a total or share.
qint64 minPrepay(qint64 total, double percent);

// Whether a typed prepayment is above 0, below the total and below the minimum.
bool prepayNeedsFix(qint64 prepay, qint64 total, double percent);

// The Persian error of a typed prepayment; empty when there is none.
QString prepayError(qint64 prepay, qint64 total, double percent);

// The Persian hint under a prepayment field; empty without a total.
QString prepayHint(qint64 total, double percent);

// The prepayment to send: `prepay` when above 0, else `fallback` (empty means full payment).
qint64 sentPrepay(qint64 prepay, qint64 fallback);

}  // namespace brivel
