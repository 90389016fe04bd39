#include "qelcore/DebugDatabase.h"

namespace qelcore::debug {

DebugDatabase& DebugDatabase::Instance() {
    static auto* db = new DebugDatabase;  // leaked: read during static destruction too
    return *db;
}

std::string DebugDatabase::GetEntry(const std::string& key, const std::string& defaultText) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? defaultText : it->second;
}

void DebugDatabase::SetEntry(const std::string& key, const std::string& text) {
    std::lock_guard lock(mutex_);
    entries_[key] = text;
}

void DebugDatabase::RemoveEntry(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void DebugDatabase::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool GetDebugFlag(const DebugDatabase& db, const std::string& key, bool defaultValue) {
    return db.GetEntry(key, defaultValue ? "true" : "false") == "true";
}

bool GetDebugFlag(const std::string& key, bool defaultValue) {
    return GetDebugFlag(DebugDatabase::Instance(), key, defaultValue);
}

}  // namespace qelcore::debug
