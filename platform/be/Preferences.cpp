/*
 * Keeps the back end's preferences in one mutex-guarded state and moves them to and from an XML
 * file. PreferencesImpl holds no data of its own and works on that state, while the keyed
 * properties live in BackendProperties. LoadPreferences copies the file name under the lock, reads
 * and parses without it, then locks again to merge the values. SavePreferences takes a snapshot
 * under the lock and writes it afterwards. SetPreferencesFile has to come first, since an empty
 * name leaves nothing to read or write. PreferenceValues carries the data between the state,
 * Serialize and PreferencesParser.
 */
#include "be/Preferences.h"

#include <expat.h>
#include <unicode/utf8.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "be/BackendServices.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/CallLog.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/SafeSave.h"

namespace BE {

const qelcore::utility::ImmutableString kPrefsKdProHeadlessLoadExporters("BE.Prefs.KdPro.HeadlessLoadExporters");
const qelcore::utility::ImmutableString kPrefsMediaCacheFilesSideBySide("BE.Prefs.MediaCache.FilesSideBySide");

namespace {

using qelcore::UTF16String;

// What the preferences file holds.
struct PreferenceValues {
    // Optional, so that an element the file lacks differs from one that says false;
    // LoadPreferences keeps the current value for the former.
    std::optional<bool> firstRun;
    std::optional<UTF16String> databasePath;
    bool databasePathFlag = false;
    std::optional<UTF16String> filesPath;
    // Sorted by key, so equal properties are written in the same order at each save.
    std::map<std::string, std::pair<uint32_t, std::string>> properties;  // key → (type code, text)
};

// The one state of the process. The mutex is not recursive: code that holds it must not call a
// function here that locks it again.
struct PreferencesState {
    std::mutex mutex;
    bool firstRun = true;
    std::optional<UTF16String> databasePath;
    bool databasePathFlag = false;
    std::optional<UTF16String> filesPath;
    UTF16String file;
    // One entry per SetPreferencesFile call, repeats included.
    std::vector<UTF16String> history;
    // Counts only loads that read, parsed and merged a file.
    int loads = 0;
    // Controls.
    bool missing = false;
    // While set, LoadPreferences returns this code without touching the file, even when the code
    // is 0.
    std::optional<int32_t> loadResult;
    bool loadThrows = false;
    bool databaseSettable = true;
    bool filesSettable = true;
};

// Allocated once and never deleted, so the state can still be used while static objects are being
// destroyed.
PreferencesState& TheState() {
    static auto* state = new PreferencesState;
    return *state;
}

// ---- the file ---------------------------------------------------------------------------

constexpr uintmax_t kMaxFileBytes = 4u << 20;
// The root counts as level 1, so an element at level 9 fails the parse.
constexpr int kMaxDepth = 8;

// Whether XML can carry the text as it is: valid UTF-8 of characters that XML allows (no
// control characters but tab, line feed and carriage return, no NUL, no U+FFFE or U+FFFF).
bool IsXmlText(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    if (text.size() > size_t(INT32_MAX)) return false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Moves i past one whole character. For ill-formed UTF-8, such as an encoded surrogate, c
        // becomes negative, which lies in none of the ranges below, so the text is refused.
        U8_NEXT(bytes, i, length, c);
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed) return false;
    }
    return true;
}

// Escapes what XML would otherwise change: markup, and the white space that an attribute
// value is normalised by (tab, line feed) or that any text loses (carriage return).
std::string Escape(const std::string& text) {
    std::string out;
    // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above and cannot equal a character handled here. Each input byte is looked at once, so the
    // ampersands written into the output are not escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#x9;"; break;
            case '\n': out += "&#xA;"; break;
            case '\r': out += "&#xD;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Base64(const std::string& text) {
    std::string out;
    qelcore::utility::EncodeBinaryDataToUTF8String(std::vector<uint8_t>(text.begin(), text.end()), out);
    return out;
}

