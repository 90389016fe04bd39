#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "be/Project.h"
#include "be/Sequence.h"

// Checked reads of the project file's members: a member that is missing, of another kind or
// out of its field's range throws FileError with words for the log, never a value cast out
// of range.
namespace BE::model {

/// What is wrong with a file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& text);

const nlohmann::json& Member(const nlohmann::json& in, const char* key);
const nlohmann::json& Array(const nlohmann::json& in, const char* key);

/// `value` (named `what` in the error) as a T: a fraction, or a value outside T's range, is refused.
template <typename T>
T IntegerOf(const nlohmann::json& value, const char* what) {
    if (value.is_number_unsigned()) {
        if (const auto number = value.get<uint64_t>(); std::in_range<T>(number)) return static_cast<T>(number);
    } else if (value.is_number_integer()) {
        if (const auto number = value.get<int64_t>(); std::in_range<T>(number)) return static_cast<T>(number);
    } else {
        Fail(std::string("\"") + what + "\" is not an integer");
    }
    Fail(std::string("\"") + what + "\" is out of range (" + value.dump() + ")");
}

template <typename T>
T Integer(const nlohmann::json& in, const char* key) {
    return IntegerOf<T>(Member(in, key), key);
}

double Real(const nlohmann::json& in, const char* key);
/// A number within float's range.
float Single(const nlohmann::json& in, const char* key);
/// A float as the number of its shortest text, so that Single reads back the same float and a
/// value the file held is written as it was.
nlohmann::json SingleJSON(float value);
std::string Text(const nlohmann::json& in, const char* key);
UTF16String WideText(const nlohmann::json& in, const char* key);
bool Flag(const nlohmann::json& in, const char* key);
/// Times of a file lie less than 2^62 ticks (about 210 days) either side of 0, so that the sum
/// or difference of two never overflows.
inline constexpr int64_t kMaxFileTicks = int64_t(1) << 62;
/// A time within kMaxFileTicks; `owner` (when given) names the object in the error.
TickTime Ticks(const nlohmann::json& in, const char* key, const std::string& owner = {});
/// The same, or the unset time, for fields that may be unset (frame rates).
TickTime TicksOrUnset(const nlohmann::json& in, const char* key, const std::string& owner = {});
/// The ticks of a time to write; throws FileError for a time that Ticks (or, with `mayBeUnset`,
/// TicksOrUnset) refuses, so that no save writes a file the open refuses.
int64_t TicksToWrite(TickTime time, const char* key, const std::string& owner, bool mayBeUnset = false);

}  // namespace BE::model
