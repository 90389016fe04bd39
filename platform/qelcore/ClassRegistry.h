#pragma once

#include <functional>
#include <string_view>

#include "qelcore/InterfaceRef.h"

namespace qelcore::classref {

using ClassFactory = std::function<InterfaceRef<UnknownBase>()>;

/// Creates an instance of a registered class; empty for an unknown class id.
InterfaceRef<UnknownBase> CreateClassInstanceRef(const Guid& classId);
/// Same, with the class id as text (any case, braces optional); empty when unknown or invalid.
InterfaceRef<UnknownBase> CreateClassInstanceRef(std::string_view classId);

/// Registers (or replaces) the factory of a class; components call this when they load.
void RegisterClass(const Guid& classId, ClassFactory factory);
void UnregisterClass(const Guid& classId);

/// Registers a factory at load time: `static ClassRegistration reg(kId, [] { ... });`
struct ClassRegistration {
    ClassRegistration(const Guid& classId, ClassFactory factory) { RegisterClass(classId, std::move(factory)); }
};

/// Creates an instance and asks it for T.
template <typename T>
InterfaceRef<T> CreateInstance(const Guid& classId) {
    return InterfaceRef<T>::QueryFrom(CreateClassInstanceRef(classId));
}

}  // namespace qelcore::classref
