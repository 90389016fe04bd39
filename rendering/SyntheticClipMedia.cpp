#include "rendering/SyntheticClipMedia.h"

#include "ml/ImporterFactory.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/FileQueries.h"
#include "qelcore/UTF16StringStream.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

namespace {

/// False when a formatted number read must fail at once: after the blanks it skips, the text
/// holds no sign or digit. Spares building a stream for an ordinary path.
bool CanReadAsNumber(const UTF16String& text) {
    for (char16_t c : text) {
        if (c == u' ' || (c >= u'\t' && c <= u'\r')) continue;
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
    }
    return false;
}

}  // namespace

bool IsSyntheticClipMedia(const InterfaceRef<BE::ITrackItem>& item) {
    InterfaceRef<BE::IMedia> media;
    return GetTrackItemMedia(item, media) && IsSyntheticMediaPath(media->GetPath(), {});
}

InterfaceRef<ML::IImporterFactory> GetImporterRegistry() {
    return InterfaceRef<ML::IImporterFactory>::QueryFrom(
        qelcore::classref::CreateClassInstanceRef(ML::kImporterFactoryClassID));
}

bool IsSyntheticMediaPath(const qelcore::UTF16String& path, const InterfaceRef<ML::IImporterFactory>& importers) {
    if (path.empty()) return false;

    // The file system is asked last: every clip of a read comes here, and most paths are
    // neither numbers nor the importer's.
    bool synthetic = false;
    if (CanReadAsNumber(path)) {
        qelcore::iUTF16StringStream stream(path);
        uint32_t number = 0;
        stream >> number;
        synthetic = !stream.fail() && number != 0;
    }
    if (!synthetic) {
        const auto registry = importers.IsEmpty() ? GetImporterRegistry() : importers;
        synthetic = !registry.IsEmpty() && registry->AcceptsPath(path);
    }
    return synthetic && !qelcore::utility::FileUtils::FileOrDirExists(path);
}

}  // namespace tbs::project
