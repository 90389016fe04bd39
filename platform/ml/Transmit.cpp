/*
 * Implements the transmit host in-process: a manager that logs its calls and records the frames
 * given to it, plus the switches that apply to the whole process. CreateTransmitManager copies the
 * current device flags into a new manager and remembers it weakly, so the testing functions can
 * find it without owning it. PrepareFrame picks a frame, SendFrame appends it to the manager's
 * list, and GetSentFrames reads that list back. The shared state and each manager have separate
 * mutexes, so work on one manager does not block the global switches.
 */
#include "ml/Transmit.h"

#include <mutex>
#include <string>

#include "ml/MediaLayer.h"
#include "qelcore/CallLog.h"

namespace ML {
namespace {

// The mutex guards all the other fields, so every accessor below locks it before reading or
// writing.
struct TransmitState {
    std::mutex mutex;
    bool enabled = true;
    bool deactivateOnSuspend = true;
    bool video = false;
    bool audio = false;
    // Weak, so remembering the manager does not prolong its life; once its owners let go, lock()
    // yields null.
    std::weak_ptr<qelcore::classref::UnknownBase> last;
    // Raw pointer to the interface inside the object that last tracks. It may be used only while
    // last can still be locked, so the two are set and cleared together.
    ITransmitManager* lastInterface = nullptr;
};

TransmitState& TheTransmit() {
    // Created on first use and never deleted, so code that runs during static destruction can
    // still reach it.
    static auto* state = new TransmitState;
    return *state;
}

void Log(const std::string& call) { qelcore::testing::LogCall("ML::ITransmitManager::" + call); }

class TransmitManager : public qelcore::classref::Unknown, public ITransmitManager {
public:
    TransmitManager(const tmInstance& instance, std::function<void()> notify, bool video, bool audio)
        : instance_(instance), notify_(std::move(notify)), video_(video), audio_(audio) {}

    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<ITransmitManager>(this, iid);
    }

    tmInstance GetInstance() const override {
        Log("GetInstance()");
        // The record is 132 bytes and cannot be copied atomically; without the lock a concurrent
        // SetInstance could leave the caller with a mix of old and new fields.
        std::lock_guard lock(mutex_);
        return instance_;
    }
    void SetInstance(const tmInstance& instance) override {
        Log("SetInstance(" + std::to_string(instance.width) + "x" + std::to_string(instance.height) + ")");
        std::lock_guard lock(mutex_);
        instance_ = instance;
    }
    bool HasAudioDevice() const override {
        Log("HasAudioDevice()");
        return audio_;
    }
    bool HasVideoDevice() const override {
        Log("HasVideoDevice()");
        return video_;
    }
    void Activate(int mode) override { Log("Activate(" + std::to_string(mode) + ")"); }
    void Deactivate(int mode) override { Log("Deactivate(" + std::to_string(mode) + ")"); }
    void Setup(int value, bool flag) override {
        Log("Setup(" + std::to_string(value) + ", " + (flag ? "true" : "false") + ")");
    }
    void StopPlayback() override { Log("StopPlayback()"); }
    void PrepareFrame(const TransmitFrameList& frames, int64_t time, int first, int second,
                      qelcore::classref::InterfaceRef<MF::IVideoFrame>& prepared, const std::shared_ptr<void>&,
                      const qelmediatypes::color::ColorManagementSettings&) override {
        Log("PrepareFrame(" + std::to_string(frames.size()) + ", " + std::to_string(time) + ", " +
            std::to_string(first) + ", " + std::to_string(second) + ")");
        // Only the first entry supplies the frame; the others show up just in the logged count. A
        // list of three logs 3 and prepares entry 0, while an empty list clears whatever prepared
        // held before.
        prepared = frames.empty() ? qelcore::classref::InterfaceRef<MF::IVideoFrame>{} : frames.front().frame;
    }
    void SendFrame(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& prepared, int64_t time) override {
        Log("SendFrame(" + std::string(prepared ? "frame" : "empty") + ", " + std::to_string(time) + ")");
        std::lock_guard lock(mutex_);
        // Empty references are stored too, so the list has one entry per SendFrame call, in call
        // order.
        sent_.push_back(prepared);
    }

