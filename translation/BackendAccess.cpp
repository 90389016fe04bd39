/*
 * Runs back-end edits for the translation code, reads and writes typed properties, and converts
 * small values between the two sides. An edit goes through ExecuteAction, which runs it in place
 * on the main thread or posts it and waits on a PostedActionState shared with the posted call. The
 * phase in that state, guarded by its mutex, settles whether the caller gives up or the call
 * starts first, while the gate only wakes the caller. Typed reads go through the ReadValue
 * templates, which leave the caller's variable alone when nothing is read. Checked writes end in
 * the one WriteCheckedProperty overload that tests for a read-only key before it writes.
 */
#include "translation/BackendAccess.h"

#include <mutex>

#include <boost/rational.hpp>

#include "frame/StaticConstants.h"
#include "qelcore/Gate.h"
#include "qelcore/Logging.h"
#include "qelcore/Threads.h"
#include "qelcore/Trace.h"

namespace tbs::project {

using qelcore::classref::Query;

// Held through a shared_ptr by the caller and the posted call, so the call can still read it after
// the caller has returned. The mutex guards phase and completed. Phase moves from kWaiting to
// kRunning to kDone, or from kWaiting to kAbandoned. If the action throws, phase stays at kRunning
// and completed at false.
struct PostedActionState {
    enum class Phase { kWaiting, kRunning, kDone, kAbandoned };
    qelcore::threads::Gate gate{false};
    std::mutex mutex;
    Phase phase = Phase::kWaiting;
    bool completed = false;
};

namespace {

constexpr const char* kTraceCategory = "TbStrandelSupport.ExecuteAction";

// Rethrows the stored exception just to get at its text. Something not derived from std::exception
// keeps the text "unknown exception".
void ReportPostedFailure(const std::exception_ptr& error) {
    // The posted call runs inside the main thread's queue: nothing there can hand the error
    // to the waiting caller (who answers 1), so it is logged and traced here.
    qelcore::logging::LogException("tbs::project::ExecuteAction", error);
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    qelcore::debug::Trace(1, kTraceCategory, "ExecuteAction: the posted action threw: " + what);
}

}  // namespace

bool ExecuteActionOnMainThread(InterfaceRef<BE::IAction> action, InterfaceRef<BE::IExecutor> executor,
                               const std::shared_ptr<PostedActionState>& state) {
    // Opens the gate on each way out, including a throw from Execute, so that the caller is not
    // left waiting. Being declared before the lock guards, it is destroyed after them: the caller
    // wakes when the result is stored and the mutex is free.
    struct GateOpener {
        const std::shared_ptr<PostedActionState>& state;
        ~GateOpener() {
            if (state) state->gate.Open();
        }
    } opener{state};
    if (state) {
        std::lock_guard lock(state->mutex);
        // The test and the step to kRunning share one lock, so the caller cannot give up between
        // them. Either it sees kRunning and waits on, or this call sees kAbandoned and leaves the
        // project alone.
        if (state->phase == PostedActionState::Phase::kAbandoned) return false;  // the caller gave up: no edit
        state->phase = PostedActionState::Phase::kRunning;
        state->completed = false;
    }
    bool completed = false;
    if (!action.IsEmpty() && !executor.IsEmpty()) {
        BE::UpgradeLockGuard lock(nullptr);
        InterfaceRef<qelcore::classref::UnknownBase> out;
        // A negative code means failure; zero and positive codes count as success. The object
        // returned in out is not used.
        completed = executor->Execute(action, out) >= 0;
    }
    if (state) {
        std::lock_guard lock(state->mutex);
        state->completed = completed;
        state->phase = PostedActionState::Phase::kDone;
    }
    return completed;
}

int ExecuteAction(const InterfaceRef<BE::IAction>& action, const InterfaceRef<BE::IExecutor>& executor) {
    if (action.IsEmpty() || executor.IsEmpty()) return 2;
    // Posting from the main thread and then waiting would block the very thread that has to run
    // the call. In this direct case an exception reaches the caller, whereas one from a posted
    // call is logged and becomes the answer 1.
    if (qelcore::threads::CurrentThreadIsMainThread()) return ExecuteActionOnMainThread(action, executor, nullptr) ? 0 : 1;

    auto state = std::make_shared<PostedActionState>();
    // Action, executor and state are captured by copy, because the call may run after this
    // function has returned.
    const bool posted = qelcore::threads::AsyncCallFromMainThread(
        [action, executor, state] {
            try {
                ExecuteActionOnMainThread(action, executor, state);
            } catch (...) {
                ReportPostedFailure(std::current_exception());
            }
        },
        0);
    // A refused post leaves no call that could open the gate, so waiting would be pointless.
    if (!posted) return 1;
    if (!state->gate.PassThroughUntil(std::chrono::steady_clock::now() + kExecuteActionWaitLimit)) {
        std::unique_lock lock(state->mutex);
        // A wait that ran out does not tell whether the call has begun; the phase does. kWaiting
        // means no edit was made yet, and setting kAbandoned under the same lock keeps it that way
        // when the call runs later.
        if (state->phase == PostedActionState::Phase::kWaiting) {
            state->phase = PostedActionState::Phase::kAbandoned;
            return 1;
        }
        // The running call needs this mutex to store its result before it opens the gate, so
        // holding it through the next wait would block both threads.
        lock.unlock();
        // Already running: its edit happens, so its outcome is the answer.
        while (!state->gate.PassThroughUntil(std::chrono::steady_clock::now() + kExecuteActionWaitLimit)) {
        }
    }
    std::lock_guard lock(state->mutex);
    // False covers both a failure code from the executor and an action that threw before its
    // result was stored.
    return state->completed ? 0 : 1;
}

// ---- Typed properties -------------------------------------------------------------------

namespace {

// Reads into a holder seeded with the current value and copies back only after a successful read,
// which is what keeps the caller's variable unchanged for a missing key. This form does not call
// Prepare on the store.
template <typename T>
bool ReadValue(BE::IProperties* properties, const PropertyKey& key, T& value) {
    if (properties == nullptr) return false;
    BE::SerializeableValue<T> stored(value);
    if (!properties->Read(key, stored)) return false;
    value = stored.GetValue();
    return true;
}

// The reference form prepares the store first and then shares the bare-pointer read.
template <typename T>
bool ReadValue(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, T& value) {
    if (properties.IsEmpty()) return false;
    properties->Prepare();
    return ReadValue(properties.Get(), key, value);
}

// Text is stored as UTF-8 but handled as UTF-16 by callers, so it is converted on the way in and
// out. The caller's string is replaced only after the read succeeded.
bool ReadText(BE::IProperties* properties, const PropertyKey& key, UTF16String& value) {
    std::string text = qelcore::string::UTF16to8(value);
    if (!ReadValue(properties, key, text)) return false;
    value = qelcore::string::UTF8to16(text);
    return true;
}

}  // namespace

bool GetIntProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, int& value) { return ReadValue(p, key, value); }
bool GetUIntProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, unsigned int& value) {
    return ReadValue(p, key, value);
}
bool GetUtf8StringProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, std::string& value) {
    return ReadValue(p, key, value);
}
bool GetStringProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, UTF16String& value) {
    if (p.IsEmpty()) return false;
    p->Prepare();
    return ReadText(p.Get(), key, value);
}
bool GetTickTimeProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, qelmediatypes::TickTime& value) {
    return ReadValue(p, key, value);
}
bool GetBoolProperty(const InterfaceRef<BE::IProperties>& p, const PropertyKey& key, bool& value) { return ReadValue(p, key, value); }

