// The frame of a shell view: a widget that stays on screen while the router changes the child
// page inside its navigator.
#pragma once

#include <QWidget>

namespace brivel {

class AppRouter;
struct ShellSpec;

// What the router hands a shell view when it creates it.
struct ShellContext {
  AppRouter* router = nullptr;
  // The shell's entry on the router's page stack (for the stateful shell's branch handle).
  quint64 entryId = 0;
  const ShellSpec* spec = nullptr;
  // Shows the child pages (for a stateful shell, every branch side by side with only the active
  // one visible). The shell puts it into its layout once and leaves its content to the router.
  QWidget* navigator = nullptr;
  // Where the shell is shown: a shell built there is not styled a second time when it is placed.
  // RouteShell takes it as its parent when none is given.
  QWidget* parent = nullptr;
};

class RouteShell : public QWidget {
  Q_OBJECT
 public:
  explicit RouteShell(const ShellContext& context, QWidget* parent = nullptr);

  // After every change inside the shell: the location of the child page shown (a path without
  // query) and the shell's title for it (empty for a shell without titles).
  virtual void showLocation(const QString& location, const QString& title) = 0;

 protected:
  AppRouter& router() const { return *context_.router; }
  const ShellContext& context() const { return context_; }
  // The stateful shell's navigation handle.
  int currentBranch() const;
  void goBranch(int index);

 private:
  ShellContext context_;
};

}  // namespace brivel
