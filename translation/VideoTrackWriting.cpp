/*
 * Creates one back-end video clip track for a session track and writes the session's clips into
 * it. The track is added to the group first, then takes its properties, and the clips follow in
 * session order until one write fails.
 */
#include "translation/VideoTrackWriting.h"

#include <tbs/project/ClipWrite.h>

#include "be/SequenceEditing.h"
#include "translation/BackendAccess.h"
#include "translation/TrackHelpers.h"

namespace tbs::project {

using qelcore::classref::Query;

int WriteVideoTracks(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                     const InterfaceRef<BE::ISequence>& sequence,
                     const InterfaceRef<BE::ITrackGroup>& group) {
    if (!sessionTrack || !context || sequence.IsEmpty() || group.IsEmpty()) return 2;
    auto track = AddVideoClipTrack(sessionTrack, sequence->GetVideoFrameRate(), group);
    if (track.IsEmpty()) return 1;
    WriteVideoTrackProperties(sessionTrack, track);
    auto clipTrack = Query<BE::IClipTrack>(track);
    for (uint32_t i = 0; i < sessionTrack->GetClipCount(); ++i) {
        tbsdk::InterfacePtr<tbses::IQueryVideoClip> clip(sessionTrack->GetClip(i));
        // A missing clip is skipped and does not count as a failure.
        if (!clip || group->GetTrackCount() == 0) continue;
        if (const int result = WriteVideoClipTrack(clip, context, sequence, clipTrack); result != 0)
            return result;
    }
    return 0;
}

InterfaceRef<BE::ITrack> AddVideoClipTrack(const tbsdk::InterfacePtr<tbses::IQueryVideoTrack>& sessionTrack,
                                           qelmediatypes::FrameRate rate,
                                           const InterfaceRef<BE::ITrackGroup>& group) {
    // The session track is only checked here; the new track takes nothing from it.
    if (!sessionTrack || group.IsEmpty()) return {};
    auto track = BE::TrackFactory::CreateVideoClipTrack(rate);
    if (track.IsEmpty()) return {};
    // The track joins the group through an action run on the group's own executor. A failed action
    // gives an empty reference, which WriteVideoTracks answers with 1.
    if (ExecuteAction(group->CreateAddTrackAction(track), Query<BE::IExecutor>(group)) != 0) return {};
    return track;
}

}  // namespace tbs::project
