/*
 * Renders a nested sequence to an audio file through the media collection, then repeats the
 * collection to see whether the file is reused. The sample has two levels: a scene with two
 * overlapping uses of one tone, and an edit sequence holding that scene as a single clip. Both
 * runs share the edit sequence and the render folder but use separate contexts, and the file's
 * state is recorded between them for the comparison.
 */
#include "RenderDemo.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <tbs/project/ClipMediaInfo.h>
#include <tbs/project/ProgressAdapter.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Project.h"
#include "be/model/MediaModel.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/StringConversion.h"

// The sample project is made directly in the stand-in back end's model: a scene sequence of
// the bundled tone (twice, the second at half gain) nested as one clip in an edit sequence.
namespace host {
namespace {

using qelcore::string::UTF16to8;
using qelmediatypes::TickTime;

constexpr int64_t kSampleRate = 8000;  // the bundled tone's
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / kSampleRate;

// Rounds toward zero to a whole sample before converting to ticks, so positions fall on sample
// boundaries: 0.25 s is 2000 samples at 8000 Hz, and then 2000 * kTicksPerFrame ticks.
TickTime Seconds(double seconds) { return TickTime(int64_t(seconds * double(kSampleRate)) * kTicksPerFrame); }

// The rates are durations of one unit, not frequencies: one audio sample, and one video frame of
// 1/25 s. The audio group has a rate of its own and gets the sequence's value, so the two agree.
std::shared_ptr<BE::model::SequenceImpl> NewSequence(const std::shared_ptr<BE::model::ProjectImpl>& project,
                                                     const qelcore::UTF16String& name) {
    auto sequence = BE::model::CreateSequence(project, name);
    sequence->audioRate = TickTime(kTicksPerFrame);
    sequence->videoRate = TickTime(TickTime::kTicksPerSecond / 25);
    sequence->EnsureGroup(BE::kMediaType_Audio)->frameRate = sequence->audioRate;
    return sequence;
}

// Reads in binary mode so that the bytes come through unchanged. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* SampleFormatText(int format) {
    // The mask drops the container and byte-order bits and leaves the sample encoding, so a 24-bit
    // file gives the same text whether it is WAV or AIFF.
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
            return "8-bit unsigned";
        case SF_FORMAT_PCM_16:
            return "16-bit";
        case SF_FORMAT_PCM_24:
            return "24-bit";
        case SF_FORMAT_PCM_32:
            return "32-bit integer";
        case SF_FORMAT_FLOAT:
            return "32-bit float";
        default:
            return "other";
    }
}

/// One media collection with rendering on; prints what it rendered. The rendered path, or
/// empty when nothing was rendered.
std::string Collect(const BE::InterfaceRef<BE::ISequence>& edit, const std::string& renderDir) {
    // A new context for each call starts with an empty list of rendered files, so the second run's
    // entry comes from that run and is not left over from the first.
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->sequence = edit;
    context->renderTrackItems = true;
    context->renderDirectory = qelcore::string::UTF8to16(renderDir);
    context->progress =
        tbs::project::CreateProgressAdapter([](float, const qelcore::UTF16String&) { return false; });
    const int result = tbs::project::CollectClipMediaInfo(edit->GetTrackGroup(BE::kMediaType_Audio), context);
    std::printf("  media collection: %d, %zu rendered, %zu warnings\n", result, context->renderedFiles.size(),
                context->warnings.size());
    // The edit sequence holds one clip, so one rendered file is the expected outcome. Any other
    // count is treated like an error code, and the caller sees an empty path.
    if (result != 0 || context->renderedFiles.size() != 1) return {};
    return UTF16to8(context->renderedFiles.begin()->second);
}

}  // namespace

bool RunRenderDemo(const std::string& scratch) {
    auto project = BE::model::ImplOf<BE::model::ProjectImpl>(
        BE::GetBackend()->CreateProject(u"/tmp/tbs-host-render.sproj", {}, {}, {}, false));
    auto tone = BE::model::CreateOpenedMediaMasterClip(
        project, u"tone", qelcore::string::UTF8to16(std::string(TBS_HOST_SAMPLES_DIR) + "/tone.wav"));
    if (!project || !tone) return false;

    auto scene = NewSequence(project, u"Scene");
    // The two uses of the tone overlap, the second starting at 0.25 s while the first still
    // sounds, so they are put on separate tracks and the render has to mix them.
    auto group = scene->EnsureGroup(BE::kMediaType_Audio);
    BE::model::AddClipItem(group->AddTrack(u"Tone"), tone, Seconds(0), Seconds(0.5), Seconds(0));
    auto quiet =
        BE::model::AddClipItem(group->AddTrack(u"Echo"), tone, Seconds(0.25), Seconds(0.5), Seconds(0));
    // The gain is set on this item's own clip, not on the master clip that both items use, so the
    // first use stays at full level.
    quiet->childClip->clip->gain = 0.5f;
    auto edit = NewSequence(project, u"Edit");
    BE::model::AddClipItem(edit->EnsureGroup(BE::kMediaType_Audio)->AddTrack(u"A1"),
                           BE::model::CreateSequenceMasterClip(project, scene), Seconds(1), Seconds(1.5),
                           Seconds(0));
    const auto editRef = BE::model::Ref<BE::ISequence>(edit);

    const std::string renderDir = (std::filesystem::path(scratch) / "Rendered Audio").string();
    std::puts("  first run");
    const std::string path = Collect(editRef, renderDir);
    if (path.empty()) return false;
    // Opened only for its header: libsndfile fills in the length, rate, channels and format, and
    // the file can be closed before they are printed. Starting from zeros is what the library asks
    // for when reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_close(file);
    std::printf("  rendered %s: %lld frames, %d Hz, %d channels, %s\n",
                std::filesystem::path(path).filename().string().c_str(), static_cast<long long>(info.frames),
                info.samplerate, info.channels, SampleFormatText(info.format));

    std::puts("  second run");
    // Contents and time have to be taken before the second collection, which could overwrite the
    // file.
    const auto before = Bytes(path);
    const auto when = std::filesystem::last_write_time(path);
    const std::string again = Collect(editRef, renderDir);
    // Matching path and contents alone would not prove reuse, since rendering again could produce
    // the same bytes under the same name; the unchanged write time tells the cases apart. A failed
    // second run gives an empty path, which differs from the first one, so the comparison stops
    // there.
    const bool reused =
        again == path && Bytes(path) == before && std::filesystem::last_write_time(path) == when;
    std::printf("  %s\n", reused ? "the same file is reused, not rendered again" : "the file was not reused");
    return reused;
}

}  // namespace host
