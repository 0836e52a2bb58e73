// What every page of a clinic, trainer or groomer panel is shown behind: a spinner until the
// session has loaded, the failure with a forced retry, the notice that the account has no profile
// of the role, and otherwise the page's body built for the shown profile. The body is built anew
// only when another profile is shown; a refreshed record of the same one, or a failed reload,
// keeps it and its state.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/role_panel/domain/role_profile.h"

class QVBoxLayout;

namespace brivel {

class RolePanelSession;

class RoleGate : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(const RoleProfile& profile)>;
  enum class View { spinner, error, noProfile, body };

  RoleGate(RolePanelSession& session, Builder builder, QWidget* parent = nullptr);

  View view() const { return view_; }
  // The body, while one is shown, and the id it was built for.
  QWidget* body() const { return view_ == View::body ? shown_.data() : nullptr; }
  std::optional<qint64> bodyProfileId() const { return view_ == View::body ? bodyId_ : std::nullopt; }

 private:
  void render();
  void show(View view, QWidget* widget);
  void openProfiles();

  QPointer<RolePanelSession> session_;
  Builder builder_;
  QVBoxLayout* layout_;
  QPointer<QWidget> shown_;
  View view_ = View::spinner;
  std::optional<qint64> bodyId_;
  QString errorShown_;
};

}  // namespace brivel
