#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace memorybalancer {
/// The media framework's balancer of memory between its caches (opaque to the library).
class MemoryBalancer;
}  // namespace memorybalancer

namespace MF {

/// Media manager modes the library sets.
enum MediaManagerMode : int32_t {
    kMediaManagerMode_Suspended = 1,
    kMediaManagerMode_Active = 3,
};

/// The media framework's manager of open media and their caches.
class IMediaManager : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4D46-8000-000000000001}");  // ours
    /// Logged as "MF::IMediaManager::SetMode(n)".
    virtual void SetMode(int32_t mode) = 0;
    virtual int32_t GetMode() const = 0;
    virtual boost::shared_ptr<memorybalancer::MemoryBalancer> GetMemoryBalancer() = 0;
};

/// The manager; empty while a test switches it off.
qelcore::classref::InterfaceRef<IMediaManager> GetMediaManager();

namespace FileManager {
/// Closes open media files until at most `limit` stay open. Logged.
bool FlushOpenFilesToTemporaryLimit(uint32_t limit);
}  // namespace FileManager

namespace MM {
/// Gives up to `bytes` of cached memory back; non-zero when anything was freed. Logged.
int32_t Purge(uint64_t bytes, int32_t urgency);
}  // namespace MM

/// The media framework's error manager, made for a call.
class QELErrorManager {
public:
    /// Frees memory held for error recovery. Logged.
    bool PurgeMemory(uint64_t bytes);
};

namespace testing {
void SetMediaManagerMissing(bool missing);
/// What MM::Purge and QELErrorManager::PurgeMemory answer (true by default).
void SetPurgeResults(bool memoryManager, bool errorManager);
/// The balancer the manager hands out (one per process).
const memorybalancer::MemoryBalancer* GetMemoryBalancerObject();
void ResetMediaManager();
}  // namespace testing

}  // namespace MF
