// The one-clip sequence an imported file is rendered from, built through back-end actions.
#include "be/Action.h"
#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "media/ImporterHostReaderImpl.h"
#include "mf/RenderableCutlistProvider.h"
#include "qelcore/Errors.h"
#include "qelcore/ResultCodes.h"

namespace tbs {
namespace {

using qelcore::classref::Query;
namespace codes = qelcore::codes;

// Rates are held as the ticks that one frame or sample lasts, so a larger number means a slower
// rate: 48000 samples of 5292000 ticks make 254016000000 ticks, one second. The defaults stand in
// for a stream the clip does not have.
constexpr qelmediatypes::FrameRate kDefaultVideoRate{8475667200};
constexpr qelmediatypes::FrameRate kDefaultAudioRate{5292000};
constexpr int32_t kDefaultFieldType = 2;
// 360000 seconds are 100 hours, so the range reaches 100 hours to either side of zero. The LL
// suffix keeps the product in 64 bits.
constexpr qelmediatypes::TickTime kRenderRangeStart{-360000LL * qelmediatypes::TickTime::kTicksPerSecond};
constexpr qelmediatypes::TickTime kRenderRangeEnd{360000LL * qelmediatypes::TickTime::kTicksPerSecond};

/// The reference or the framework's null-pointer exception naming its interface.
template <typename T>
const InterfaceRef<T>& Checked(const InterfaceRef<T>& ref, const char* name) {
    // The answer is the argument itself, not a copy. A result made from a temporary must therefore
    // be copied with `auto` in the same statement, as the callers below do; binding it to `const
    // auto&` works only for a reference that outlives the use, such as a parameter.
    if (!ref) qelcore::config::DoThrowNullPtrException(name);
    return ref;
}

// A null clip or a clip without media content throws, but the media itself may come back null, so
// callers wrap the result in Checked again.
InterfaceRef<BE::IMedia> MediaOf(const InterfaceRef<BE::IClip>& clip) {
    auto content = Query<BE::IMediaContent>(Checked(clip, "BE::IClip")->GetContent());
    return Checked(content, "BE::IMediaContent")->GetMedia();
}

/// Executes under the upgrade lock (held by the caller when it holds it already).
bool Execute(const InterfaceRef<BE::IExecutor>& executor, const InterfaceRef<BE::IAction>& action) {
    // Null arguments count as a failed action, so callers can pass the result of a Query or of an
    // action factory without testing it first. No lock is taken in here: each caller in this file
    // constructs its UpgradeLockGuard before calling.
    if (!executor || !action) return false;
    InterfaceRef<qelcore::classref::UnknownBase> out;
    // A negative result is a failure; the object handed back in `out` is dropped.
    return executor->Execute(action, out) >= 0;
}

InterfaceRef<BE::IAction> AsAction(const InterfaceRef<BE::ICompoundAction>& compound) {
    return Query<BE::IAction>(compound);
}

}  // namespace

// Reads the formats of the clip's streams, builds an empty sequence in those formats, then adds
// tracks and places the clip. Success is read from `sequence` itself, so the caller must pass an
// empty reference, as Initialize does. Failed steps give a code, while a null interface on the way
// throws.
int ImporterHostReader::Impl::BuildCutlist(const InterfaceRef<BE::IMasterClip>& masterClip,
                                           InterfaceRef<BE::ISequence>& sequence) {
    if (BE::MasterClipUtils::GetContentType(masterClip) == 2) return codes::kGeneralFailure;

    // An audio-only clip keeps these picture values, because the sequence gets a video track group
    // in every case.
    qelmediatypes::FrameRate videoRate = kDefaultVideoRate;
    qelcore::geom::RectT<int> rect{0, 0, 720, 480};
    qelmediatypes::PixelAspectRatio par = qelmediatypes::kPixelAspectRatio_DVNTSC;
    int32_t fieldType = kDefaultFieldType;
    qelmediatypes::FrameRate audioRate = kDefaultAudioRate;
    qelmediatypes::AudioChannelLayout layout;

    const auto& clip = Checked(masterClip, "BE::IMasterClip");
    if (clip->HasMedia(BE::kMediaType_Video)) {
        auto media = Checked(MediaOf(clip->GetClip(BE::kMediaType_Video, 0)), "BE::IMedia");
        auto stream = Checked(media->GetStream(BE::kMediaType_Video), "BE::IMediaStream");
        videoRate = stream->GetFrameRate();
        auto video = Checked(Query<BE::IVideoStream>(stream), "BE::IVideoStream");
        rect = video->GetFrameRect();
        par = video->GetPixelAspectRatio();
        fieldType = video->GetFieldType();
    }
    if (!clip->HasMedia(BE::kMediaType_Audio)) {
        layout = qelmediatypes::CreateStereoChannelLayout();
    } else {
        // Layouts of several clips are appended in clip order, so two stereo clips give a
        // four-channel group, while a single clip's layout is taken over whole. A clip whose
        // stream is no IAudioStream adds no channels, and the last stream read decides the rate.
        const bool several = clip->GetClipCount(BE::kMediaType_Audio) > 1;
        for (size_t i = 0; i < clip->GetClipCount(BE::kMediaType_Audio); ++i) {
            auto media = Checked(MediaOf(clip->GetClip(BE::kMediaType_Audio, i)), "BE::IMedia");
            auto audio = Query<BE::IAudioStream>(media->GetStream(BE::kMediaType_Audio));
            if (!audio) continue;
            audioRate = audio->GetAudioFrameRate();
            auto streamLayout = audio->GetChannelLayout();
            if (several)
                layout.insert(layout.end(), streamLayout.begin(), streamLayout.end());
            else
                layout = std::move(streamLayout);
        }
    }
    // Field types other than 1 and 2 are all passed on as 0.
    if (fieldType != 1 && fieldType != 2) fieldType = 0;

    BE::SequenceFactory::SequenceBuilder builder(clip->GetName(), false);
    builder.CreateVideoTrackGroup(videoRate, rect, par, fieldType, MF::VRConfiguration{0, 360, 180, 108, 108, 0, 0, u""},
                                  MF::WorkingSpace::OR709, qelmediatypes::color::ColorManagementSettings{});
    builder.CreateAudioTrackGroup(audioRate, layout, InterfaceRef<BE::ISourceFactory>());
    builder.CreateDataTrackGroup(videoRate);
    auto built = builder.Build();

    // Tracks come before the selection that is placed on the sequence. The chain stops at the
    // first step that fails, and the half-filled sequence then goes away with `built`, leaving
    // `sequence` untouched.
    if (built && AddCutlistVideoTrack(built) && AddCutlistAudioTracks(masterClip, built) &&
        AddCutlistSelection(masterClip, built, 0))
        sequence = std::move(built);
    return sequence ? 0 : codes::kGeneralFailure;
}

// Adds one empty video track at the sequence's own frame rate; AddCutlistSelection does the
// placing later. A null sequence gives false, but one that cannot be edited throws.
bool ImporterHostReader::Impl::AddCutlistVideoTrack(const InterfaceRef<BE::ISequence>& sequence) {
    if (!sequence) return false;
    auto editor = Checked(Query<BE::ISequenceEditor>(sequence), "BE::ISequenceEditor");
    BE::UpgradeLockGuard lock;
    auto compound = Checked(BE::CreateCompoundAction(), "BE::ICompoundAction");
    auto executor = Query<BE::IExecutor>(sequence);
    auto track = BE::TrackFactory::CreateVideoClipTrack(sequence->GetVideoFrameRate());
    if (!track || !executor) return false;
    auto add = editor->CreateAddTrackAction(track);
    if (!add) return false;
    compound->AddAction(add);
    return Execute(executor, AsAction(compound));
}

bool ImporterHostReader::Impl::AddCutlistAudioTracks(const InterfaceRef<BE::IMasterClip>& masterClip,
                                                     const InterfaceRef<BE::ISequence>& sequence) {
    auto editor = Query<BE::ISequenceEditor>(sequence);
    if (!sequence || !editor) return false;
    const int32_t channelType = sequence->GetAudioChannelType();
    auto audioGroup = [&] {
        return Checked(Query<BE::IAudioTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Audio)), "BE::IAudioTrackGroup");
    };

    // For these three channel types a single track serves all audio clips; any other type falls
    // through to one track per clip.
    if (channelType == 0 || channelType == 1 || channelType == 2) {
        auto track = BE::TrackFactory::CreateAudioClipTrack(channelType, audioGroup()->GetMasterChannelCount(),
                                                            sequence->GetAudioFrameRate(), {});
        BE::UpgradeLockGuard lock;
        return Execute(Query<BE::IExecutor>(sequence), editor->CreateAddTrackAction(track));
    }

    // One track per audio clip, the clips' channels on consecutive outputs. A clip that gets a
    // track takes its channels' outputs whether or not its routing could be set, so a later clip
    // never lands on outputs another track already plays to.
    int64_t nextOutput = 0;
    const auto& clip = Checked(masterClip, "BE::IMasterClip");
    for (size_t i = 0; i < clip->GetClipCount(BE::kMediaType_Audio); ++i) {
        auto audioClip = Query<BE::IAudioClip>(clip->GetClip(BE::kMediaType_Audio, i));
        if (!audioClip) continue;
        const auto clipLayout = audioClip->GetChannelLayout();
        auto track = BE::TrackFactory::CreateAudioClipTrack(clipLayout, audioGroup()->GetMasterChannelCount(),
                                                            sequence->GetAudioFrameRate(), {});
        if (!track) continue;
        BE::UpgradeLockGuard lock;
        auto executor = Query<BE::IExecutor>(sequence);
        // A track that cannot be added ends the whole build, whereas a clip that yields no audio
        // clip or no track is skipped above and uses up no outputs.
        if (!Execute(executor, editor->CreateAddTrackAction(track))) return false;
        std::vector<int64_t> outputs;
        // The counter runs on across clips: clips of 2, 1 and 2 channels get outputs {0, 1}, {2}
        // and {3, 4}.
        for (size_t c = 0; c < clipLayout.size(); ++c) outputs.push_back(nextOutput++);
        auto audioTrack = Query<BE::IAudioTrack>(track);
        auto panner = audioTrack ? Query<BE::IDirectAudioPanProcessor>(audioTrack->GetPannerComponent())
                                 : InterfaceRef<BE::IDirectAudioPanProcessor>();
        // A track without such a panner keeps the routing it was created with, and that is not a
        // failure; only an assignment that was made and then refused is.
        if (panner) {
            auto assign = panner->CreateSetOutputAssignmentAction(outputs);
            if (assign && executor && !Execute(executor, assign)) return false;
        }
    }
    return true;
}

