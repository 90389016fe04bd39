#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Binary data carried in text (importer private data): strict, padded base64.
namespace qelcore::utility {

/// Encodes `data` as padded base64. False only when the encoding control says so.
bool EncodeBinaryDataToUTF8String(const std::vector<uint8_t>& data, std::string& text);
/// The same (the name some callers use).
inline bool EncodeBinaryDataFromUTF8String(const std::vector<uint8_t>& data, std::string& text) {
    return EncodeBinaryDataToUTF8String(data, text);
}
/// Decodes padded base64; false (and `data` untouched) for any other character, a length that
/// is not a multiple of four, misplaced padding or a text above 64 MiB.
bool DecodeBinaryDataFromUTF8String(const std::string& text, std::vector<uint8_t>& data);

namespace testing {
void SetEncodingFails(bool fails);
}  // namespace testing

}  // namespace qelcore::utility
