#pragma once

#include <string>
#include <typeinfo>

namespace qelcore::debug {

/// The demangled name of a type ("BE::IProject").
std::string GetTypeName(const std::type_info& info);

template <typename T>
std::string GetTypeName() {
    return GetTypeName(typeid(T));
}

}  // namespace qelcore::debug
