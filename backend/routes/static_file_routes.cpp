// Files of the file host: release manifest, installers and whatever tests put there.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {

void registerStaticFileRoutes(const Routes& routes) {
  routes.file.get(
      QStringLiteral("/StaticFile/{*path}"),
      [](RouteContext& ctx) {
        const auto file = ctx.state().files.get(ctx.param(QStringLiteral("path")));
        if (!file) return HttpResponse::empty(404);
        return HttpResponse::bytes(200, file->data, file->contentType);
      },
      Access::Public);
}

}  // namespace brivel::backend
