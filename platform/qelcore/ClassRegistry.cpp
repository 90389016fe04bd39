/*
 * Maps class ids to factories in one mutex-guarded table and creates instances on demand. The text
 * overload parses the id and then takes the same path as the Guid one.
 */
#include "qelcore/ClassRegistry.h"

#include <map>
#include <mutex>

namespace qelcore::classref {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<Guid, ClassFactory> factories;
};

Registry& TheRegistry() {
    static auto* registry = new Registry;  // leaked: registrations outlive static destruction
    return *registry;
}

}  // namespace

InterfaceRef<UnknownBase> CreateClassInstanceRef(const Guid& classId) {
    // The factory is copied out and called after the lock is released, so it may itself create or
    // register classes; under this non-recursive mutex that would deadlock.
    ClassFactory factory;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(classId);
        if (it == r.factories.end()) return {};
        factory = it->second;
    }
    // An empty function can be registered; it yields an empty reference instead of throwing.
    return factory ? factory() : InterfaceRef<UnknownBase>();
}

InterfaceRef<UnknownBase> CreateClassInstanceRef(std::string_view classId) {
    auto id = Guid::Parse(classId);
    return id ? CreateClassInstanceRef(*id) : InterfaceRef<UnknownBase>();
}

void RegisterClass(const Guid& classId, ClassFactory factory) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.factories[classId] = std::move(factory);
}

void UnregisterClass(const Guid& classId) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.factories.erase(classId);
}

}  // namespace qelcore::classref
