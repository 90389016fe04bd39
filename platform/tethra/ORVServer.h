#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/rational.hpp>

#include "qelcore/Directories.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Guid.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/ColorSpace.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/TickTime.h"

// Linked media's client of the encoding application. The application itself is outside the
// program; in the stand-in it is an in-process fake whose catalogue tests fill, which records
// the jobs it is given and delivers every reply later: on its own thread or when a test pumps.
namespace tethra {

struct FarreachAssetRequestInfo {};
struct FarreachProductionRequestInfo {};
struct CapsuleParams {};

/// One encode request, in the encoding application's layout. Its members mean nothing to the
/// client beyond their defaults and the request identifier.
struct EncodeRequest {
    qelcore::filesupport::File file;
    FarreachAssetRequestInfo assetInfo;
    FarreachProductionRequestInfo productionInfo;
    qelcore::UTF16String text1;
    qelcore::UTF16String text2;
    qelcore::utility::Guid requestID;
    int64_t values1[2] = {0, 1};
    qelmediatypes::PixelAspectRatio pixelAspectRatio;
    int64_t values2[2] = {1, 0};
    int32_t value3 = 0;
    qelmediatypes::TickTime time1 = qelmediatypes::TickTime::Unset();
    std::vector<int64_t> list1;
    int32_t values4[2] = {3, 4};
    std::vector<int32_t> list2;
    qelmediatypes::TickTime time2 = qelmediatypes::TickTime::Unset();
    qelcore::utility::Guid id2;
    bool flags1[2] = {false, false};
    int64_t values5[2] = {0, 1};
    boost::rational<int64_t> ratios1[2];
    int64_t value6 = 0;
    int32_t value7 = 0;
    int64_t values8[2] = {0, 1};
    bool flags2[2] = {true, false};
    boost::rational<int64_t> ratios2[2];
    bool flags3[2] = {false, false};
    std::string narrowText;
    CapsuleParams capsule;
    qelmediatypes::color::ColorSpace colorSpace;
    bool flag4 = false;
    qelcore::UTF16String text3;
    bool flag5 = false;
    std::vector<int64_t> lists[3];
};

/// A preset of the encoding application. Its replies arrive like all others.
class EncoderPreset {
public:
    struct Description {
        qelcore::UTF16String name;
        qelcore::utility::Guid id;
        uint32_t type = 0;
        bool matchSource = false;
        bool doAudio = false;
        uint32_t formatClassID = 0;
        uint32_t formatFileType = 0;
        std::string exporterSettings;
        qelcore::UTF16String settingsSummary;
        /// Extensions of the files one output makes (each replaces the output's extension);
        /// empty: the output file itself.
        std::vector<std::string> outputExtensions;
    };
    explicit EncoderPreset(Description description) : d_(std::move(description)) {}

    const qelcore::UTF16String& GetName() const { return d_.name; }
    qelcore::utility::Guid GetID() const { return d_.id; }
    uint32_t GetType() const { return d_.type; }
    bool IsMatchSource() const { return d_.matchSource; }
    bool GetDoAudio() const { return d_.doAudio; }
    uint32_t GetFormatClassID() const { return d_.formatClassID; }
    uint32_t GetFormatFileType() const { return d_.formatFileType; }

