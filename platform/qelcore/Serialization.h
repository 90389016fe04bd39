#pragma once

#include <boost/any.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qelcore/StringConversion.h"

// The framework's JSON values: a parsed value is a boost::any held by shared pointer. It holds
// one of: an empty any (null), bool, int64_t (negative integers only), uint64_t (integers from
// 0), double, std::string (UTF-8), JSONObject or JSONArray. Nothing converts silently between
// them: a reader gets the type the text had.
namespace qelcore::serialization {

using JSONValue = std::shared_ptr<boost::any>;
/// Members by UTF-8 key, ordered by key (the order of the written text).
using JSONObject = std::map<std::string, JSONValue>;
using JSONArray = std::vector<JSONValue>;

/// Thrown by JSONParse for text that is not JSON.
class JSONParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses the text (any JSON value, nested at most 256 deep); throws JSONParseError.
JSONValue JSONParse(const UTF16String& text);

/// Adds a member. An existing member of that key is replaced only when `replaceExisting`;
/// answers whether the object now holds `value` under `key`.
bool AddToObject(JSONObject& object, const std::string& key, JSONValue value, bool replaceExisting);

/// The value as JSON text; `pretty` indents nested values by four spaces per level. A value of
/// a type outside the list above is written as null.
UTF16String GetJSONString(const boost::any& value, bool pretty);
inline UTF16String GetJSONString(const JSONValue& value, bool pretty) {
    return GetJSONString(value ? *value : boost::any(), pretty);
}

bool ObjectHasProperty(const JSONObject& object, const std::string& key);

/// Conversion of a framework type to and from its JSON value; specialised beside each type
/// that has a JSON form.
template <typename T>
struct JSONConvert;
/// The member's value; null when the object has no such member.
JSONValue GetVariantInObject(const JSONObject& object, const std::string& key);

}  // namespace qelcore::serialization
