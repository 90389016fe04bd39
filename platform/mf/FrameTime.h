#pragma once

#include "qelmediatypes/TickTime.h"

namespace MF {

/// The time of a frame to render: where it starts and where it ends (the same time for a
/// frame asked for at one instant).
struct FrameTime {
    qelmediatypes::TickTime start;
    qelmediatypes::TickTime end;
};

}  // namespace MF