// Text that XML cannot carry is written in base64, marked by the attribute `name`.
std::string TextAttribute(const char* name, const std::string& text) {
    // The attribute's name tells the reader which form the value has: "key" is plain and
    // "key-base64" encoded. DecodedAttribute looks for the same two names.
    if (IsXmlText(text)) return std::string(" ") + name + "=\"" + Escape(text) + "\"";
    return std::string(" ") + name + "-base64=\"" + Base64(text) + "\"";
}
// Must be given the same text as Content. Both decide by IsXmlText, and if they disagreed the
// reader would take base64 for plain text or the reverse.
std::string ContentEncoding(const std::string& text) { return IsXmlText(text) ? "" : " encoding=\"base64\""; }
std::string Content(const std::string& text) { return IsXmlText(text) ? Escape(text) : Base64(text); }

// Values that are not set are left out rather than written empty. A property with key a, type code
// 5 and text x becomes a Property element with key="a", type="5" and the content x. Element and
// attribute names must match those PreferencesParser::End looks for.
std::string Serialize(const PreferenceValues& v) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StrandelPreferences version=\"1\">\n";
    if (v.firstRun) xml << "  <FirstRun>" << (*v.firstRun ? "true" : "false") << "</FirstRun>\n";
    if (v.databasePath) {
        const std::string path = qelcore::string::UTF16to8(*v.databasePath);
        xml << "  <MediaCacheDatabasePath flag=\"" << (v.databasePathFlag ? "true" : "false") << "\""
            << ContentEncoding(path) << ">" << Content(path) << "</MediaCacheDatabasePath>\n";
    }
    if (v.filesPath) {
        const std::string path = qelcore::string::UTF16to8(*v.filesPath);
        xml << "  <MediaCacheFilesPath" << ContentEncoding(path) << ">" << Content(path) << "</MediaCacheFilesPath>\n";
    }
    for (const auto& [key, value] : v.properties)
        xml << "  <Property" << TextAttribute("key", key) << " type=\"" << value.first << "\""
            << ContentEncoding(value.second) << ">" << Content(value.second) << "</Property>\n";
    xml << "</StrandelPreferences>\n";
    return xml.str();
}

// One parse over expat: no document type (so no entities of its own), bounded depth.
class PreferencesParser {
public:
    // Naming the encoding here makes expat ignore any other encoding the file declares.
    PreferencesParser() : parser_(XML_ParserCreate("UTF-8")) {
        // The static handlers get this pointer back as their data argument, so the object must
        // stay at its address while parsing.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Start, &End);
        XML_SetCharacterDataHandler(parser_, &Text);
        XML_SetStartDoctypeDeclHandler(parser_, &Doctype);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~PreferencesParser() { XML_ParserFree(parser_); }
    // A copy would free the same expat parser twice, and the handlers would still point to the
    // first object.
    PreferencesParser(const PreferencesParser&) = delete;
    PreferencesParser& operator=(const PreferencesParser&) = delete;

    // Good for one call per object, because the text is passed as the final piece and the
    // handlers' state is not reset. The result is handed over only after the whole text was
    // accepted, so on failure `out` is unchanged.
    bool Parse(const std::string& text, PreferenceValues& out) {
        if (XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK || failed_ ||
            !sawRoot_)
            return false;
        out = std::move(values_);
        return true;
    }

private:
    static void Fail(PreferencesParser* self) {
        // The flag is needed besides the stop, since expat may still call some handlers after
        // XML_StopParser, for example the end handler of an empty element.
        self->failed_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }

    static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Fail(static_cast<PreferencesParser*>(data));
    }

