#pragma once

#include <memory>
#include <vector>

#include "be/MediaInfo.h"
#include "be/model/SequenceModel.h"

namespace BE::model {

/// The live back-end media made from `mediaInfo` (by MediaFactory), in the order made.
std::vector<std::shared_ptr<MediaImpl>> GetMediaOf(const IMediaInfo* mediaInfo);

}  // namespace BE::model
