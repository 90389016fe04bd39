#include "RenderedFileDemo.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <tbs/project/RenderedFileClip.h>

#include "be/Action.h"
#include "be/MediaFactory.h"
#include "be/Project.h"
#include "be/model/MixModel.h"
#include "qelcore/StringConversion.h"
#include "support/ProjectBuilder.h"

// The application's side of replacing a clip by its rendered audio: the sample item is made in
// the stand-in back end's model, its audio written as the render would leave it.
namespace host {
namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

constexpr int kRate = 48000;

/// The item's audio with 2 s of media before and after it: a 440 Hz tone at the clip's level.
bool WriteRenderedFile(const std::string& path, double seconds, float gain) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> frames(size_t(seconds * kRate) * 2);
    for (size_t i = 0; i < frames.size() / 2; ++i)
        frames[2 * i] = frames[2 * i + 1] = gain * float(std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
    const bool written =
        sf_writef_float(file, frames.data(), sf_count_t(frames.size() / 2)) == sf_count_t(frames.size() / 2);
    return sf_close(file) == 0 && written;
}

double Seconds(qelmediatypes::TickTime time) {
    return double(time.GetTicks()) / double(qelmediatypes::TickTime::kTicksPerSecond);
}

}  // namespace

bool RunRenderedFileDemo(const std::string& scratch) {
    ProjectBuilder builder(qelcore::string::UTF8to16(scratch + "/rendered-demo.sproj"));
    builder.MediaClip(u"Interview", 20);
    auto seq = builder.Sequence(u"Edit").AudioTrack(u"Dialogue", {{u"Interview", 10, 14, 3}});
    auto sequence = seq.Build();
    auto item = seq.Item(0, 0);
    auto volume = builder.Volume(1, 0.5f * tbs::testsupport::kUnityVolumeLevel);
    ProjectBuilder::SetChain(item->chain, {volume, builder.ChannelVolume(2)});
    builder.SetPanner(item->panner, "StereoToStereoPanProcessor", {builder.FloatParam(0.2f)});

    // The render: the item from 8 s, so its 10 s start is 2 s into the file.
    const std::string path = scratch + "/Interview-rendered.wav";
    if (!WriteRenderedFile(path, 8.0, 0.5f)) {
        std::puts("  the rendered file could not be written");
        return false;
    }
    item->Write(qelcore::utility::ImmutableString("VXExportTembrelMultitrack.expanded.offset"),
                BE::SerializeableValue<int64_t>(ProjectBuilder::Seconds(8).GetTicks()), 0);
    std::printf("  rendered  %s: 8.0 s from 8.0 s, with the clip's volume and pan\n",
                std::filesystem::path(path).filename().c_str());

    const float levelBefore = volume->params[1]->floatValue;
    const float panBefore = item->panner->params[0]->floatValue;
    tbs::project::RenderSourceOptions options;
    options.stripClipVolume = false;  // the clip's volume and pan are in the file
    auto compound = BE::CreateCompoundAction();
    auto clipItem = BE::model::Ref<BE::IClipTrackItem>(item);
    tbs::project::ReplaceTrackItemWithRenderedFile(
        qelcore::string::UTF8to16(path), builder.Project(), sequence,
        BE::model::Ref<BE::IMasterClip>(builder.MasterClipImpl(u"Interview")), clipItem, options, compound);
    std::printf("  replaced  %zu edits collected\n", compound->GetActionCount());
    InterfaceRef<qelcore::classref::UnknownBase> out;
    const int32_t ran = Query<BE::IExecutor>(builder.Project())->Execute(Query<BE::IAction>(compound), out);
    const int32_t saved = builder.Project()->Save(builder.Project()->GetPath(), true, {}, 1, 0);
    std::printf("  ran       %d, saved %d (%s)\n", ran, saved,
                qelcore::string::UTF16to8(builder.Project()->GetPath()).c_str());

    const auto child = clipItem->GetChildClip();
    const auto master = child ? child->GetMasterClip() : InterfaceRef<BE::IMasterClip>();
    const auto clip = child ? child->GetClip() : InterfaceRef<BE::IClip>();
    if (!master || !clip) return false;
    const auto file =
        std::filesystem::path(qelcore::string::UTF16to8(BE::MasterClipUtils::GetMediaFilePath(master)));
    std::printf("  clip      %s (%s), in %.1f s, out %.1f s\n",
                qelcore::string::UTF16to8(master->GetName()).c_str(), file.filename().c_str(),
                Seconds(clip->GetInPoint()), Seconds(clip->GetOutPoint()));
    const float level = volume->params[1]->floatValue;
    const float pan = item->panner->params[0]->floatValue;
    std::printf("  volume    %.3f (was %.3f; unity %.3f), pan %.2f (was %.2f)\n", level, levelBefore,
                tbs::testsupport::kUnityVolumeLevel, pan, panBefore);
    return ran >= 0 && saved >= 0 && file.filename() == "Interview-rendered.wav" &&
           Seconds(clip->GetInPoint()) == 2.0 && Seconds(clip->GetOutPoint()) == 6.0 &&
           std::abs(level - tbs::testsupport::kUnityVolumeLevel) < 1e-6f && pan == 0.5f;
}

}  // namespace host
