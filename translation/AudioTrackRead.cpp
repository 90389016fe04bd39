/*
 * Carries the audio tracks of a back-end group into a session in two passes. The first gives each
 * track a translator and a run of session indices, in the order of CollectAudioTracks; the second
 * connects outputs and sends, which needs the tracks they lead to translated already.
 * TranslateSessionTrack fills a single session track and ends with its clips, which
 * TranslateClipTrackItems walks through a small window of item facts. The context carries state
 * between the steps: trackIsSplit and trackChannels must be set before a session track is filled,
 * and trackFadeRecord is rewritten for each clip that is carried over. Results are bits, of which
 * 8 means stopped by the progress.
 */
#include "translation/AudioTrackRead.h"

#include <tbs/project/IProgressDescription.h>
#include <tbs/project/PannerTranslation.h>
#include <tbs/project/ParamTranslation.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "be/AudioMixing.h"
#include "frame/ScopedProgressPhase.h"
#include "frame/StaticConstants.h"
#include "qelcore/Localizer.h"
#include "translation/AudioTrackRouting.h"
#include "translation/AudioTrackTranslator.h"
#include "translation/BackendAccess.h"
#include "translation/ClipQueries.h"
#include "translation/ClipRead.h"
#include "translation/ComponentChains.h"
#include "translation/EffectsRead.h"
#include "translation/FadeTranslation.h"
#include "translation/TrackHelpers.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

constexpr const char* kTranslatingTrackKey =
    "$$$/SessionPlugIns/KdprojNative/TranslatingTracksProgress=Translating Track #{quot}@0#{quot}";

constexpr int32_t kMultichannelType = 3;
constexpr int kKeyframesShownStyle = 2;
constexpr int kMinSessionTrackHeight = 134;
constexpr int kKeyframeAreaHeight = 50;
// Compared with a back-end track kind, in the same numbering that ToSessionTrackType passes
// through for 1 to 3.
constexpr uint32_t kMasterKind = 3;

/// The session's master setting: a multichannel master's count when mono or stereo, else
/// stereo; any other master's own value as it is.
uint32_t MasterChannelSetting(const InterfaceRef<BE::IAudioTrackGroup>& group) {
    // A multichannel master of 6 channels gives 2, as does a count of 0; a count of 1 stays 1.
    if (group->GetMasterChannelType() != kMultichannelType) return group->GetMasterChannelValue();
    const int32_t count = group->GetMasterChannelCount();
    return count == 1 || count == 2 ? uint32_t(count) : 2;
}

/// How many session indices a track takes: one per channel when it is split.
uint32_t SessionIndicesTaken(const InterfaceRef<BE::IAudioTrack>& track) {
    const uint32_t channels = GetAudioTrackChannelCount(track);
    // Both conditions are needed: type 3 with 6 channels takes 6 indices, type 3 with 2 channels
    // takes 1. ReadAudioTracks advances by this number alone, so it has to agree with the indices
    // the translator uses from its first one, or neighbouring tracks would collide.
    return track->GetChannelType() > 2 && channels > 2 ? channels : 1;
}

void DescribeTrack(const InterfaceRef<IProgressDescription>& description,
                   const InterfaceRef<BE::IAudioTrack>& track) {
    // Progress without a description interface is allowed; the track is then translated without
    // being announced.
    if (description.IsEmpty()) return;
    description->SetDescription(
        qelcore::config::LocalizeAndReplace(kTranslatingTrackKey, GetTrackName(Query<BE::ITrack>(track))));
}

