#pragma once

#include <cstdint>

// 32-bit codes of the framework's importer, linked-media and general error families, and the
// back end's project and property codes. Negative as int32_t means failure.
namespace qelcore::codes {

inline constexpr int32_t kGeneralFailure = static_cast<int32_t>(0xA00F0001u);
inline constexpr int32_t kGeneral_0004 = static_cast<int32_t>(0xA00F0004u);
inline constexpr int32_t kUserCancelled = static_cast<int32_t>(0xA00F0007u);
inline constexpr int32_t kLockTimeout = static_cast<int32_t>(0xA00F000Bu);
inline constexpr int32_t kNotDone = static_cast<int32_t>(0xA00F000Cu);
inline constexpr int32_t kImporter_0082 = static_cast<int32_t>(0xA0070082u);
inline constexpr int32_t kImporter_0083 = static_cast<int32_t>(0xA0070083u);
inline constexpr int32_t kLinkedMediaError = static_cast<int32_t>(0xA00703F0u);
inline constexpr int32_t kProjectFromNewerVersion = static_cast<int32_t>(0xA00C00D0u);
inline constexpr int32_t kProject_00C8 = static_cast<int32_t>(0xA00C00C8u);
inline constexpr int32_t kSerializeableTypeMismatch = static_cast<int32_t>(0xF865001Eu);

}  // namespace qelcore::codes
