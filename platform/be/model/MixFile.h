#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "be/model/MixModel.h"
#include "be/model/SequenceModel.h"

// The mix in the project file: panners (class and parameters), a track's output routing,
// mode, on/off states, switch and panner, and a send's target and panner.
namespace BE::model {

nlohmann::json PannerToJSON(const PannerImpl& panner);
/// Makes `panner` the one of `in`; its parameters belong to `project`.
void PannerFromJSON(const nlohmann::json& in, PannerImpl& panner, const std::shared_ptr<ProjectImpl>& project);

/// Adds the track's routing and panner under "mix" (audio tracks only).
void WriteTrackMix(const TrackImpl& track, nlohmann::json& out);
/// Reads them back when present (files from before tracks kept them have none).
void ReadTrackMix(const nlohmann::json& in, TrackImpl& track, const std::shared_ptr<ProjectImpl>& project);

/// A send's extras under "send"; nothing for other components.
void WriteSendExtras(const ComponentImpl& component, nlohmann::json& out);
/// A new send when `in` holds a send's extras (its own default parameters dropped, for the
/// file's), else null.
std::shared_ptr<SendComponentImpl> SendFromJSON(const nlohmann::json& in, const std::shared_ptr<ProjectImpl>& project);

}  // namespace BE::model
