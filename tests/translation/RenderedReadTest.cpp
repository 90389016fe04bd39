#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <tbs/project/SequenceRead.h>

#include "media/MediaTestFiles.h"
#include "ml/CompilerMixer.h"
#include "support/DescribedProgress.h"
#include "support/TempDir.h"
#include "support/ToneProject.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"

// Reads with rendering on, judged by what the rendered files hold: each file holds the audio
// of its own item, a later read or run finds it again, and a read leaves the sequence as it was.
namespace {

using qelcore::string::UTF16to8;
using qelmediatypes::TickTime;
using tbs::testsupport::ToneProject;

constexpr int64_t kRate = 48000;
// (track, item) of the three rendered clips of a ToneProject.
constexpr std::array<std::pair<size_t, size_t>, 3> kRendered{{{0, 0}, {0, 1}, {1, 0}}};

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string Sha256(const std::string& file) { return Shell("sha256sum '" + file + "'").substr(0, 64); }

/// The first `frames` frames of channel `channel` as libsndfile reads them, from `start`.
std::vector<float> Channel(const std::string& file, int channel, int64_t start, int64_t frames) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) return {};
    std::vector<float> all(size_t(frames * info.channels));
    sf_seek(sf, start, SEEK_SET);
    const sf_count_t got = sf_readf_float(sf, all.data(), frames);
    sf_close(sf);
    std::vector<float> result;
    for (sf_count_t n = 0; n < got; ++n) result.push_back(all[size_t(n * info.channels + channel)]);
    return result;
}

/// Every sample of `got` within a 16-bit step of `want` (both as long).
::testing::AssertionResult SameAudio(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size() || got.empty())
        return ::testing::AssertionFailure() << got.size() << " frames, " << want.size() << " wanted";
    for (size_t n = 0; n < got.size(); ++n)
        if (std::abs(got[n] - want[n]) > 1.0f / 32768)
            return ::testing::AssertionFailure() << "frame " << n << ": " << got[n] << ", wanted " << want[n];
    return ::testing::AssertionSuccess();
}

/// What each rendered file is and was: its bytes' hash and its modification time.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Stamps(
    const std::filesystem::path& dir) {
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> stamps;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        stamps[entry.path().string()] = {Sha256(entry.path().string()), entry.last_write_time()};
    return stamps;
}

class RenderedReadTest : public ::testing::Test {
protected:
    RenderedReadTest()
        : low(media.Sox("low.wav", "-r 48000 -c 2 -b 16", 14, 440)),
          high(media.Sox("high.wav", "-r 48000 -c 2 -b 16", 14, 1000)) {}

    /// One read of the project's sequence into a new session with rendering on.
    struct Read {
        Read(const ToneProject& project, const std::u16string& renderDirectory)
            : context(tbs::testsupport::ReadContext48k()) {
            context->project = project.builder.Project();
            context->sequence = project.Sequence();
            context->renderTrackItems = true;
            context->renderDirectory = renderDirectory;
            context->progress = qelcore::classref::RefTo<BE::IProgress>(
                qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>());
            auto edit = session.Edit();
            result = tbs::project::ReadSequence(context->sequence, context, edit);
        }
        std::string File(const ToneProject& project, size_t track, size_t item) const {
            return UTF16to8(context->renderedFiles.at(project.main.ItemRef(track, item)));
        }
        tbses::MemorySession session;
        tbs::project::ReadTranslationContextPtr context;
        int result = -1;
    };

    std::string RenderDir() const { return renders.Path().string() + "/renders"; }

    tbs::testsupport::MediaFiles media;
    tbs::testsupport::TempDir renders;
    std::u16string low, high;
};

