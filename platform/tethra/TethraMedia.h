#pragma once

#include <cstdint>

#include <boost/function.hpp>

#include "qelcore/Guid.h"
#include "qelcore/StringConversion.h"

// Linked media: media that belongs to projects of other applications.
namespace TethraMedia {

bool Initialize();
void Shutdown();
bool IsInitialized();

/// Asked, on the library's own threads, which project a path belongs to: may change the
/// path and set the identifier; answers 0 or an error code.
using SelectSourceFunction = boost::function<int32_t(qelcore::UTF16String&, qelcore::utility::Guid&)>;
/// Keeps the function (an empty one removes it). Logged.
void SetSelectSource(const SelectSourceFunction& select);

namespace testing {
/// Calls the stored function as linked media does, from any thread; without one it answers
/// 0xA00F000C.
int32_t CallSelectSource(qelcore::UTF16String& path, qelcore::utility::Guid& id);
bool HasSelectSource();
void ResetTethraMedia();
}  // namespace testing

}  // namespace TethraMedia
