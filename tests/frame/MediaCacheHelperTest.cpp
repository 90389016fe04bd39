// The media cache helper: its settings over the back end's preferences, and the cleaning of
// a real media cache database with progress, cancel and failure.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <tbs/MediaCacheDatabaseHelper.h>

#include "be/Messages.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "mf/MediaManager.h"
#include "qelcore/CallLog.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Messaging.h"
#include "support/TempDir.h"
#include "yrl/BatchOperation.h"
#include "yrl/MediaCacheDatabase.h"

namespace {

using Helper = tbs::MediaCacheDatabaseHelper;
using qelcore::UTF16String;
namespace fs = std::filesystem;

// Needs a back end, so it is called only while none of the tests has switched it off.
qelcore::classref::InterfaceRef<BE::IPreferences> Prefs() { return BE::GetBackend()->GetPreferences(); }
qelcore::classref::InterfaceRef<BE::IProperties> Props() {
    return qelcore::classref::InterfaceRef<BE::IProperties>::QueryFrom(BE::GetBackend());
}

// What the callbacks saw, from whichever thread they ran on.
struct Outcome {
    // Guards the three vectors while callbacks fill them. The tests read them directly at points
    // where no further callback is expected.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<UTF16String> descriptions;
    std::vector<bool> completions;

    // The callback keeps a pointer to this object, so the Outcome has to outlive the cleaning it
    // is given to. The fixtures hold it as a member, while the helpers are locals of the test body
    // and go first.
    Helper::ProgressCallback Progress() {
        return [this](uint32_t done, uint32_t total, const UTF16String& text) {
            std::lock_guard lock(mutex);
            progress.emplace_back(done, total);
            descriptions.push_back(text);
        };
    }
    Helper::CompletionCallback Completion() {
        return [this](bool ok) {
            std::lock_guard lock(mutex);
            completions.push_back(ok);
            changed.notify_all();
        };
    }
    bool WaitForCompletion(size_t count = 1) {
        std::unique_lock lock(mutex);
        // The count covers the whole life of the Outcome, so a second cleaning in one test waits
        // for 2. The predicate also catches a completion that arrived before the wait began; after
        // ten seconds without enough of them the result is false.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return completions.size() >= count; });
    }
};

TEST(MediaCacheSettingsTest, PathsAreReadAndChangedThroughThePreferences) {
    EXPECT_EQ(Helper::GetMediaCacheDatabasePath(), u"");
    EXPECT_FALSE(Helper::SetMediaCacheDatabasePath(u"", false));
    EXPECT_TRUE(Helper::SetMediaCacheDatabasePath(u"/db/", true));
    EXPECT_TRUE(BE::testing::GetMediaCacheDatabasePathFlag());
    EXPECT_EQ(Helper::GetMediaCacheDatabasePath(), u"/db/");
    EXPECT_FALSE(Helper::SetMediaCacheDatabasePath(u"/db/", false));  // unchanged
    // The unchanged path ends the call before the flag is written: false was asked for just above,
    // yet the true from the first change is still there.
    EXPECT_TRUE(BE::testing::GetMediaCacheDatabasePathFlag());
    EXPECT_TRUE(Helper::SetMediaCacheDatabasePath(u"/DB/", false));   // case counts

    EXPECT_TRUE(Helper::SetMediaCacheFilesPath(u"/files/"));
    EXPECT_FALSE(Helper::SetMediaCacheFilesPath(u"/files/"));
    EXPECT_EQ(Helper::GetMediaCacheFilesPath(), u"/files/");

    EXPECT_TRUE(Helper::CanSetMediaCacheDatabasePath());
    // The two arguments stand for the two paths. Both are switched off, and the setter then
    // reports the back end's refusal as false.
    BE::testing::SetMediaCachePathsSettable(false, false);
    EXPECT_FALSE(Helper::CanSetMediaCacheDatabasePath());
    EXPECT_FALSE(Helper::CanSetMediaCacheFilesPath());
    EXPECT_FALSE(Helper::SetMediaCacheFilesPath(u"/other/"));  // refused by the back end

    // Without preferences the getters fall back to an empty path, and the setters and the queries
    // to false.
    BE::testing::SetPreferencesMissing(true);
    EXPECT_EQ(Helper::GetMediaCacheFilesPath(), u"");
    EXPECT_FALSE(Helper::SetMediaCacheFilesPath(u"/x/"));
    EXPECT_FALSE(Helper::CanSetMediaCacheFilesPath());
    // Restored first, so that the checks below depend on the missing back end alone.
    BE::testing::SetPreferencesMissing(false);
    BE::testing::SetBackendMissing(true);
    EXPECT_EQ(Helper::GetMediaCacheDatabasePath(), u"");
    EXPECT_FALSE(Helper::SetMediaCacheDatabasePath(u"/y/", false));
}

TEST(MediaCacheSettingsTest, SideBySideFilesAreABackEndPropertyWithTheReadOnlyWarning) {
    EXPECT_FALSE(Helper::GetSideBySideCacheFiles());
    // True means that the setting has the wanted value. The path setters differ: they answer false
    // when nothing changes.
    EXPECT_TRUE(Helper::SetSideBySideCacheFiles(false));  // unchanged: nothing written
    // An absent property already reads as false, so asking for false does not create it.
    EXPECT_FALSE(Props()->Has(BE::kPrefsMediaCacheFilesSideBySide));
    EXPECT_TRUE(Helper::SetSideBySideCacheFiles(true));
    EXPECT_TRUE(Helper::GetSideBySideCacheFiles());

    BE::testing::SetPropertyReadOnly(Props(), "BE.Prefs.MediaCache.FilesSideBySide", true);
    qelcore::messaging::testing::ClearBroadcastRecord();
    // The result is true although the write is refused and the old value stays. The warning
    // broadcast checked below is the sign of the refusal.
    EXPECT_TRUE(Helper::SetSideBySideCacheFiles(false));
    EXPECT_TRUE(Helper::GetSideBySideCacheFiles());
    auto record = qelcore::messaging::testing::GetBroadcastRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].id, qelcore::messaging::MessageID<BE::OverrideReadOnlyPropertyWarningMessage>());
    EXPECT_EQ(record[0].kind, qelcore::messaging::testing::BroadcastKind::kAsync);
    EXPECT_EQ(record[0].station, Props()->GetStation());

    // A value of another type cannot be read as the setting.
    BE::testing::SetPropertyReadOnly(Props(), "BE.Prefs.MediaCache.FilesSideBySide", false);
    // An int32_t of 1 is not converted to true; a stored value of the wrong type reads like an
    // absent one, as false.
    Props()->Write(BE::kPrefsMediaCacheFilesSideBySide, BE::SerializeableValue<int32_t>(1), false);
    EXPECT_FALSE(Helper::GetSideBySideCacheFiles());
    BE::testing::SetBackendMissing(true);
    EXPECT_FALSE(Helper::SetSideBySideCacheFiles(true));
}

