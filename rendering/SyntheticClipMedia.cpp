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
    if (path.empty() || qelcore::utility::FileUtils::FileOrDirExists(path)) return false;

    auto registry = InterfaceRef<ML::IImporterFactory>::QueryFrom(
        qelcore::classref::CreateClassInstanceRef(ML::kImporterFactoryClassID));
    if (!registry.IsEmpty() && registry->AcceptsPath(path)) return true;

    qelcore::iUTF16StringStream stream(path);
    uint32_t number = 0;
    stream >> number;
    return !stream.fail() && number != 0;
}

}  // namespace tbs::project
