#pragma once

#include <map>
#include <mutex>
#include <string>

namespace qelcore::debug {

/// The process's store of named developer settings (narrow key → narrow text).
class DebugDatabase {
public:
    static DebugDatabase& Instance();

    /// The stored text, or `defaultText` when the key has no entry.
    std::string GetEntry(const std::string& key, const std::string& defaultText) const;

    // Settings are made by tests and by the host (the framework reads them from its settings file).
    void SetEntry(const std::string& key, const std::string& text);
    void RemoveEntry(const std::string& key);
    void Clear();

private:
    DebugDatabase() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};

/// True exactly when the entry is the text "true"; the default when the key has no entry.
bool GetDebugFlag(const DebugDatabase& db, const std::string& key, bool defaultValue);
bool GetDebugFlag(const std::string& key, bool defaultValue);

}  // namespace qelcore::debug
