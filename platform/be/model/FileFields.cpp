#include "be/model/FileFields.h"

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
    if (!(std::abs(value) <= std::numeric_limits<float>::max())) Fail(Quoted(key) + " is out of range");
    return static_cast<float>(value);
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

TickTime Ticks(const json& in, const char* key) { return TickTime(Integer<int64_t>(in, key)); }

}  // namespace BE::model
