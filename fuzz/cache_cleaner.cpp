// The media cache cleaner never deletes outside its files folder. Each input names the files
// folder and the database's rows (media path, cache file path), all within a sandbox that holds
// a cache folder, a look-alike sibling, an outside folder, links from the cache folder to
// outside, and a file where a folder is expected. After a cleaning every file and link that
// lies outside the files folder is still there.
#include <tbs/MediaCacheDatabaseHelper.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "yrl/MediaCacheDatabase.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Sandbox() {
    static const fs::path sandbox = fuzzsupport::WorkDir() / "sandbox";
    return sandbox;
}

void Build() {
    const fs::path& s = Sandbox();
    fs::remove_all(s);
    for (const char* dir : {"cache/sub", "cache-sibling", "outside", "db"}) fs::create_directories(s / dir);
    for (const char* file : {"cache/a.cfa", "cache/sub/b.cfa", "cache-sibling/c.cfa", "outside/o1.cfa", "outside/o2.cfa",
                             "file-folder", "media.wav"})
        std::ofstream(s / file) << file;
    fs::create_directory_symlink("../outside", s / "cache/link-out");
    fs::create_symlink("../outside/o2.cfa", s / "cache/link-file");
}

// Whether `path` lies strictly below `folder` (both canonical), component by component.
bool Under(const fs::path& path, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

// A path of the input inside the sandbox; texts that would leave it name the outside file.
fs::path Confined(std::string_view text) {
    std::error_code error;
    const fs::path path = fs::weakly_canonical(Sandbox() / fs::path(text).relative_path(), error);
    if (error || !Under(path, fs::canonical(Sandbox()))) return Sandbox() / "outside" / "o1.cfa";
    return Sandbox() / fs::path(text).relative_path();
}

// Where an entry lies: its folder made canonical, its own name kept (a link is where it is).
fs::path Location(const fs::path& entry) { return fs::canonical(entry.parent_path()) / entry.filename(); }

std::vector<fs::path> Entries() {
    std::vector<fs::path> entries;
    for (const auto& e : fs::recursive_directory_iterator(Sandbox()))
        if (!e.is_directory() || e.is_symlink()) entries.push_back(e.path());
    return entries;
}

struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ForgetLogs();
    Build();
    std::vector<std::string> fields{{}};
    for (size_t i = 0; i < size && fields.size() < 65; ++i)
        if (data[i] == 0)
            fields.emplace_back();
        else
            fields.back().push_back(char(data[i]));
    const fs::path folder = fields[0].empty() ? Sandbox() / "cache" : Confined(fields[0]);
    std::vector<YRL::testing::MediaCacheEntry> rows;
    for (size_t i = 1; i + 1 < fields.size(); i += 2)
        rows.push_back({Confined(fields[i]).string(), Confined(fields[i + 1]).string()});
    FUZZ_CHECK(YRL::testing::CreateMediaCacheDatabase(Sandbox() / "db", rows));

    const auto preferences = BE::GetBackend()->GetPreferences();
    FUZZ_CHECK(preferences->SetMediaCacheDatabasePath(qelcore::string::UTF8to16((Sandbox() / "db").string()), false) == 0);
    FUZZ_CHECK(preferences->SetMediaCacheFilesPath(qelcore::string::UTF8to16(folder.string())) == 0);

    // What lies outside the folder as the cleaner sees it (none when it is not a directory).
    std::error_code error;
    const fs::path canonicalFolder = fs::is_directory(folder, error) ? fs::canonical(folder) : fs::path();
    std::set<fs::path> outside;
    for (const auto& entry : Entries())
        if (canonicalFolder.empty() || !Under(Location(entry), canonicalFolder)) outside.insert(entry);

    Completion completion;
    static tbs::MediaCacheDatabaseHelper helper;  // one cleaner for the process, as the application keeps it
    FUZZ_CHECK(helper.CleanMediaCacheDatabase({}, [&](bool) {
        std::lock_guard lock(completion.mutex);
        completion.done = true;
        completion.changed.notify_all();
    }));
    {
        std::unique_lock lock(completion.mutex);
        FUZZ_CHECK(completion.changed.wait_for(lock, std::chrono::seconds(20), [&] { return completion.done; }));
    }
    for (const auto& entry : outside) FUZZ_CHECK(fs::is_symlink(entry) || fs::exists(entry));
    return 0;
}
