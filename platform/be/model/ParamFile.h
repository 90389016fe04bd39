#pragma once

#include <nlohmann/json.hpp>

#include "be/model/SequenceModel.h"

// A parameter's values in the project file: the value type, the static value and every key
// whole (floats by their bit pattern, the opaque fields as hex), so that a saved and opened
// parameter is the one that was saved.
namespace BE::model {

/// Adds "valueType", "value" and "keyframes" to `out`.
void WriteParamValues(const ComponentParamImpl& param, nlohmann::json& out);
/// Reads them back; throws FileError on a bad member.
void ReadParamValues(const nlohmann::json& in, ComponentParamImpl& param);

}  // namespace BE::model
