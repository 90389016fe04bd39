/*
 * Keeps the linked-media state of the process: an up flag and a replaceable function that selects
 * a source. The two are independent, so the function can be set or called while the flag is down,
 * and Shutdown leaves it in place. Only ResetTethraMedia clears both.
 */
#include "tethra/TethraMedia.h"

#include <atomic>
#include <mutex>

#include "qelcore/CallLog.h"
#include "qelcore/ResultCodes.h"

namespace TethraMedia {
namespace {

struct LinkedMedia {
    // Atomic because it is read and written without the mutex, which guards only the function.
    std::atomic<bool> up{false};
    std::mutex mutex;
    SelectSourceFunction select;
};

LinkedMedia& TheLinkedMedia() {
    static auto* state = new LinkedMedia;
    return *state;
}

}  // namespace

bool Initialize() {
    qelcore::testing::LogCall("TethraMedia::Initialize()");
    TheLinkedMedia().up = true;
    return true;
}

void Shutdown() {
    qelcore::testing::LogCall("TethraMedia::Shutdown()");
    TheLinkedMedia().up = false;
}

bool IsInitialized() { return TheLinkedMedia().up; }

void SetSelectSource(const SelectSourceFunction& select) {
    qelcore::testing::LogCall(std::string("TethraMedia::SetSelectSource(") + (select.empty() ? "empty" : "function") +
                              ")");
    std::lock_guard lock(TheLinkedMedia().mutex);
    TheLinkedMedia().select = select;
}

namespace testing {

int32_t CallSelectSource(qelcore::UTF16String& path, qelcore::utility::Guid& id) {
    SelectSourceFunction select;
    {
        std::lock_guard lock(TheLinkedMedia().mutex);
        // Called through a copy, outside the lock, so that the function may itself call
        // SetSelectSource without deadlock. With none set, path and id stay untouched.
        select = TheLinkedMedia().select;
    }
    if (select.empty()) return qelcore::codes::kNotDone;
    return select(path, id);
}

bool HasSelectSource() {
    std::lock_guard lock(TheLinkedMedia().mutex);
    return !TheLinkedMedia().select.empty();
}

void ResetTethraMedia() {
    TheLinkedMedia().up = false;
    std::lock_guard lock(TheLinkedMedia().mutex);
    TheLinkedMedia().select.clear();
}

}  // namespace testing
}  // namespace TethraMedia