TEST(PurgeMemoryTest, PurgesThroughTheMemoryManagerAndUrgentlyTheErrorManager) {
    // A size of 0 asks for as much as possible and reaches the memory manager as
    // 18446744073709551615, the largest 64-bit value.
    EXPECT_TRUE(tbs::PurgeMemory(0, false));
    EXPECT_TRUE(tbs::PurgeMemory(4096, true));
    // The log holds one call for the plain purge and two for the urgent one, with the error
    // manager asked after the memory manager.
    EXPECT_EQ(qelcore::testing::GetCallLog(),
              (std::vector<std::string>{"MF::MM::Purge(18446744073709551615, 0)", "MF::MM::Purge(4096, 1)",
                                        "MF::QELErrorManager::PurgeMemory(4096)"}));
    struct Case {
        // A plain purge reports the memory manager's result alone, so {false, true, false} gives
        // false even though the error manager would succeed. An urgent purge succeeds when either
        // of them does.
        bool manager, errorManager, urgent, expected;
    } cases[] = {{false, true, false, false}, {false, true, true, true}, {false, false, true, false},
                 {true, false, true, true}};
    for (const auto& c : cases) {
        MF::testing::SetPurgeResults(c.manager, c.errorManager);
        EXPECT_EQ(tbs::PurgeMemory(1, c.urgent), c.expected);
    }
}