    static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<PreferencesParser*>(data);
        if (++self->depth_ > kMaxDepth) return Fail(self);
        const std::string element = name;
        if (self->depth_ == 1) {
            if (element != "StrandelPreferences") return Fail(self);
            self->sawRoot_ = true;
            return;
        }
        // Also drops the line breaks and indentation that Text gathered between the root's
        // children.
        self->text_.clear();
        self->attributes_.clear();
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) self->attributes_[attributes[i]] = attributes[i + 1];
    }

    static void Text(void* data, const XML_Char* text, int length) {
        // Appends, because expat may deliver the text of one element in several pieces, for
        // instance around an escaped character.
        static_cast<PreferencesParser*>(data)->text_.append(text, static_cast<size_t>(length));
    }

    static void End(void* data, const XML_Char* name) {
        auto* self = static_cast<PreferencesParser*>(data);
        // The level of the element being closed, taken before the decrement: 1 for the root, 2 for
        // its children.
        const int depth = self->depth_--;
        if (depth != 2) return;  // only the root's children carry values; deeper content is ignored
        const std::string element = name;
        auto& v = self->values_;
        if (element == "FirstRun") {
            // Nothing but the exact words is accepted, not even with spaces around them. One bad
            // value fails the whole file, so a load never applies half of it.
            if (self->text_ != "true" && self->text_ != "false") return Fail(self);
            v.firstRun = self->text_ == "true";
        } else if (element == "MediaCacheDatabasePath") {
            std::string path;
            if (!self->DecodedContent(path)) return Fail(self);
            v.databasePath = qelcore::string::UTF8to16(path);
            // A missing flag attribute reads as an empty string and so counts as false.
            v.databasePathFlag = self->attributes_["flag"] == "true";
        } else if (element == "MediaCacheFilesPath") {
            std::string path;
            if (!self->DecodedContent(path)) return Fail(self);
            v.filesPath = qelcore::string::UTF8to16(path);
        } else if (element == "Property") {
            std::string key, text;
            char* end = nullptr;
            const std::string type = self->attributes_["type"];
            const unsigned long code = std::strtoul(type.c_str(), &end, 10);
            // The whole type must be a number: "12" gives 12, while "12x" leaves `end` at the x
            // and fails. An empty type needs its own test, because there `end` already points at
            // the terminator. The range test precedes the cast, which would turn 4294967297 into
            // 1. The value is created here only to see whether the text fits its type.
            if (!self->DecodedAttribute("key", key) || !self->DecodedContent(text) || type.empty() || *end != '\0' ||
                code > UINT32_MAX || !CreateSerializeableValue(static_cast<uint32_t>(code), text))
                return Fail(self);
            // When a key occurs twice, the later element wins.
            v.properties[key] = {static_cast<uint32_t>(code), text};
        }
    }

    static bool DecodeBase64(const std::string& encoded, std::string& text) {
        std::vector<uint8_t> bytes;
        if (!qelcore::utility::DecodeBinaryDataFromUTF8String(encoded, bytes)) return false;
        text.assign(bytes.begin(), bytes.end());
        return true;
    }
    // An element's text, plain or (encoding="base64") encoded; false for another encoding.
    bool DecodedContent(std::string& text) const {
        const auto encoding = attributes_.find("encoding");
        if (encoding == attributes_.end()) {
            text = text_;
            return true;
        }
        return encoding->second == "base64" && DecodeBase64(text_, text);
    }
    // The attribute `name` or its base64 form `name`-base64; exactly one must be there (an empty
    // value is a value).
    bool DecodedAttribute(const std::string& name, std::string& text) const {
        const auto plain = attributes_.find(name);
        const auto encoded = attributes_.find(name + "-base64");
        // The two tests are equal when both forms are missing or both are present, and either case
        // is refused.
        if ((plain == attributes_.end()) == (encoded == attributes_.end())) return false;
        if (plain != attributes_.end()) {
            text = plain->second;
            return true;
        }
        return DecodeBase64(encoded->second, text);
    }

    XML_Parser parser_;
    PreferenceValues values_;
    std::map<std::string, std::string> attributes_;
    std::string text_;
    int depth_ = 0;
    bool sawRoot_ = false;
    bool failed_ = false;
};

