#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

namespace tbs::project {

/// The source channels (from 0) that one session track carries.
using ChannelList = std::vector<uint32_t>;

/// One session track made for a back-end audio track, with the channels it carries.
struct SessionTrackEntry {
    tbsdk::InterfacePtr<tbses::IEditAudioTrack> sessionTrack;
    ChannelList channels;
};

/// What the read side knows of one back-end audio track: the session tracks made for it
/// (by session index) and, while its output and sends are routed, the send containers and
/// the number of sends made per session track. Copies share the session objects.
class AudioTrackTranslator {
public:
    AudioTrackTranslator(uint32_t firstSessionIndex, InterfaceRef<BE::IAudioTrack> track,
                         tbsdk::InterfacePtr<tbses::IEditSession> session)
        : firstSessionIndex_(firstSessionIndex), track_(std::move(track)), session_(std::move(session)) {}
    virtual ~AudioTrackTranslator() = default;
    AudioTrackTranslator(const AudioTrackTranslator&) = default;
    AudioTrackTranslator& operator=(const AudioTrackTranslator&) = default;

    uint32_t GetFirstSessionIndex() const { return firstSessionIndex_; }
    uint32_t GetSessionTrackCount() const { return sessionTrackCount_; }
    uint32_t GetChannelCount() const { return channelCount_; }
    InterfaceRef<BE::IAudioTrack> GetTrack() const { return track_; }
    const tbsdk::InterfacePtr<tbses::IEditSession>& GetSession() const { return session_; }
    ChannelList GetBusChannels() const { return busChannels_; }
    bool HasBus() const { return !busChannels_.empty(); }

    /// Records a session track made for this track; the count follows the entries.
    void AddSessionTrack(uint32_t sessionIndex, tbsdk::InterfacePtr<tbses::IEditAudioTrack> track,
                         ChannelList channels) {
        sessionTracks_[sessionIndex] = {std::move(track), std::move(channels)};
        sessionTrackCount_ = uint32_t(sessionTracks_.size());
    }
    void SetChannelCount(uint32_t count) { channelCount_ = count; }
    void SetBusChannels(ChannelList channels) { busChannels_ = std::move(channels); }

    const std::map<uint32_t, SessionTrackEntry>& GetSessionTracks() const { return sessionTracks_; }
    std::map<uint32_t, tbsdk::InterfacePtr<tbses::IEditSendContainer>>& SendContainers() {
        return sendContainers_;
    }
    std::map<uint32_t, uint32_t>& SendCounts() { return sendCounts_; }

private:
    uint32_t firstSessionIndex_ = 0;
    uint32_t sessionTrackCount_ = 0;
    uint32_t channelCount_ = 0;
    InterfaceRef<BE::IAudioTrack> track_;
    tbsdk::InterfacePtr<tbses::IEditSession> session_;
    std::map<uint32_t, SessionTrackEntry> sessionTracks_;
    std::map<uint32_t, tbsdk::InterfacePtr<tbses::IEditSendContainer>> sendContainers_;
    ChannelList busChannels_;
    std::map<uint32_t, uint32_t> sendCounts_;
};

}  // namespace tbs::project
