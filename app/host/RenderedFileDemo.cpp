/*
 * Replaces a clip in a sequence by a file rendered from it and checks the result in the project
 * model. A generated tone is placed as a clip with volume and pan, the media collection renders
 * it, and the replacement gathers its edits into a compound action. The item changes when that
 * action is executed, so the new master clip, in and out points and pan key are read only
 * afterwards. Early stages return at once on failure, while the outcomes of executing and saving
 * are kept for the final answer.
 */
#include "RenderedFileDemo.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <tbs/project/ClipMediaInfo.h>
#include <tbs/project/ProgressAdapter.h>
#include <tbs/project/RenderedFileClip.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Action.h"
#include "be/MediaFactory.h"
#include "be/Project.h"
#include "be/model/MixModel.h"
#include "qelcore/StringConversion.h"
#include "support/ProjectBuilder.h"

// The application's side of replacing a clip by its rendered audio: the sample item is made in
// the stand-in back end's model and rendered by the media collection.
namespace host {
namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

constexpr int kRate = 48000;

/// The application's media: 20 s of a stereo 440 Hz tone.
bool WriteSourceFile(const std::string& path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Interleaved stereo: 20 * 48000 = 960000 frames, two floats each, so 1920000 values. Frame i
    // occupies elements 2 * i and 2 * i + 1, and both get the same sample, peaking at half scale.
    std::vector<float> frames(size_t(20 * kRate) * 2);
    for (size_t i = 0; i < frames.size() / 2; ++i)
        frames[2 * i] = frames[2 * i + 1] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
    // sf_writef_float counts frames, not single values, hence the division by the two channels. A
    // smaller count returned means a short write.
    const auto count = sf_count_t(frames.size() / 2);
    const bool written = sf_writef_float(file, frames.data(), count) == count;
    // The close comes first in the condition so that it also happens after a short write. A
    // failure while closing counts as a failed write.
    return sf_close(file) == 0 && written;
}

double Seconds(qelmediatypes::TickTime time) {
    return double(time.GetTicks()) / double(qelmediatypes::TickTime::kTicksPerSecond);
}

}  // namespace