    std::vector<qelcore::classref::InterfaceRef<MF::IVideoFrame>> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Runs the callback without taking mutex_, so it may call back into this manager. notify_ is
    // set only in the constructor, which is why reading it needs no lock.
    void Notify() const {
        if (notify_) notify_();
    }

private:
    mutable std::mutex mutex_;
    tmInstance instance_;
    std::function<void()> notify_;
    // Both flags are const, copied from the shared state at construction, so they are read without
    // mutex_.
    const bool video_;
    const bool audio_;
    std::vector<qelcore::classref::InterfaceRef<MF::IVideoFrame>> sent_;
};

// Yields null both for an empty reference and for an ITransmitManager of another class, so callers
// have one check to make.
TransmitManager* ManagerOf(const qelcore::classref::InterfaceRef<ITransmitManager>& ref) {
    return ref ? dynamic_cast<TransmitManager*>(ref.Get()) : nullptr;
}

}  // namespace

qelcore::classref::InterfaceRef<ITransmitManager> CreateTransmitManager(
    const tmInstance& instance, std::function<void()> notify, const qelcore::classref::InterfaceRef<ITransmitAudioHost>&) {
    qelcore::testing::LogCall("ML::CreateTransmitManager(" + std::to_string(instance.width) + "x" +
                              std::to_string(instance.height) + ")");
    // The call is already logged at this point, but a refused creation leaves the remembered last
    // manager as it was.
    if (!IsTransmitHostInitialized()) return {};
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    auto manager = qelcore::classref::MakeObject<TransmitManager>(instance, std::move(notify), t.video, t.audio);
    t.last = manager;
    t.lastInterface = manager.get();
    return qelcore::classref::RefTo<ITransmitManager>(manager);
}

bool IsTransmitEnabled() {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    return t.enabled;
}

void SetTransmitEnabled(bool enabled) {
    qelcore::testing::LogCall(std::string("ML::SetTransmitEnabled(") + (enabled ? "true" : "false") + ")");
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    t.enabled = enabled;
}

bool GetDeactivateOnSuspend() {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    return t.deactivateOnSuspend;
}

namespace testing {

void SetDeactivateOnSuspend(bool deactivate) {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    t.deactivateOnSuspend = deactivate;
}

void SetTransmitDevices(bool video, bool audio) {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    t.video = video;
    t.audio = audio;
}

qelcore::classref::InterfaceRef<ITransmitManager> GetLastTransmitManager() {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    // Locking yields an owner that keeps the manager alive while the reference is built; it is
    // then moved into the reference beside the interface pointer.
    auto object = t.last.lock();
    if (!object) return {};
    return qelcore::classref::InterfaceRef<ITransmitManager>(t.lastInterface, std::move(object));
}

std::vector<qelcore::classref::InterfaceRef<MF::IVideoFrame>> GetSentFrames(
    const qelcore::classref::InterfaceRef<ITransmitManager>& manager) {
    auto* m = ManagerOf(manager);
    return m ? m->Sent() : std::vector<qelcore::classref::InterfaceRef<MF::IVideoFrame>>{};
}

void NotifyDeviceChange(const qelcore::classref::InterfaceRef<ITransmitManager>& manager) {
    if (auto* m = ManagerOf(manager)) m->Notify();
}

// Restores the defaults and forgets the last manager. Managers still held elsewhere live on with
// their own device flags and sent frames.
void ResetTransmit() {
    auto& t = TheTransmit();
    std::lock_guard lock(t.mutex);
    t.enabled = true;
    t.deactivateOnSuspend = true;
    t.video = false;
    t.audio = false;
    t.last.reset();
    t.lastInterface = nullptr;
}

}  // namespace testing
}  // namespace ML