/// The second pass for one track: its output assignment, then each of its send components.
void RouteTrack(const InterfaceRef<BE::IAudioTrack>& track,
                std::map<uint32_t, AudioTrackTranslator>& translators,
                const boost::intrusive_ptr<ReadTranslationContext>& context) {
    const uint32_t targetId = track->GetOutputTrackID();
    // An output ID of 0 ends the routing here, sends included. The same holds when either end has
    // no translator in the map.
    if (targetId == 0) return;
    auto source = translators.find(Query<BE::ITrack>(track)->GetID());
    auto target = translators.find(targetId);
    if (source == translators.end() || target == translators.end()) return;
    // The output goes first because it may itself create sends. They count against the same
    // per-track limit as the send components below, so the output's sends take the first
    // positions.
    RouteTrackOutput(source->second, target->second, context);

    std::vector<InterfaceRef<BE::IComponent>> components;
    GetChainComponents(track, components);
    for (const auto& component : components) {
        auto send = Query<BE::IAudioSendComponent>(component);
        if (send.IsEmpty()) continue;
        // A send is matched by its own target track, which may differ from the track's output. If
        // that target was not translated, the send is left out and the walk goes on.
        auto sendTarget = translators.find(send->GetTargetTrackID());
        if (sendTarget != translators.end())
            TranslateSendComponent(source->second, track, send, sendTarget->second, context);
    }
}

/// The facts of a track's items, each derived once while the read passes it: an item's own
/// and its two neighbours' are at hand (the crossfade checks read the neighbours).
class ItemFactsWindow {
public:
    ItemFactsWindow(const std::vector<InterfaceRef<BE::ITrackItem>>& items,
                    const boost::intrusive_ptr<ReadTranslationContext>& context)
        : items_(items), context_(context), basis_(GetClipFactsBasis(context)) {}

    /// The facts of item `index`; valid until an item three places further is asked for.
    const ClipItemFacts& At(size_t index) {
        // Three neighbouring indices fall into three different slots: 4, 5 and 6 use 1, 2 and 0.
        // Asking for 7 then reuses slot 1 and overwrites item 4, which is why a reference must not
        // be kept for longer.
        Slot& slot = slots_[index % slots_.size()];
        if (slot.index != index) {
            slot.facts = GetClipItemFacts(items_[index], context_, basis_);
            slot.index = index;
            ResolveFileIndex(slot.facts);
        }
        return slot.facts;
    }
    /// The frames of a transition; a crossfade's is asked by both its clips, one after the other.
    const TrackItemFrames& FramesOf(const InterfaceRef<BE::ITrackItem>& transition) {
        // Compares object identity and remembers one transition. The returned reference changes
        // its content when another transition is asked for, so callers that need both edges of a
        // clip copy the frames.
        if (lastTransition_.GetObject() != transition.GetObject()) {
            lastTransition_ = transition;
            lastTransitionFrames_ = GetTrackItemFrames(transition, context_);
        }
        return lastTransitionFrames_;
    }

private:
    /// Clips of a track mostly play one file: the index of the path met last is kept.
    void ResolveFileIndex(ClipItemFacts& facts) {
        if (!context_) return;
        const UTF16String& path = SessionFilePathOf(facts, *context_);
        // The flag separates "nothing looked up yet" from a first path that happens to equal the
        // initial lastPath_, which would otherwise skip the lookup.
        if (!lastPathKnown_ || path != lastPath_) {
            lastPath_ = path;
            lastIndex_ = SessionFileIndexOf(path, *context_);
            lastPathKnown_ = true;
        }
        // The index may be empty when the lookup found none. The facts are marked resolved either
        // way, so a failed lookup also counts as done.
        facts.fileIndex = lastIndex_;
        facts.fileIndexResolved = true;
    }

    struct Slot {
        // No item can have this index, so the first request for a slot fills it.
        size_t index = SIZE_MAX;
        ClipItemFacts facts;
    };
    // The items and the context are held by reference, so both must outlive the window; a
    // temporary vector must not be passed in.
    const std::vector<InterfaceRef<BE::ITrackItem>>& items_;
    const boost::intrusive_ptr<ReadTranslationContext>& context_;
    // Derived once from the context and reused for each item's facts.
    ClipFactsBasis basis_;
    std::array<Slot, 3> slots_;
    InterfaceRef<BE::ITrackItem> lastTransition_;
    TrackItemFrames lastTransitionFrames_;
    bool lastPathKnown_ = false;
    UTF16String lastPath_;
    std::optional<uint32_t> lastIndex_;
};

