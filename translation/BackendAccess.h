#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <tbs/project/ZQTProject.h>

#include "be/Action.h"
#include "be/Messages.h"
#include "be/Properties.h"
#include "be/Sequence.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/Messaging.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// How translation talks to the back end: actions on the main thread, typed properties,
// host strings, and the small conversions between the session's and the back end's forms.
namespace tbs::project {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using PropertyKey = qelcore::utility::ImmutableString;

/// How long a caller on another thread waits for the main thread to run its action.
inline constexpr std::chrono::seconds kExecuteActionWaitLimit{86400};

/// Runs the action on its executor on the main thread under the back end's upgrade lock:
/// directly when called there, else posted and waited for (at most kExecuteActionWaitLimit).
/// 0 done, 1 failed (also: the post was refused, or the wait ran out; a call that runs after
/// the caller gave up does nothing), 2 action or executor missing.
int ExecuteAction(const InterfaceRef<BE::IAction>& action, const InterfaceRef<BE::IExecutor>& executor);

/// State shared by a waiting caller and the call it posted.
struct PostedActionState;

/// The body that runs the action on the main thread; `state` is empty when called directly.
/// Answers whether the executor succeeded.
bool ExecuteActionOnMainThread(InterfaceRef<BE::IAction> action, InterfaceRef<BE::IExecutor> executor,
                               const std::shared_ptr<PostedActionState>& state);

// Typed reads: true when the property exists; the value changes only then. A type-code
// mismatch raises BE::exSerializeableTypeMismatch.
bool GetIntProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, int& value);
bool GetUIntProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, unsigned int& value);
bool GetUtf8StringProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, std::string& value);
bool GetStringProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, UTF16String& value);
bool GetTickTimeProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, qelmediatypes::TickTime& value);
bool GetBoolProperty(const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key, bool& value);
bool GetIntProperty(BE::IProperties* properties, const PropertyKey& key, int& value);
bool GetUIntProperty(BE::IProperties* properties, const PropertyKey& key, unsigned int& value);
/// The UTF-8 text read on a bare store (the store is prepared first).
bool ReadStringProperty(BE::IProperties* properties, const PropertyKey& key, std::string& value);
bool GetStringProperty(BE::IProperties* properties, const PropertyKey& key, UTF16String& value);
bool GetTickTimeProperty(BE::IProperties* properties, const PropertyKey& key, qelmediatypes::TickTime& value);

/// Runs a typed read for an exported call: a key holding a value of another type reads as
/// absent (false, value untouched) instead of raising BE::exSerializeableTypeMismatch.
template <typename Read>
bool ReadOfOwnType(Read&& read) {
    try {
        return read();
    } catch (const BE::exSerializeableTypeMismatch&) {
        return false;
    }
}

/// The object's action that sets `key` to the UTF-8 text `value` (type code 11), `flag`
/// passed through; not run here. Empty for null `actions`.
InterfaceRef<BE::IAction> CreateSetStringPropertyAction(BE::IPropertyActions* actions, const PropertyKey& key,
                                                        const std::string& value, bool flag);

/// The setter's answer.
int32_t SetTickTimeProperty(BE::IProperties* properties, const PropertyKey& key, qelmediatypes::TickTime time, bool flag);

/// Checked write of a property of a back-end object: when the key is read-only nothing is
/// written and BE::OverrideReadOnlyPropertyWarningMessage is broadcast asynchronously on the
/// store's station. The text and time forms write nothing for an empty value (an empty text,
/// 0 ticks, an unset time): an absent property reads back as that value. The value form writes
/// every value. Answers whether the value was written. `writeFlag` is handed to the store as
/// given.
bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          const BE::SerializeableValueBase& value, uint32_t writeFlag = 1);
bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          const UTF16String& text);
bool WriteCheckedProperty(const InterfaceRef<qelcore::classref::UnknownBase>& object, const PropertyKey& key,
                          qelmediatypes::TickTime time);
/// Same, for a reference to any interface of the object.
template <typename I>
    requires(!std::is_same_v<I, qelcore::classref::UnknownBase>)
bool WriteCheckedProperty(const InterfaceRef<I>& object, const PropertyKey& key, const auto& value) {
    auto copy = object;
    return WriteCheckedProperty(InterfaceRef<qelcore::classref::UnknownBase>::FromObject(std::move(copy)), key, value);
}
template <typename I>
    requires(!std::is_same_v<I, qelcore::classref::UnknownBase>)
bool WriteCheckedProperty(const InterfaceRef<I>& object, const PropertyKey& key, const BE::SerializeableValueBase& value,
                          uint32_t writeFlag) {
    auto copy = object;
    return WriteCheckedProperty(InterfaceRef<qelcore::classref::UnknownBase>::FromObject(std::move(copy)), key, value,
                                writeFlag);
}

/// The text of a host string (empty for null or no data).
UTF16String ToWString(const tbsdk::InterfacePtr<tbses::IQueryString>& text);
/// One frame of numerator/denominator frames per second; unset when either is 0.
qelmediatypes::TickTime RatioToTickTime(int64_t numerator, int64_t denominator);
/// Mono, stereo, 5.1 or an unmapped layout of `count` channels.
qelmediatypes::AudioChannelLayout CreateChannelLayoutForChannelCount(uint32_t count);
/// The list's codes with unknown ones as 0; releases the one use the caller holds of `list`.
std::vector<uint32_t> GetChannelCodes(tbses::IQueryChannelList* list);

int PermuteEnumForward(const uint32_t& value);
int PermuteEnumBackward(const uint32_t& value);
/// The session's field order as a qelmediatypes::FieldType (-1 when unknown).
int ToFieldType(uint32_t fieldOrder);

/// The content behind a clip track item; false (content untouched) when there is none.
bool GetTrackItemContent(const InterfaceRef<BE::ITrackItem>& item, InterfaceRef<BE::IContent>& content);
/// The media behind a clip track item.
bool GetTrackItemMedia(const InterfaceRef<BE::ITrackItem>& item, InterfaceRef<BE::IMedia>& media);

}  // namespace tbs::project
