/*
 * Turns a key into display text: the part before the first "=" selects a stored override,
 * otherwise the text after it is used, and either one passes through the markup resolver. The
 * replacing functions fill their arguments in after that, so markup inside an argument is not
 * resolved. Overrides are shared by the whole process and guarded by one mutex.
 */
#include "qelcore/Localizer.h"

#include <map>
#include <mutex>

#include "qelcore/StringFormatting.h"

namespace qelcore::config {
namespace {

struct Overrides {
    std::mutex mutex;
    std::map<std::string, UTF16String, std::less<>> texts;
};

Overrides& TheOverrides() {
    static auto* overrides = new Overrides;
    return *overrides;
}

// Copies the text while consuming marks: `#{quot}Hi#{quot}#{comment}note` gives `"Hi"`. A "#{"
// without a closing brace is kept literally, together with everything after it.
UTF16String ResolveMarkup(std::u16string_view text) {
    UTF16String out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, u"#{") == 0) {
            size_t close = text.find(u'}', i + 2);
            if (close == std::u16string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            // For "#{quot}" at i = 0, close is 6 and the name has 6 - 0 - 2 = 4 characters.
            std::u16string_view name = text.substr(i + 2, close - i - 2);
            if (name == u"comment") break;
            if (name == u"quot") out.push_back(u'"');
            i = close + 1;
        } else if (text.compare(i, 2, u"^{") == 0 || text.compare(i, 2, u"^}") == 0) {
            i += 2;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

Localizer& Localizer::Get() {
    static auto* localizer = new Localizer;
    return *localizer;
}

UTF16String Localizer::Get(const char* key) { return Get().Lookup(key ? key : ""); }

UTF16String Localizer::Lookup(std::string_view key) const {
    // Only the first "=" splits the key, so a default text may itself contain "=". Without one,
    // substr(0, npos) makes the whole key the path, and an override can still match.
    size_t equals = key.find('=');
    std::string_view path = key.substr(0, equals);
    {
        auto& overrides = TheOverrides();
        std::lock_guard lock(overrides.mutex);
        if (auto it = overrides.texts.find(path); it != overrides.texts.end()) return ResolveMarkup(it->second);
    }
    // Without a default text the key itself is all there is to show.
    if (equals == std::string_view::npos) return string::UTF8to16(key);
    return ResolveMarkup(string::UTF8to16(key.substr(equals + 1)));
}

UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0) {
    return string::ReplaceInString(Localizer::Get(key), a0);
}

UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0, const UTF16String& a1) {
    return string::ReplaceInString(Localizer::Get(key), a0, a1);
}

UTF16String LocalizeAndReplace(const char* key, const UTF16String& a0, const UTF16String& a1, const UTF16String& a2) {
    return string::ReplaceInString(Localizer::Get(key), a0, a1, a2);
}

namespace testing {

void SetLocalizedText(const std::string& keyPath, const UTF16String& text) {
    auto& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.texts[keyPath] = text;
}

void ResetLocalizer() {
    auto& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.texts.clear();
}

}  // namespace testing

}  // namespace qelcore::config