// A real database in a temporary folder: one entry whose media is gone, one whose media is
// there, and one gone entry whose cache file lies outside the cache folder.
class MediaCacheCleanTest : public ::testing::Test {
protected:
    // One test below calls this again for each of its cases, so it has to rebuild whatever a
    // cleaning may have removed: the cache files, the rows and the paths.
    void SetUp() override {
        fs::create_directories(files_);
        std::ofstream(dir_ / "live.wav") << "media";
        std::ofstream(files_ / "gone.cfa") << "cache";
        std::ofstream(files_ / "live.cfa") << "cache";
        // Its row names it through the cache folder and "..", so the path begins like one of the
        // folder's own files but resolves to the folder above. A comparison of the leading text
        // alone would take it for a cache file.
        std::ofstream(dir_ / "outside.cfa") << "not ours";
        ASSERT_TRUE(YRL::testing::CreateMediaCacheDatabase(
            dir_.Path(), {{(dir_ / "gone.wav").string(), (files_ / "gone.cfa").string()},
                          {(dir_ / "live.wav").string(), (files_ / "live.cfa").string()},
                          {(dir_ / "gone2.wav").string(), (files_ / ".." / "outside.cfa").string()}}));
        Prefs()->SetMediaCacheDatabasePath(qelcore::string::UTF8to16(dir_.Path().string() + "/"), false);
        Prefs()->SetMediaCacheFilesPath(qelcore::string::UTF8to16(files_.string()));
    }

    // Reads the rows back from the database on disk, so the checks do not rely on what the helper
    // reports.
    std::vector<std::string> MediaPaths() {
        std::vector<std::string> paths;
        for (const auto& e : YRL::testing::ReadMediaCacheDatabase(dir_.Path())) paths.push_back(e.mediaPath);
        return paths;
    }

    tbs::testsupport::TempDir dir_;
    // Initialized from dir_, so it has to stay declared after it.
    fs::path files_ = dir_ / "Cache Files";
    Outcome outcome_;
};

TEST_F(MediaCacheCleanTest, RemovesTheEntriesOfGoneMediaWithTheirCacheFiles) {
    Helper helper;
    const auto caller = std::this_thread::get_id();
    std::thread::id callbackThread;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(
        [&](uint32_t done, uint32_t total, const UTF16String& text) {
            // Written on the cleaner's thread and read by the test without a lock of its own. The
            // mutex taken inside the Outcome's callbacks and in WaitForCompletion() puts this
            // write before that read.
            callbackThread = std::this_thread::get_id();
            outcome_.Progress()(done, total, text);
        },
        outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion());

    EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
    // Three rows give 1/3, 2/3 and 3/3, rounded to 33, 67 and 100 of 100. The row that is kept
    // counts as a step too.
    EXPECT_EQ(outcome_.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{33, 100}, {67, 100}, {100, 100}}));
    EXPECT_EQ(outcome_.descriptions.front(), u"Cleaning the media cache database");
    EXPECT_NE(callbackThread, caller);  // reported from the cleaner's own thread

    // The row of gone2.wav is removed as well, although the cache file it names has to stay.
    EXPECT_EQ(MediaPaths(), std::vector<std::string>{(dir_ / "live.wav").string()});
    EXPECT_FALSE(fs::exists(files_ / "gone.cfa"));
    EXPECT_TRUE(fs::exists(files_ / "live.cfa"));
    EXPECT_TRUE(fs::exists(dir_ / "outside.cfa"));  // never deleted outside the cache folder

    // Stopped before the callback: a new cleaning can start (and finds nothing more to do).
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    // Waits for 2 because the first cleaning's completion is still recorded.
    ASSERT_TRUE(outcome_.WaitForCompletion(2));
    EXPECT_EQ(MediaPaths().size(), 1u);
}

