/*
 * Turns JSON text into the framework's shared `boost::any` values and back, with nlohmann::json as
 * the step in between. Reading goes from UTF-16 to UTF-8, through the parser, then through
 * FromJson, which copies the tree recursively. Writing takes the way back through ToJson and a
 * dump to text. The object helpers work on the resulting maps directly and never touch the parser.
 */
#include "qelcore/Serialization.h"

#include <nlohmann/json.hpp>

namespace qelcore::serialization {
namespace {

using nlohmann::json;

constexpr int kMaxDepth = 256;

// Recurses once per nesting level, so its stack use is bounded by the depth limit that JSONParse
// applies beforehand.
JSONValue FromJson(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return std::make_shared<boost::any>();
        case json::value_t::boolean: return std::make_shared<boost::any>(j.get<bool>());
        case json::value_t::number_integer: {
            const int64_t v = j.get<int64_t>();
            // The sign decides the stored type: -5 stays int64_t, while a signed zero is stored as
            // uint64_t, so readers find integers from 0 up under one type.
            return v < 0 ? std::make_shared<boost::any>(v) : std::make_shared<boost::any>(uint64_t(v));
        }
        case json::value_t::number_unsigned: return std::make_shared<boost::any>(j.get<uint64_t>());
        case json::value_t::number_float: return std::make_shared<boost::any>(j.get<double>());
        case json::value_t::string: return std::make_shared<boost::any>(j.get<std::string>());
        case json::value_t::array: {
            JSONArray array;
            for (const auto& item : j) array.push_back(FromJson(item));
            return std::make_shared<boost::any>(std::move(array));
        }
        case json::value_t::object: {
            JSONObject object;
            for (auto it = j.begin(); it != j.end(); ++it) object[it.key()] = FromJson(it.value());
            return std::make_shared<boost::any>(std::move(object));
        }
        default: return std::make_shared<boost::any>();
    }
}

// The pointer form of any_cast answers null on a mismatch instead of throwing, and it matches the
// exact type: a plain int or a float fits no branch and ends up as null.
json ToJson(const boost::any& value) {
    if (const auto* v = boost::any_cast<bool>(&value)) return *v;
    if (const auto* v = boost::any_cast<int64_t>(&value)) return *v;
    if (const auto* v = boost::any_cast<uint64_t>(&value)) return *v;
    if (const auto* v = boost::any_cast<double>(&value)) return *v;
    if (const auto* v = boost::any_cast<std::string>(&value)) return *v;
    if (const auto* v = boost::any_cast<JSONArray>(&value)) {
        json array = json::array();
        // A null pointer is written as JSON null, the same as an empty any.
        for (const auto& item : *v) array.push_back(item ? ToJson(*item) : json());
        return array;
    }
    if (const auto* v = boost::any_cast<JSONObject>(&value)) {
        json object = json::object();
        for (const auto& [key, item] : *v) object[key] = item ? ToJson(*item) : json();
        return object;
    }
    return nullptr;
}

}  // namespace

JSONValue JSONParse(const UTF16String& text) {
    const std::string utf8 = string::UTF16to8(text);
    bool tooDeep = false;
    json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        // Answering false makes the parser discard the value but raises no error, which is why the
        // flag is checked again after parsing; without that check, text that is too deep would
        // come back silently altered.
        return !tooDeep;
    };
    json parsed;
    try {
        parsed = json::parse(utf8, limitDepth);
    } catch (const json::exception& e) {
        throw JSONParseError(e.what());
    }
    if (tooDeep) throw JSONParseError("JSON nested deeper than 256 levels");
    return FromJson(parsed);
}

bool AddToObject(JSONObject& object, const std::string& key, JSONValue value, bool replaceExisting) {
    // Passes a copy of the pointer, so `value` is still there to be moved in when an existing
    // member is replaced.
    auto [it, inserted] = object.try_emplace(key, value);
    if (!inserted && replaceExisting) it->second = std::move(value);
    return inserted || replaceExisting;
}

UTF16String GetJSONString(const boost::any& value, bool pretty) {
    // Invalid UTF-8 in a string is replaced rather than failing the whole text.
    return string::UTF8to16(ToJson(value).dump(pretty ? 4 : -1, ' ', false, json::error_handler_t::replace));
}

bool ObjectHasProperty(const JSONObject& object, const std::string& key) { return object.count(key) != 0; }

JSONValue GetVariantInObject(const JSONObject& object, const std::string& key) {
    auto it = object.find(key);
    // A parsed JSON null is a non-null pointer to an empty any, so it can be told apart from a
    // missing key.
    return it == object.end() ? nullptr : it->second;
}

}  // namespace qelcore::serialization
