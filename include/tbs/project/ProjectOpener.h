#pragma once

#include <set>

#include <tbs/Export.h>

#include "be/Progress.h"
#include "be/Project.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace tbs::project::ProjectOpener {

/// Opens a video-editor project file into `project` with progress, runs the post-load work
/// and adds the load log's localised texts to `loadMessages` (each text once). Answers true
/// when a project was opened; false with one localised `error` text otherwise (the back end
/// missing, a failed load, a load without a project, failed post-load work). An empty
/// progress opens without progress. `error` is left alone on success.
TBS_API bool OpenProject(const qelcore::UTF16String& path, const qelcore::classref::InterfaceRef<BE::IProgress>& progress,
                         qelcore::classref::InterfaceRef<BE::IProject>& project, std::set<qelcore::UTF16String>& loadMessages,
                         qelcore::UTF16String& error);

}  // namespace tbs::project::ProjectOpener
