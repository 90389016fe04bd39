/*
 * Connects the session tracks made from one back-end track to those made from another.
 * RouteTrackOutput sets plain outputs as long as no channel of a split track has several
 * destinations, and otherwise uses sends; TranslateSendComponent adds the sends of a send
 * component. Both create them through AddSends, which keeps the containers and running counts in
 * the source translator, so positions and the limit carry over from call to call. Session tracks
 * are matched by their channel lists, and index 0 stands for no match.
 */
#include "translation/AudioTrackRouting.h"

#include <algorithm>
#include <string>

#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>

#include "qelcore/Localizer.h"
#include "qelcore/StringConversion.h"
#include "translation/ComponentChains.h"
#include "translation/TrackHelpers.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

constexpr const char* kRoutingToSendsKey =
    "$$$/SessionPlugIns/KdprojNative/WarningTrackRoutingToSends=The converted Multichannel Track "
    "#{quot}@0#{quot} "
    "contained @1 track output assignments which have been mapped using Sends.";
// The arguments are the limit, the track name and the number lost, in that order, as AddSends
// passes them.
constexpr const char* kMaxSendsKey =
    "$$$/SessionPlugIns/KdprojNative/WarningMaxSendsReached=Maxium number of @0 Sends reached for Track "
    "#{quot}@1#{quot}. @2 additional routing or Send information lost";

UTF16String Decimal(uint64_t value) { return qelcore::string::AsciiToUTF16(std::to_string(value)); }

UTF16String SourceTrackName(const AudioTrackTranslator& source) {
    return GetTrackName(Query<BE::ITrack>(source.GetTrack()));
}

}  // namespace

uint32_t FindSessionTrackIndex(const AudioTrackTranslator& translator, const ChannelList& channels) {
    const auto& tracks = translator.GetSessionTracks();
    // A target with a single session track takes whatever is sent to it, so the channels are not
    // compared. Otherwise the lists must be equal: with tracks {0} and {1}, a request for {1}
    // finds the second, while {0, 1} finds neither and gives 0.
    if (translator.GetSessionTrackCount() == 1) return tracks.empty() ? 0 : tracks.begin()->first;
    for (const auto& [index, entry] : tracks)
        if (entry.channels == channels) return index;
    return 0;
}

bool IsIdentityRouting(const OutputAssignment& assignment) {
    // A channel without outputs counts as unchanged, so 0 to 0 with channel 1 unassigned is still
    // identity, while 0 to 1 is not. An empty assignment is identity too.
    return std::all_of(assignment.begin(), assignment.end(), [](const auto& entry) {
        return entry.second.empty() || (entry.second.size() == 1 && *entry.second.begin() == entry.first);
    });
}

bool HasFanOutRouting(const OutputAssignment& assignment) {
    return std::any_of(assignment.begin(), assignment.end(),
                       [](const auto& entry) { return entry.second.size() > 1; });
}

void RouteChannelsToTarget(AudioTrackTranslator& source, uint32_t channel, const ChannelList& outputs,
                           const AudioTrackTranslator& target) {
    // Looks for the session track that carries this channel alone, so a track holding several
    // channels is not matched. The search ends at the first match, even if that entry has no
    // session track.
    const ChannelList carried{channel};
    for (const auto& [index, entry] : source.GetSessionTracks()) {
        if (entry.channels != carried) continue;
        if (entry.sessionTrack) entry.sessionTrack->SetOutput(FindSessionTrackIndex(target, outputs));
        return;
    }
}

void RouteTrackToTarget(AudioTrackTranslator& source, const AudioTrackTranslator& target) {
    // An unsplit source has no counterpart by channels among the tracks of a split target, so it
    // goes to the target's bus when there is one. In other cases each session track looks for its
    // own channels, such as {2} to {2}.
    const bool toMasterBus =
        source.GetSessionTrackCount() == 1 && target.HasBus() && target.GetSessionTrackCount() >= 2;
    for (const auto& [index, entry] : source.GetSessionTracks()) {
        if (!entry.sessionTrack) continue;
        entry.sessionTrack->SetOutput(
            FindSessionTrackIndex(target, toMasterBus ? target.GetBusChannels() : entry.channels));
    }
}