TEST_F(RenderedReadTest, ClipsOfOtherAudioUnderOneNameAndTimesGetFilesOfTheirOwn) {
    ToneProject project(low, high);
    const Read read(project, qelcore::string::UTF8to16(RenderDir()));
    ASSERT_EQ(read.result, 0);
    ASSERT_TRUE(read.context->warnings.empty());
    const std::string lowFile = read.File(project, 0, 0), highFile = read.File(project, 1, 0);
    EXPECT_NE(lowFile, highFile);
    // Each file holds its own tone (both channels take source channel 0): the clip at 0–1 s
    // from 0 has no lead, so file frame n is source frame n; the clip from 10 s has a 2 s lead,
    // so its file starts at source frame (10 − 2) · 48000.
    const struct {
        std::string file;
        std::u16string source;
        int64_t sourceStart;
    } files[] = {{lowFile, low, 0}, {highFile, high, 0}, {read.File(project, 0, 1), low, 8 * kRate}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const auto want = Channel(UTF16to8(f.source), 0, f.sourceStart, kRate);
        EXPECT_TRUE(SameAudio(Channel(f.file, 0, 0, kRate), want));
        EXPECT_TRUE(SameAudio(Channel(f.file, 1, 0, kRate), want));
    }
    // The session clips play them.
    for (uint32_t track : {1u, 2u}) {
        const auto& clip = *read.session.FindTrack(track)->clips.front();
        EXPECT_EQ(UTF16to8(read.session.FindFile(clip.fileIndex)->path.Text()),
                  track == 1 ? lowFile : highFile);
    }
}

TEST_F(RenderedReadTest, TwoReadsOfOneProjectGiveOneSessionRenderOnceAndLeaveItsClipsAsTheyWere) {
    ToneProject project(low, high);
    const auto inPoints = [&] {
        std::vector<int64_t> ticks;
        for (auto [track, item] : kRendered)
            ticks.push_back(project.main.Item(track, item)->childClip->clip->inPoint.GetTicks());
        return ticks;
    };
    const auto before = inPoints();
    const auto unchanged = [&] { EXPECT_EQ(inPoints(), before); };

    const size_t mixers = ML::testing::GetMixerCount();
    const Read first(project, qelcore::string::UTF8to16(RenderDir()));
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(ML::testing::GetMixerCount(), mixers + 3);
    unchanged();
    // The session clip of the item from 10 s starts 2 s into its file, the lead the file holds.
    const auto& late = *first.session.FindTrack(1)->clips.back();
    EXPECT_EQ(late.sourceOffset, 2 * kRate);
    const auto stamps = Stamps(RenderDir());
    EXPECT_EQ(stamps.size(), 3u);

    const Read second(project, qelcore::string::UTF8to16(RenderDir()));
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(ML::testing::GetMixerCount(), mixers + 3) << "nothing is rendered again";
    EXPECT_EQ(Stamps(RenderDir()), stamps);
    EXPECT_EQ(tbses::testing::DumpSession(second.session), tbses::testing::DumpSession(first.session));
    unchanged();
}

TEST_F(RenderedReadTest, ALaterProcessFindsTheSameFilesAndRendersNothing) {
    const std::string command = std::string(TBS_RENDER_REUSE_HELPER) + " '" + RenderDir() + "' '" +
                                UTF16to8(low) + "' '" + UTF16to8(high) + "'";
    const std::string first = Shell(command);
    ASSERT_NE(first.find("mixes 3\n"), std::string::npos) << first;
    const auto stamps = Stamps(RenderDir());
    ASSERT_EQ(stamps.size(), 3u);
    const std::string second = Shell(command);
    EXPECT_EQ(second.substr(0, second.find("mixes")), first.substr(0, first.find("mixes")))
        << "the same names";
    EXPECT_NE(second.find("mixes 0\n"), std::string::npos) << second;
    EXPECT_EQ(Stamps(RenderDir()), stamps);
}

TEST_F(RenderedReadTest, ASourceFileReplacedAtItsPathIsRenderedAnew) {
    std::string before, highBefore;
    {
        ToneProject project(low, high);
        const Read read(project, qelcore::string::UTF8to16(RenderDir()));
        ASSERT_EQ(read.result, 0);
        before = read.File(project, 0, 0);
        highBefore = read.File(project, 1, 0);
    }
    // Another tone of the same length and format: the same size, a later modification time.
    const auto when = std::filesystem::last_write_time(UTF16to8(low));
    media.Sox("low.wav", "-r 48000 -c 2 -b 16", 14, 660);
    std::filesystem::last_write_time(UTF16to8(low), when + std::chrono::seconds(1));

    // The next read opens the media again.
    ToneProject project(low, high);
    const Read read(project, qelcore::string::UTF8to16(RenderDir()));
    ASSERT_EQ(read.result, 0);
    const std::string after = read.File(project, 0, 0);
    EXPECT_NE(after, before);
    EXPECT_EQ(read.File(project, 1, 0), highBefore) << "an unchanged file keeps its name";
    EXPECT_TRUE(SameAudio(Channel(after, 0, 0, kRate), Channel(UTF16to8(low), 0, 0, kRate)));
}

}  // namespace
