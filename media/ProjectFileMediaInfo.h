#pragma once

#include <memory>

#include "be/MediaInfo.h"
#include "media/ImporterHostReaderImpl.h"
#include "mf/MediaType.h"

namespace tbs {

/// Seconds the project-file dialog waits for the importer before it gives up (0xA00F000B).
inline constexpr int kProjectFileMediaInfoTimeLimitSeconds = 600;

/// Creates the media information of a project file on an I/O thread while the main thread
/// runs a modal progress dialog (simulated progress, one tick a second). Answers the factory's
/// code and, when not negative, fills `mediaInfo` and `privateData`; 0xA00F0001 without a main
/// window, 0xA00F0007 when the user cancels and 0xA00F000B at the time limit.
int32_t CreateMediaInfoBehindProgressDialog(const std::shared_ptr<OpenMessages>& messages, bool quiet,
                                            const UTF16String& path, MF::BinaryData& privateData,
                                            InterfaceRef<BE::IMediaInfo>& mediaInfo);

}  // namespace tbs
