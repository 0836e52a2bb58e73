// The router's page stack on screen: top-level pages and shells in one stacked widget, every
// shell with a stack of child pages per branch. Widgets are kept while their entries stay on the
// router's stack, so a shell and the pages below the top (and a stateful shell's inactive
// branches) keep their state; a new view builds everything again from the router's stack.
#pragma once

#include <QHash>
#include <QSet>
#include <QStackedWidget>

#include <vector>

namespace brivel {

class AppRouter;
class RouteShell;
struct RouterEntry;
struct RoutePage;

class RouterView : public QStackedWidget {
  Q_OBJECT
 public:
  explicit RouterView(AppRouter& router, QWidget* parent = nullptr);

  AppRouter& router() const { return router_; }

  // The page on top, inside its shell when it has one; null before the first page is shown.
  QWidget* currentPage() const;
  // The shell around the page on top, or null.
  RouteShell* currentShell() const;

 private:
  struct ShellView {
    RouteShell* shell = nullptr;
    QStackedWidget* branches = nullptr;
    std::vector<QStackedWidget*> stacks;
    QHash<quint64, QWidget*> pages;
    QString location;
    QString title;
    bool told = false;
  };

  void render();
  // The route's page, built inside `parent` (where it is shown).
  QWidget* buildPage(const RoutePage& page, QWidget* parent);
  void createShell(const RouterEntry& entry, ShellView& view);
  void syncShell(const RouterEntry& entry, ShellView& view);

  AppRouter& router_;
  QHash<quint64, QWidget*> roots_;
  QHash<quint64, ShellView> shells_;
  // Widgets built during the current render.
  QSet<QWidget*> built_;
  bool shown_ = false;
};

// Back from a page outside every shell: pops when there is a page under it, else goes to the
// panel selection. The router is the one of the RouterView holding `page`, else the app's.
void leaveStandalonePage(QWidget* page);

}  // namespace brivel
