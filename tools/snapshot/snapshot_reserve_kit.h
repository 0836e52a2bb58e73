// The reserve kit page (tools/reserve_kit) as a location of brivel_snapshot: "reserve-kit",
// optionally with one of the kit's scenes.
#pragma once

#include <QString>

#include <functional>

namespace brivel::backend {
class DevBackend;
}

namespace brivel::snapshot {

bool isReserveKitScene(const QString& name);
// Renders the page signed in as `account` after playing `scene` (none when empty); the exit code.
int renderReserveKit(backend::DevBackend& backend, const QString& account, const QString& scene, int width, int height,
                     const QString& out, const std::function<bool()>& settle);

}  // namespace brivel::snapshot
