#pragma once

#include <nlohmann/json.hpp>

#include "be/model/SequenceModel.h"

// A parameter's values in the project file (and the other component and clip fields that
// translation reads back): the value type, the static value and every key
// whole (floats by their bit pattern, the opaque fields as hex), so that a saved and opened
// parameter is the one that was saved.
namespace BE::model {

/// Adds "valueType", "value" and "keyframes" to `out`.
void WriteParamValues(const ComponentParamImpl& param, nlohmann::json& out);
/// Reads them back; throws FileError on a bad member.
void ReadParamValues(const nlohmann::json& in, ComponentParamImpl& param);

/// What a component carries besides its parameters: its ids, its audio configuration and its
/// filter (match name, intrinsic kind, carried-over switch, disabled channels).
void WriteComponentExtras(const ComponentImpl& component, nlohmann::json& out);
void ReadComponentExtras(const nlohmann::json& in, ComponentImpl& component);
/// Throws FileError naming the component unless its parameter types fit the layout of its
/// kind: a panner's are all float; a fader's and a send's are a float level and a bool switch;
/// every other chain component has a bool bypass and float parameters after it. A track's own
/// component (`own`) has no layout. `id` is the component's id in the file (0 for a panner).
void CheckParamLayout(const ComponentImpl& component, bool own, uint64_t id);
/// A clip's time remapping.
void WriteClipExtras(const ClipImpl& clip, nlohmann::json& out);
void ReadClipExtras(const nlohmann::json& in, ClipImpl& clip);

}  // namespace BE::model
