#pragma once

#include <cstdint>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <tbs/Export.h>
#include <tbs/TethraErrorCode.h>

#include "qelcore/Guid.h"
#include "qelcore/StringConversion.h"

namespace memorybalancer {
class MemoryBalancer;
}

namespace tbs {

/// The kind of project a path is.
enum TethraMediaSourceType : int32_t {
    kTethraMediaSource_KeldranProject = 0,   // the video editor
    kTethraMediaSource_VexmoorProject = 1,   // the compositing application
    kTethraMediaSource_MarionyxProject = 2,  // the host application
    kTethraMediaSource_Other = 3,            // anything else, and the empty path
};

/// The application's linked-media source selector: may change the path and set the
/// identifier of the project the file belongs to.
using SelectTethraMediaSourceFunction =
    boost::function<TethraErrorCode(qelcore::UTF16String&, qelcore::utility::Guid&)>;

/// Classifies a path; the video-editor test is asked first.
TBS_API TethraMediaSourceType GetTethraMediaSourceType(const qelcore::UTF16String& path);

/// Installs the selector (safe against calls in progress on other threads). A non-empty
/// one is handed to linked media through a forwarder that maps its answers to the
/// framework's codes; an empty one makes that forwarder answer "not done".
TBS_API void SetSelectTethraMediaSource(const SelectTethraMediaSourceFunction& select);
/// A copy of the installed selector (empty when none).
TBS_API SelectTethraMediaSourceFunction GetSelectTethraMediaSource();

/// The media framework's memory balancer; empty when there is no media manager.
TBS_API boost::shared_ptr<memorybalancer::MemoryBalancer> GetMemoryBalancer();

}  // namespace tbs
