#include "be/model/FileFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace BE::model {

using nlohmann::json;

namespace {
std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }
}  // namespace

void Fail(const std::string& text) { throw FileError(text); }

const json& Member(const json& in, const char* key) {
    if (!in.is_object()) Fail("an object was expected where " + Quoted(key) + " is read");
    auto it = in.find(key);
    if (it == in.end()) Fail("member " + Quoted(key) + " is missing");
    return *it;
}

const json& Array(const json& in, const char* key) {
    const json& value = Member(in, key);
    if (!value.is_array()) Fail(Quoted(key) + " is not an array");
    return value;
}

double Real(const json& in, const char* key) {
    const json& value = Member(in, key);
    if (!value.is_number()) Fail(Quoted(key) + " is not a number");
    return value.get<double>();
}

float Single(const json& in, const char* key) {
    const double value = Real(in, key);
    // Through the double's shortest text, which is the text the file holds: "1.4" gives the
    // float nearest 1.4, never a float rounded twice (text to double to float), and the
    // shortest text of the largest float, just above it, still reads as that float.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    float single = 0.0f;
    const auto read = std::from_chars(text, written.ptr, single);
    if (read.ec == std::errc() && std::isfinite(single)) return single;
    if (read.ec == std::errc::result_out_of_range && std::abs(value) < 1.0) return static_cast<float>(value);  // below float's range
    Fail(Quoted(key) + " is out of range");
}

json SingleJSON(float value) {
    // The float's shortest text, held as the double nearest it: the JSON writer gives a double
    // its shortest text, which is then this same text.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double number = 0.0;
    std::from_chars(text, written.ptr, number);
    return number;
}

std::string Text(const json& in, const char* key) {
    const json& value = Member(in, key);
    if (!value.is_string()) Fail(Quoted(key) + " is not a string");
    return value.get<std::string>();
}

UTF16String WideText(const json& in, const char* key) { return qelcore::string::UTF8to16(Text(in, key)); }

bool Flag(const json& in, const char* key) {
    const json& value = Member(in, key);
    if (!value.is_boolean()) Fail(Quoted(key) + " is not true or false");
    return value.get<bool>();
}

namespace {
int64_t CheckedTicks(int64_t ticks, const char* key, const std::string& owner, bool mayBeUnset) {
    if (mayBeUnset && ticks == TickTime::kUnsetTicks) return ticks;
    if (ticks <= -kMaxFileTicks || ticks >= kMaxFileTicks)
        Fail((owner.empty() ? "" : owner + ": ") + Quoted(key) + " lies 2^62 ticks or more from 0 (" +
             std::to_string(ticks) + ")");
    return ticks;
}
}  // namespace

TickTime Ticks(const json& in, const char* key, const std::string& owner) {
    return TickTime(CheckedTicks(Integer<int64_t>(in, key), key, owner, false));
}

TickTime TicksOrUnset(const json& in, const char* key, const std::string& owner) {
    return TickTime(CheckedTicks(Integer<int64_t>(in, key), key, owner, true));
}

int64_t TicksToWrite(TickTime time, const char* key, const std::string& owner, bool mayBeUnset) {
    return CheckedTicks(time.GetTicks(), key, owner, mayBeUnset);
}

}  // namespace BE::model
