/*
 * Turns one back-end audio track into one or several session tracks and hands them to
 * TranslateSessionTrack one by one. Translate settles the channel count and the number of session
 * tracks, CreateSessionTracks then fills the map of entries, and the map is walked in session
 * index order. When a track is split, channel c sits at the first session index plus c, and a
 * master's stereo bus follows at the first index plus the channel count. The context tells the
 * callee which channels the current session track carries.
 */
#include "translation/AudioTrackTranslator.h"

#include <tbs/project/PannerTranslation.h>

#include <string>

#include "frame/ScopedProgressPhase.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringConversion.h"
#include "translation/AudioTrackRead.h"
#include "translation/TrackHelpers.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

constexpr const char* kAdaptiveTracksExplodedKey =
    "$$$/SessionPlugIns/KdprojNative/WarningAdaptiveTracksExploded=Adaptive multichannel tracks have been "
    "converted "
    "to multiple Mono Tracks.";
// @0 takes the track name and @1 the channel number, in the order ChannelTrackName passes them.
constexpr const char* kChannelTrackNameKey = "$$$/SessionPlugIns/KdprojNative/ChannelX=@0 [Ch @1]";

/// The channel type above which a track of more than two channels is spread over mono tracks.
constexpr int32_t kLastUnsplitChannelType = 2;
// Kinds as the back end reports them; ToSessionTrackType must convert them before they reach
// SetType.
constexpr uint32_t kMasterKind = 3;
constexpr uint32_t kSubmixKind = 2;
constexpr float kHardLeft = -100.0f;
constexpr float kHardRight = 100.0f;

// Channels count from 0 in the code but from 1 in the name, so with the pattern above channel 0 of
// "Music" becomes "Music [Ch 1]".
UTF16String ChannelTrackName(const UTF16String& trackName, uint32_t channel) {
    return qelcore::config::LocalizeAndReplace(kChannelTrackNameKey, trackName,
                                               qelcore::string::AsciiToUTF16(std::to_string(channel + 1)));
}

}  // namespace

int AudioTrackTranslator::Translate(const boost::intrusive_ptr<ReadTranslationContext>& context) {
    channelCount_ = GetAudioTrackChannelCount(track_);
    // An empty track has no type to ask for, so it takes the plain channel count, and
    // CreateSessionTracks then makes nothing. Otherwise both tests must hold to split: a type
    // above 2 with 6 channels gives 6 session tracks, the same type with 2 channels gives 1.
    if (track_.IsEmpty())
        sessionTrackCount_ = channelCount_;
    else
        sessionTrackCount_ =
            track_->GetChannelType() > kLastUnsplitChannelType && channelCount_ > 2 ? channelCount_ : 1;
    CreateSessionTracks(context);
    // Without a context the session tracks still exist afterwards, but their content is not
    // translated.
    if (!context) return 0;

    ScopedProgressPhase phase(context->progress, 1, sessionTracks_.size());
    const bool split = sessionTrackCount_ > 1;
    int result = 0;
    for (const auto& [index, entry] : sessionTracks_) {
        if (!entry.sessionTrack) continue;
        // The callee reads its split state from the shared context, so these fields must be set
        // before the call.
        context->trackIsSplit = split;
        context->trackIsMultichannelSplit = split && track_->GetChannelType() == 3;
        context->trackChannels = entry.channels;
        result |= TranslateSessionTrack(track_, context, entry.sessionTrack.Get());
        // Cleared before the abort test, so that an early return leaves no channel list behind
        // either.
        context->trackChannels.clear();
        if (result & kTranslationAborted) return kTranslationAborted;
    }
    return result;
}