// These bare-pointer number reads go straight to the store without Prepare, unlike the text reads
// on a bare pointer further down.
bool GetIntProperty(BE::IProperties* p, const PropertyKey& key, int& value) { return ReadValue(p, key, value); }
bool GetUIntProperty(BE::IProperties* p, const PropertyKey& key, unsigned int& value) { return ReadValue(p, key, value); }
bool ReadStringProperty(BE::IProperties* p, const PropertyKey& key, std::string& value) {
    if (p == nullptr) return false;
    p->Prepare();
    return ReadValue(p, key, value);
}

InterfaceRef<BE::IAction> CreateSetStringPropertyAction(BE::IPropertyActions* actions, const PropertyKey& key,
                                                        const std::string& value, bool flag) {
    if (actions == nullptr) return {};
    return actions->CreateSetPropertyAction(key, BE::SerializeableValue<std::string>(value), flag);
}
bool GetStringProperty(BE::IProperties* p, const PropertyKey& key, UTF16String& value) {
    if (p == nullptr) return false;
    p->Prepare();
    return ReadText(p, key, value);
}
bool GetTickTimeProperty(BE::IProperties* p, const PropertyKey& key, qelmediatypes::TickTime& value) {
    return ReadValue(p, key, value);
}

// Writes without the read-only test and broadcast of WriteCheckedProperty, and returns the store's
// own code. A null store gives kGeneralFailure.
int32_t SetTickTimeProperty(BE::IProperties* properties, const PropertyKey& key, qelmediatypes::TickTime time, bool flag) {
    if (properties == nullptr) return qelcore::codes::kGeneralFailure;
    return properties->Write(key, BE::SerializeableValue<qelmediatypes::TickTime>(time), flag);
}

// The other checked forms end here. False can mean that the object has no property store, that the
// key is read-only or that the store refused the write; only the read-only case is broadcast.
bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          const BE::SerializeableValueBase& value, uint32_t writeFlag) {
    auto properties = Query<BE::IProperties>(object);
    if (properties.IsEmpty()) return false;
    if (properties->IsReadOnly(key)) {
        qelcore::messaging::AsyncBroadcastMessage(properties->GetStation(), BE::OverrideReadOnlyPropertyWarningMessage());
        return false;
    }
    return properties->Write(key, value, writeFlag) >= 0;
}

bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          const UTF16String& text) {
    // An absent text reads back as the empty one: there is nothing to write.
    if (text.empty()) return false;
    return WriteCheckedProperty(object, key, BE::SerializeableValue<std::string>(qelcore::string::UTF16to8(text)));
}

