#include "app/shell/update/update_configuration.h"

#include "app/shell/update/update_build_config.h"

namespace lumora::app {

UpdateConfiguration UpdateConfiguration::fromBuild() {
  return {QUrl(QString::fromUtf8(update_build::kFeedURL)), update_build::kPublicKey,
          std::chrono::hours(update_build::kCheckIntervalHours), update_build::kCurrentVersion};
}

}  // namespace lumora::app
