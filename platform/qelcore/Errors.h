#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qelcore::config {

/// Raised by a checked access to an empty interface reference.
class NullPtrException : public std::logic_error {
public:
    explicit NullPtrException(const std::string& typeName)
        : std::logic_error("null pointer access: " + typeName), typeName_(typeName) {}
    const std::string& TypeName() const { return typeName_; }

private:
    std::string typeName_;
};

/// Throws NullPtrException naming the type.
[[noreturn]] void DoThrowNullPtrException(const char* typeName);

/// Throws a std::runtime_error with the text; the framework's generic programming-error path.
[[noreturn]] void ThrowError(const std::string& text);

}  // namespace qelcore::config
