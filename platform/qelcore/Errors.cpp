#include "qelcore/Errors.h"

namespace qelcore::config {

void DoThrowNullPtrException(const char* typeName) { throw NullPtrException(typeName ? typeName : "(unknown)"); }

void ThrowError(const std::string& text) { throw std::runtime_error(text); }

}  // namespace qelcore::config
