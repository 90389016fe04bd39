#pragma once

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

namespace tbs::project {

/// The item plays synthetic media: its media path names no file or folder, and either the
/// media layer's importer registry accepts the path or the path reads as a non-zero
/// unsigned number. False for an empty item or media without a path.
bool IsSyntheticClipMedia(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

}  // namespace tbs::project
