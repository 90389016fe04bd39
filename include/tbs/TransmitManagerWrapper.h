#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <tbs/Export.h>

#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelplayer/VideoFrame.h"

namespace tbs {

struct TransmitManagerWrapperOpaque;

/// One transmit manager of the media layer's transmit host, for one output format. Copies
/// drive the same manager; a moved-from wrapper holds nothing and must not be used. Every
/// call throws the null-pointer exception when the host gave no manager (host not started).
class TBS_API TransmitManagerWrapper {
public:
    struct Settings {
        int32_t width = 0;
        int32_t height = 0;
        qelmediatypes::FrameRate frameRate{};
        qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
        qelmediatypes::FieldType fieldType = qelmediatypes::kFieldType_Progressive;
    };

    /// `notify` is handed to the transmit host, which calls it on a thread of its choosing.
    TransmitManagerWrapper(const Settings& settings, std::function<void()> notify);
    TransmitManagerWrapper(const TransmitManagerWrapper& other);
    TransmitManagerWrapper(TransmitManagerWrapper&& other) noexcept;
    TransmitManagerWrapper& operator=(const TransmitManagerWrapper& other);
    TransmitManagerWrapper& operator=(TransmitManagerWrapper&& other) noexcept;
    ~TransmitManagerWrapper();

    void Activate();
    /// `forSuspend`: the application is being suspended; then devices stay active unless the
    /// host deactivates on suspend.
    void Deactivate(bool forSuspend);
    void StopPlayback();
    bool HasAudioDevice() const;
    bool HasVideoDevice() const;
    /// Sends the frame (a null or unconvertible frame is sent as an empty one).
    void PushVideoFrame(const qelplayer::VideoFrameData* frame);
    /// Gives the manager the new format, only when it differs from the manager's own.
    void SettingsChanged(const Settings& settings);

    /// The transmit host's process-wide switch.
    static bool IsEnabled();
    static void SetEnabled(bool enabled);

private:
    std::shared_ptr<TransmitManagerWrapperOpaque> state_;
};

}  // namespace tbs
