// The service centre's display records: one item of any of its lists (reserves,
// services, packages, team, comments, boarding centres), the dashboard's figures and the modules
// with the endpoint each stands for.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/status/companion_status_kind.h"
// CompanionIdentity: the provider chrome shows the same record.
#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

struct CompanionCommentRate {
  QString question;
  int rate = 0;  // 0..5

  friend bool operator==(const CompanionCommentRate&, const CompanionCommentRate&) = default;
};

enum class CompanionReserveKind { service };

// One row of any centre list, filled by its module's builder; what a module does not use keeps
// its default.
struct CompanionPanelItem {
  CompanionReserveKind kind = CompanionReserveKind::service;
  int serviceId = 0;
  int id = 0;
  QString title;
  QString subtitle;
  QString statusLabel;
  CompanionStatusKind statusKind = CompanionStatusKind::neutral;
  std::optional<double> amount;
  std::optional<double> prepayment;
  QString detail;
  std::optional<QString> pictureUrl;
  std::optional<QString> bookerPictureUrl;
  std::optional<bool> active;
  std::optional<bool> accepted;
  QString email;
  int modeId = 0;
  std::optional<QDateTime> date;  // local time
  QString customerName;
  QString mobile;
  QString commenterEmail;
  QList<CompanionCommentRate> rates;
  QString serviceName;
  QString packageName;
  QString modeLabel;
  QString assigneeName;
  int rating = 0;
  int likeCount = 0;
  int dislikeCount = 0;
  QString answer;
  int statusId = 0;
  bool isReserveComment = false;

  friend bool operator==(const CompanionPanelItem&, const CompanionPanelItem&) = default;
};

struct CompanionDashboardData {
  CompanionIdentity identity;
  int pendingReserves = 0;
  int activeServices = 0;
  int commentCount = 0;
  double income = 0;
  QList<CompanionPanelItem> reserves;  // paid reserves of the first page, newest first
  QList<double> dailyActivity;         // 30 days, oldest first, today last
  int reserveCount = 0;

  friend bool operator==(const CompanionDashboardData&, const CompanionDashboardData&) = default;
};

enum class CompanionModule { reserves, services, packages, team, comments, pansions, finance };

// "/api/Companion/CompanionReserve" … "/api/Companion/FinanceCompanion".
QString companionModuleEndpoint(CompanionModule module);
// "reserves" … "finance": the guided tour's id is "companion." followed by it.
QString companionModuleName(CompanionModule module);

struct CompanionModuleResult {
  QList<CompanionPanelItem> items;
  // A warning above the list; only the comments set it, when one of their two sources failed.
  std::optional<QString> notice;

  friend bool operator==(const CompanionModuleResult&, const CompanionModuleResult&) = default;
};

}  // namespace brivel
