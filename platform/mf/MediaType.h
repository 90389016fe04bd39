#pragma once

#include <cstdint>
#include <vector>

namespace MF {

/// Media types of the media foundation (the same values as the back end's).
enum MediaType : int32_t { kMediaType_Any = 0, kMediaType_Video = 1, kMediaType_Audio = 2, kMediaType_Data = 3 };

/// Importer private data: opaque bytes that the importer may change on open.
using BinaryData = std::vector<uint8_t>;

}  // namespace MF
