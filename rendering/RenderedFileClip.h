#pragma once

#include <cstdint>
#include <vector>

#include <tbs/project/RenderedFileClip.h>

#include "be/MediaInfo.h"
#include "qelmediatypes/MediaTypes.h"

namespace tbs::project {

/// One sample frame at 48000 Hz: the audio rate a rendered file is described at when neither
/// the item nor its master clip tells one.
inline constexpr int64_t kDefaultRenderedAudioFrameTicks = 5292000;

/// The display type new master clips count in when the project's own does not fit.
inline constexpr int32_t kRenderedClipTimeDisplayType = 102;

/// Describes the file through the importer factory (square pixels, `audioFrameRate`) and
/// appends one back-end media per clip it holds to `media`. The importer's negative result as
/// it is; 0xA00F0001 for a file without clips; else the last media creation's result (a
/// negative one ends the list at once). An empty importer factory raises the null-pointer
/// exception.
int CreateFileMediaForRenderedFile(const qelcore::UTF16String& path,
                                   const qelmediatypes::FrameRate& audioFrameRate,
                                   std::vector<BE::InterfaceRef<BE::IMedia>>& media);

/// The channel list of a content: its media's audio stream's, or its nested sequence's audio
/// track group's (one label per channel). Empty for other contents.
std::vector<uint32_t> GetContentAudioChannels(const BE::InterfaceRef<BE::IContent>& content);

/// The project's time display unless there is no project or it counts hours, minutes, seconds
/// and frames; then the timecode display of `frameRate` (type 102 when none fits).
qelmediatypes::TimeDisplay GetProjectTimeDisplay(BE::InterfaceRef<BE::IProject> project,
                                                 qelmediatypes::FrameRate frameRate, bool dropFrame);

}  // namespace tbs::project
