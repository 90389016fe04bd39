/*
 * Writes a parameter's values, a component's extra fields and a clip's time remapping into a JSON
 * object the caller has begun, and reads them back into objects the caller has made. Floats travel
 * as their bit patterns and byte blocks as hex text, so nothing is rounded on the way. The stored
 * value type decides which of a parameter's two values and key lists is used. CheckParamLayout
 * works on a component already read: it compares the parameter types with those its kind demands.
 */
#include "be/model/ParamFile.h"

#include "be/AudioMixing.h"
#include "be/model/FileFields.h"
#include "be/model/MixModel.h"
#include "qelcore/StringConversion.h"

#include <algorithm>
#include <bit>
#include <vector>
#include <stdexcept>
#include <string>

namespace BE::model {
namespace {

using nlohmann::json;

// Each byte gives two lower-case digits, the high half first: 58 has the halves 3 and 10 and
// becomes "3a".
std::string BytesToHex(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 15]);
    }
    return text;
}

// Capitals are accepted too, although BytesToHex writes only small letters. Other characters,
// spaces included, fail with a message that holds `what`.
int HexDigit(char c, const char* what) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail(std::string("bad ") + what);
}

std::vector<uint8_t> BytesFromHex(const std::string& text, const char* what) {
    // An odd length is refused before it is halved, as the last digit would otherwise be dropped
    // without notice.
    if (text.size() % 2 != 0) Fail(std::string("bad ") + what);
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(HexDigit(text[2 * i], what) << 4 | HexDigit(text[2 * i + 1], what));
    return bytes;
}

std::string BlockToHex(const MF::KeyframeBase::Block& block) { return BytesToHex(block.data(), block.size()); }

MF::KeyframeBase::Block BlockFromHex(const std::string& text) {
    // The length is checked first because the copy below has no bound of its own: 32 digits give
    // the 16 bytes it writes into the block.
    if (text.size() != 32) Fail("bad keyframe block");
    const auto bytes = BytesFromHex(text, "keyframe block");
    MF::KeyframeBase::Block block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// Floats go by their bits: NaN, infinities and negative zero survive exactly.
json ValueToJSON(float value) { return std::bit_cast<uint32_t>(value); }
json ValueToJSON(bool value) { return value; }
// The type of the target picks the overload, which lets KeysFromJSON and ReadParamValues make the
// same call for both types. A float arrives as a 32-bit integer: 1065353216 is read as 1.0.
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
        // Keys must not go back in time, but equal times are allowed: 10, 10, 20 is read and 10,
        // 20, 15 is refused.
        if (!keys.empty() && key.time < keys.back().time) Fail("keyframes out of time order");
        keys.push_back(key);
    }
    return keys;
}

const char* TypeName(int32_t type) { return type == kTypeCode_Bool ? "bool" : "float"; }

/// The type the layout gives parameter `index`, or 0 where it leaves the type open.
int32_t LaidOutType(const ComponentImpl& component, size_t index) {
    // The panner is tested first because its parameter 0 is a float, where the rule at the end
    // would ask for a bool.
    if (dynamic_cast<const PannerImpl*>(&component)) return kTypeCode_Float;
    const bool switchedLevel = dynamic_cast<const SendComponentImpl*>(&component) ||
                               component.matchName == qelcore::utility::ImmutableString::Create(kTrackFaderMatchName);
    // Sends and the track fader share one layout: index 0 is the level, index 1 the switch, and
    // from index 2 on the type is left open.
    if (switchedLevel) return index == 0 ? int32_t(kTypeCode_Float) : index == 1 ? int32_t(kTypeCode_Bool) : 0;
    return index == 0 ? kTypeCode_Bool : kTypeCode_Float;
}

}  // namespace

