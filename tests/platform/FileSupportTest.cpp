/*
 * Checks files, platform and buffered byte streams, and SafeSave against a real temporary folder,
 * mostly reading the results back with standard streams instead of the code under test. Faults are
 * armed through the controls namespace just before the call they should hit. SafeSave hands out a
 * temporary file, Commit puts that file in the target's place, and the destructor clears up what
 * is left. Tests therefore keep the saver in an inner block and look at the folder after the block
 * has closed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "qelcore/ByteStream.h"
#include "qelcore/FileSupport.h"
#include "qelcore/SafeSave.h"
#include "support/TempDir.h"

namespace {

using namespace qelcore::filesupport;
namespace controls = qelcore::filesupport::testing;
using tbs::testsupport::TempDir;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces existing content. The stream is a temporary that closes at the end of the statement, so
// the text is in the file on return.
void WriteText(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(FileSupport, FileNamesCreateSizeAndDelete) {
    TempDir dir;
    File f(dir.WidePath("take one.wav"));
    EXPECT_FALSE(f.Exists());
    EXPECT_EQ(f.GetTitle(), u"take one");
    EXPECT_EQ(f.GetName(), u"take one.wav");
    EXPECT_THROW(f.Size(), file_exception);
    EXPECT_THROW(f.Delete(), file_exception);
    f.Create();
    EXPECT_TRUE(f.Exists());
    EXPECT_EQ(f.Size(), 0u);
    WriteText(dir / "take one.wav", "abc");
    f.Create();  // an existing file is kept as it is
    EXPECT_EQ(f.Size(), 3u);

    // Armed for one call only: the first Delete throws and leaves the file, the second removes it.
    controls::FailNextDelete();
    EXPECT_THROW(f.Delete(), file_exception);
    EXPECT_TRUE(f.Exists());
    f.Delete();
    EXPECT_FALSE(f.Exists());
}

TEST(FileSupport, PlatformStreamsWriteAtPositionsAndReadWhatIsThere) {
    TempDir dir;
    File f(dir / "s.bin");
    {
        OPlatformByteStream out(f, kOpenSequential);
        out.Write("hello world", 11);
        EXPECT_EQ(out.CurPos(), 11u);
        out.WriteAt(0, "J", 1);  // positioned write keeps the current position
        EXPECT_EQ(out.CurPos(), 11u);
        // Overwrites the byte at 6 and moves the position to 7; the length stays 11, since it
        // follows the furthest byte written.
        out.SetCurPos(6);
        out.Write("W", 1);
        EXPECT_EQ(out.Length(), 11u);
    }
    EXPECT_EQ(ReadAll(dir / "s.bin"), "Jello World");
    {
        OPlatformByteStream out(f, kOpenSequential);  // reopening keeps the content
        EXPECT_EQ(out.Length(), 11u);
    }
    IPlatformByteStream in(f, kOpenSequential);
    char buf[32] = {};
    in.CurPos(6);
    EXPECT_EQ(in.ReadBlock(buf, sizeof buf), 5u);  // short at the end of the file
    EXPECT_EQ(std::string(buf, 5), "World");
    EXPECT_EQ(in.CurPos(), 11u);
    // Reading at the end gives 0 bytes and no exception, so callers have to look at the count.
    EXPECT_EQ(in.ReadBlock(buf, 4), 0u);
    EXPECT_THROW(IPlatformByteStream(File(dir / "missing"), kOpenSequential), file_exception);
}

TEST(FileSupport, BufferedStreamFlushesBeforeLengthAndOnSeek) {
    TempDir dir;
    File f(dir / "b.bin");
    OPlatformByteStream raw(f, kOpenRandomAccess);
    {
        OBufferedByteStream out(raw, 16, 4);
        out.Write("0123456789", 10);
        EXPECT_EQ(raw.Length(), 0u);  // still buffered
        // Asking the buffered stream for its length pushes the ten bytes out, which is why the
        // file holds them on the next line.
        EXPECT_EQ(out.Length(), 10u);
        EXPECT_EQ(ReadAll(dir / "b.bin"), "0123456789");

        std::string big(37, 'x');  // larger than the buffer: whole blocks pass through
        out.Write(big.data(), big.size());
        EXPECT_EQ(out.CurPos(), 47u);
        // Position 47 is 10 + 37. Going back to 2 replaces the digits 2 and 3, and going forward
        // to 47 appends again. The final "!" is looked for only after the block has ended and the
        // buffered stream, declared after raw, is gone.
        out.SetCurPos(2);
        out.Write("AB", 2);
        out.SetCurPos(47);
        out.Write("!", 1);
    }
    EXPECT_EQ(ReadAll(dir / "b.bin"), "01AB456789" + std::string(37, 'x') + "!");
}

TEST(FileSupport, RandomAccessLeavesASparseHole) {
    TempDir dir;
    File f(dir / "sparse.bin");
    // 5 GiB, which does not fit in 32 bits, so a truncated offset would show.
    const uint64_t far = uint64_t(5) << 30;
    {
        OPlatformByteStream out(f, kOpenRandomAccess);
        out.SetCurPos(far);
        out.Write("end", 3);
        EXPECT_EQ(out.Length(), far + 3);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "sparse.bin").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. Less than 1 MiB may be allocated for a file of over 5
    // GiB, so the gap was not filled with written zeros.
    EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(1) << 20);
    IPlatformByteStream in(f, kOpenRandomAccess);
    char buf[4] = {};
    // Starts on the last byte of the hole, which reads as zero, followed by the three written
    // bytes.
    in.CurPos(far - 1);
    EXPECT_EQ(in.ReadBlock(buf, 4), 4u);
    // The explicit length is needed: the literal begins with a NUL and would otherwise give an
    // empty string.
    EXPECT_EQ(std::string(buf, 4), std::string("\0end", 4));
}

TEST(FileSupport, WriteFailsAfterTheArmedNumberOfBytes) {
    TempDir dir;
    File f(dir / "w.bin");
    OPlatformByteStream out(f, kOpenSequential);
    // The budget is 5 bytes. "abc" leaves 2, "def" is refused as a whole and uses up none of them,
    // "de" takes the rest, and "f" fails until the controls are reset.
    controls::FailWriteAfter(5);
    out.Write("abc", 3);
    EXPECT_THROW(out.Write("def", 3), file_exception);
    out.Write("de", 2);
    EXPECT_THROW(out.Write("f", 1), file_exception);
    controls::ResetFileSupportControls();
    out.Write("f", 1);
    EXPECT_EQ(ReadAll(dir / "w.bin"), "abcdef");
}

TEST(SafeSave, CommitReplacesTheTargetAndUncommittedWorkIsRemoved) {
    TempDir dir;
    WriteText(dir / "project.json", "old");
    File target(dir / "project.json");
    std::filesystem::path tempPath;
    {
        SafeSave save(target);
        tempPath = save.GetTempFile().NativePath();
        // The temporary file lies next to the target because a rename cannot cross file systems.
        EXPECT_EQ(tempPath.parent_path(), dir.Path());
        OPlatformByteStream out(save.GetTempFile(), kOpenSequential);
        out.Write("abandoned", 9);
    }
    EXPECT_FALSE(std::filesystem::exists(tempPath));
    EXPECT_EQ(ReadAll(dir / "project.json"), "old");
    {
        SafeSave save(target);
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // Commit.
        OPlatformByteStream(save.GetTempFile(), kOpenSequential).Write("new", 3);
        save.Commit();
        EXPECT_TRUE(save.IsCommitted());
        tempPath = save.GetTempFile().NativePath();
    }
    EXPECT_EQ(ReadAll(dir / "project.json"), "new");
    EXPECT_FALSE(std::filesystem::exists(tempPath));
    // A default-made iterator marks the end, so this counts the folder's entries: only the target
    // is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(SafeSave, FailedCommitKeepsTheTarget) {
    TempDir dir;
    WriteText(dir / "p.json", "old");
    std::filesystem::path tempPath;
    {
        SafeSave save(File(dir / "p.json"));
        tempPath = save.GetTempFile().NativePath();
        OPlatformByteStream(save.GetTempFile(), kOpenSequential).Write("new", 3);
        // The commit fails after the new content was written. The target must keep its old text,
        // and the temporary file still goes away with the saver.
        controls::FailNextCommit();
        EXPECT_THROW(save.Commit(), file_exception);
        EXPECT_FALSE(save.IsCommitted());
    }
    EXPECT_EQ(ReadAll(dir / "p.json"), "old");
    EXPECT_FALSE(std::filesystem::exists(tempPath));
    EXPECT_THROW(SafeSave(File(dir / "no-such-folder" / "p.json")), file_exception);
}

TEST(SafeSave, TemporaryFileIsNeverMadeThroughAnExistingNameOrLink) {
    TempDir dir;
    WriteText(dir / "victim", "keep");
    File target(dir / "p.json");
    std::filesystem::path used;
    { used = SafeSave(target).GetTempFile().NativePath(); }
    // Plant links at the next names the temporary file could take.
    std::string name = used.filename().string();
    // The name ends in a number and ".tmp". The search starts at the last digit, so it skips the
    // dot of ".tmp" and finds the one before the number: "x.7.tmp" gives the stem "x.", and the
    // next line reads 7.
    auto stem = name.substr(0, name.rfind('.', name.size() - 5) + 1);
    unsigned next = unsigned(std::stoul(name.substr(stem.size())));
    for (unsigned i = 1; i <= 3; ++i)
        std::filesystem::create_symlink(dir / "victim", dir / (stem + std::to_string(next + i) + ".tmp"));
    {
        SafeSave save(target);
        EXPECT_FALSE(std::filesystem::is_symlink(save.GetTempFile().NativePath()));
        // The three numbers after the last one used are taken by links, so the saver has to pass
        // over them and settle on the fourth.
        EXPECT_EQ(save.GetTempFile().NativePath().filename().string(), stem + std::to_string(next + 4) + ".tmp");
        OPlatformByteStream(save.GetTempFile(), kOpenSequential).Write("data", 4);
        save.Commit();
    }
    EXPECT_EQ(ReadAll(dir / "victim"), "keep");
    EXPECT_EQ(ReadAll(dir / "p.json"), "data");
}

// Returns the permission bits without the file type, including the set-id and sticky bits.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs a complete save: write to the temporary file, close it, commit.
void SaveText(const File& target, const std::string& text) {
    SafeSave save(target);
    OPlatformByteStream(save.GetTempFile(), kOpenSequential).Write(text.data(), text.size());
    save.Commit();
}

TEST(SafeSave, TheSavedFileKeepsTheTargetsPermissions) {
    TempDir dir;
    // 0444 belongs here because replacing a file by a rename needs rights on the folder, not write
    // access to the file itself.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        const auto path = dir / ("p" + std::to_string(mode));
        WriteText(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        SaveText(File(path), "new");
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(ModeOf(path), mode);
    }
    // A new file gets the usual permissions.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    SaveText(File(dir / "fresh"), "new");
    // With a mask of 022 this comes to 0644.
    EXPECT_EQ(ModeOf(dir / "fresh"), 0666 & ~mask);
}

// A writer that starts a new file under the temporary name (as the wave writer does) still
// gets that file committed with the target's permissions and its write-back started; a
// symbolic link put there is never renamed over the target.
TEST(SafeSave, ATemporaryFileReplacedByTheWriterIsTheOneCommitted) {
    TempDir dir;
    const auto path = dir / "render.wav";
    WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // 4 MiB and 5000 bytes are 1025 whole pages of 4096 and 904 bytes more; the write-back check
    // below counts the pages without that remainder.
    const std::string data((uint64_t(4) << 20) + 5000, 'd');
    controls::ResetSafeSaveControls();
    {
        SafeSave save{File(path)};
        const auto temp = save.GetTempFile().NativePath();
        // Removing the name and writing it anew makes a different file, so anything the saver kept
        // open or noted about the first one no longer describes what must be committed.
        ASSERT_EQ(::unlink(temp.c_str()), 0);
        WriteText(temp, data);
        save.StartWriteBack();
        EXPECT_EQ(controls::GetWriteBackBytesStarted(), data.size() / 4096 * 4096) << "the whole pages written";
        save.Commit();
    }
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(ReadAll(path) == data);
    EXPECT_EQ(ModeOf(path), mode_t(0640));

    WriteText(dir / "elsewhere", "not ours");
    {
        SafeSave save{File(path)};
        const auto temp = save.GetTempFile().NativePath();
        ASSERT_EQ(::unlink(temp.c_str()), 0);
        std::filesystem::create_symlink(dir / "elsewhere", temp);
        EXPECT_THROW(save.Commit(), file_exception);
    }
    EXPECT_TRUE(ReadAll(path) == data);
    EXPECT_EQ(ReadAll(dir / "elsewhere"), "not ours");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary left";
}

TEST(SafeSave, ANameAtTheFileSystemLimitGetsATemporaryNameThatFits) {
    TempDir dir;
    std::string accented;
    while (accented.size() < 253) accented += "\xc3\xa9";  // é: the name must not be cut inside one
    // Both names are 255 bytes long; the second is 127 letters of two bytes each plus an "x".
    // Neither leaves room for a suffix, so the temporary name has to be shortened.
    for (const std::string& name : {std::string(255, 'n'), accented + "x"}) {
        SCOPED_TRACE(name.size());
        std::filesystem::path temp;
        {
            SafeSave save{File(dir / name)};
            temp = save.GetTempFile().NativePath();
            OPlatformByteStream(save.GetTempFile(), kOpenSequential).Write("data", 4);
            save.Commit();
        }
        EXPECT_LE(temp.filename().native().size(), 255u);
        // A letter cut in half would turn into the replacement character in this conversion.
        EXPECT_EQ(qelcore::string::UTF8to16(temp.filename().native()).find(u'\uFFFD'), std::u16string::npos);
        EXPECT_EQ(ReadAll(dir / name), "data");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary left";
}

TEST(SafeSave, APathHoldingANulIsRefused) {
    TempDir dir;
    // To a C call this path would end at "a", so an unchecked save would go to a different file.
    // The NUL is added as a single character because a literal starting with one would count as
    // empty.
    const qelcore::UTF16String path = qelcore::string::UTF8to16((dir / "a").string()) + u'\0' + u"b.json";
    EXPECT_THROW(SafeSave{File(path)}, file_exception);
    // Not even "a" was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

}  // namespace