TEST_F(MediaCacheCleanTest, ACacheFileIsDeletedOnlyWhenTheFilesFolderIsADirectoryHoldingIt) {
    struct Case {
        std::string folder;
        bool deleted;
    };
    const std::string gone = (files_ / "gone.cfa").string();
    // The first two name the real folder, the second with a "." step in it. The others must not
    // lead to a deletion: the cache file itself with and without a slash, a ".." that passes
    // through that file and would give the real folder if merely shortened as text, and a folder
    // that does not exist.
    const Case cases[] = {
        {files_.string() + "/", true},
        {(dir_ / "Cache Files" / "." / "").string(), true},
        {gone + "/", false},  // the file itself, written as a folder
        {gone, false},
        {(files_ / "gone.cfa" / "..").string(), false},
        {(dir_ / "absent").string() + "/", false},
    };
    Helper helper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Brings back the rows and the cache file that the previous case may have removed. It also
        // resets the files path, so the case's own folder has to be set after it.
        SetUp();
        Prefs()->SetMediaCacheFilesPath(qelcore::string::UTF8to16(c.folder));
        // A completion left from the previous case would end the wait below at once, before this
        // cleaning is done.
        outcome_.completions.clear();
        // An empty progress callback is accepted; the cleaning then just reports its end.
        ASSERT_TRUE(helper.CleanMediaCacheDatabase({}, outcome_.Completion()));
        ASSERT_TRUE(outcome_.WaitForCompletion());
        EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
        EXPECT_EQ(MediaPaths(), std::vector<std::string>{(dir_ / "live.wav").string()});  // the rows go in any case
        EXPECT_EQ(!fs::exists(gone), c.deleted);
        EXPECT_TRUE(fs::exists(dir_ / "outside.cfa"));
    }
}

// The database's change counter (bytes 24 to 27, big-endian) counts its committed transactions.
uint32_t ChangeCounter(const fs::path& database) {
    std::ifstream in(database, std::ios::binary);
    // Zeroed, so bytes that a missing or shorter file does not supply count as 0.
    unsigned char b[28] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    // The first byte is the highest: 00 00 01 02 gives 1 * 256 + 2 = 258. Widening before the
    // shift keeps a large first byte out of the sign bit of an int.
    return uint32_t(b[24]) << 24 | uint32_t(b[25]) << 16 | uint32_t(b[26]) << 8 | b[27];
}

TEST_F(MediaCacheCleanTest, DeletionsAreCommittedInBatchesNotRowByRow) {
    std::vector<YRL::testing::MediaCacheEntry> entries;
    // None of these media files exists, so all 1200 rows have to go. They name no cache file,
    // which leaves just the database work.
    for (int i = 0; i < 1200; ++i)
        entries.push_back({(dir_ / ("gone" + std::to_string(i) + ".wav")).string(), ""});
    // Takes the place of the three rows that SetUp() created.
    ASSERT_TRUE(YRL::testing::CreateMediaCacheDatabase(dir_.Path(), entries));
    const fs::path database = dir_ / YRL::kMediaCacheDatabaseFileName;
    // Read after the database is created, because creating it commits transactions as well.
    const uint32_t before = ChangeCounter(database);
    Helper helper;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase({}, outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion());
    EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
    EXPECT_TRUE(MediaPaths().empty());
    // Checked first because the counters are unsigned, and a smaller second value would wrap
    // around in the subtraction below.
    EXPECT_GT(ChangeCounter(database), before);
    // A commit for each row would add 1200. At most 3 commits means 400 rows or more in a batch on
    // average.
    EXPECT_LE(ChangeCounter(database) - before, 3u);
}

