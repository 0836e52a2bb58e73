/*
 * Keeps the context a shell was created with and forwards branch reads and switches to its router
 * under the shell's entry id.
 */
#include "app/core/router/route_shell.h"

#include "app/core/router/app_router.h"

namespace brivel {

RouteShell::RouteShell(const ShellContext& context, QWidget* parent)
    : QWidget(parent ? parent : context.parent), context_(context) {}

int RouteShell::currentBranch() const { return context_.router->activeBranch(context_.entryId); }

void RouteShell::goBranch(int index) { context_.router->goBranch(context_.entryId, index); }

}  // namespace brivel
