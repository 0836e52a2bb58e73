// The store as the seller chrome shows it: its name, its logo and whether the platform approved it.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

struct SellerShellIdentity {
  QString name;
  std::optional<QString> logoUrl;
  bool approved = false;

  // Before the first read, and whenever no store id is known.
  static SellerShellIdentity placeholder() { return {QStringLiteral("فروشگاه"), std::nullopt, true}; }

  friend bool operator==(const SellerShellIdentity&, const SellerShellIdentity&) = default;
};

}  // namespace brivel