bool ReadFile(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing file ends here through `error`. A file of exactly 4,194,304 bytes is still read;
    // one byte more is refused.
    if (error || size > kMaxFileBytes) return false;
    // Binary mode keeps line ends as they are in the file, so expat sees the bytes that were
    // measured.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// ---- IPreferences ------------------------------------------------------------------------

class PreferencesImpl : public IPreferences {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IPreferences>(this, iid);
    }
    void SetFirstRun(bool on) override {
        std::lock_guard lock(TheState().mutex);
        TheState().firstRun = on;
    }
    bool IsFirstRun() const override {
        std::lock_guard lock(TheState().mutex);
        return TheState().firstRun;
    }
    int32_t GetMediaCacheDatabasePath(UTF16String& path) const override {
        std::lock_guard lock(TheState().mutex);
        return Get(TheState().databasePath, path);
    }
    int32_t SetMediaCacheDatabasePath(const UTF16String& path, bool flag) override {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        // A refused call leaves the path and its flag as they were.
        if (!s.databaseSettable || path.empty()) return qelcore::codes::kGeneralFailure;
        s.databasePath = path;
        s.databasePathFlag = flag;
        return 0;
    }
    bool CanSetMediaCacheDatabasePath() const override {
        std::lock_guard lock(TheState().mutex);
        return TheState().databaseSettable;
    }
    int32_t GetMediaCacheFilesPath(UTF16String& path) const override {
        std::lock_guard lock(TheState().mutex);
        return Get(TheState().filesPath, path);
    }
    int32_t SetMediaCacheFilesPath(const UTF16String& path) override {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        if (!s.filesSettable || path.empty()) return qelcore::codes::kGeneralFailure;
        s.filesPath = path;
        return 0;
    }
    bool CanSetMediaCacheFilesPath() const override {
        std::lock_guard lock(TheState().mutex);
        return TheState().filesSettable;
    }

private:
    // Leaves `path` untouched when no value is set. Callers hold the mutex, as the value is part
    // of the shared state.
    static int32_t Get(const std::optional<UTF16String>& value, UTF16String& path) {
        if (!value) return qelcore::codes::kGeneralFailure;
        path = *value;
        return 0;
    }
};

}  // namespace

namespace detail {

InterfaceRef<IPreferences> GetPreferences() {
    // Every caller shares this one object, which is never deleted and so outlives static
    // destruction.
    static auto* preferences = new std::shared_ptr<PreferencesImpl>(qelcore::classref::MakeObject<PreferencesImpl>());
    {
        std::lock_guard lock(TheState().mutex);
        if (TheState().missing) return {};
    }
    return qelcore::classref::RefTo<IPreferences>(*preferences);
}

// Recognises the store by the class of the object behind the reference and gives null for another
// class. The result points to the shared store, so the caller does not own it.
model::PropertyStore* FindBackendPropertyStore(const InterfaceRef<IProperties>& store) {
    if (!std::dynamic_pointer_cast<BackendServices>(store.GetShared())) return nullptr;
    return &BackendProperties();
}

// Only records the name; nothing is read until LoadPreferences is called.
void SetPreferencesFile(const UTF16String& path) {
    qelcore::testing::LogCall("BE::IBackend::SetPreferencesFile(" + qelcore::string::UTF16to8(path) + ")");
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    s.file = path;
    s.history.push_back(path);
}

int32_t LoadPreferences() {
    auto& s = TheState();
    std::filesystem::path path;
    {
        std::lock_guard lock(s.mutex);
        qelcore::testing::LogCall("BE::IBackend::LoadPreferences(" + qelcore::string::UTF16to8(s.file) + ")");
        // Checked before the fixed result, so throwing wins when both controls are set. The lock
        // is released as the exception leaves the block.
        if (s.loadThrows) throw std::runtime_error("BE::IBackend::LoadPreferences failed");
        if (s.loadResult) return *s.loadResult;
        // Copied so that reading and parsing can go on without the lock and do not hold up the
        // getters.
        path = std::filesystem::path(qelcore::string::UTF16to8(s.file));
    }
    std::string text;
    PreferenceValues values;
    if (path.empty() || !ReadFile(path, text) || !PreferencesParser().Parse(text, values))
        return qelcore::codes::kGeneralFailure;

    // Values in the file replace the current ones; what the file lacks is kept.
    std::lock_guard lock(s.mutex);
    if (values.firstRun) s.firstRun = *values.firstRun;
    if (values.databasePath) {
        s.databasePath = values.databasePath;
        s.databasePathFlag = values.databasePathFlag;
    }
    if (values.filesPath) s.filesPath = values.filesPath;
    // Runs with the mutex held, so Load must not call back into the functions here that lock it.
    for (const auto& [key, value] : values.properties) detail::BackendProperties().Load(key, value.first, value.second);
    ++s.loads;
    return 0;
}

int32_t SavePreferences() {
    PreferenceValues values;
    std::filesystem::path path;
    {
        auto& s = TheState();
        std::lock_guard lock(s.mutex);
        // Set at each save, so FirstRun is always written, while the two paths appear only once
        // they have a value.
        values.firstRun = s.firstRun;
        values.databasePath = s.databasePath;
        values.databasePathFlag = s.databasePathFlag;
        values.filesPath = s.filesPath;
        // Taken under the same lock as the merge in LoadPreferences, so a save sees all of a
        // concurrent load or nothing of it.
        values.properties = detail::BackendProperties().Snapshot();
        path = std::filesystem::path(qelcore::string::UTF16to8(s.file));
    }
    qelcore::testing::LogCall("BE::IBackend::SavePreferences(" + path.string() + ")");
    if (path.empty()) return qelcore::codes::kGeneralFailure;
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    try {
        qelcore::filesupport::SafeSave save{qelcore::filesupport::File(path)};
        {
            // The inner block closes the stream before Commit, so the complete file is renamed and
            // no handle is open on it; Windows may refuse to rename an open file.
            std::ofstream out(save.GetTempFile().NativePath(), std::ios::binary | std::ios::trunc);
            out << Serialize(values);
            // Flushed before the test, so that an error in writing buffered data, such as a full
            // disk, shows up in it. The return then skips Commit and the target is not replaced.
            out.flush();
            if (!out) return qelcore::codes::kGeneralFailure;
        }
        save.Commit();
    } catch (const qelcore::filesupport::file_exception&) {
        return qelcore::codes::kGeneralFailure;
    }
    return 0;
}

}  // namespace detail