// Makes a selection from the master clip and places it at time zero. The two ways of selecting
// mirror AddCutlistAudioTracks: where that made one track per audio clip, each audio clip is
// listed here as a child clip of its own.
bool ImporterHostReader::Impl::AddCutlistSelection(const InterfaceRef<BE::IMasterClip>& masterClip,
                                                   const InterfaceRef<BE::ISequence>& sequence, uint32_t start) {
    auto editor = Checked(Query<BE::ISequenceEditor>(sequence), "BE::ISequenceEditor");
    auto compound = Checked(BE::CreateCompoundAction(), "BE::ICompoundAction");
    const auto& clip = Checked(masterClip, "BE::IMasterClip");
    const int32_t channelType = sequence->GetAudioChannelType();

    InterfaceRef<BE::ITrackItemGroup> selection;
    if (clip->HasMedia(MF::kMediaType_Audio) && channelType != 0 && channelType != 1 && channelType != 2) {
        auto lead = clip->GetChildClip(0);
        std::vector<InterfaceRef<BE::IChildClip>> childClips;
        for (size_t i = 0; i < clip->GetClipCount(BE::kMediaType_Audio); ++i)
            childClips.push_back(clip->GetAudioChildClip(i, sequence->GetAudioFrameRate(), 0));
        selection = BE::TrackItemSelectionFactory::CreateSelection(lead, childClips, {}, qelmediatypes::TickTime(0),
                                                                   qelmediatypes::kTime_Unset);
    } else {
        // The audio rate counts only for a clip that has audio and no video; with a picture, or
        // with neither, the video rate is used.
        const auto rate = clip->HasMedia(MF::kMediaType_Audio) && !clip->HasMedia(MF::kMediaType_Video)
                              ? sequence->GetAudioFrameRate()
                              : sequence->GetVideoFrameRate();
        selection = BE::TrackItemSelectionFactory::CreateSelection(masterClip, rate, {}, false,
                                                                   BE::TrackItemSelectionMode::kNone,
                                                                   BE::TrackItemSelectionMode::kAll);
    }
    // An empty selection is refused here, since placing it would leave a sequence with nothing to
    // play.
    if (!selection || selection->GetItemCount(BE::kMediaType_Any) == 0) return false;

    std::vector<InterfaceRef<BE::ITrackItem>> placed;
    auto place = editor->CreatePlaceSelectionAction(selection, qelmediatypes::TickTime(0), int64_t(start), 0, false, false,
                                                    false, BE::kMediaType_Video, false, placed);
    if (!place) return false;
    compound->AddAction(place);
    auto executor = Query<BE::IExecutor>(sequence);
    BE::UpgradeLockGuard lock;
    return Execute(executor, AsAction(compound));
}

// Prepares the sequence for rendering and wraps it in a source that runs at the sequence's video
// rate. `source` is assigned only on success, so a failure leaves the caller's reference as it
// was. ResetVideoSource calls this while holding the reader lock and the source mutex.
int ImporterHostReader::Impl::CreateRenderableCutlistSource(const InterfaceRef<BE::ISequence>& sequence,
                                                            InterfaceRef<ML::IRenderableSource>& source) {
    if (!sequence) return codes::kGeneralFailure;
    // A sequence without a video group is not refused here; only the widening of the range is
    // skipped.
    if (auto group = Query<BE::IVideoTrackGroup>(sequence->GetTrackGroup(MF::kMediaType_Video)))
        group->SetTimeRange(kRenderRangeStart, kRenderRangeEnd);
    auto provider = Query<MF::IRenderableCutlistProvider>(sequence);
    if (!provider) return codes::kGeneralFailure;
    provider->PrepareCutlist(qelcore::utility::ImmutableString(), true);
    auto made = ML::CreateRenderableCutlistSource(provider, sequence->GetVideoFrameRate(), qelcore::utility::ImmutableString());
    if (!made) return codes::kGeneralFailure;
    source = std::move(made);
    return 0;
}

}  // namespace tbs
