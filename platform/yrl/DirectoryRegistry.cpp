/*
 * Keeps one process-wide table of directory paths by key, with the interface language beside it.
 * Registering replaces the key's path and also appends to a history, so the history keeps what the
 * table has lost. Callers get copies made under the one mutex, which later registrations cannot
 * change.
 */
#include "yrl/DirectoryRegistry.h"

#include <map>
#include <mutex>

#include "qelcore/CallLog.h"

namespace YRL {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, qelcore::UTF16String> directories;
    std::vector<std::pair<std::string, qelcore::UTF16String>> registrations;
    qelcore::UTF16String language = u"en_US";
};

// Created on first use and never destroyed, so code running during static destruction can still
// use it.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

namespace DirectoryRegistry {

void RegisterDirectory(const qelcore::UTF16String& path, const char* key) {
    // A null key counts as the empty key, here and in FindDirectory.
    const std::string name = key ? key : "";
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        r.directories[name] = path;
        // Registering one key twice leaves one directory but two registrations.
        r.registrations.emplace_back(name, path);
    }
    qelcore::testing::LogCall("YRL::DirectoryRegistry::RegisterDirectory(" + name + ")");
}

qelcore::UTF16String FindDirectory(const char* key) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.directories.find(key ? key : "");
    return it == r.directories.end() ? qelcore::UTF16String() : it->second;
}

}  // namespace DirectoryRegistry

qelcore::UTF16String GetLanguageString() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.language;
}

namespace testing {

void SetLanguageString(const qelcore::UTF16String& code) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.language = code;
}

std::vector<std::pair<std::string, qelcore::UTF16String>> GetDirectoryRegistrations() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.registrations;
}

void ResetDirectoryRegistry() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.directories.clear();
    r.registrations.clear();
    r.language = u"en_US";
}

}  // namespace testing
}  // namespace YRL
