#pragma once

#include <cstdint>
#include <list>

#include <boost/signals2/signal.hpp>

#include <tbs/Export.h>

#include "qelcore/StringConversion.h"
#include "qelmediatypes/AudioFormat.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PixelAspectRatio.h"
#include "qelmediatypes/PixelFormat.h"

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
    qelmediatypes::TickTime GetEmbeddedTimecodeStart() const;

    /// Raised on the message thread when the media changed (for example it became ready).
    boost::signals2::signal<void()>& GetMediaChangedSignal();

    /// Closes audio and video and stops following the media; always true.
    bool Close();
    void CloseAudio();
    void CloseVideo();

    class Impl;

private:
    Impl* impl_;
};

}  // namespace tbs
