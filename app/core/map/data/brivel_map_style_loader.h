// The style every map of the process draws: the packaged asset when it passes the validator,
// else the built-in fallback. Loaded once; the load never fails.
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

#include "app/core/platform/shared_task.h"

namespace brivel {

class BrivelMapStyleLoader {
 public:
  static constexpr char kAssetPath[] = ":/assets/map/brivel_style.json";

  // The process's loader over the packaged asset.
  static BrivelMapStyleLoader& instance();

  explicit BrivelMapStyleLoader(QString assetPath = QString::fromLatin1(kAssetPath));

  // The style text. The first call starts the load; every later call shares that same result.
  QCoro::Task<QString> load();

  // How often the asset was read (once at most).
  int assetReads() const { return assetReads_; }

  // The built-in style, dark in both themes, over the tile archive of the web-app host.
  static QString fallbackStyle();

 private:
  QCoro::Task<QString> read();

  QString assetPath_;
  std::shared_ptr<SharedTask<QString>> pending_;
  int assetReads_ = 0;
};

}  // namespace brivel
