/*
 * Keeps one process-wide table of texts behind a mutex; Intern returns the existing entry for a
 * known text or adds one.
 */
#include "qelcore/ImmutableString.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace qelcore::utility {
namespace {

struct InternTable {
    std::mutex mutex;
    std::deque<ImmutableString::Entry> entries;  // stable addresses
    std::unordered_map<std::string_view, const ImmutableString::Entry*> index;
};

InternTable& Table() {
    static auto* table = new InternTable;  // leaked on purpose
    return *table;
}

}  // namespace

ImmutableString::ImmutableString() : entry_(Intern({})) {}

const ImmutableString::Entry* ImmutableString::Intern(std::string_view text) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.index.find(text); it != t.index.end()) return it->second;
    auto& entry = t.entries.emplace_back(Entry{std::string(text), t.entries.size()});
    // The key is a view into the stored entry, not into the caller's text, which may be gone after
    // the call.
    t.index.emplace(entry.text, &entry);
    return &entry;
}

}  // namespace qelcore::utility
