#pragma once

#include <boost/signals2/signal.hpp>

#include <tbs/Export.h>

namespace tbs {

/// The library's display surfaces.
class TBS_API DisplaySurfaceWrapper {
public:
    using DisplayConfigurationChangedSignal = boost::signals2::signal<void()>;

    /// Emitted, on the delivering thread, when the display library reports a changed display
    /// configuration while the display step is up. Exists from load to unload.
    static DisplayConfigurationChangedSignal& GetDisplayConfigurationChangedSignal();
};

}  // namespace tbs
