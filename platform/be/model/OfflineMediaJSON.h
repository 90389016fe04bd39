#pragma once

#include <nlohmann/json.hpp>

#include "be/MediaFactory.h"
#include "be/model/SequenceModel.h"

// The project file's form of offline media and of clip logging: every field, so a saved
// project opens with the same offline clips.
namespace BE::model {

nlohmann::json OfflineMediaToJSON(const MediaFactory::OfflineMediaInfo& info);
/// Throws nlohmann::json::exception or std::runtime_error for a malformed member.
MediaFactory::OfflineMediaInfo OfflineMediaFromJSON(const nlohmann::json& in);

nlohmann::json ClipLoggingToJSON(const ClipLogging& logging);
ClipLogging ClipLoggingFromJSON(const nlohmann::json& in);

}  // namespace BE::model