void CheckClipCrossfades(ItemFactsWindow& window, size_t count, size_t index,
                         const boost::intrusive_ptr<ReadTranslationContext>& context) {
    TrackFadeRecord& record = context->trackFadeRecord;
    // Cleared before anything is read, so that an item without transitions does not inherit the
    // fades or neighbours of the one before it.
    record = {};
    // References to up to three items are held at once from here on, which is as many as the
    // window can keep valid.
    const ClipItemFacts& item = window.At(index);
    const ClipItemFacts* previous = index > 0 ? &window.At(index - 1) : nullptr;
    const ClipItemFacts* next = index + 1 < count ? &window.At(index + 1) : nullptr;
    // An empty neighbour counts as none.
    if (previous != nullptr && previous->item.IsEmpty()) previous = nullptr;
    if (next != nullptr && next->item.IsEmpty()) next = nullptr;
    if (auto lead = Query<BE::ITrackItem>(item.leadingTransition); !lead.IsEmpty()) {
        // Copied, because asking the window for the trailing transition overwrites the frames it
        // returned for this one.
        const TrackItemFrames transition = window.FramesOf(lead);
        // The two clips are passed in time order, the earlier first: previous and item here, item
        // and next for the trailing edge. The trimmed range goes to the record, while the overlap
        // test after it uses the untrimmed transition. With a previous clip ending at frame 100, a
        // transition starting at 90 records that neighbour and one starting at 100 does not.
        ClampCrossfadeToContentOf(transition, previous, &item, context, record.leadingStart, record.leadingEnd);
        if (previous != nullptr && transition.start < previous->endFrames)
            record.previousClipIndex = uint32_t(index - 1);
    }
    if (auto trail = Query<BE::ITrackItem>(item.trailingTransition); !trail.IsEmpty()) {
        const TrackItemFrames transition = window.FramesOf(trail);
        ClampCrossfadeToContentOf(transition, &item, next, context, record.trailingStart, record.trailingEnd);
        // The mirror of the leading edge: a next clip starting at 95 shares a transition that ends
        // at 100, while one starting at 100 does not.
        if (next != nullptr && next->startFrames < transition.end) record.nextClipIndex = uint32_t(index + 1);
    }
}

}  // namespace

uint32_t ToSessionTrackType(uint32_t kind) { return kind >= 1 && kind <= 3 ? kind : 1000; }

// The minimum applies before the keyframe area is added: an expanded height of 100 gives 134, or
// 184 with keyframes, and 200 gives 200 or 250.
int SessionTrackHeight(int expandedHeight, bool keyframesShown) {
    return std::max(expandedHeight, kMinSessionTrackHeight) + (keyframesShown ? kKeyframeAreaHeight : 0);
}

bool ShowsTrackKeyframes(const InterfaceRef<BE::IAudioTrack>& track) {
    auto properties = Query<BE::IProperties>(track);
    int style = 0;
    // A style of another type (a damaged project) reads as absent.
    if (!ReadOfOwnType(
            [&] { return GetIntProperty(properties, tbs::constants::kTrackAudioKeyframeStyle, style); }))
        return false;
    // The style is tested first, so the parameters of the chain are examined only for tracks that
    // ask for keyframes.
    return style == kKeyframesShownStyle && !HasTimeVaryingComponentParams(track);
}

std::vector<InterfaceRef<BE::IAudioTrack>> CollectAudioTracks(
    const InterfaceRef<BE::IAudioTrackGroup>& group) {
    std::vector<InterfaceRef<BE::IAudioTrack>> tracks;
    if (group.IsEmpty()) return tracks;
    // Drops whatever is not an audio track, so callers can use the entries without checking them.
    auto add = [&](const InterfaceRef<BE::ITrack>& track) {
        auto audio = Query<BE::IAudioTrack>(track);
        if (!audio.IsEmpty()) tracks.push_back(std::move(audio));
    };
    // The ordinary tracks need the group to be a track group as well; the submixes and the master
    // are added regardless.
    if (auto trackGroup = Query<BE::ITrackGroup>(group); !trackGroup.IsEmpty())
        for (const auto& track : trackGroup->GetTracks()) add(track);
    for (const auto& track : group->GetSubmixTracks()) add(track);
    add(group->GetMasterTrack());
    return tracks;
}