bool RunRenderedFileDemo(const std::string& scratch) {
    // The source has to exist on disk before the builder opens it as a media clip.
    const std::string source = scratch + "/Interview.wav";
    if (!WriteSourceFile(source)) return false;
    ProjectBuilder builder(qelcore::string::UTF8to16(scratch + "/rendered-demo.sproj"));
    builder.OpenedMediaClip(u"Interview", qelcore::string::UTF8to16(source));
    // The item runs from 10 s to 14 s in the sequence. These four seconds are the length that the
    // last check expects of the replacement.
    auto seq = builder.Sequence(u"Edit").AudioTrack(u"Dialogue", {{u"Interview", 10, 14, 3}});
    // Both channels from the left one: a routing a plain file clip cannot carry, so the
    // media collection renders the item.
    seq.ChannelSources(0, 0, {0, 0});
    auto sequence = seq.Build();
    auto item = seq.Item(0, 0);
    // Kept in a variable because its level is printed again after the replacement. Half of unity
    // here should still be half of unity there.
    auto volume = builder.Volume(1, 0.5f * tbs::testsupport::kUnityVolumeLevel);
    ProjectBuilder::SetChain(item->chain, {volume, builder.ChannelVolume(2)});
    MF::Keyframe<float> panKey;
    // The pan's only key is at 1 s and its static value differs from the key's, so the later print
    // can show that the key moved while the static value stayed.
    panKey.time = ProjectBuilder::Seconds(1);
    panKey.value = 0.2f;
    builder.SetPanner(item->panner, "StereoToStereoPanProcessor", {builder.FloatParam(0.5f, {panKey})});

    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->sequence = sequence;
    context->renderTrackItems = true;
    context->renderDirectory = qelcore::string::UTF8to16(scratch + "/Rendered Audio");
    context->progress =
        tbs::project::CreateProgressAdapter([](float, const qelcore::UTF16String&) { return false; });
    const int collected =
        tbs::project::CollectClipMediaInfo(sequence->GetTrackGroup(BE::kMediaType_Audio), context);
    // There is a single item to render, so anything but one file ends the demo here, with the
    // counts printed as the explanation.
    if (collected != 0 || context->renderedFiles.size() != 1) {
        std::printf("  media collection: %d, %zu rendered\n", collected, context->renderedFiles.size());
        return false;
    }
    const auto path = context->renderedFiles.begin()->second;
    SF_INFO info{};
    SNDFILE* rendered = sf_open(qelcore::string::UTF16to8(path).c_str(), SFM_READ, &info);
    if (!rendered) return false;
    sf_close(rendered);
    // The file's length in seconds is its frame count divided by its own rate, so it is right even
    // if the render does not use kRate.
    std::printf("  rendered  %s: %.1f s\n",
                std::filesystem::path(qelcore::string::UTF16to8(path)).filename().c_str(),
                double(info.frames) / info.samplerate);

    // The mixdown's own options: the clip's volume and pan stay out of the file, so they stay
    // on the item and only its keys move with the new clip.
    tbs::project::RenderSourceOptions options;
    // Collects the edits of the replacement so that they can be run as a single action; the number
    // gathered is printed before anything is executed.
    auto compound = BE::CreateCompoundAction();
    auto clipItem = BE::model::Ref<BE::IClipTrackItem>(item);
    tbs::project::ReplaceTrackItemWithRenderedFile(
        path, builder.Project(), sequence,
        BE::model::Ref<BE::IMasterClip>(builder.MasterClipImpl(u"Interview")), clipItem, options, compound);
    std::printf("  replaced  %zu edits collected\n", compound->GetActionCount());
    InterfaceRef<qelcore::classref::UnknownBase> out;
    // Results of 0 and above count as success for both this call and the save. Neither stops the
    // demo, so the item's state is still printed after a failure.
    const int32_t ran = Query<BE::IExecutor>(builder.Project())->Execute(Query<BE::IAction>(compound), out);
    const int32_t saved = builder.Project()->Save(builder.Project()->GetPath(), true, {}, 1, 0);
    std::printf(
        "  ran       %d, saved %d (%s)\n", ran, saved,
        std::filesystem::path(qelcore::string::UTF16to8(builder.Project()->GetPath())).filename().c_str());

    // Fetched only after the execution, since the replacement gives the item another master clip.
    // The null checks carry through: without a child clip both references are empty and the demo
    // ends.
    const auto child = clipItem->GetChildClip();
    const auto master = child ? child->GetMasterClip() : InterfaceRef<BE::IMasterClip>();
    const auto clip = child ? child->GetClip() : InterfaceRef<BE::IClip>();
    if (!master || !clip) return false;
    const auto file =
        std::filesystem::path(qelcore::string::UTF16to8(BE::MasterClipUtils::GetMediaFilePath(master)));
    std::printf("  clip      %s (%s), in %.1f s, out %.1f s\n",
                qelcore::string::UTF16to8(master->GetName()).c_str(), file.filename().c_str(),
                Seconds(clip->GetInPoint()), Seconds(clip->GetOutPoint()));
    // Read through the item after the edits have run. The key was set at 1.0 s, and -1.0 is
    // printed if no key is left.
    const auto& pan = *item->panner->params[0];
    std::printf("  volume    %.3f (kept; unity %.3f), pan %.2f with its key at %.1f s (was 1.0 s)\n",
                volume->params[1]->floatValue, tbs::testsupport::kUnityVolumeLevel, pan.floatValue,
                pan.floatKeys.empty() ? -1.0 : Seconds(pan.floatKeys[0].time));
    const double length = Seconds(clip->GetOutPoint()) - Seconds(clip->GetInPoint());
    // The master clip must point at the rendered file, compared by full path although just the
    // name is printed. The length is compared without a tolerance: an out point of 4 s with an in
    // point of 0 s passes, and a difference of one sample does not.
    return ran >= 0 && saved >= 0 && file == std::filesystem::path(qelcore::string::UTF16to8(path)) &&
           length == 4.0;
}

}  // namespace host
