#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <tbs/orvsupport/Format.h>
#include <tbs/orvsupport/Preset.h>

#include "tethra/ORVServer.h"

namespace tbs::orvsupport {

inline constexpr uint32_t kDisconnected = 0;
inline constexpr uint32_t kConnected = 1;

inline constexpr const char* kDebugKeyForceEnableCommand = "ExportWithORV.ForceEnableCommand";
inline constexpr const char* kDebugKeyKeepTemporaryFiles = "ExportWithORV.KeepTemporaryFilesOnDisk";

/// The connection as the server, its pending replies, formats and presets share it. A reply
/// is for the application only while the state is connected and no disconnect has happened
/// since its request was sent (the session count tells).
struct ConnectionShared {
    std::atomic<uint32_t> state{kDisconnected};
    std::atomic<uint64_t> session{0};

    std::mutex mutex;                    // guards the handle and `closed`
    tethra::ORVServerHandleRef handle;   // kept across a disconnect
    bool closed = false;                 // the server is gone

    uint64_t CurrentSession() const { return session.load(std::memory_order_acquire); }
    bool Accepts(uint64_t requestSession) const {
        return state.load(std::memory_order_acquire) == kConnected &&
               session.load(std::memory_order_acquire) == requestSession;
    }
    tethra::ORVServerHandleRef Handle() {
        std::lock_guard lock(mutex);
        return handle;
    }
};
using ConnectionSharedRef = std::shared_ptr<ConnectionShared>;

class FormatImpl final : public Format {
public:
    FormatImpl(ConnectionSharedRef shared, tethra::ORVServerHandleRef handle, uint32_t firstID, uint32_t secondID,
               qelcore::UTF16String name, qelcore::UTF16String detail);

    const qelcore::UTF16String& GetName() const override { return name_; }
    const qelcore::UTF16String& GetDetail() const override { return detail_; }
    uint32_t GetFirstID() const override { return firstID_; }
    uint32_t GetSecondID() const override { return secondID_; }
    void GetPresets(const PresetsCallback& callback) const override;

private:
    ConnectionSharedRef shared_;
    tethra::ORVServerHandleRef handle_;
    uint32_t firstID_;
    uint32_t secondID_;
    qelcore::UTF16String name_;
    qelcore::UTF16String detail_;
};

class PresetImpl final : public Preset {
public:
    PresetImpl(tethra::EncoderPresetRef preset, ConnectionSharedRef shared);

    const qelcore::UTF16String& GetName() const override { return preset_->GetName(); }
    qelcore::utility::Guid GetID() const override { return preset_->GetID(); }
    uint32_t GetFormatFileType() const override { return preset_->GetFormatFileType(); }
    uint32_t GetFormatClassID() const override { return preset_->GetFormatClassID(); }
    void GetAudioChannelConfigurations(const AudioChannelConfigurationsCallback& callback) const override;
    void GetSettingsSummary(const SettingsSummaryCallback& callback) const override;
    void GetOutputFiles(const qelcore::filesupport::File& output, const OutputFilesCallback& callback) const override;

private:
    tethra::EncoderPresetRef preset_;
    ConnectionSharedRef shared_;
};

/// Case-insensitive order of format names: unit by unit after the C library's tolower, a
/// prefix first.
bool CompareFormatNames(const qelcore::UTF16String& a, const qelcore::UTF16String& b);
/// Plain, case-sensitive order of preset names.
bool ComparePresetNames(const PresetRef& a, const PresetRef& b);

/// The request of one queued file in its default state, with the request identifier.
tethra::EncodeRequest MakeEncodeRequest();

}  // namespace tbs::orvsupport
