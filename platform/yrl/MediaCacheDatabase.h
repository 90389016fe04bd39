#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The media cache database as the stand-in keeps it: one SQLite file in the preferences'
// database folder, one row per cached media file (the media's path and its cache file's).
namespace YRL::testing {

struct MediaCacheEntry {
    std::string mediaPath;
    std::string cachePath;
};

/// Creates (or replaces) the database in `folder` with these rows. False on failure.
bool CreateMediaCacheDatabase(const std::filesystem::path& folder, const std::vector<MediaCacheEntry>& entries);
/// The rows of the database in `folder`, in insertion order; empty when it cannot be read.
std::vector<MediaCacheEntry> ReadMediaCacheDatabase(const std::filesystem::path& folder);

}  // namespace YRL::testing
