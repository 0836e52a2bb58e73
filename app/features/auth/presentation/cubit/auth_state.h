// What the sign-in holder publishes: one of seven immutable states. Two states are equal when
// they are the same kind with equal payloads.
#pragma once

#include <QString>

#include <type_traits>
#include <utility>

namespace brivel {

namespace auth_state {
struct Initial {
  bool operator==(const Initial&) const = default;
};
struct Loading {
  bool operator==(const Loading&) const = default;
};
struct NeedPassword {
  QString mobile;
  bool operator==(const NeedPassword&) const = default;
};
struct NeedOtp {
  QString mobile;
  bool operator==(const NeedOtp&) const = default;
};
struct Locked {
  bool operator==(const Locked&) const = default;
};
struct Authenticated {
  bool operator==(const Authenticated&) const = default;
};
struct Error {
  QString message;
  bool operator==(const Error&) const = default;
};

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace auth_state

// The kinds are plain tags; a kind's payload (the number, the message) lives in the state, so the
// type stays a small copyable value.
class AuthState {
 public:
  enum class Kind { initial, loading, needPassword, needOtp, locked, authenticated, error };

  static AuthState initial() { return AuthState(Kind::initial); }
  static AuthState loading() { return AuthState(Kind::loading); }
  static AuthState needPassword(QString mobile) { return AuthState(Kind::needPassword, std::move(mobile)); }
  static AuthState needOtp(QString mobile) { return AuthState(Kind::needOtp, std::move(mobile)); }
  static AuthState locked() { return AuthState(Kind::locked); }
  static AuthState authenticated() { return AuthState(Kind::authenticated); }
  static AuthState error(QString message) { return AuthState(Kind::error, std::move(message)); }

  AuthState() = default;

  Kind kind() const { return kind_; }
  template <typename T>
  bool is() const {
    return kind_ == kindOf<T>();
  }
  // The number of needPassword and needOtp; empty for the other kinds.
  QString mobile() const { return kind_ == Kind::needPassword || kind_ == Kind::needOtp ? text_ : QString(); }
  // The message of error; empty for the other kinds.
  QString message() const { return kind_ == Kind::error ? text_ : QString(); }

  // Every kind must be handled (a missing one does not compile).
  template <typename... F>
  decltype(auto) when(F&&... handlers) const {
    return dispatch(auth_state::Overloaded{std::forward<F>(handlers)...});
  }
  // The kinds not handled give `orElse()`.
  template <typename OrElse, typename... F>
  decltype(auto) maybeWhen(OrElse&& orElse, F&&... handlers) const {
    return dispatch(auth_state::Overloaded{std::forward<F>(handlers)..., [&](const auto&) { return orElse(); }});
  }
  // The kinds not handled do nothing.
  template <typename... F>
  void whenOrNothing(F&&... handlers) const {
    dispatch(auth_state::Overloaded{std::forward<F>(handlers)..., [](const auto&) {}});
  }

  // A short English name of the kind, for test output and debug lines.
  const char* kindName() const {
    static constexpr const char* names[] = {"initial", "loading", "needPassword", "needOtp", "locked", "authenticated", "error"};
    return names[static_cast<int>(kind_)];
  }

  bool operator==(const AuthState&) const = default;

 private:
  explicit AuthState(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}

  template <typename T>
  static constexpr Kind kindOf() {
    using namespace auth_state;
    if constexpr (std::is_same_v<T, Initial>) return Kind::initial;
    else if constexpr (std::is_same_v<T, Loading>) return Kind::loading;
    else if constexpr (std::is_same_v<T, NeedPassword>) return Kind::needPassword;
    else if constexpr (std::is_same_v<T, NeedOtp>) return Kind::needOtp;
    else if constexpr (std::is_same_v<T, Locked>) return Kind::locked;
    else if constexpr (std::is_same_v<T, Authenticated>) return Kind::authenticated;
    else return Kind::error;
  }

  template <typename Visitor>
  decltype(auto) dispatch(Visitor&& visit) const {
    using namespace auth_state;
    switch (kind_) {
      case Kind::initial: return visit(Initial{});
      case Kind::loading: return visit(Loading{});
      case Kind::needPassword: return visit(NeedPassword{text_});
      case Kind::needOtp: return visit(NeedOtp{text_});
      case Kind::locked: return visit(Locked{});
      case Kind::authenticated: return visit(Authenticated{});
      case Kind::error: break;
    }
    return visit(Error{text_});
  }

  Kind kind_ = Kind::initial;
  QString text_;
};

}  // namespace brivel
