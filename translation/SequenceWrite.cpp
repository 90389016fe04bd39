/*
 * Turns a session into a back-end sequence and adds it to a project. WriteSequence has
 * CreateSequence read the session's settings, build a sequence with its track groups and fill in
 * the tracks, properties and markers, then wraps the resulting master clip in a project item. The
 * translation context is shared along the way: it carries the bound session, the source factory
 * and the sequence, so these are set before the track writers run. Steps answer 0 for success; the
 * first non-zero result ends the work.
 */
#include <tbs/project/SequenceWrite.h>

#include <cstdint>
#include <limits>
#include <vector>

#include <tbs/project/MarkerTranslation.h>

#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "frame/StaticConstants.h"
#include "mf/AudioChannelType.h"
#include "mf/VRConfiguration.h"
#include "mf/WorkingSpace.h"
#include "qelcore/ClassRegistry.h"
#include "qelmediatypes/ColorManagementSettings.h"
#include "qelmediatypes/PAR.h"
#include "translation/AudioTrackWriting.h"
#include "translation/BackendAccess.h"
#include "translation/VideoTrackWriting.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

namespace {

/// What the new sequence is built with.
struct SessionSequenceSettings {
    // These defaults stay in force unless the first video track's first clip has a format. With
    // 254016000000 ticks per second, 25 frames per second gives 10160640000 ticks per frame.
    qelmediatypes::FrameRate videoFrameDuration{qelmediatypes::TickTime::kTicksPerSecond / 25};
    qelcore::geom::RectT<int> frameRect{0, 0, 720, 576};
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_DVPAL;
    int32_t fieldType = 0;
    qelmediatypes::FrameRate audioFrameDuration = qelmediatypes::kTime_Unset;
    std::vector<uint32_t> channelCodes;
};

/// 254016000000 / rate, truncated; unset for a rate of 0.
int64_t TicksPerSampleFrame(uint32_t sampleRate) {
    // Handled apart because dividing by zero here gives an infinity, and converting that to an
    // integer is undefined. Otherwise 48000 gives 5292000 ticks exactly, while 47952 gives
    // 5297297.29..., cut to 5297297.
    if (sampleRate == 0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(double(qelmediatypes::TickTime::kTicksPerSecond) / double(sampleRate));
}

// Every sequence gets the same values; nothing here is read from the session.
MF::VRConfiguration SequenceVRConfiguration() {
    MF::VRConfiguration vr;
    vr.projection = 0;
    vr.horizontalCapture = 360;
    vr.verticalCapture = 180;
    vr.horizontalView = 108;
    vr.verticalView = 108;
    return vr;
}

/// The first video clip's format, when the session has one, over the defaults.
SessionSequenceSettings ReadSessionSequenceSettings(
    const tbsdk::InterfacePtr<tbses::IQuerySession>& session) {
    SessionSequenceSettings settings;
    if (session->GetVideoTrackCount() != 0) {
        auto track = tbsdk::Hold(session->GetVideoTrack(0));
        // Only the first clip of the first track is asked. If that track is empty, clips on later
        // tracks are not looked at and the video defaults stand.
        auto clip = track && track->GetClipCount() != 0 ? tbsdk::Hold(track->GetClip(0))
                                                        : tbsdk::InterfacePtr<tbses::IQueryVideoClip>();
        if (auto format =
                clip ? tbsdk::Hold(clip->GetVideoFormat()) : tbsdk::InterfacePtr<tbses::IQueryVideoFormat>()) {
            settings.frameRect = {0, 0, int(format->GetWidth()), int(format->GetHeight())};
            settings.videoFrameDuration =
                RatioToTickTime(format->GetRateNumerator(), format->GetRateDenominator());
            settings.pixelAspectRatio.SetValue(format->GetPixelAspectNumerator(),
                                               format->GetPixelAspectDenominator());
            settings.fieldType = ToFieldType(format->GetFieldOrder());
        }
    }
    // The audio settings are read whether or not there is video. One audio frame is one sample, so
    // this duration is also the unit in which session positions are later placed on the sequence.
    settings.audioFrameDuration = TickTime(TicksPerSampleFrame(session->GetSampleRate()));
    tbses::IQueryChannelList* layout = session->GetChannelLayout();
    if (layout != nullptr) layout->AddUse();  // GetChannelCodes releases it
    settings.channelCodes = GetChannelCodes(layout);
    return settings;
}

// Answers 2 for a missing session or sequence and 1 when the back end has no usable group or
// track; otherwise the result comes from the add action or from WriteVideoTracks.
int WriteVideoTrackGroup(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                         const boost::intrusive_ptr<WriteTranslationContext>& context,
                         const InterfaceRef<BE::ISequence>& sequence) {
    if (!session || sequence.IsEmpty()) return 2;
    auto group = sequence->GetTrackGroup(BE::kMediaType_Video);
    if (group.IsEmpty()) return 1;
    // A session without video still gets one empty video track, at the frame rate the sequence was
    // built with.
    if (session->GetVideoTrackCount() == 0) {
        auto track = BE::TrackFactory::CreateVideoClipTrack(sequence->GetVideoFrameRate());
        if (track.IsEmpty()) return 1;
        return ExecuteAction(group.CheckedGet()->CreateAddTrackAction(track), Query<BE::IExecutor>(group));
    }
    if (Query<BE::IVideoTrackGroup>(group).IsEmpty()) return 1;
    // Stays 1 if every track reference turns out empty, so a session that reports video tracks but
    // yields none is a failure.
    int result = 1;  // no track translated
    for (uint32_t i = 0; i < session->GetVideoTrackCount(); ++i) {
        auto track = tbsdk::Hold(session->GetVideoTrack(i));
        if (!track) continue;
        result = WriteVideoTracks(track, context, sequence, group);
        // Stops at the first track that fails. Tracks written before it stay in the sequence, but
        // CreateSequence then hands out no master clip.
        if (result != 0) return result;
    }
    return result;
}

int WriteAudioTrackGroup(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                         const boost::intrusive_ptr<WriteTranslationContext>& context,
                         const InterfaceRef<BE::ISequence>& sequence) {
    if (!session || sequence.IsEmpty()) return 2;
    auto editor = Query<BE::ISequenceEditor>(sequence);
    auto group = sequence->GetTrackGroup(BE::kMediaType_Audio);
    if (editor.IsEmpty() || group.IsEmpty()) return 1;
    if (session->GetAudioTrackCount() == 0) {
        // A session without audio still gets one empty stereo track. It is made with the context's
        // source factory, which must therefore be set before this is called.
        const auto stereo = qelmediatypes::CreateStereoChannelLayout();
        auto track = BE::TrackFactory::CreateAudioClipTrack(
            stereo, int32_t(stereo.size()), sequence->GetAudioFrameRate(), context->sourceFactory);
        if (track.IsEmpty()) return 1;
        // The action comes from the sequence's editor and runs on the sequence's executor, whereas
        // the empty video track above is added through its track group.
        return ExecuteAction(editor.CheckedGet()->CreateAddTrackAction(track),
                             Query<BE::IExecutor>(sequence));
    }
    auto audioGroup = Query<BE::IAudioTrackGroup>(group);
    if (audioGroup.IsEmpty()) return 1;
    // Unlike video, the whole session is handed over, not one track at a time.
    return WriteAudioTracks(session, context, sequence, audioGroup);
}

void SetSequenceMetadata(const UTF16String& text, const InterfaceRef<BE::ISequence>& sequence) {
    WriteCheckedProperty(sequence, constants::kSeqMetadata, text);
}

void SetSequenceTimeProperty(const PropertyKey& key, TickTime time,
                             const InterfaceRef<BE::ISequence>& sequence) {
    WriteCheckedProperty(sequence, key, time);
}

/// Metadata, zero point, in and out points and the edit line.
void WriteSequenceProperties(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                             const InterfaceRef<BE::ISequence>& sequence, TickTime frame) {
    auto metadata = tbsdk::Hold(session->GetMetadata());
    // Metadata without data is left unwritten, so the sequence keeps whatever it had.
    if (metadata && metadata->GetData() != nullptr) SetSequenceMetadata(ToWString(metadata), sequence);
    // Session positions count samples, because the caller passes the audio frame duration. At
    // 48000 Hz, position 48000 times 5292000 ticks is 254016000000 ticks, exactly one second.
    const auto at = [frame](int64_t frames) { return TickTime::FromFrames(frames, frame); };
    int64_t zero = 0;
    session->GetZeroPoint(zero);
    SetSequenceTimeProperty(constants::kZeroPoint, at(zero), sequence);
    int64_t start = 0;
    int64_t length = 0;
    session->GetSelection(start, length);
    // In and out points are written only for a real selection. At 48000 Hz, start 48000 and length
    // 96000 put the in point at 1 second and the out point at position 144000, 3 seconds.
    if (length > 0) {
        SetSequenceTimeProperty(constants::kInPoint, at(start), sequence);
        SetSequenceTimeProperty(constants::kOutPoint, at(start + length), sequence);
    }
    // With an empty selection its start serves as the edit line. With a selection, start is
    // already the in point, so the session's current time is asked for instead.
    int64_t editLine = start;
    if (length != 0) {
        editLine = 0;
        session->GetCurrentTime(editLine);
    }
    SetSequenceTimeProperty(constants::kEditLine, at(editLine), sequence);
}

}  // namespace

// masterClip is assigned only after every step, markers included, has succeeded; on failure the
// caller's reference is unchanged. The context keeps what was already stored in it, even then.
int CreateSequence(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                   boost::intrusive_ptr<WriteTranslationContext>& context,
                   InterfaceRef<BE::IMasterClip>& masterClip) {
    if (!session || !context) return 2;
    context->BindQuerySession(session);
    context->ticksPerFrame = TicksPerSampleFrame(session->GetSampleRate());
    // Without a sample rate no session time can be placed: build nothing.
    if (session->GetSampleRate() == 0) return 2;

    auto factory = qelcore::classref::CreateClassInstanceRef(BE::ids::kSourceFactoryClassID);
    // Needed by the audio track group, the master clip and the audio tracks below, so an empty
    // factory ends the work before anything is built.
    context->sourceFactory = Query<BE::ISourceFactory>(factory);
    const UTF16String name = ToWString(tbsdk::Hold(session->GetName()));
    const SessionSequenceSettings settings = ReadSessionSequenceSettings(session);
    if (context->sourceFactory.IsEmpty()) return 1;

    qelmediatypes::AudioChannelLayout codes;
    for (uint32_t code : settings.channelCodes) codes.push_back({code});
    auto channelType = int32_t(MF::CreateAudioChannelTypeOrAny(codes, true));
    // An answer of -2 is not passed to the builder: the audio group is created with type 3
    // instead, and its channel count still comes from the session's codes.
    if (channelType == -2) channelType = 3;

    BE::SequenceFactory::SequenceBuilder builder(name, false);
    builder.CreateVideoTrackGroup(settings.videoFrameDuration, settings.frameRect, settings.pixelAspectRatio,
                                  settings.fieldType, SequenceVRConfiguration(), MF::WorkingSpace::OR709,
                                  qelmediatypes::color::ColorManagementSettings());
    builder.CreateAudioTrackGroup(settings.audioFrameDuration, channelType,
                                  uint32_t(settings.channelCodes.size()), context->sourceFactory);
    // The data group runs at the video frame duration, not the audio one.
    builder.CreateDataTrackGroup(settings.videoFrameDuration);
    context->sequence = builder.Build();
    if (context->sequence.IsEmpty()) return 1;

    // Held in a local until the end, so that a failure while filling the tracks does not hand out
    // a half-written clip.
    auto made = BE::MasterClipFactory::CreateMasterClip(context->sequence, context->sourceFactory, true);
    if (made.IsEmpty()) return 1;
    if (const int result = WriteVideoTrackGroup(session, context, context->sequence); result != 0)
        return result;
    if (const int result = WriteAudioTrackGroup(session, context, context->sequence); result != 0)
        return result;
    // Must be the audio duration: session positions are samples, and the video frame duration
    // would place them far too late.
    WriteSequenceProperties(session, context->sequence, settings.audioFrameDuration);
    const int result = CreateMarkersFromSessionXMP(session, context, context->sequence);
    if (result == 0) masterClip = made;
    return result;
}

// A null context is not tested here but in CreateSequence, which answers 2 for it. Results of
// CreateSequence are passed on unchanged.
int WriteSequence(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                  boost::intrusive_ptr<WriteTranslationContext>& context,
                  InterfaceRef<BE::IProject>& project) {
    if (!session || project.IsEmpty()) return 2;
    InterfaceRef<BE::IMasterClip> masterClip;
    if (const int result = CreateSequence(session, context, masterClip); result != 0) return result;
    // From here on a sequence that does not reach the project is a failure, never done.
    auto item = BE::ProjectItemFactory::CreateClipProjectItem(masterClip, false);
    if (item.IsEmpty()) return 1;
    auto selection = Query<BE::IProjectItemSelection>(
        qelcore::classref::CreateClassInstanceRef(BE::ids::kProjectItemSelectionClassID));
    if (selection.IsEmpty()) return 1;
    selection->Add(item, true);
    auto root = project->GetRootItem();
    if (root.IsEmpty()) return 1;
    auto container = Query<BE::IProjectItemContainer>(root);
    int32_t reason = 0;
    // The project is asked before the add action is created, and a refusal counts as failure.
    if (!project->CanAdd(selection, container, reason)) return 1;
    // Whatever non-zero code the add action gives, the caller sees 1.
    return ExecuteAction(project->CreateAddAction(selection, container, true),
                         Query<BE::IExecutor>(project)) == 0
               ? 0
               : 1;
}

}  // namespace tbs::project
