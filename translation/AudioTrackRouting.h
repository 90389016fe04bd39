#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "be/AudioMixing.h"
#include "tbs/project/TranslationContext.h"
#include "translation/AudioTrackTranslator.h"

// The read side's second pass: a track's output assignment becomes the outputs of its session
// tracks (or sends, where one channel feeds several outputs), and its send components become
// session sends.
namespace tbs::project {

using OutputAssignment = std::map<uint32_t, std::set<uint32_t>>;

/// Sends per session track; also how many outputs of one source channel are looked at.
inline constexpr uint32_t kMaxSessionSends = 16;

/// The session index of the translator's session track carrying `channels`; with a single
/// session track that one whatever it carries; 0 when none.
uint32_t FindSessionTrackIndex(const AudioTrackTranslator& translator, const ChannelList& channels);
/// Every channel goes to nothing or to itself.
bool IsIdentityRouting(const OutputAssignment& assignment);
/// Some channel goes to more than one output.
bool HasFanOutRouting(const OutputAssignment& assignment);

/// The output of the session track carrying exactly [channel]: the target's session track for
/// `outputs`.
void RouteChannelsToTarget(AudioTrackTranslator& source, uint32_t channel, const ChannelList& outputs,
                           const AudioTrackTranslator& target);
/// Each session track outputs to the target's session track with its channels (an unsplit
/// track feeding a split master goes to the master's bus).
void RouteTrackToTarget(AudioTrackTranslator& source, const AudioTrackTranslator& target);
/// Sends from each session track carrying `channels` to the target's session tracks for each
/// of `targets`, at most once per target track and kMaxSessionSends per session track in all;
/// each send made is enabled and appended to `sends`.
void AddSends(AudioTrackTranslator& source, const ChannelList& channels, const ChannelList& targets,
              const AudioTrackTranslator& target, std::vector<tbsdk::InterfacePtr<tbses::IEditSend>>& sends,
              const boost::intrusive_ptr<ReadTranslationContext>& context);
/// An unsplit source track whose channels do not all go to their own outputs, and none to
/// several: its session track's channel routing takes each channel's output (an unrouted
/// channel stays unrouted), which the write side turns back into the track's channel map and
/// a mono track's side.
void KeepUnsplitChannelRouting(AudioTrackTranslator& source, const OutputAssignment& assignment);
/// Connects the source track's output assignment to the target's session tracks.
void RouteTrackOutput(AudioTrackTranslator& source, const AudioTrackTranslator& target,
                      const boost::intrusive_ptr<ReadTranslationContext>& context);
/// A send component of the source's track as sends of each of its session tracks to the
/// target's session tracks with the same channels: pre-fader unless an audio-configuration
/// component lies before it in the track's chain, with the send's pan, level and switch.
/// Nothing for an empty send or track, or a track without chain.
void TranslateSendComponent(AudioTrackTranslator& source, const InterfaceRef<BE::IAudioTrack>& track,
                            const InterfaceRef<BE::IAudioSendComponent>& send,
                            const AudioTrackTranslator& target,
                            const boost::intrusive_ptr<ReadTranslationContext>& context);

}  // namespace tbs::project