TEST_F(MediaCacheCleanTest, ACancelledCleaningStopsAndCallsNothingMore) {
    // Held before the start, so the cleaning cannot end before the second start is refused and the
    // cancel arrives.
    YRL::testing::SetMediaCacheCleanerHeld(true);
    Helper helper;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    EXPECT_FALSE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));  // one at a time
    helper.CancelCleanMediaCacheDatabase();
    YRL::testing::SetMediaCacheCleanerHeld(false);
    helper.CancelCleanMediaCacheDatabase();  // idle: nothing

    // The next cleaning runs to the end; the cancelled one removed nothing.
    EXPECT_EQ(MediaPaths().size(), 3u);
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion());
    // One entry, not two: the cancelled run did not report a completion, not even a false one.
    EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
    EXPECT_EQ(MediaPaths().size(), 1u);
}

TEST_F(MediaCacheCleanTest, FailuresReachTheCompletionCallbackAsFalse) {
    YRL::testing::SetMediaCacheCleanerFails(true);
    Helper helper;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion());
    EXPECT_EQ(outcome_.completions, std::vector<bool>{false});
    // Switched off so that the next failure comes from the database file itself.
    YRL::testing::SetMediaCacheCleanerFails(false);

    // A database that is no media cache fails too, and is left as it was.
    std::ofstream(dir_ / YRL::kMediaCacheDatabaseFileName, std::ios::trunc) << "garbage";
    // Starting succeeds even on a file that is no database. The problem is met during the run, so
    // it arrives through the completion callback and not as the result of this call.
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion(2));
    EXPECT_EQ(outcome_.completions, (std::vector<bool>{false, false}));
    EXPECT_TRUE(fs::exists(files_ / "gone.cfa"));
}

TEST_F(MediaCacheCleanTest, AnOperationThatDoesNotStartLeavesTheHelperReady) {
    YRL::testing::SetMediaCacheCleanerStartFails(true);
    Helper helper;
    // A failed start is reported by the return value alone. The single completion checked at the
    // end shows that the callbacks of this attempt were not called.
    EXPECT_FALSE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    YRL::testing::SetMediaCacheCleanerStartFails(false);
    // Would be refused as a second cleaning if the failed start had left the helper marked as
    // busy.
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    ASSERT_TRUE(outcome_.WaitForCompletion());
    EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
}

TEST_F(MediaCacheCleanTest, TheCompletionCallbackMayStartTheNextCleaning) {
    Helper helper;
    int rounds = 0;
    // A named std::function lets the callback pass itself on to the next cleaning. It is captured
    // by reference, so it has to live until the third run has ended.
    std::function<void(bool)> again = [&](bool ok) {
        // Rounds 1 and 2 start another cleaning and round 3 does not, which makes three
        // completions. The start happens inside the callback, so the helper must already have let
        // go of the finished run and must not hold a lock that starting needs.
        if (++rounds < 3) {
            EXPECT_TRUE(helper.CleanMediaCacheDatabase({}, again));
        }
        // Recorded after the next start, so three recorded completions mean that each callback is
        // past its use of the helper and the counter.
        outcome_.Completion()(ok);
    };
    ASSERT_TRUE(helper.CleanMediaCacheDatabase({}, again));
    ASSERT_TRUE(outcome_.WaitForCompletion(3));
    EXPECT_EQ(rounds, 3);
}

TEST_F(MediaCacheCleanTest, DestroyingTheHelperDuringACleaningIsSafe) {
    YRL::testing::SetMediaCacheCleanerHeld(true);
    {
        // Destroyed at the end of this block with the cleaning still held, so the run cannot have
        // ended by itself first.
        Helper helper;
        ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    }
    YRL::testing::SetMediaCacheCleanerHeld(false);
    // Destruction counts as a cancel: the completion callback is not called, not even with false.
    EXPECT_TRUE(outcome_.completions.empty());
}

