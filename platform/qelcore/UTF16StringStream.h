#pragma once

#include <cstdint>
#include <sstream>

#include "qelcore/StringConversion.h"

namespace qelcore {

/// Formatted reads from a UTF-16 text, as a standard input stream reads its narrow form.
class iUTF16StringStream {
public:
    explicit iUTF16StringStream(const UTF16String& text) : stream_(string::UTF16to8(text)) {}
    iUTF16StringStream& operator>>(uint32_t& value) {
        stream_ >> value;
        return *this;
    }
    bool fail() const { return stream_.fail(); }

private:
    std::istringstream stream_;
};

}  // namespace qelcore
