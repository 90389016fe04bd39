/*
 * Converts synthetic media settings to JSON text and back. Writing stores seven members under
 * fixed keys, with frame rates as raw ticks. Reading parses the text, checks every member for type
 * and range, and replaces the caller's settings only when all of them pass. Both directions share
 * the key constants, so renaming a key makes previously written text unreadable.
 */
#include <tbs/SyntheticMediaPrivateSettings.h>

#include <limits>
#include <optional>

#include "qelcore/Logging.h"
#include "qelcore/Serialization.h"

namespace tbs {
namespace {

namespace json = qelcore::serialization;

constexpr char kIdentifierKey[] = "SyntheticMediaIdentifierKey";
constexpr char kVideoFrameRateKey[] = "VideoFrameRateKey";
constexpr char kAudioFrameRateKey[] = "AudioFrameRateKey";
constexpr char kWidthKey[] = "VideoWidthKey";
constexpr char kHeightKey[] = "VideoHeightKey";
constexpr char kPARNumKey[] = "VideoPARNumKey";
constexpr char kPARDenomKey[] = "VideoPARDenomKey";

/// The parsed value of the text; null for an empty text or a syntax error (logged).
json::JSONValue ParseJSONString(const qelcore::UTF16String& text) {
    if (text.empty()) return nullptr;
    try {
        return json::JSONParse(text);
    } catch (const std::exception& e) {
        qelcore::logging::LogException("`anonymous-namespace'::ParseJSONString", e);
        return nullptr;
    }
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a missing
// member and one that is not a string both end as nullopt.
std::optional<qelcore::UTF16String> ReadJSONString(const json::JSONObject& object, const char* key) {
    const auto value = json::GetVariantInObject(object, key);
    const auto* text = value ? boost::any_cast<std::string>(value.get()) : nullptr;
    if (text == nullptr) return std::nullopt;
    return qelcore::string::UTF8to16(*text);
}

/// An integer member within [minimum, maximum], whether the text held it signed or unsigned.
std::optional<int64_t> ReadJSONInteger(const json::JSONObject& object, const char* key, int64_t minimum,
                                       int64_t maximum) {
    const auto value = json::GetVariantInObject(object, key);
    if (!value) return std::nullopt;
    // any_cast matches the exact held type, hence one attempt for unsigned and one for signed. A
    // member of another type, such as a string, falls through to nullopt.
    if (const auto* u = boost::any_cast<uint64_t>(value.get())) {
        // The upper bound is tested unsigned and first, so a value of 2^63 or more is refused
        // before the cast to int64_t could turn it negative. This relies on maximum not being
        // negative. With the width range of 1 to 2147483647, both 0 and 4294967295 are refused.
        if (*u > uint64_t(maximum) || int64_t(*u) < minimum) return std::nullopt;
        return int64_t(*u);
    }
    if (const auto* s = boost::any_cast<int64_t>(value.get())) {
        if (*s < minimum || *s > maximum) return std::nullopt;
        return *s;
    }
    return std::nullopt;
}

json::JSONValue MakeJSONString(const qelcore::UTF16String& text) {
    return std::make_shared<boost::any>(qelcore::string::UTF16to8(text));
}

json::JSONValue MakeJSONInt64(int64_t value) {
    // The framework's values hold integers from 0 as unsigned.
    return value < 0 ? std::make_shared<boost::any>(value) : std::make_shared<boost::any>(uint64_t(value));
}

json::JSONValue MakeJSONUnsigned(uint32_t value) { return std::make_shared<boost::any>(uint64_t(value)); }

}  // namespace

SyntheticMediaPrivateSettings::SyntheticMediaPrivateSettings() = default;
SyntheticMediaPrivateSettings::SyntheticMediaPrivateSettings(const SyntheticMediaPrivateSettings& other) = default;
// Clears the source's identifier explicitly, as a moved-from string is otherwise left in an
// unspecified state. The other fields are plain copies and keep their values in the source.
SyntheticMediaPrivateSettings::SyntheticMediaPrivateSettings(SyntheticMediaPrivateSettings&& other) noexcept
    : identifier(std::move(other.identifier)), videoFrameRate(other.videoFrameRate),
      audioFrameRate(other.audioFrameRate), width(other.width), height(other.height),
      pixelAspectRatio(other.pixelAspectRatio) {
    other.identifier.clear();
}
SyntheticMediaPrivateSettings& SyntheticMediaPrivateSettings::operator=(const SyntheticMediaPrivateSettings& other) =
    default;
SyntheticMediaPrivateSettings& SyntheticMediaPrivateSettings::operator=(SyntheticMediaPrivateSettings&& other) noexcept =
    default;
SyntheticMediaPrivateSettings::~SyntheticMediaPrivateSettings() = default;

qelcore::UTF16String SyntheticMediaPrivateSettings::ToJSON(const SyntheticMediaPrivateSettings& settings) {
    json::JSONObject object;
    json::AddToObject(object, kIdentifierKey, MakeJSONString(settings.identifier), false);
    json::AddToObject(object, kVideoFrameRateKey, MakeJSONInt64(settings.videoFrameRate.GetTicks()), false);
    json::AddToObject(object, kAudioFrameRateKey, MakeJSONInt64(settings.audioFrameRate.GetTicks()), false);
    // A negative size wraps here: -1 is written as 4294967295, which FromJSON refuses as above the
    // int32_t maximum.
    json::AddToObject(object, kWidthKey, MakeJSONUnsigned(uint32_t(settings.width)), false);
    json::AddToObject(object, kHeightKey, MakeJSONUnsigned(uint32_t(settings.height)), false);
    json::AddToObject(object, kPARNumKey, MakeJSONUnsigned(settings.pixelAspectRatio.GetNumerator()), false);
    json::AddToObject(object, kPARDenomKey, MakeJSONUnsigned(settings.pixelAspectRatio.GetDenominator()), false);
    return json::GetJSONString(boost::any(object), true);
}

// Returns false and leaves settings unchanged when the text does not parse, its top level is not
// an object, or any of the seven members is missing, of the wrong type or out of range. Other
// members are ignored.
bool SyntheticMediaPrivateSettings::FromJSON(const qelcore::UTF16String& text, SyntheticMediaPrivateSettings& settings) {
    const auto parsed = ParseJSONString(text);
    const auto* object = parsed ? boost::any_cast<json::JSONObject>(parsed.get()) : nullptr;
    if (object == nullptr) return false;

    constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();
    const auto identifier = ReadJSONString(*object, kIdentifierKey);
    // Rates may be 0, but sizes and both aspect ratio parts start at 1, which rules out a zero
    // denominator. The aspect ratio parts may use the full uint32_t range, while width and height
    // must fit an int32_t.
    const auto videoRate = ReadJSONInteger(*object, kVideoFrameRateKey, 0, kInt64Max);
    const auto audioRate = ReadJSONInteger(*object, kAudioFrameRateKey, 0, kInt64Max);
    const auto width = ReadJSONInteger(*object, kWidthKey, 1, kInt32Max);
    const auto height = ReadJSONInteger(*object, kHeightKey, 1, kInt32Max);
    const auto parNum = ReadJSONInteger(*object, kPARNumKey, 1, kUInt32Max);
    const auto parDen = ReadJSONInteger(*object, kPARDenomKey, 1, kUInt32Max);
    if (!identifier || !videoRate || !audioRate || !width || !height || !parNum || !parDen) return false;

    // A rate of 0 is the unset rate.
    auto rate = [](int64_t ticks) { return qelmediatypes::FrameRate(ticks == 0 ? kInt64Max : ticks); };
    // Filled as a local and moved over at the end, so the caller never sees a half-read mix of old
    // and new values.
    SyntheticMediaPrivateSettings read;
    read.identifier = *identifier;
    read.videoFrameRate = rate(*videoRate);
    read.audioFrameRate = rate(*audioRate);
    read.width = int32_t(*width);
    read.height = int32_t(*height);
    read.pixelAspectRatio = qelmediatypes::PixelAspectRatio(uint32_t(*parNum), uint32_t(*parDen));
    settings = std::move(read);
    return true;
}

// Checks only that the text parses, not that it holds settings: "{}" is well-formed JSON, yet
// FromJSON refuses it for its missing members. Empty text is not valid.
bool SyntheticMediaPrivateSettings::IsValidSerializedJSONS(const qelcore::UTF16String& text) {
    return ParseJSONString(text) != nullptr;
}

}  // namespace tbs
