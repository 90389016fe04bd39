#include <tbs/LinkedMedia.h>

#include <mutex>

#include "mf/MediaManager.h"
#include "ml/MediaLayer.h"
#include "qelcore/ResultCodes.h"
#include "tethra/TethraMedia.h"

namespace tbs {
namespace {

// Linked media calls the forwarder on its own threads while the application may install
// another selector: the selector is copied under the lock and called outside it.
struct Selector {
    std::mutex mutex;
    SelectTethraMediaSourceFunction function;
};

Selector& TheSelector() {
    static Selector selector;
    return selector;
}

int32_t MapSelectorAnswer(TethraErrorCode answer) {
    switch (answer) {
        case kTethraError_Success: return 0;
        case kTethraError_UserCancelled: return qelcore::codes::kUserCancelled;
        case kTethraError_LinkedMedia: return qelcore::codes::kLinkedMediaError;
        default: return qelcore::codes::kNotDone;
    }
}

int32_t ForwardSelectSource(qelcore::UTF16String& path, qelcore::utility::Guid& id) {
    const SelectTethraMediaSourceFunction select = GetSelectTethraMediaSource();
    if (select.empty()) return qelcore::codes::kNotDone;
    return MapSelectorAnswer(select(path, id));
}

}  // namespace

TethraMediaSourceType GetTethraMediaSourceType(const qelcore::UTF16String& path) {
    using namespace ML::ImportableFileTypeUtils;
    if (path.empty()) return kTethraMediaSource_Other;
    if (IsKeldranProject(path)) return kTethraMediaSource_KeldranProject;
    if (IsVexmoorProject(path, false)) return kTethraMediaSource_VexmoorProject;
    if (IsMarionyxProject(path)) return kTethraMediaSource_MarionyxProject;
    return kTethraMediaSource_Other;
}

void SetSelectTethraMediaSource(const SelectTethraMediaSourceFunction& select) {
    SelectTethraMediaSourceFunction previous = select;
    bool installed;
    {
        std::lock_guard lock(TheSelector().mutex);
        TheSelector().function.swap(previous);
        installed = !TheSelector().function.empty();
    }
    // `previous` is destroyed outside the lock; an empty selector leaves an earlier
    // forwarder in place, which then answers "not done".
    if (installed) TethraMedia::SetSelectSource(ForwardSelectSource);
}

SelectTethraMediaSourceFunction GetSelectTethraMediaSource() {
    std::lock_guard lock(TheSelector().mutex);
    return TheSelector().function;
}

boost::shared_ptr<memorybalancer::MemoryBalancer> GetMemoryBalancer() {
    auto manager = MF::GetMediaManager();
    if (!manager) return {};
    return manager.CheckedGet()->GetMemoryBalancer();
}

}  // namespace tbs
