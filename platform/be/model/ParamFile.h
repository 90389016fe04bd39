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
/// A clip's time remapping.
void WriteClipExtras(const ClipImpl& clip, nlohmann::json& out);
void ReadClipExtras(const nlohmann::json& in, ClipImpl& clip);

}  // namespace BE::model
