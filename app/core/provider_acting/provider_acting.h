// Acting for another provider: the membership the user works under, which requests carry the
// provider's id and which locations its role may open.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace brivel {

// One center of a membership; those read by fromJson have an id of at least 1.
struct ProviderMembershipCenter {
  QString scope;
  int id = 0;
  QString name;
  // An unnamed center with scope "Clinic" and id 7 reads "Clinic #7".
  QString label() const { return name.isEmpty() ? scope + QStringLiteral(" #") + QString::number(id) : name; }
};

// There are no setters: a membership is filled by fromJson and afterwards only replaced as a
// whole.
class ProviderMembership {
 public:
  static ProviderMembership fromJson(const QJsonObject& map);

  int providerUserId() const { return providerUserId_; }
  int providerId() const { return providerId_; }
  const QString& providerName() const { return providerName_; }
  const QString& roleName() const { return roleName_; }
  const QList<ProviderMembershipCenter>& centers() const { return centers_; }
  const QSet<QString>& permissions() const { return permissions_; }
  const QSet<QString>& scopes() const { return scopes_; }
  std::optional<int> storeId() const { return storeId_; }

  bool canView(const QString& section) const;
  bool canManage(const QString& section) const;

 private:
  int providerUserId_ = 0;
  int providerId_ = 0;
  QString providerName_;
  QString roleName_;
  QList<ProviderMembershipCenter> centers_;
  QSet<QString> permissions_;
  // Taken from the reply, or derived from permissions_ when the reply has none.
  QSet<QString> scopes_;
  // Unset, rather than 0, when the reply has no positive store id.
  std::optional<int> storeId_;
};

// Holds at most one membership. The constructor is public too, so an object made apart from
// instance() has a membership of its own.
class ProviderActing : public QObject {
  Q_OBJECT
 public:
  static ProviderActing& instance();
  ProviderActing() = default;

  const std::optional<ProviderMembership>& membership() const { return membership_; }
  bool isActing() const { return membership_.has_value(); }

  // Notifies also when the value is unchanged.
  void enter(std::optional<ProviderMembership> membership);
  void exit();

  std::optional<QString> headerFor(const QString& path) const;
  bool allowsRoute(const QString& location) const;

  // Keeps the items whose location allowsRoute accepts, in their order. routeOf is not called when
  // nobody is acted for; otherwise it must hold a callable, since calling an empty std::function
  // throws.
  template <typename T>
  QList<T> visible(const QList<T>& items, const std::function<QString(const T&)>& routeOf) const {
    if (!isActing()) return items;
    QList<T> out;
    for (const T& item : items)
      if (allowsRoute(routeOf(item))) out.append(item);
    return out;
  }

  static std::optional<QString> scopeForRoute(const QString& location);
  static std::optional<QString> sectionForRoute(const QString& location);
  // Every location root that belongs to a section, with its section ("Clinic.Reserve").
  static const QList<std::pair<QString, QString>>& sectionRoutes();

 Q_SIGNALS:
  // Carries no data; receivers read membership() again.
  void changed();

 private:
  std::optional<ProviderMembership> membership_;
};

}  // namespace brivel
