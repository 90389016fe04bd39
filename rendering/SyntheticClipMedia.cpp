#include "rendering/SyntheticClipMedia.h"

#include "ml/ImporterFactory.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/FileQueries.h"
#include "qelcore/UTF16StringStream.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

bool IsSyntheticClipMedia(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IMedia> media;
    if (!GetTrackItemMedia(item, media)) return false;
    const UTF16String path = media->GetPath();
    if (path.empty()) return false;

    // The file system is asked last: every clip of a read comes here, and most paths are
    // neither numbers nor the importer's.
    qelcore::iUTF16StringStream stream(path);
    uint32_t number = 0;
    stream >> number;
    bool synthetic = !stream.fail() && number != 0;
    if (!synthetic) {
        auto registry = InterfaceRef<ML::IImporterFactory>::QueryFrom(
            qelcore::classref::CreateClassInstanceRef(ML::kImporterFactoryClassID));
        synthetic = !registry.IsEmpty() && registry->AcceptsPath(path);
    }
    return synthetic && !qelcore::utility::FileUtils::FileOrDirExists(path);
}

}  // namespace tbs::project