int ReadAudioTracks(const InterfaceRef<BE::IAudioTrackGroup>& group,
                    tbsdk::InterfacePtr<tbses::IEditSession>& session,
                    boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (group.IsEmpty() || !session || !context) return 0;
    session->SetMasterChannels(MasterChannelSetting(group));

    const auto tracks = CollectAudioTracks(group);
    const auto description = Query<IProgressDescription>(context->progress);
    ScopedProgressPhase phase(context->progress, 1, tracks.size());

    // Keyed by back-end track ID, since outputs and sends name their targets that way.
    std::map<uint32_t, AudioTrackTranslator> translators;
    uint32_t next = GetFirstSessionTrackIndex();
    for (const auto& track : tracks) {
        DescribeTrack(description, track);
        AudioTrackTranslator translator(next, track, session);
        const int result = translator.Translate(context);
        // Stored after Translate because the map receives a copy: one taken earlier would lack
        // what the translation recorded, and the routing pass reads the session tracks from it.
        translators.emplace(Query<BE::ITrack>(track)->GetID(), translator);
        // If a split track of 6 channels starts at index n, the next track starts at n + 6; an
        // unsplit one moves on by 1.
        next += SessionIndicesTaken(track);
        // Tested ahead of the general case so that a mixed result such as 9 is reported as plain
        // 8.
        if (result & kTranslationAborted) return kTranslationAborted;
        if (result != 0) return result;
    }
    // Runs only after the whole first pass, because a track usually feeds a submix or the master,
    // which come later in the order.
    for (const auto& track : tracks) RouteTrack(track, translators, context);
    return 0;
}

int TranslateSessionTrack(const InterfaceRef<BE::IAudioTrack>& track,
                          const boost::intrusive_ptr<ReadTranslationContext>& context,
                          tbses::IEditAudioTrack* sessionTrack) {
    if (track.IsEmpty() || sessionTrack == nullptr || !context) return 2;
    auto asTrack = Query<BE::ITrack>(track);
    if (asTrack.IsEmpty()) return 1;

    sessionTrack->SetTargeted(IsTrackTargeted(asTrack));
    sessionTrack->SetSplit(context->trackIsSplit);
    sessionTrack->SetMode(uint32_t(PermuteEnumForward(uint32_t(track->GetTrackMode()))));
    // Worked out once so that the height and the keyframe flag cannot disagree.
    const bool shown = ShowsTrackKeyframes(track);
    sessionTrack->SetHeight(SessionTrackHeight(GetTrackExpandedHeight(asTrack), shown));
    sessionTrack->SetKeyframesShown(shown);

    const auto panner = track->GetPannerComponent();
    // From here the steps are combined with OR, so one that fails does not keep the later ones
    // from running, and the abort bit survives beside another result: 1 | 8 is 9.
    int result = ReadActiveComponent(Query<BE::IComponent>(panner), asTrack, sessionTrack, context);
    sessionTrack->SetState(0, track->GetState(0));
    sessionTrack->SetState(1, track->GetState(1));

    // A track without a fader, or a session without the matching part, skips that step.
    if (auto fader = track->GetVolumeComponent(); !fader.IsEmpty()) {
        // The one fader feeds two session parts: its switch goes to the on/off part here, its
        // level to the volume part next.
        if (tbsdk::InterfacePtr<tbses::IEditAudioComponent> onOff(sessionTrack->GetOnOff()); onOff)
            result |= CopyBoolParamKeyframes(fader, context, onOff.Get());
        if (tbsdk::InterfacePtr<tbses::IEditAudioComponent> volume(sessionTrack->GetVolume()); volume)
            result |= ReadFloatParamToLane(fader, context, volume.Get());
    }
    // A split master's tracks keep the pans their split gave them.
    const bool splitMaster = uint32_t(track->GetTrackKind()) == kMasterKind && context->trackIsSplit;
    // Only a master that is also split is left out; a split track of another kind still gets its
    // panner.
    if (!splitMaster && !panner.IsEmpty()) {
        if (tbsdk::InterfacePtr<tbses::IEditAudioComponent> sessionPanner(sessionTrack->GetPanner());
            sessionPanner)
            result |= ReadPannerComponent(panner, context, sessionPanner.Get());
    }
    if (tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(sessionTrack->GetEffectsRack()); rack)
        result |= ReadTrackEffects(track, context, rack.Get());
    // A track that holds no clips, being no clip track, ends here with the result of its settings.
    if (auto clipTrack = Query<BE::IClipTrack>(track); !clipTrack.IsEmpty())
        result |= TranslateClipTrackItems(clipTrack, context, sessionTrack);
    return result;
}

