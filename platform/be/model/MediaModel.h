#pragma once

#include <memory>
#include <vector>

#include "be/MediaInfo.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

/// The live back-end media made from `mediaInfo` (by MediaFactory), in the order made.
std::vector<std::shared_ptr<MediaImpl>> GetMediaOf(const IMediaInfo* mediaInfo);

/// A master clip in `project` of media that the media layer opened from `path` (a synthetic
/// descriptor set for it, or a real audio file), so mixers read its samples; its length and
/// channel count are its first audio stream's. Null when the path does not open as audio.
std::shared_ptr<MasterClipImpl> CreateOpenedMediaMasterClip(const std::shared_ptr<ProjectImpl>& project,
                                                            const UTF16String& name, const UTF16String& path);

}  // namespace BE::model