// The helper against a scripted operation, whose messages the test sends.
class ScriptedCleanTest : public ::testing::Test {
protected:
    // The helper gets its cleaner through the class registry, so registering this object puts it
    // in the cleaner's place. The test keeps a reference to the same object and can send its
    // messages by hand.
    void SetUp() override { YRL::testing::RegisterScriptedCleaner(operation_); }
    std::shared_ptr<YRL::testing::ScriptedBatchOperation> operation_ =
        qelcore::classref::MakeObject<YRL::testing::ScriptedBatchOperation>();
    Outcome outcome_;
};

TEST_F(ScriptedCleanTest, ProgressIsAClampedAndRoundedPercentage) {
    Helper helper;
    operation_->SetDescription(u"Tidying");
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    // 0.004 is 0.4 percent and rounds to 0, 0.996 gives 100 and 0.994 gives 99. Values outside 0
    // to 1 are clamped to the nearer end. A NaN fails ordinary range comparisons and has no
    // defined integer value, so it needs its own answer, 0.
    for (float f : {0.004f, 0.996f, 0.5f, 0.994f, -0.5f, 1.7f, std::numeric_limits<float>::quiet_NaN()})
        operation_->SendProgress(f);
    EXPECT_EQ(outcome_.progress, (std::vector<std::pair<uint32_t, uint32_t>>{
                                     {0, 100}, {100, 100}, {50, 100}, {99, 100}, {0, 100}, {100, 100}, {0, 100}}));
    EXPECT_EQ(outcome_.descriptions.back(), u"Tidying");
    operation_->SendComplete();
    EXPECT_EQ(outcome_.completions, std::vector<bool>{true});
    operation_->SendProgress(0.5f);  // after the end: nobody listens
    // Still the seven values of the loop; the progress sent after the completion added nothing.
    EXPECT_EQ(outcome_.progress.size(), 7u);
}

TEST_F(ScriptedCleanTest, ALateMessageOfAnEarlierRunDoesNotEndTheCurrentOne) {
    Helper helper;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    helper.CancelCleanMediaCacheDatabase();
    EXPECT_EQ(operation_->GetCancelCount(), 1);
    // The same operation object serves this second run, so the sender alone cannot tell the helper
    // which run a message belongs to.
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    operation_->SendCompleteForRun(1);  // the cancelled run's
    EXPECT_TRUE(outcome_.completions.empty());
    // Sent for the current run, so it does end it. The single false shows that the earlier message
    // neither completed this run nor stopped the helper from listening.
    operation_->SendFailed();
    EXPECT_EQ(outcome_.completions, std::vector<bool>{false});
}

TEST_F(ScriptedCleanTest, MessagesFromAnotherThreadAreDeliveredThere) {
    Helper helper;
    ASSERT_TRUE(helper.CleanMediaCacheDatabase(outcome_.Progress(), outcome_.Completion()));
    // The test's thread runs no message loop, so the callbacks can arrive only if messages are
    // delivered on the thread that sends them.
    std::thread worker([&] {
        operation_->SendProgress(0.25f);
        operation_->SendComplete();
    });
    worker.join();
    ASSERT_TRUE(outcome_.WaitForCompletion());
    // 0.25 arrives as 25 of 100, although the helper was started on another thread.
    EXPECT_EQ(outcome_.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{25, 100}}));
}

TEST(MediaCacheCleanerClassTest, WithoutACleanerNothingCanBeCleaned) {
    qelcore::classref::UnregisterClass(YRL::kMediaCacheCleanerClassID);
    {
        Helper helper;
        // With no class registered there is no operation to start, so the call answers false at
        // once. Both callbacks are empty and the result is the only report.
        EXPECT_FALSE(helper.CleanMediaCacheDatabase({}, {}));
    }
    // Put the framework's class back for the tests that follow.
    YRL::testing::RegisterMediaCacheCleanerClass();
}

}  // namespace