void CheckParamLayout(const ComponentImpl& component, bool own, uint64_t id) {
    if (own) return;
    for (size_t i = 0; i < component.params.size(); ++i) {
        const int32_t wanted = LaidOutType(component, i), type = component.params[i]->valueType;
        // A wanted type of 0 accepts whatever is there. The first parameter that does not fit ends
        // the check, so the message names the lowest such index.
        if (wanted == 0 || type == wanted) continue;
        const std::string name = qelcore::string::UTF16to8(component.displayName);
        // A panner is named by its match name, as its id is passed as 0; other components are
        // named by display name and node id.
        Fail((dynamic_cast<const PannerImpl*>(&component) ? "panner \"" + component.matchName.ToString() + "\""
                                                          : "component \"" + name + "\" (node " + std::to_string(id) + ")") +
             ": parameter " + std::to_string(i) + " is a " + TypeName(type) + " where its layout has a " +
             TypeName(wanted));
    }
}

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
    // The type is read before anything else because it selects the fields to fill. A code that is
    // neither bool nor float is refused rather than read as one of them.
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

void WriteComponentExtras(const ComponentImpl& component, json& out) {
    json ids = json::array();
    for (const auto& id : component.ids) ids.push_back(id.ToString());
    out["ids"] = ids;
    // The presence of "configFlags" itself records that there is an audio configuration, so flags
    // of 0 stay distinct from no configuration at all.
    if (component.hasAudioConfig) out["configFlags"] = component.configFlags;
    if (const auto& filter = component.filter) {
        json disabled = json::array();
        for (uint32_t channel : filter->disabledChannels) disabled.push_back(channel);
        // One call supplies both data() and size(), so the pointer and the length belong to the
        // same bytes.
        const auto state = filter->GetState();
        out["filter"] = {{"matchName", filter->matchName.ToString()}, {"intrinsic", filter->intrinsic},
                         {"carriedOver", filter->carriedOver}, {"disabledChannels", disabled},
                         {"state", BytesToHex(state.data(), state.size())}, {"text", filter->text}};
    }
}

void ReadComponentExtras(const json& in, ComponentImpl& component) {
    if (in.contains("ids"))
        for (const auto& id : Array(in, "ids")) {
            // The explicit test gives a message about component ids in place of the library's
            // general type error.
            if (!id.is_string()) Fail("a component id is not a text");
            component.ids.emplace_back(id.get<std::string>());
        }
    if (in.contains("configFlags")) {
        component.hasAudioConfig = true;
        component.configFlags = Integer<uint32_t>(in, "configFlags");
    }
    if (in.contains("filter")) {
        const json& f = Member(in, "filter");
        auto filter = qelcore::classref::MakeObject<AudioFilterImpl>();
        filter->matchName = qelcore::utility::ImmutableString(Text(f, "matchName"));
        filter->intrinsic = Integer<int32_t>(f, "intrinsic");
        filter->carriedOver = Flag(f, "carriedOver");
        for (const auto& channel : Array(f, "disabledChannels")) filter->disabledChannels.insert(IntegerOf<uint32_t>(channel, "channel"));
        // Files from before filters kept their state and text have neither.
        if (f.contains("state")) filter->SetState(BytesFromHex(Text(f, "state"), "filter state"));
        if (f.contains("text")) filter->text = Text(f, "text");
        // The filter is attached only once all its members are read, so a bad member leaves the
        // component without a half-filled one.
        component.filter = filter;
    }
}

void WriteClipExtras(const ClipImpl& clip, json& out) {
    if (clip.timeRemapping) out["timeRemapping"] = {{"plain", clip.timeRemapping->plain}};
}

void ReadClipExtras(const json& in, ClipImpl& clip) {
    if (!in.contains("timeRemapping")) return;
    clip.timeRemapping = qelcore::classref::MakeObject<TimeRemappingImpl>();
    clip.timeRemapping->plain = Flag(Member(in, "timeRemapping"), "plain");
    // The remapping takes its project from the clip, so the clip must have been given its own
    // before this is called, as ClipFromJSON does through LoadNode.
    clip.timeRemapping->SetProjectImpl(clip.GetProjectImpl());
}

}  // namespace BE::model