int TranslateClipTrackItems(const InterfaceRef<BE::IClipTrack>& clipTrack,
                            const boost::intrusive_ptr<ReadTranslationContext>& context,
                            tbses::IEditAudioTrack* sessionTrack) {
    if (clipTrack.IsEmpty() || !context || sessionTrack == nullptr) return 1;
    const auto items = clipTrack->GetTrackItems();
    const auto asTrack = Query<BE::ITrack>(clipTrack);
    // A clip track that is no BE::ITrack has no switch to ask, so its clips count as switched on.
    const bool trackSwitch = asTrack.IsEmpty() || asTrack->GetSwitch();
    const auto progress = context->progress;
    ScopedProgressPhase phase(progress, 1, items.size());
    ItemFactsWindow window(items, context);
    // Every channel of the back-end track: a clip that feeds none of them has no session track.
    std::vector<uint32_t> allChannels(GetAudioTrackChannelCount(Query<BE::IAudioTrack>(clipTrack)));
    for (uint32_t c = 0; c < allChannels.size(); ++c) allChannels[c] = c;
    int result = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // This reference stays valid while the crossfade check reads items i - 1 and i + 1, as the
        // three occupy different slots.
        const ClipItemFacts& facts = window.At(i);
        auto audioItem = Query<BE::IAudioClipTrackItem>(items[i]);
        if (audioItem.IsEmpty()) {
            result = 1;
        } else if (RoutingUsesAnyChannel(context->trackChannels, facts.routing)) {
            // Must come before the clip is translated, so that the fade record in the context
            // belongs to this item and not to an earlier one.
            CheckClipCrossfades(window, items.size(), i, context);
            // A session that makes no clip skips this one.
            if (tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(sessionTrack->NewClip(uint32_t(i))); clip) {
                // The item index is kept even when earlier items were left out, so the numbers may
                // have gaps. The fade record names neighbours by the same indices, and closing the
                // gaps would make them point at the wrong clips.
                clip->SetIndex(uint32_t(i));
                result = TranslateAudioClipTrackItemOf(facts, context, clip);
                clip->SetFlag(trackSwitch);
            }
        } else if (!RoutingUsesAnyChannel(allChannels, facts.routing)) {
            // Reached only if no channel of the back-end track is fed. With trackChannels {0} on a
            // two-channel track, a clip routed to channel 1 is passed over without a warning,
            // while one routed only to channel 7 gets it.
            context->AddWarning(qelcore::config::LocalizeAndReplace(kClipFeedsNoTrackChannelWarningKey,
                                                                    ClipNameOf(facts.childClip)));
        }
        // The position within the phase, not a step count.
        if (!progress.IsEmpty() && progress->UpdateProgress(i + 1)) return kTranslationAborted;
        // Checked after the progress update, so the failing item is still reported, and a stop
        // requested at that moment takes precedence over its result.
        if (result != 0) break;
    }
    return result;
}

void CheckClipCrossfades(const std::vector<InterfaceRef<BE::ITrackItem>>& items, size_t index,
                         const boost::intrusive_ptr<ReadTranslationContext>& context) {
    // An index past the end leaves the record as it was instead of clearing it.
    if (!context || index >= items.size()) return;
    ItemFactsWindow window(items, context);
    CheckClipCrossfades(window, items.size(), index, context);
}

}  // namespace tbs::project
