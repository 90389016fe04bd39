#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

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
///
/// A track becomes one session track, or, when it is a multichannel track of more than two
/// channels, one mono session track per channel (a master also gets a stereo bus after them).
class AudioTrackTranslator {
public:
    AudioTrackTranslator(uint32_t firstSessionIndex, InterfaceRef<BE::IAudioTrack> track,
                         tbsdk::InterfacePtr<tbses::IEditSession> session)
        : firstSessionIndex_(firstSessionIndex), track_(std::move(track)), session_(std::move(session)) {}
    virtual ~AudioTrackTranslator() = default;
    AudioTrackTranslator(const AudioTrackTranslator&) = default;
    AudioTrackTranslator& operator=(const AudioTrackTranslator&) = default;

    /// Makes this track's session tracks and translates each (settings, automation, effects,
    /// clips). The OR of the session tracks' results; 8 alone once one was aborted, which
    /// stops the walk.
    int Translate(const boost::intrusive_ptr<ReadTranslationContext>& context);

    uint32_t GetFirstSessionIndex() const { return firstSessionIndex_; }
    uint32_t GetSessionTrackCount() const { return sessionTrackCount_; }
    uint32_t GetChannelCount() const { return channelCount_; }
    InterfaceRef<BE::IAudioTrack> GetTrack() const { return track_; }
    const tbsdk::InterfacePtr<tbses::IEditSession>& GetSession() const { return session_; }
    ChannelList GetBusChannels() const { return busChannels_; }
    bool HasBus() const { return !busChannels_.empty(); }

    /// Records a session track made for this track.
    void AddSessionTrack(uint32_t sessionIndex, tbsdk::InterfacePtr<tbses::IEditAudioTrack> track,
                         ChannelList channels) {
        sessionTracks_[sessionIndex] = {std::move(track), std::move(channels)};
    }
    /// 1, or the channel count of a split track (also when the session gave fewer tracks).
    void SetSessionTrackCount(uint32_t count) { sessionTrackCount_ = count; }
    void SetChannelCount(uint32_t count) { channelCount_ = count; }
    void SetBusChannels(ChannelList channels) { busChannels_ = std::move(channels); }

    const std::map<uint32_t, SessionTrackEntry>& GetSessionTracks() const { return sessionTracks_; }
    std::map<uint32_t, tbsdk::InterfacePtr<tbses::IEditSendContainer>>& SendContainers() {
        return sendContainers_;
    }
    std::map<uint32_t, uint32_t>& SendCounts() { return sendCounts_; }

protected:
    /// The session track(s) of this track: one carrying every channel, else SplitTrack or
    /// SplitMasterTrack (with the adaptive-tracks warning).
    virtual void CreateSessionTracks(const boost::intrusive_ptr<ReadTranslationContext>& context);
    /// One mono session track per channel, named "<track> [Ch n]".
    virtual void SplitTrack();
    /// One mono submix per channel, each output to a stereo bus after them that carries the
    /// master's name; with an even channel count they pan hard left and right in turn.
    virtual void SplitMasterTrack();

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
