#include "be/model/ParamFile.h"

#include "be/model/FileFields.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace BE::model {
namespace {

using nlohmann::json;

std::string BlockToHex(const MF::KeyframeBase::Block& block) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : block) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail("bad keyframe block");
}

MF::KeyframeBase::Block BlockFromHex(const std::string& text) {
    if (text.size() != 32) Fail("bad keyframe block");
    MF::KeyframeBase::Block block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    return block;
}

// Floats go by their bits: NaN, infinities and negative zero survive exactly.
json ValueToJSON(float value) { return std::bit_cast<uint32_t>(value); }
json ValueToJSON(bool value) { return value; }
void ValueFromJSON(const json& in, float& value) { value = std::bit_cast<float>(Integer<uint32_t>(in, "value")); }
void ValueFromJSON(const json& in, bool& value) { value = Flag(in, "value"); }

template <typename T>
json KeysToJSON(const std::vector<MF::Keyframe<T>>& keys) {
    json out = json::array();
    for (const auto& k : keys)
        out.push_back({{"time", k.time.GetTicks()}, {"interpolation", k.interpolation}, {"second", k.secondField},
                       {"firstBlock", BlockToHex(k.firstBlock)}, {"secondBlock", BlockToHex(k.secondBlock)},
                       {"value", ValueToJSON(k.value)}});
    return out;
}

template <typename T>
std::vector<MF::Keyframe<T>> KeysFromJSON(const json& in) {
    std::vector<MF::Keyframe<T>> keys;
    for (const auto& k : in) {
        MF::Keyframe<T> key;
        key.time = Ticks(k, "time");
        key.interpolation = Integer<uint32_t>(k, "interpolation");
        key.secondField = Integer<uint32_t>(k, "second");
        key.firstBlock = BlockFromHex(Text(k, "firstBlock"));
        key.secondBlock = BlockFromHex(Text(k, "secondBlock"));
        ValueFromJSON(k, key.value);
        if (!keys.empty() && key.time < keys.back().time) Fail("keyframes out of time order");
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

void WriteParamValues(const ComponentParamImpl& param, json& out) {
    out["valueType"] = param.valueType;
    if (param.valueType == kTypeCode_Bool) {
        out["value"] = ValueToJSON(param.boolValue);
        out["keyframes"] = KeysToJSON(param.boolKeys);
    } else {
        out["value"] = ValueToJSON(param.floatValue);
        out["keyframes"] = KeysToJSON(param.floatKeys);
    }
}

void ReadParamValues(const json& in, ComponentParamImpl& param) {
    param.valueType = Integer<int32_t>(in, "valueType");
    if (param.valueType == kTypeCode_Bool) {
        ValueFromJSON(in, param.boolValue);
        param.boolKeys = KeysFromJSON<bool>(Array(in, "keyframes"));
    } else if (param.valueType == kTypeCode_Float) {
        ValueFromJSON(in, param.floatValue);
        param.floatKeys = KeysFromJSON<float>(Array(in, "keyframes"));
    } else {
        Fail("bad parameter value type");
    }
}

}  // namespace BE::model
