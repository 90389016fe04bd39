#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <boost/signals2/signal.hpp>

#include <tbs/ImporterHostReader.h>

#include "be/MediaInfo.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include <tbs/Abort.h>
#include "mf/FrameFormat.h"
#include "mf/MediaType.h"
#include "ml/CompilerMixer.h"
#include "ml/RenderableSource.h"
#include "qelcore/Executor.h"
#include "qelcore/Gate.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/Listener.h"
#include "qelcore/RecursiveMutex.h"

namespace tbs {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

/// The error messages of one open: the events delivered while the open runs count, on
/// whichever thread the importer sends them; the list is bounded.
class OpenMessages {
public:
    static constexpr size_t kMaxMessages = 64;

    void BeginOpen();
    void EndOpen();
    /// Keeps `text` when it arrives during this open.
    void Offer(const UTF16String& text);
    std::list<UTF16String> Get() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    bool opening_ = false;
    std::list<UTF16String> messages_;
};

/// Opens `path` with the importer's media-information factory on the calling thread.
int32_t CreateMediaInfoDirect(OpenMessages& messages, bool quiet, const UTF16String& path,
                              InterfaceRef<BE::IMediaInfo>& mediaInfo, MF::BinaryData& privateData,
                              std::map<UTF16String, UTF16String>& options);

/// The reader's pending frame reads, shared with the renderer's completions so that a
/// completion never touches a reader that is gone.
struct PendingVideoReads {
    qelcore::threads::RecursiveMutex lock;
    std::set<uint32_t> ids;  // under lock
    /// Set once the reader goes: nothing calls back afterwards.
    bool closed = false;     // under lock
    /// Counts CloseVideo calls, so a request that raced one is not started after it.
    uint64_t generation = 0;  // under lock
    // Callbacks running now, by thread (the reader's destructor waits for the others).
    std::mutex flightMutex;
    std::condition_variable flightDone;
    std::multiset<std::thread::id> inFlight;
};

class ImporterHostReader::Impl : public qelcore::messaging::Listener {
public:
    Impl();
    ~Impl() override;

    void HandleMessage(const qelcore::messaging::Message& message) override;

    bool Initialize(const UTF16String& path, bool quiet, UTF16String& privateData, int& errorCode, UTF16String& errorText,
                    std::list<UTF16String>& messages);
    bool IsMediaPending(float* progress) const;
    qelmediatypes::TickTime GetEmbeddedTimecodeStartTime() const;
    bool Close();
    void CloseAudio();
    void CloseVideo();

    // Reads (audio on the caller's thread, video frames on the renderer's).
    bool ReadAudio(int64_t startFrame, uint64_t channelCount, uint64_t frameCount, float** channelBuffers,
                   uint64_t& framesRead);
    bool ReadVideoFrame(const qelmediatypes::TickTime& time, qelplayer::VideoFrame* frame,
                        const VideoFrameCallback& callback);
    void SetDesiredFrameFormat(const qelmediatypes::VideoFrameHeader& header, qelmediatypes::RenderQuality quality);
    void CancelPendingVideoReads();
    uint64_t GetNumPendingVideoReads() const;

    // Cut lists: the one-clip sequence the reader renders from.
    int BuildCutlist(const InterfaceRef<BE::IMasterClip>& masterClip, InterfaceRef<BE::ISequence>& sequence);
    int CreateRenderableCutlistSource(const InterfaceRef<BE::ISequence>& sequence,
                                      InterfaceRef<ML::IRenderableSource>& source);
    bool AddCutlistVideoTrack(const InterfaceRef<BE::ISequence>& sequence);
    bool AddCutlistAudioTracks(const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::ISequence>& sequence);
    bool AddCutlistSelection(const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::ISequence>& sequence,
                             uint32_t start);

