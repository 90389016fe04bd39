#pragma once

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

namespace ML {
class IImporterFactory;
}

namespace tbs::project {

/// The item plays synthetic media: its media path names no file or folder, and either the
/// media layer's importer registry accepts the path or the path reads as a non-zero
/// unsigned number. False for an empty item or media without a path.
bool IsSyntheticClipMedia(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);
/// The same test on a media path already read, asking `importers` (the registry of
/// GetImporterRegistry, made here when empty).
bool IsSyntheticMediaPath(const qelcore::UTF16String& path,
                          const qelcore::classref::InterfaceRef<ML::IImporterFactory>& importers);
/// The media layer's importer registry; empty when none is registered.
qelcore::classref::InterfaceRef<ML::IImporterFactory> GetImporterRegistry();

}  // namespace tbs::project