    void GetExporterSettings(const boost::function<void(int32_t, const std::string&)>& reply) const;
    void GetExporterSettingsSummary(const boost::function<void(int32_t, const qelcore::UTF16String&)>& reply) const;
    void GetOutputFiles(const qelcore::filesupport::File& output,
                        const boost::function<void(int32_t, const std::vector<qelcore::filesupport::File>&)>& reply) const;

private:
    Description d_;
};
using EncoderPresetRef = std::shared_ptr<EncoderPreset>;

/// One output of a queued job.
class ORVJobOutput {
public:
    struct State;
    explicit ORVJobOutput(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void SetPreset(const qelcore::utility::Guid& presetID);
    void SetRange(bool useRange, const boost::rational<int64_t>& in, const boost::rational<int64_t>& out);

private:
    std::shared_ptr<State> state_;
};
using ORVJobOutputRef = std::shared_ptr<ORVJobOutput>;

/// A queued job.
class ORVJob {
public:
    struct State;
    explicit ORVJob(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void SetTemporaryFilesDirectory(const qelcore::filesupport::Dir& dir);
    void AddOutput(const boost::function<void(int32_t, const ORVJobOutputRef&)>& reply, uint32_t formatClassID,
                   uint32_t formatFileType, const qelcore::filesupport::File& output);

private:
    std::shared_ptr<State> state_;
};
using ORVJobRef = std::shared_ptr<ORVJob>;

/// A format of the encoding application, as its format list gives it.
struct ORVFormatRecord {
    uint32_t firstID = 0;
    uint32_t secondID = 0;
    bool hidden = false;
    qelcore::UTF16String detail;
};
using ORVFormatMap = std::map<qelcore::UTF16String, ORVFormatRecord>;

/// The connected encoding application.
class ORVServerHandle {
public:
    qelcore::UTF16String GetName() const;
    void GetFormats(ORVFormatMap& formats) const;
    void GetPresets(const boost::function<void(int32_t, const std::vector<EncoderPresetRef>&)>& reply,
                    uint32_t firstID, uint32_t secondID) const;
    void AddToQueue(const boost::function<void(int32_t, const ORVJobRef&)>& reply,
                    const qelcore::filesupport::File& source, const EncodeRequest& request, int32_t priority);
    void StartBatch();
};
using ORVServerHandleRef = std::shared_ptr<ORVServerHandle>;

/// The connection to the encoding application.
class ORVServer {
public:
    ORVServer();
    ~ORVServer();
    ORVServer(const ORVServer&) = delete;
    ORVServer& operator=(const ORVServer&) = delete;

    void Connect(const boost::function<void(int32_t, const ORVServerHandleRef&)>& reply, int32_t mode,
                 const qelcore::UTF16String& address);
    void Disconnect();
};

/// Where the encoding application's launcher lies ("" when it is not installed).
qelcore::UTF16String GetORVLaunchPath();

namespace testing {

enum class ORVOperation { Connect, Presets, AddToQueue, AddOutput, ExporterSettings, SettingsSummary, OutputFiles };

/// The reply to `op` carries `status` (0 restores success).
void SetORVFailure(ORVOperation op, int32_t status);
/// The reply to `op` says success but carries no object (no handle, job or output).
void SetORVReplyWithoutObject(ORVOperation op, bool on);

void SetORVServerName(const qelcore::UTF16String& name);
void AddORVFormat(const qelcore::UTF16String& name, const ORVFormatRecord& record);
void AddORVPreset(uint32_t firstID, uint32_t secondID, const EncoderPreset::Description& preset);
void SetORVLaunchPath(const qelcore::UTF16String& path);

/// Replies on the fake's own thread (true, the default) or only when a test pumps.
void SetORVRepliesThreaded(bool threaded);
/// Runs the queued replies (and those they queue) on the calling thread; answers how many.
size_t PumpORVReplies();
size_t GetPendingORVReplyCount();
/// Waits until no reply is queued or running on the fake's thread.
void WaitForORVReplies();

struct ORVJobRecord {
    qelcore::filesupport::File source;
    qelcore::utility::Guid requestID;
    int32_t priority = 0;
    bool hasTemporaryFilesDirectory = false;
    qelcore::filesupport::Dir temporaryFilesDirectory;
    bool hasOutput = false;
    qelcore::filesupport::File output;
    uint32_t formatClassID = 0;
    uint32_t formatFileType = 0;
    bool hasPreset = false;
    qelcore::utility::Guid presetID;
    bool hasRange = false;
    bool useRange = false;
    boost::rational<int64_t> in;
    boost::rational<int64_t> out;
};
std::vector<ORVJobRecord> GetORVJobs();
uint32_t GetORVBatchStartCount();
uint32_t GetORVConnectCount();
uint32_t GetORVDisconnectCount();

void ResetORVServer();

}  // namespace testing

}  // namespace tethra
