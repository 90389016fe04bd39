/*
 * Turns offline media and clip logging into JSON objects and back, with a writer and a reader for
 * each that must agree on member names. Ticks become integers, UTF-16 text becomes UTF-8, small
 * byte arrays become arrays of numbers, and binary data becomes encoded text. The readers build a
 * new value and report a malformed member by throwing, so the caller gets a whole value or none.
 * Stream order and channel order are kept, since they are stored only as positions in the arrays.
 */
#include "be/model/OfflineMediaJSON.h"

#include <stdexcept>
#include <string>

#include "be/model/FileFields.h"
#include "qelcore/BinaryEncoding.h"

namespace BE::model {
namespace {

using nlohmann::json;
using qelcore::string::UTF16to8;
using qelcore::string::UTF8to16;

// The library stores a vector of bytes as an array of numbers, not as its binary type, so the
// bytes 1 and 255 are written as [1,255] and ArrayFromJSON can read them back as an ordinary
// array.
template <size_t N>
json BytesToJSON(const std::array<uint8_t, N>& bytes) {
    return json(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

template <typename T, size_t N>
std::array<T, N> ArrayFromJSON(const json& in, const char* key) {
    const json& array = in.at(key);
    // The length must match exactly: a shorter array would leave zeros in `out` and a longer one
    // would lose its tail. "colorSpace" with two numbers is refused, for example, because its
    // reader asks for three.
    if (!array.is_array() || array.size() != N) throw std::runtime_error("offline media: array of the wrong size");
    std::array<T, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = IntegerOf<T>(array.at(i), key);
    return out;
}

std::string Encode(const MF::BinaryData& data) {
    std::string text;
    qelcore::utility::EncodeBinaryDataToUTF8String(data, text);
    return text;
}

// A member that is no string throws the library's exception from get(), and text that does not
// decode throws std::runtime_error, the two kinds the header promises.
MF::BinaryData Decode(const json& in) {
    MF::BinaryData data;
    if (!qelcore::utility::DecodeBinaryDataFromUTF8String(in.get<std::string>(), data))
        throw std::runtime_error("offline media: bad binary data");
    return data;
}

// Numbers are read checked: a fraction or a value outside its field is refused, never cast.
TickTime TicksOf(const json& in, const char* key) { return TickTime(Integer<int64_t>(in, key)); }

// Only the label of each channel is written, in channel order; the reader rebuilds each entry from
// that one number.
json LayoutJSON(const qelmediatypes::AudioChannelLayout& layout) {
    json out = json::array();
    for (const auto& c : layout) out.push_back(c.label);
    return out;
}

}  // namespace

json OfflineMediaToJSON(const MediaFactory::OfflineMediaInfo& info) {
    // The three arrays are created here even when nothing follows, because the reader fetches them
    // with at(), which throws for an absent member.
    json out{{"path", UTF16to8(info.path)},
             {"identifier", info.identifier.AsString()},
             {"name", UTF16to8(info.name)},
             {"duration", info.duration.GetTicks()},
             {"flag", info.flag},
             {"video", json::array()},
             {"audio", json::array()},
             {"extraData", json::array()},
             {"privateData", Encode(info.privateData)},
             {"loggingText", UTF16to8(info.loggingText)},
             {"extraText", UTF16to8(info.extraText)}};
    for (const auto& v : info.videoStreams) {
        // A list whose entries are all pairs headed by a string becomes an object. "par" and
        // "colorSpace" hold only numbers and so become arrays: a ratio of 4 to 3 is written as
        // [4,3].
        out["video"].push_back(
            {{"frameDuration", v.frameDuration.GetTicks()},
             {"duration", v.duration.GetTicks()},
             {"leadingBytes", BytesToJSON(v.leadingBytes)},
             {"fourCC", v.fourCC},
             {"frameRect", v.frameRect},
             {"par", {v.pixelAspectRatio.GetNumerator(), v.pixelAspectRatio.GetDenominator()}},
             {"value", v.value},
             {"colorSpace", {v.colorSpace.primaries, v.colorSpace.transfer, v.colorSpace.matrix}},
             {"trailingBytes", BytesToJSON(v.trailingBytes)},
             {"lastTime", v.lastTime.GetTicks()}});
    }
    for (const auto& a : info.audioStreams) {
        out["audio"].push_back({{"sampleDuration", a.sampleDuration},
                                {"duration", a.duration.GetTicks()},
                                {"channelType", a.channelType},
                                {"layout", LayoutJSON(a.layout)},
                                {"sampleFormat", a.sampleFormat},
                                {"value", a.value}});
    }
    for (const auto& d : info.extraData) out["extraData"].push_back(Encode(d));
    return out;
}

MediaFactory::OfflineMediaInfo OfflineMediaFromJSON(const json& in) {
    MediaFactory::OfflineMediaInfo info;
    info.path = UTF8to16(in.at("path").get<std::string>());
    const auto guid = qelcore::utility::Guid::Parse(in.at("identifier").get<std::string>());
    // The parse result is tested before it is dereferenced below; text that is no identifier ends
    // the read.
    if (!guid) throw std::runtime_error("offline media: bad identifier");
    info.identifier = *guid;
    info.name = UTF8to16(in.at("name").get<std::string>());
    info.duration = TicksOf(in, "duration");
    info.flag = in.at("flag").get<bool>();
    for (const auto& v : in.at("video")) {
        MediaFactory::OfflineMediaInfo::VideoStreamInfo s;
        s.frameDuration = TicksOf(v, "frameDuration");
        s.duration = TicksOf(v, "duration");
        s.leadingBytes = ArrayFromJSON<uint8_t, 2>(v, "leadingBytes");
        s.fourCC = Integer<uint32_t>(v, "fourCC");
        s.frameRect = ArrayFromJSON<int32_t, 4>(v, "frameRect");
        const auto par = ArrayFromJSON<uint32_t, 2>(v, "par");
        // The positions are those the writer used: the numerator first, then the denominator.
        s.pixelAspectRatio = qelmediatypes::PixelAspectRatio(par[0], par[1]);
        s.value = Integer<int32_t>(v, "value");
        const auto cs = ArrayFromJSON<int32_t, 3>(v, "colorSpace");
        s.colorSpace = {cs[0], cs[1], cs[2]};
        s.trailingBytes = ArrayFromJSON<uint8_t, 3>(v, "trailingBytes");
        s.lastTime = TicksOf(v, "lastTime");
        info.videoStreams.push_back(s);
    }
    for (const auto& a : in.at("audio")) {
        MediaFactory::OfflineMediaInfo::AudioStreamInfo s;
        s.sampleDuration = Integer<int64_t>(a, "sampleDuration");
        s.duration = TicksOf(a, "duration");
        s.channelType = Integer<uint32_t>(a, "channelType");
        for (const auto& label : a.at("layout")) s.layout.push_back({IntegerOf<uint32_t>(label, "layout")});
        s.sampleFormat = Integer<int32_t>(a, "sampleFormat");
        s.value = Integer<int32_t>(a, "value");
        info.audioStreams.push_back(std::move(s));
    }
    for (const auto& d : in.at("extraData")) info.extraData.push_back(Decode(d));
    info.privateData = Decode(in.at("privateData"));
    info.loggingText = UTF8to16(in.at("loggingText").get<std::string>());
    info.extraText = UTF8to16(in.at("extraText").get<std::string>());
    return info;
}

json ClipLoggingToJSON(const ClipLogging& logging) {
    return {{"name", UTF16to8(logging.name)},
            {"description", UTF16to8(logging.description)},
            {"mediaKind", logging.mediaKind},
            {"timeBase", logging.timeBase.GetTicks()}};
}

ClipLogging ClipLoggingFromJSON(const json& in) {
    // The values are given by position, so they must follow the order of the fields in
    // ClipLogging. The name and the description have the same type, and swapping them would raise
    // no error.
    return {UTF8to16(in.at("name").get<std::string>()), UTF8to16(in.at("description").get<std::string>()),
            Integer<int32_t>(in, "mediaKind"), TicksOf(in, "timeBase")};
}

}  // namespace BE::model