void AddSends(AudioTrackTranslator& source, const ChannelList& channels, const ChannelList& targets,
              const AudioTrackTranslator& target, std::vector<tbsdk::InterfacePtr<tbses::IEditSend>>& sends,
              const boost::intrusive_ptr<ReadTranslationContext>& context) {
    for (const auto& [index, entry] : source.GetSessionTracks()) {
        if (entry.channels != channels || !entry.sessionTrack) continue;
        // The container is requested once per session track and kept in the source. An empty one
        // is kept as well, so it is not requested again.
        auto& containers = source.SendContainers();
        auto found = containers.find(index);
        if (found == containers.end())
            found =
                containers
                    .emplace(index,
                             tbsdk::InterfacePtr<tbses::IEditSendContainer>(entry.sessionTrack->GetSends()))
                    .first;
        const auto& container = found->second;
        if (!container) continue;

        // A reference into the source's own counts, so a later call continues the numbering where
        // this one stopped.
        uint32_t& count = source.SendCounts()[index];
        // Several target channels can lead to the same session track: for an unsplit target,
        // channels 0 and 1 give one send, not two.
        std::vector<uint32_t> done;
        for (size_t i = 0; i < targets.size(); ++i) {
            const uint32_t t = FindSessionTrackIndex(target, {targets[i]});
            if (std::find(done.begin(), done.end(), t) != done.end()) continue;
            // The warning counts the targets from this one on: stopping at i = 4 of 6 reports 2.
            // The break ends only this session track's list.
            if (count >= kMaxSessionSends) {
                if (context)
                    context->AddWarning(qelcore::config::LocalizeAndReplace(
                        kMaxSendsKey, Decimal(kMaxSessionSends), SourceTrackName(source),
                        Decimal(targets.size() - i)));
                break;
            }
            tbsdk::InterfacePtr<tbses::IEditSend> send(container->NewSend());
            if (!send) continue;
            send->SetTarget(t);
            // Positions start at 0 and advance only once a send has been made, so a failed NewSend
            // leaves no gap.
            send->SetPosition(count);
            ++count;
            // A starting value, which TranslateSendComponent replaces for the sends it collects.
            send->SetPreFader(false);
            // A send that routes a channel plays: a send component's switch may turn it off later.
            send->SetEnabled(true);
            if (tbsdk::InterfacePtr<tbses::IEditSendParameters> parameters(send->GetParameters());
                parameters) {
                parameters->SetFlag(true);
                parameters->SetParameter(0, 1.0f);
                parameters->SetParameter(1, 1.0f);
            }
            done.push_back(t);
            // Handed to the caller so that it can finish exactly the sends this call made; the
            // pointer is moved, so it must not be used afterwards.
            sends.push_back(std::move(send));
        }
    }
}

void KeepUnsplitChannelRouting(AudioTrackTranslator& source, const OutputAssignment& assignment) {
    if (source.GetSessionTrackCount() != 1 || HasFanOutRouting(assignment)) return;
    // Stricter than IsIdentityRouting: a channel without outputs does not count as its own here.
    // With 0 to 0 and channel 1 unassigned, the routing is written for channel 0 and channel 1 is
    // left as the session has it.
    const bool ownOutputs = std::all_of(assignment.begin(), assignment.end(), [](const auto& entry) {
        return entry.second.size() == 1 && *entry.second.begin() == entry.first;
    });
    if (ownOutputs) return;
    for (const auto& [index, entry] : source.GetSessionTracks()) {
        if (!entry.sessionTrack) continue;
        const tbsdk::InterfacePtr<tbses::IEditChannelRouting> routing(
            entry.sessionTrack->GetChannelRouting());
        if (!routing) continue;
        for (const auto& [channel, outputs] : assignment)
            if (!outputs.empty()) routing->SetOutputChannel(channel, *outputs.begin());
    }
}

