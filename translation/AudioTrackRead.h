#pragma once

#include <cstdint>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The read side's audio tracks: every audio track of a group (its tracks, then its submixes,
// then its master) into session tracks with their settings, automation, effects and clips,
// then each track's output and sends onto the session tracks of the track it feeds.
namespace tbs::project {

/// The result bit of a walk stopped by its progress.
inline constexpr int kTranslationAborted = 8;

/// Warns of a clip item left out because its routing feeds none of its track's channels.
inline constexpr const char* kClipFeedsNoTrackChannelWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/WarningClipFeedsNoTrackChannel=Clip @0 was not carried over: its "
    "channel routing feeds none of its track's channels.";

/// Translates the group's audio tracks into the session. 0 when done, also for an empty group
/// reference or session; 8 when the progress stopped it; otherwise the first track's non-zero
/// result, after which no later track is made and nothing is routed.
int ReadAudioTracks(const InterfaceRef<BE::IAudioTrackGroup>& group,
                    tbsdk::InterfacePtr<tbses::IEditSession>& session,
                    boost::intrusive_ptr<ReadTranslationContext>& context);

/// The group's tracks, then its submixes, then its master: the translation order, which fixes
/// the session indices.
std::vector<InterfaceRef<BE::IAudioTrack>> CollectAudioTracks(
    const InterfaceRef<BE::IAudioTrackGroup>& group);

/// One session track of the track: its settings, active automation, on/off states, fader
/// (switch and level lanes), panner (not for a split master's tracks), effects and the clips
/// that feed the context's trackChannels. 2 for an empty track, session track or context, 1
/// for a track that is no BE::ITrack; otherwise the OR of the steps (a step whose session part
/// or back-end component is missing is skipped with 0).
int TranslateSessionTrack(const InterfaceRef<BE::IAudioTrack>& track,
                          const boost::intrusive_ptr<ReadTranslationContext>& context,
                          tbses::IEditAudioTrack* sessionTrack);

/// The clip items that feed the context's trackChannels, each a session clip at its item
/// index. Stops at the first non-zero result; 8 when the progress asks to stop (one step per
/// item, at its position within the phase); 1 for an item that is no audio clip item.
int TranslateClipTrackItems(const InterfaceRef<BE::IClipTrack>& clipTrack,
                            const boost::intrusive_ptr<ReadTranslationContext>& context,
                            tbses::IEditAudioTrack* sessionTrack);

/// Fills the context's trackFadeRecord for item `index`: its edge transitions trimmed to the
/// clips' content (with the trimmed warning) and the neighbours that share a crossfade.
void CheckClipCrossfades(const std::vector<InterfaceRef<BE::ITrackItem>>& items, size_t index,
                         const boost::intrusive_ptr<ReadTranslationContext>& context);

/// 1 audio, 2 submix, 3 master; 1000 for any other kind.
uint32_t ToSessionTrackType(uint32_t kind);

/// The track's keyframe style ("TL.SQTrackAudioKeyframeStyle") is 2 and no parameter of its
/// chain varies over time.
bool ShowsTrackKeyframes(const InterfaceRef<BE::IAudioTrack>& track);

/// The session height of a track: at least the minimum, plus the keyframe area when shown.
int SessionTrackHeight(int expandedHeight, bool keyframesShown);

}  // namespace tbs::project
