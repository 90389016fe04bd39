#pragma once

#include <cstdint>
#include <list>

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"
#include "qelmediatypes/AudioFormat.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/RenderQuality.h"
#include "qelmediatypes/VideoFrameHeader.h"
#include "qelplayer/VideoFrame.h"

namespace tbs {

/// The reader of one imported media file: opens it, describes it and follows its readiness.
/// Made and initialised by ImporterHostWrapper::OpenFile.
class TBS_API ImporterHostReader {
public:
    ImporterHostReader();
    ~ImporterHostReader();
    ImporterHostReader(const ImporterHostReader&) = delete;
    ImporterHostReader& operator=(const ImporterHostReader&) = delete;

    /// Opens `path`. True when the code is not negative. `privateData` (base64 text of the
    /// importer's private data) is updated on success; `errorText` may carry the importer's one
    /// message or a text of the reader's own; `messages` gets the importer's error messages.
    bool Initialize(const qelcore::UTF16String& path, bool quiet, qelcore::UTF16String& privateData, int& errorCode,
                    qelcore::UTF16String& errorText, std::list<qelcore::UTF16String>& messages);

    /// True while the media cannot be read yet; `progress` (may be null) gets the indexing progress.
    bool IsMediaPending(float* progress) const;

    const qelmediatypes::TickTime& GetAudioDuration() const;
    const qelmediatypes::FrameRate& GetAudioFrameRate() const;
    const qelmediatypes::AudioFormat& GetAudioFormat() const;
    const qelcore::UTF16String& GetTitle() const;
    const qelcore::UTF16String& GetFormatName() const;
    const qelcore::UTF16String& GetFormatDescription() const;
    const qelmediatypes::TickTime& GetVideoDuration() const;
    const qelmediatypes::FrameRate& GetVideoFrameRate() const;
    const qelmediatypes::PixelFormat& GetVideoPixelFormat() const;
    int GetVideoWidth() const;
    int GetVideoHeight() const;
    const qelmediatypes::PixelAspectRatio& GetVideoPixelAspectRatio() const;
    qelmediatypes::FieldType GetFieldType() const;
    const qelcore::UTF16String& GetVideoFormatDescription() const;
    /// 0 when the media has no embedded timecode.
    qelmediatypes::TickTime GetEmbeddedTimecodeStartTime() const;

    /// Raised on the message thread when the media changed (for example it became ready).
    boost::signals2::signal<void()>& GetMediaChangedSignal();

    /// Closes audio and video and stops following the media; always true.
    bool Close();
    void CloseAudio();
    void CloseVideo();

    /// Reads `frameCount` frames from sample frame `startFrame` into `channelCount` buffers
    /// (in the order of the audio format's layout, each of at least `frameCount` floats).
    /// Waits while the media is pending. True when all frames were read; `framesRead` gets
    /// the frames delivered. False at once after CloseAudio, and for more channels than the
    /// layout has (or 64), null buffers, a negative start or counts beyond 32 bits.
    bool ReadAudio(int64_t startFrame, uint64_t channelCount, uint64_t frameCount, float** channelBuffers,
                   uint64_t& framesRead);

    /// Gets the result (negative: failed) and the frame passed in.
    using VideoFrameCallback = boost::function<void(int, qelplayer::VideoFrame*)>;

    /// Asks for the frame at `time`. It is rendered on the renderer's thread and handed to
    /// `callback` there, put into `frame` (may be null); while the media is pending or the
    /// reader busy, a still image is handed over at once on this thread instead. True when a
    /// render was started or a still image handed over.
    bool ReadVideoFrame(const qelmediatypes::TickTime& time, qelplayer::VideoFrame* frame,
                        const VideoFrameCallback& callback);
    /// The shape of frames asked for from now on (until set: the media's own).
    void SetDesiredFrameFormat(const qelmediatypes::VideoFrameHeader& header, qelmediatypes::RenderQuality quality);
    /// Cancels every pending frame read: none of them calls back afterwards.
    void CancelPendingVideoReads();
    uint64_t GetNumPendingVideoReads() const;

    class Impl;

private:
    Impl* impl_;
};

}  // namespace tbs
