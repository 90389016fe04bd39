#pragma once

#include <tbs/Export.h>
#include <tbs/project/RenderSourceOptions.h>

#include "be/Action.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

/// Puts the rendered audio file at `path` in place of `trackItem` (whose audio was rendered
/// with `options`): makes file media, a master clip and a clip project item of it, and adds to
/// `compound`, for the caller to run as one edit, the project's add of the new item, the
/// item's channel routing to the new clip's audio, its trim to the item's extent, the display
/// names of its components, and the neutralising of the volume, panner and effects that the
/// file already holds. Only the channel type and the re-targeting of the item's clip use, and
/// the mark that skips the sound-adjustment translation, change at once. A file that cannot be
/// described or holds no clips leaves the item, the project and the compound as they were
/// (traced). An empty path does nothing.
TBS_API void ReplaceTrackItemWithRenderedFile(const qelcore::UTF16String& path,
                                              const BE::InterfaceRef<BE::IProject>& project,
                                              const BE::InterfaceRef<BE::ISequence>& sequence,
                                              const BE::InterfaceRef<BE::IMasterClip>& masterClip,
                                              const BE::InterfaceRef<BE::IClipTrackItem>& trackItem,
                                              const RenderSourceOptions& options,
                                              const BE::InterfaceRef<BE::ICompoundAction>& compound);

}  // namespace tbs::project
