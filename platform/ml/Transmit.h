#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mf/VideoFrame.h"
#include "qelcore/Allocator.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/ColorManagementSettings.h"

// The media layer's transmit host: managers that send frames to external output devices.
namespace ML {

#pragma pack(push, 1)
/// The transmit host's description of one output format (132 bytes, packed).
struct tmInstance {
    uint8_t leading[12];
    int32_t firstCompared;
    uint8_t further[76];
    int32_t secondCompared;
    int32_t width;
    int32_t height;
    uint32_t parNumerator;
    uint32_t parDenominator;
    int64_t frameRate;
    int32_t fieldType;
    uint8_t trailing[8];
};
#pragma pack(pop)
static_assert(sizeof(tmInstance) == 132, "the transmit instance record is 132 bytes");

struct TransmitFrameEntry {
    qelcore::classref::InterfaceRef<MF::IVideoFrame> frame;
    qelcore::utility::ImmutableString key;
};
using TransmitFrameList = std::vector<TransmitFrameEntry, qelcore::allocator::STLAllocator<TransmitFrameEntry>>;

class ITransmitAudioHost {
public:
    // Invented for the stand-in: the host's id of this interface is not known.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4601}");

protected:
    ~ITransmitAudioHost() = default;
};

/// Every operation is logged ("ML::ITransmitManager::Function(args)").
class ITransmitManager {
public:
    // Invented for the stand-in: the host's id of this interface is not known.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4602}");

    virtual tmInstance GetInstance() const = 0;
    virtual void SetInstance(const tmInstance& instance) = 0;
    virtual bool HasAudioDevice() const = 0;
    virtual bool HasVideoDevice() const = 0;
    virtual void Activate(int mode) = 0;
    virtual void Deactivate(int mode) = 0;
    virtual void Setup(int value, bool flag) = 0;
    virtual void StopPlayback() = 0;
    /// Makes the frame to send from the list's first entry (empty for an empty list).
    virtual void PrepareFrame(const TransmitFrameList& frames, int64_t time, int first, int second,
                              qelcore::classref::InterfaceRef<MF::IVideoFrame>& prepared,
                              const std::shared_ptr<void>& context,
                              const qelmediatypes::color::ColorManagementSettings& settings) = 0;
    virtual void SendFrame(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& prepared, int64_t time) = 0;

protected:
    ~ITransmitManager() = default;
};

/// A manager for `instance`; empty unless the transmit host is initialised. `notify` is kept
/// for the host to call when its devices change. Logged.
qelcore::classref::InterfaceRef<ITransmitManager> CreateTransmitManager(
    const tmInstance& instance, std::function<void()> notify,
    const qelcore::classref::InterfaceRef<ITransmitAudioHost>& audioHost);

/// The host's process-wide switch (default true).
bool IsTransmitEnabled();
void SetTransmitEnabled(bool enabled);
/// Whether devices are deactivated while the application is suspended (default true).
bool GetDeactivateOnSuspend();

namespace testing {
void SetDeactivateOnSuspend(bool deactivate);
/// Devices that managers created from now on report (default: none).
void SetTransmitDevices(bool video, bool audio);
/// The last manager created (empty when none).
qelcore::classref::InterfaceRef<ITransmitManager> GetLastTransmitManager();
/// Frames the manager has sent, in order (empty references where an empty frame was sent).
std::vector<qelcore::classref::InterfaceRef<MF::IVideoFrame>> GetSentFrames(
    const qelcore::classref::InterfaceRef<ITransmitManager>& manager);
/// Calls the manager's notification as the host does when its devices change.
void NotifyDeviceChange(const qelcore::classref::InterfaceRef<ITransmitManager>& manager);
void ResetTransmit();
}  // namespace testing

}  // namespace ML