void AudioTrackTranslator::CreateSessionTracks(const boost::intrusive_ptr<ReadTranslationContext>& context) {
    if (track_.IsEmpty() || !session_) return;
    if (sessionTrackCount_ != 1) {
        // Added once per split track, not once per channel.
        if (context) context->AddWarning(qelcore::config::Localizer::Get(kAdaptiveTracksExplodedKey));
        if (uint32_t(track_->GetTrackKind()) == kMasterKind)
            SplitMasterTrack();
        else
            SplitTrack();
        return;
    }
    ChannelList channels;
    for (uint32_t c = 0; c < channelCount_; ++c) channels.push_back(c);
    tbsdk::InterfacePtr<tbses::IEditAudioTrack> sessionTrack(session_->GetAudioTrack(firstSessionIndex_));
    // The map stays empty here, so Translate has nothing to walk and returns 0.
    if (!sessionTrack) return;
    sessionTrack->SetType(ToSessionTrackType(uint32_t(track_->GetTrackKind())));
    sessionTrack->SetIndex(firstSessionIndex_);
    sessionTrack->SetName(GetTrackName(Query<BE::ITrack>(track_)).c_str());
    sessionTrack->SetChannelCount(channelCount_);
    AddSessionTrack(firstSessionIndex_, std::move(sessionTrack), std::move(channels));
}

void AudioTrackTranslator::SplitTrack() {
    const UTF16String name = GetTrackName(Query<BE::ITrack>(track_));
    const uint32_t type = ToSessionTrackType(uint32_t(track_->GetTrackKind()));
    for (uint32_t c = 0; c < channelCount_; ++c) {
        const uint32_t index = firstSessionIndex_ + c;
        tbsdk::InterfacePtr<tbses::IEditAudioTrack> sessionTrack(session_->GetAudioTrack(index));
        // A missing session track leaves a gap and does not shift the others: from first index 4,
        // channel 3 is still at 7 when channel 2 got none.
        if (!sessionTrack) continue;
        sessionTrack->SetType(type);
        sessionTrack->SetIndex(index);
        sessionTrack->SetName(ChannelTrackName(name, c).c_str());
        sessionTrack->SetChannelCount(1);
        AddSessionTrack(index, std::move(sessionTrack), {c});
    }
}

void AudioTrackTranslator::SplitMasterTrack() {
    const UTF16String name = GetTrackName(Query<BE::ITrack>(track_));
    // With first index 8 and 6 channels, the mono tracks take 8 to 13 and the bus 14. The bus is
    // made first but, having the highest index, is translated last.
    const uint32_t busIndex = firstSessionIndex_ + channelCount_;
    if (tbsdk::InterfacePtr<tbses::IEditAudioTrack> bus(session_->GetAudioTrack(busIndex)); bus) {
        bus->SetType(ToSessionTrackType(kMasterKind));
        bus->SetIndex(busIndex);
        bus->SetName(name.c_str());
        bus->SetChannelCount(2);
        // Set only when the session gave a bus, since HasBus judges by this list.
        busChannels_ = {0, 1};
        AddSessionTrack(busIndex, std::move(bus), {0, 1});
    }
    for (uint32_t c = 0; c < channelCount_; ++c) {
        const uint32_t index = firstSessionIndex_ + c;
        tbsdk::InterfacePtr<tbses::IEditAudioTrack> sessionTrack(session_->GetAudioTrack(index));
        if (!sessionTrack) continue;
        sessionTrack->SetType(ToSessionTrackType(kSubmixKind));
        sessionTrack->SetIndex(index);
        sessionTrack->SetName(ChannelTrackName(name, c).c_str());
        sessionTrack->SetChannelCount(1);
        sessionTrack->SetOutput(busIndex);
        // Pairs of channels go to the bus's left and right; an odd count has no such pairs.
        if (channelCount_ % 2 == 0) {
            // With 6 channels, 0, 2 and 4 go hard left and 1, 3 and 5 hard right. A session track
            // without a panner is still recorded.
            tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(sessionTrack->GetPanner());
            if (panner) SetStereoPanner(panner.Get(), c % 2 == 0 ? kHardLeft : kHardRight);
        }
        AddSessionTrack(index, std::move(sessionTrack), {c});
    }
}

}  // namespace tbs::project