void RouteTrackOutput(AudioTrackTranslator& source, const AudioTrackTranslator& target,
                      const boost::intrusive_ptr<ReadTranslationContext>& context) {
    const auto track = source.GetTrack();
    if (track.IsEmpty()) return;
    const OutputAssignment assignment = track->GetOutputAssignment();
    // An unsplit track has no session track per channel to route: it goes whole, and its
    // session track keeps where each channel goes.
    if (track->GetChannelType() != 3 || IsIdentityRouting(assignment) || source.GetSessionTrackCount() < 2) {
        // Split tracks with identity routing come this way too: each of their session tracks finds
        // the target track with its own channels, and KeepUnsplitChannelRouting then returns at
        // once because there is more than one.
        RouteTrackToTarget(source, target);
        KeepUnsplitChannelRouting(source, assignment);
        return;
    }
    // Decided for the whole track: if channel 0 goes to 0 and 1, channel 1 becomes a send as well,
    // even with a single output.
    const bool fanOut = HasFanOutRouting(assignment);
    std::vector<tbsdk::InterfacePtr<tbses::IEditSend>> sends;
    for (const auto& [channel, outputs] : assignment) {
        ChannelList firstOutputs;
        for (uint32_t output : outputs) {
            // Outputs beyond the send limit are cut off here, so the warning below counts only
            // those kept.
            if (firstOutputs.size() == kMaxSessionSends) break;
            firstOutputs.push_back(output);
        }
        if (!fanOut) {
            // Without fan-out the list has at most one entry. An empty list is passed on too, and
            // a split target then has no track to match it.
            RouteChannelsToTarget(source, channel, firstOutputs, target);
        } else if (!firstOutputs.empty()) {
            if (context)
                context->AddWarning(qelcore::config::LocalizeAndReplace(
                    kRoutingToSendsKey, SourceTrackName(source), Decimal(firstOutputs.size())));
            AddSends(source, {channel}, firstOutputs, target, sends, context);
        }
    }
}

void TranslateSendComponent(AudioTrackTranslator& source, const InterfaceRef<BE::IAudioTrack>& track,
                            const InterfaceRef<BE::IAudioSendComponent>& send,
                            const AudioTrackTranslator& target,
                            const boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (send.IsEmpty() || track.IsEmpty()) return;
    InterfaceRef<BE::IComponentChain> chain;
    // Without the chain the send's place relative to the other components is unknown, so no
    // session send is made.
    if (!GetComponentChain(track, chain)) return;

    // Holds only the sends made in this call, so those that came from the output routing keep
    // their settings.
    std::vector<tbsdk::InterfacePtr<tbses::IEditSend>> sends;
    // The channel list serves twice, to pick the source track and to name the targets. An unsplit
    // source with {0, 1} and a split target with {0} and {1} therefore gets two sends.
    for (const auto& [index, entry] : source.GetSessionTracks())
        AddSends(source, entry.channels, entry.channels, target, sends, context);

    const auto component = Query<BE::IComponent>(send);
    // The send counts as pre-fader when no config component stands ahead of it in the chain.
    const bool preFader = NoConfigComponentBefore(component, chain);
    const auto panner = send->GetPannerComponent();
    const bool pannerHasConfig = !Query<BE::IAudioComponentConfig>(panner).IsEmpty();
    for (const auto& sessionSend : sends) {
        sessionSend->SetPreFader(preFader);
        if (pannerHasConfig) {
            tbsdk::InterfacePtr<tbses::IEditAudioComponent> panTarget(sessionSend->GetPanTarget());
            ReadPannerComponent(panner, context, panTarget.Get());
        }
        // Runs after AddSends has enabled the send, so the component's own switch has the last
        // word.
        ReadBoolParamToLane(send, context, sessionSend.Get());
    }
}

}  // namespace tbs::project