    // Description (what Initialize stored).
    bool hasAudio = false;
    bool hasVideo = false;
    qelmediatypes::TickTime audioDuration{qelmediatypes::TickTime::kNotReadTicks};
    qelmediatypes::FrameRate audioFrameRate = qelmediatypes::kTime_Unset;
    qelmediatypes::AudioFormat audioFormat;
    UTF16String title;
    UTF16String formatName;
    UTF16String formatDescription;
    qelmediatypes::TickTime videoDuration{qelmediatypes::TickTime::kNotReadTicks};
    qelmediatypes::FrameRate videoFrameRate = qelmediatypes::kTime_Unset;
    MF::FrameFormat videoFrameFormat;
    UTF16String videoFormatDescription;
    boost::signals2::signal<void()> mediaChanged;

    /// The renderable video source (under the reader lock).
    InterfaceRef<ML::IRenderableSource> GetVideoSource();
    InterfaceRef<BE::ISequence> GetCutlistSequence();
    InterfaceRef<BE::IProjectItem> GetClipProjectItem() const;

private:
    bool InitializeMedia(const UTF16String& path, const InterfaceRef<BE::IMediaInfo>& mediaInfo,
                         const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::ISequence>& sequence,
                         const std::vector<qelmediatypes::PixelFormat>& pixelFormats, UTF16String& errorText);
    void DescribeMedia(const UTF16String& path, const InterfaceRef<BE::IMediaInfo>& mediaInfo);
    void DescribeAudio(const InterfaceRef<BE::IMediaInfo>& mediaInfo, const InterfaceRef<BE::ISequence>& sequence);
    void DescribeVideo(const InterfaceRef<BE::IMediaInfo>& mediaInfo, const InterfaceRef<BE::ISequence>& sequence,
                       const std::vector<qelmediatypes::PixelFormat>& pixelFormats);
    void ResetVideoSource();
    void OnMediaInfoChanged();
    void StopListeningToMedia();
    int32_t ReadAudioBlock(int64_t startFrame, uint64_t channelCount, uint64_t frameCount, float** channelBuffers,
                           uint64_t& framesRead);
    std::shared_ptr<ML::CompilerMixer> MakeMixer(uint64_t frames, qelmediatypes::TickTime start);
    /// The desired frame format, or the media's own until one was set.
    MF::FrameFormat GetRequestFormat() const;
    /// Cancels what is pending and waits for callbacks running on other threads.
    void EndVideoReads();
    /// Marks the video closed for requests in flight on other threads.
    void EndVideoGeneration();

    // Shared with the message thread (under stateMutex_).
    mutable std::mutex stateMutex_;
    UTF16String path_;
    InterfaceRef<BE::IMediaInfo> mediaInfo_;
    InterfaceRef<BE::IProjectItem> clipItem_;
    qelcore::utility::ImmutableString mediaStation_;
    bool listeningToMedia_ = false;

    // Written under readerLock_ and sourceMutex_ (unique); frame requests read them under
    // the reader lock they only try, other readers under sourceMutex_ (shared).
    std::shared_mutex sourceMutex_;
    InterfaceRef<BE::ISequence> sequence_;
    InterfaceRef<ML::IRenderableSource> videoSource_;
    std::atomic<float> progress_{0.0f};
    std::shared_ptr<qelcore::threads::Gate> gate_ = std::make_shared<qelcore::threads::Gate>(false);
    uint32_t cachingFlags_ = 0;
    qelcore::classref::InterfaceRef<Abort> abort_ = Abort::Create();
    qelcore::threads::ExecutorRef cutlistExecutor_;
    qelcore::threads::RecursiveMutex readerLock_;
    std::shared_ptr<PendingVideoReads> videoReads_ = std::make_shared<PendingVideoReads>();
    // The mixer between reads; a read takes it out while it renders.
    std::mutex mixerMutex_;
    std::shared_ptr<ML::CompilerMixer> mixer_;
    uint64_t mixerBlockSize_ = 0;
    mutable std::mutex formatMutex_;
    MF::FrameFormat desiredFrameFormat_;  // under formatMutex_
    bool desiredFrameFormatSet_ = false;  // under formatMutex_
    std::shared_ptr<OpenMessages> messages_ = std::make_shared<OpenMessages>();
};

}  // namespace tbs
