#pragma once

#include <boost/function.hpp>

#include "qelcore/StringConversion.h"

namespace tbs {

using ProgressFunction = boost::function<void(const qelcore::UTF16String&)>;

/// The start-up text for a component name: "Initializing (@0)" with @0 = the name.
qelcore::UTF16String LocalizeStartupProgress(const qelcore::UTF16String& componentName);

/// Wraps the application's progress function: the wrapper is never empty, hands the
/// application the localised start-up text for the name it is given, and does nothing when
/// the application's function is empty.
ProgressFunction MakeProgressAdapter(ProgressFunction application);

}  // namespace tbs