// Because 0 and unset times are skipped, this form cannot reset a time already stored; the value
// form can.
bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          qelmediatypes::TickTime time) {
    // An absent time reads back as 0; an unset one is nothing to write either.
    if (time.GetTicks() == 0 || time.IsUnset()) return false;
    return WriteCheckedProperty(object, key, BE::SerializeableValue<qelmediatypes::TickTime>(time));
}

// The lambda runs inside ReadOfOwnType so that a type mismatch becomes false. A missing key also
// gives false, since both the read and the value must be true.
bool IsZQTProject(const InterfaceRef<BE::IProject>& project) {
    auto properties = Query<BE::IProperties>(project);
    bool value = false;
    // A key holding something else (a foreign or damaged file) is not the switch.
    return ReadOfOwnType([&] { return GetBoolProperty(properties, tbs::constants::kUseKdProjNativeImporter, value); }) && value;
}

// ---- Conversions ------------------------------------------------------------------------

UTF16String ToWString(const tbsdk::InterfacePtr<tbses::IQueryString>& text) {
    if (!text || text->GetData() == nullptr) return {};
    return UTF16String(text->GetData(), text->GetLength());
}

// The ratio is turned over to get a duration: 25/1 frames per second gives 1/25 s, and 30000/1001
// gives 1001/30000 s. The test for 0 matters because boost::rational throws on a zero denominator.
// A frame that comes out as 0 ticks is returned as unset too.
qelmediatypes::TickTime RatioToTickTime(int64_t numerator, int64_t denominator) {
    if (numerator == 0 || denominator == 0) return qelmediatypes::kTime_Unset;
    const auto time = qelmediatypes::RatioTimeToTime(boost::rational<int64_t>(denominator, numerator));
    return time.GetTicks() == 0 ? qelmediatypes::kTime_Unset : time;
}

qelmediatypes::AudioChannelLayout CreateChannelLayoutForChannelCount(uint32_t count) {
    switch (count) {
        case 1: return qelmediatypes::CreateMonoChannelLayout();
        case 2: return qelmediatypes::CreateStereoChannelLayout();
        case 6: return qelmediatypes::Create51ChannelLayout();
        default: return qelmediatypes::CreateMultichannelLayout(count);
    }
}

// The result keeps one entry per channel, so positions still match the list: codes 119, 120, 127
// become 119, 0, 127. The use is released after the last access, and a null list returns early
// with nothing to release.
std::vector<uint32_t> GetChannelCodes(tbses::IQueryChannelList* list) {
    std::vector<uint32_t> codes;
    if (list == nullptr) return codes;
    codes.reserve(list->GetCount());
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        const uint32_t code = list->GetCode(i);
        const bool known = code == 0 || (code >= 100 && code <= 119) || (code >= 127 && code <= 142);
        codes.push_back(known ? code : 0);
    }
    list->ReleaseUse();
    return codes;
}

// Swaps the values 2, 3 and 4 around and keeps 0 and 1; 5 and above become 0. PermuteEnumBackward
// undoes it: 2 becomes 3 here, and 3 becomes 2 there.
int PermuteEnumForward(const uint32_t& value) {
    static constexpr int kMap[] = {0, 1, 3, 4, 2};
    return value < 5 ? kMap[value] : 0;
}

int PermuteEnumBackward(const uint32_t& value) {
    static constexpr int kMap[] = {0, 1, 4, 2, 3};
    return value < 5 ? kMap[value] : 0;
}

int ToFieldType(uint32_t fieldOrder) { return fieldOrder <= 2 ? static_cast<int>(fieldOrder) : -1; }

// Walks from the clip item to its child clip, the clip and then the content. Each step can be
// empty, for instance when the item is not a clip item, and ends the walk with false.
bool GetTrackItemContent(const InterfaceRef<BE::ITrackItem>& item, InterfaceRef<BE::IContent>& content) {
    auto clipItem = Query<BE::IClipTrackItem>(item);
    if (clipItem.IsEmpty()) return false;
    auto childClip = clipItem.CheckedGet()->GetChildClip();
    if (childClip.IsEmpty()) return false;
    auto clip = childClip.CheckedGet()->GetClip();
    if (clip.IsEmpty()) return false;
    content = clip.CheckedGet()->GetContent();
    return !content.IsEmpty();
}

// Fetches the content into a local reference first, then asks it for its media interface. Content
// that is not media content gives false and leaves media untouched.
bool GetTrackItemMedia(const InterfaceRef<BE::ITrackItem>& item, InterfaceRef<BE::IMedia>& media) {
    InterfaceRef<BE::IContent> content;
    if (!GetTrackItemContent(item, content)) return false;
    auto mediaContent = InterfaceRef<BE::IMediaContent>::QueryFrom(std::move(content));
    if (mediaContent.IsEmpty()) return false;
    media = mediaContent.CheckedGet()->GetMedia();
    return !media.IsEmpty();
}

}  // namespace tbs::project
