// The five kinds of reserve that are completed through one flow. Everything that differs
// between a clinic, a trainer, a groomer, a boarding centre and a school is one row of this table.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

enum class ReserveKind { clinic, coach, groomer, pansion, school };

struct ReserveKindInfo {
  ReserveKind kind;
  const char* name;    // used verbatim in paths, set keys and view keys
  const char* prefix;  // names the "/api/Provider/" controllers ("Clinic" → "ClinicReserve")
  const char* label;   // Persian, titles the extra services of a stay or school
  bool isStaySchool;   // completed through the stay-and-school endpoints, with extra services
  int minimumPackages; // how many packages a completion must keep
};

const ReserveKindInfo& reserveKindInfo(ReserveKind kind);
inline QString reserveKindName(ReserveKind kind) { return QLatin1String(reserveKindInfo(kind).name); }
inline QString reserveKindPrefix(ReserveKind kind) { return QLatin1String(reserveKindInfo(kind).prefix); }
inline QString reserveKindLabel(ReserveKind kind) { return QString::fromUtf8(reserveKindInfo(kind).label); }
inline bool isStaySchool(ReserveKind kind) { return reserveKindInfo(kind).isStaySchool; }
inline int minimumPackages(ReserveKind kind) { return reserveKindInfo(kind).minimumPackages; }
// The kind of a name as written by reserveKindName; none for any other text.
std::optional<ReserveKind> reserveKindFromName(const QString& name);
// All five, in declaration order.
const ReserveKind* reserveKindsBegin();
const ReserveKind* reserveKindsEnd();

}  // namespace brivel
