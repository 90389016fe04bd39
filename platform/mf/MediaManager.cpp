/*
 * Provides an in-process media manager that remembers its mode, and purge and flush calls that
 * free nothing: they log their arguments and return an answer. One process-wide set of atomic
 * switches holds the purge answers and decides whether the manager is handed out. The testing
 * functions set those switches and put the defaults back.
 */
#include "mf/MediaManager.h"

#include <atomic>
#include <string>

#include <boost/make_shared.hpp>

#include "qelcore/CallLog.h"

namespace memorybalancer {
class MemoryBalancer {};
}  // namespace memorybalancer

namespace MF {
namespace {

struct Controls {
    std::atomic<bool> missing{false};
    std::atomic<bool> purgeAnswer{true};
    std::atomic<bool> errorPurgeAnswer{true};
};

Controls& TheControls() {
    // Created on first use and never deleted, so calls made during static destruction still find
    // it.
    static auto* controls = new Controls;
    return *controls;
}

class MediaManagerImpl : public IMediaManager {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IMediaManager>(this, iid);
    }
    void SetMode(int32_t mode) override {
        qelcore::testing::LogCall("MF::IMediaManager::SetMode(" + std::to_string(mode) + ")");
        mode_ = mode;
    }
    int32_t GetMode() const override { return mode_; }
    boost::shared_ptr<memorybalancer::MemoryBalancer> GetMemoryBalancer() override { return balancer_; }
    // Not part of IMediaManager, which is why TheManager keeps the concrete type. It writes no log
    // entry and leaves the balancer in place.
    void Reset() { mode_ = 0; }

private:
    std::atomic<int32_t> mode_{0};
    boost::shared_ptr<memorybalancer::MemoryBalancer> balancer_ = boost::make_shared<memorybalancer::MemoryBalancer>();
};

const std::shared_ptr<MediaManagerImpl>& TheManager() {
    static auto* manager = new std::shared_ptr<MediaManagerImpl>(qelcore::classref::MakeObject<MediaManagerImpl>());
    return *manager;
}

}  // namespace

qelcore::classref::InterfaceRef<IMediaManager> GetMediaManager() {
    // Only withholds the manager: the object lives on, so its mode and balancer are unchanged when
    // the switch is cleared.
    if (TheControls().missing) return {};
    return qelcore::classref::RefTo<IMediaManager>(TheManager());
}

namespace FileManager {
bool FlushOpenFilesToTemporaryLimit(uint32_t limit) {
    qelcore::testing::LogCall("MF::FileManager::FlushOpenFilesToTemporaryLimit(" + std::to_string(limit) + ")");
    return true;
}
}  // namespace FileManager

namespace MM {
int32_t Purge(uint64_t bytes, int32_t urgency) {
    qelcore::testing::LogCall("MF::MM::Purge(" + std::to_string(bytes) + ", " + std::to_string(urgency) + ")");
    // The answer comes from the switch alone, so a purge of 0 bytes also reports 1 by default.
    return TheControls().purgeAnswer ? 1 : 0;
}
}  // namespace MM

bool QELErrorManager::PurgeMemory(uint64_t bytes) {
    qelcore::testing::LogCall("MF::QELErrorManager::PurgeMemory(" + std::to_string(bytes) + ")");
    return TheControls().errorPurgeAnswer;
}

namespace testing {
void SetMediaManagerMissing(bool missing) { TheControls().missing = missing; }
void SetPurgeResults(bool memoryManager, bool errorManager) {
    TheControls().purgeAnswer = memoryManager;
    TheControls().errorPurgeAnswer = errorManager;
}
// The raw pointer stays valid because the manager is never destroyed and keeps its own reference
// to the balancer. It works even while the manager is switched off.
const memorybalancer::MemoryBalancer* GetMemoryBalancerObject() { return TheManager()->GetMemoryBalancer().get(); }
void ResetMediaManager() {
    TheControls().missing = false;
    TheControls().purgeAnswer = true;
    TheControls().errorPurgeAnswer = true;
    // Resets the existing object instead of making a new one, so balancer pointers taken earlier
    // still match.
    TheManager()->Reset();
}
}  // namespace testing

}  // namespace MF
