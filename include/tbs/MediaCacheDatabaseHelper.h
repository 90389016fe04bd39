#pragma once

#include <cstdint>
#include <memory>

#include <boost/function.hpp>

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"

namespace tbs {

/// Where the media framework keeps its media cache database and files, whether cache files
/// are written beside the media, and the cleaning of the database.
class TBS_API MediaCacheDatabaseHelper {
public:
    /// (done, total, description) while a cleaning runs; done is a percentage of total 100.
    using ProgressCallback = boost::function<void(uint32_t, uint32_t, const qelcore::UTF16String&)>;
    /// True when the cleaning completed, false when it failed.
    using CompletionCallback = boost::function<void(bool)>;

    MediaCacheDatabaseHelper();
    ~MediaCacheDatabaseHelper();
    MediaCacheDatabaseHelper(const MediaCacheDatabaseHelper&) = delete;
    MediaCacheDatabaseHelper& operator=(const MediaCacheDatabaseHelper&) = delete;

    /// Empty when the back end or its preferences are missing.
    static qelcore::UTF16String GetMediaCacheDatabasePath();
    /// False for an empty or unchanged path, without a back end, or when refused.
    static bool SetMediaCacheDatabasePath(const qelcore::UTF16String& path, bool flag);
    static bool CanSetMediaCacheDatabasePath();
    static qelcore::UTF16String GetMediaCacheFilesPath();
    static bool SetMediaCacheFilesPath(const qelcore::UTF16String& path);
    static bool CanSetMediaCacheFilesPath();
    /// False when the setting cannot be read.
    static bool GetSideBySideCacheFiles();
    /// True whenever the back end's properties were reached; a read-only setting keeps its
    /// value and the back end is warned.
    static bool SetSideBySideCacheFiles(bool value);

    /// Starts cleaning the database; false when a cleaning runs or it cannot start. The
    /// callbacks run on the cleaning's thread; the completion callback runs after the helper
    /// has stopped, so it may start another cleaning.
    bool CleanMediaCacheDatabase(const ProgressCallback& progress, const CompletionCallback& completion);
    /// Cancels a running cleaning; no callback follows. Nothing happens while idle.
    void CancelCleanMediaCacheDatabase();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// Asks the media framework to give back `bytes` of memory (0: everything), urgently when
/// `urgent`; true when anything was freed.
TBS_API bool PurgeMemory(uint64_t bytes, bool urgent);

}  // namespace tbs
