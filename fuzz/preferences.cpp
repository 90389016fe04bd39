// The back end's preferences file. Read mode (first byte even): any file is refused, leaving
// the preferences as they were, or read; what is read saves and reads back the same. Write
// mode (odd): preferences set from the input's fields save as a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "FuzzSupport.h"
#include "be/BackendServices.h"
#include "be/Preferences.h"
#include "be/model/Node.h"

namespace {

using qelcore::UTF16String;

// One comparable copy of the state. Optional paths keep a path that was never set distinct from
// one set to empty text, and the defaulted equality compares every field, so a new field joins the
// checks by itself.
struct Snapshot {
    bool firstRun = true;
    std::optional<UTF16String> databasePath;
    bool databaseFlag = false;
    std::optional<UTF16String> filesPath;
    std::map<std::string, std::pair<uint32_t, std::string>> properties;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    const auto preferences = BE::detail::GetPreferences();
    Snapshot s;
    s.firstRun = preferences->IsFirstRun();
    UTF16String path;
    if (preferences->GetMediaCacheDatabasePath(path) >= 0) s.databasePath = path;
    // Read only when a database path exists; otherwise it stays false, so a flag without a path
    // never makes two snapshots differ.
    s.databaseFlag = s.databasePath && BE::testing::GetMediaCacheDatabasePathFlag();
    if (preferences->GetMediaCacheFilesPath(path) >= 0) s.filesPath = path;
    s.properties = BE::detail::BackendProperties().Snapshot();
    return s;
}

// The preferences and the back-end properties are cleared separately. Both outlive a single input,
// so skipping either would let one run's values reach the next.
void Reset() {
    BE::testing::ResetPreferences();
    BE::detail::BackendProperties().Clear();
}

UTF16String PathText(const std::filesystem::path& path) { return qelcore::string::UTF8to16(path.string()); }

using fuzzsupport::Fields;

// Field order: flags, database path, files path, then key, type and text triples until the input
// ends. Only the low bit of a flag byte counts: bytes 02 03 give first run false and database flag
// true.
void SetFromFields(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    const auto preferences = BE::detail::GetPreferences();
    const std::string head = fields.Next();
    preferences->SetFirstRun(!head.empty() && (head[0] & 1));
    // An empty field leaves the path unset.
    if (const std::string path = fields.Next(); !path.empty())
        preferences->SetMediaCacheDatabasePath(qelcore::string::UTF8to16(path), head.size() > 1 && (head[1] & 1));
    if (const std::string path = fields.Next(); !path.empty())
        preferences->SetMediaCacheFilesPath(qelcore::string::UTF8to16(path));
    while (fields.More()) {
        const std::string key = fields.Next();
        const std::string type = fields.Next();
        const std::string text = fields.Next();
        // Going through uint8_t keeps high bytes positive: FF becomes type 255, not 4294967295.
        BE::detail::BackendProperties().Load(key, type.empty() ? BE::kTypeCode_String : uint32_t(uint8_t(type[0])),
                                             text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzsupport::ForgetLogs();
    Reset();
    // Taken after the reset, so a refused file is compared with the cleared state.
    const Snapshot initial = Take();
    const auto saved = fuzzsupport::WorkDir() / "saved.xml";
    if (data[0] & 1) {
        SetFromFields(data + 1, size - 1);
    } else {
        BE::detail::SetPreferencesFile(PathText(fuzzsupport::WriteFile("in.xml", data + 1, size - 1)));
        if (BE::detail::LoadPreferences() != 0) {
            FUZZ_CHECK(Take() == initial);
            return 0;
        }
    }
    const Snapshot before = Take();
    BE::detail::SetPreferencesFile(PathText(saved));
    FUZZ_CHECK(BE::detail::SavePreferences() == 0);

    // Emptied first, so that the values compared below can only come from the saved file, not from
    // memory.
    Reset();
    BE::detail::SetPreferencesFile(PathText(saved));
    FUZZ_CHECK(BE::detail::LoadPreferences() == 0);
    FUZZ_CHECK(Take() == before);
    return 0;
}
