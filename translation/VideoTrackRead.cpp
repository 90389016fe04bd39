#include "translation/VideoTrackRead.h"

#include "translation/BackendAccess.h"

namespace tbs::project {

bool GetSessionFileIndex(const InterfaceRef<BE::ITrackItem>& item,
                         const boost::intrusive_ptr<ReadTranslationContext>& context, uint32_t& index) {
    if (!context) return false;
    UTF16String key = kLinkedVideoKey;
    if (!item.IsEmpty()) {
        key.clear();
        InterfaceRef<BE::IMedia> media;
        if (GetTrackItemMedia(item, media) && !media.IsEmpty()) key = media->GetPath();
    }
    auto& indices = context->mediaFileIndices;
    if (auto found = indices.find(key); found != indices.end()) {
        index = found->second;
        return false;
    }
    // Above every index held, so a path the audio side numbered keeps its file alone.
    uint32_t next = 1;
    for (const auto& [path, held] : indices)
        if (held >= next) next = held + 1;
    index = next;
    indices.emplace(std::move(key), index);
    return true;
}

}  // namespace tbs::project
