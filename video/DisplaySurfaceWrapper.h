#pragma once

#include "qelcore/DebugStatistics.h"

namespace tbs {

/// The fill-request times (ms) of frames handed to surfaces that collect debug statistics.
qelcore::debug::DebugStatisticCounterRolling<double>& FillRequestTimeStatistic();

}  // namespace tbs