// Saves nothing: preferences changed since the last SavePreferences are not written here.
int32_t BackendServices::Close() {
    qelcore::testing::LogCall("BE::IBackend::Close()");
    return 0;
}

namespace testing {

// Affects later GetPreferences calls only; references handed out earlier go on working.
void SetPreferencesMissing(bool missing) {
    std::lock_guard lock(TheState().mutex);
    TheState().missing = missing;
}
// Stays in force until ResetPreferences, as no code passed here, 0 included, means "none".
void SetPreferencesLoadResult(int32_t code) {
    std::lock_guard lock(TheState().mutex);
    TheState().loadResult = code;
}
void SetPreferencesLoadThrows(bool throws) {
    std::lock_guard lock(TheState().mutex);
    TheState().loadThrows = throws;
}
// Binds the setters and what the CanSet methods answer. LoadPreferences writes the state directly
// and replaces the paths regardless.
void SetMediaCachePathsSettable(bool database, bool files) {
    std::lock_guard lock(TheState().mutex);
    TheState().databaseSettable = database;
    TheState().filesSettable = files;
}
bool GetMediaCacheDatabasePathFlag() {
    std::lock_guard lock(TheState().mutex);
    return TheState().databasePathFlag;
}
UTF16String GetPreferencesFile() {
    std::lock_guard lock(TheState().mutex);
    return TheState().file;
}
std::vector<UTF16String> GetPreferencesFileHistory() {
    std::lock_guard lock(TheState().mutex);
    return TheState().history;
}
int GetPreferencesLoadCount() {
    std::lock_guard lock(TheState().mutex);
    return TheState().loads;
}
// Restores the initial values of PreferencesState one by one, so a field added there needs a line
// here too. The values held by BackendProperties and the file on disk are not touched.
void ResetPreferences() {
    auto& s = TheState();
    std::lock_guard lock(s.mutex);
    s.firstRun = true;
    s.databasePath.reset();
    s.databasePathFlag = false;
    s.filesPath.reset();
    s.file.clear();
    s.history.clear();
    s.loads = 0;
    s.missing = false;
    s.loadResult.reset();
    s.loadThrows = false;
    s.databaseSettable = true;
    s.filesSettable = true;
}

}  // namespace testing
}  // namespace BE
