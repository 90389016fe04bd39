/*
 * Opens media paths into media information objects, either from a table of synthetic descriptors
 * or through detail::OpenSndfileMedia. CreateMediaInfo picks the way, gets a description and a
 * sample source, wraps both in a MediaInfoImpl and remembers that object weakly. An open that
 * starts as pending ends in FinishIndexing, which finds the objects by path and posts the change.
 * All of this shares one Backend, whose mutex guards its containers but is not held while waiting
 * at a gate, opening a file or sending messages.
 */
#include "ml/MediaBackend.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "be/MediaMessages.h"
#include "be/model/MediaModel.h"
#include "mf/Source.h"
#include "ml/ImporterMessages.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Executor.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"
#include "tethra/TethraMediaInfo.h"

namespace ML {
namespace {

using qelcore::classref::MakeObject;
using qelcore::classref::QueryInterfaces;
using qelcore::classref::RefTo;

class MediaInfoImpl;

/// One stream: answers the stream views of its media type only.
class StreamImpl : public BE::IMediaStream,
                   public BE::IVideoStream,
                   public BE::IAudioStream,
                   public BE::IVideoSource,
                   public MF::ISource,
                   public AR::IAudioSource {
public:
    StreamImpl(int32_t mediaType, std::shared_ptr<const MediaDescription> d, size_t index)
        : type_(mediaType), description_(std::move(d)), d_(*description_), index_(index) {}
    // The class inherits the video and audio views alike, so this query is what hides the wrong
    // ones. A video stream that cannot be decoded still describes itself but does not answer
    // IVideoSource, so callers should query rather than cast.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        if (type_ == MF::kMediaType_Video && !d_.videoDecodable)
            return QueryInterfaces<BE::IMediaStream, BE::IVideoStream, MF::ISource>(this, iid);
        if (type_ == MF::kMediaType_Video)
            return QueryInterfaces<BE::IMediaStream, BE::IVideoStream, BE::IVideoSource, MF::ISource>(this, iid);
        return QueryInterfaces<BE::IMediaStream, BE::IAudioStream, MF::ISource, AR::IAudioSource>(this, iid);
    }
    int32_t GetMediaType() const override { return type_; }
    qelmediatypes::FrameRate GetFrameRate() const override {
        return type_ == MF::kMediaType_Video ? d_.videoFrameRate : d_.audioFrameRate;
    }
    qelmediatypes::TickTime GetDuration() const override {
        // Only the video side of a still gets kStillDuration; an audio stream of the same file
        // keeps the described duration.
        return type_ == MF::kMediaType_Video && d_.still ? kStillDuration : d_.duration;
    }
    int32_t GetStillMode() const override { return type_ == MF::kMediaType_Video && d_.still ? 1 : 0; }
    qelcore::geom::RectT<int> GetFrameRect() const override { return d_.frameRect; }
    qelmediatypes::PixelAspectRatio GetPixelAspectRatio() const override { return d_.pixelAspectRatio; }
    int32_t GetFieldType() const override { return d_.fieldType; }
    qelmediatypes::FrameRate GetAudioFrameRate() const override { return d_.audioFrameRate; }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override {
        // index_ counts within one media type. An index past the audio streams gives an empty
        // layout.
        return index_ < d_.audioStreams.size() ? d_.audioStreams[index_] : qelmediatypes::AudioChannelLayout();
    }
    void GetPixelFormats(std::vector<qelmediatypes::PixelFormat>& formats) const override {
        // Appends, so formats already in the caller's list stay.
        formats.insert(formats.end(), d_.pixelFormats.begin(), d_.pixelFormats.end());
    }
    UTF16String GetCodecDescription() const override { return d_.codecDescription; }
    uint32_t GetFourCC() const override { return d_.fourCC; }
    int32_t GetSampleType() const override { return d_.sampleType; }

private:
    int32_t type_;
    std::shared_ptr<const MediaDescription> description_;
    // Refers into *description_, so it must be declared after it: members are initialised in
    // declaration order. The shared pointer keeps the description alive when a stream outlives its
    // media information.
    const MediaDescription& d_;
    size_t index_;
};

// One opened file. Its description never changes after construction and is shared with its
// streams; the two atomic flags are the state that can still change.
class MediaInfoImpl : public BE::IMediaInfo, public BE::IMediaMetaData, public TethraMedia::ITethraMediaInfo {
public:
    MediaInfoImpl(UTF16String path, MediaDescription description, std::shared_ptr<MediaSource> source,
                  bool pending)
        : stamp_(StampOf(path)),
          path_(std::move(path)),
          description_(std::make_shared<const MediaDescription>(std::move(description))),
          d_(*description_),
          source_(std::move(source)),
          pending_(pending) {
        for (uint32_t i = 0; i < d_.videoStreams; ++i)
            video_.push_back(MakeObject<StreamImpl>(MF::kMediaType_Video, description_, i));
        for (size_t i = 0; i < d_.audioStreams.size(); ++i)
            audio_.push_back(MakeObject<StreamImpl>(MF::kMediaType_Audio, description_, i));
    }
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        // The timecode and linked-media views are answered only when the description has them.
        // This lets a caller tell a file without timecode from one that starts at 0, since
        // GetEmbeddedTimecodeStart gives 0 for both.
        if (iid == BE::IMediaMetaData::kIID) return d_.timecodeStart ? static_cast<BE::IMediaMetaData*>(this) : nullptr;
        if (iid == TethraMedia::ITethraMediaInfo::kIID)
            return d_.linkedMedia ? static_cast<TethraMedia::ITethraMediaInfo*>(this) : nullptr;
        return QueryInterfaces<BE::IMediaInfo>(this, iid);
    }
    UTF16String GetPath() const override { return path_; }
    UTF16String GetTitle() const override { return d_.title; }
    UTF16String GetFormatName() const override { return d_.formatName; }
    size_t GetStreamCount(int32_t mediaType) const override {
        return mediaType == MF::kMediaType_Video ? video_.size() : mediaType == MF::kMediaType_Audio ? audio_.size() : 0;
    }
    InterfaceRef<qelcore::classref::UnknownBase> GetStream(int32_t mediaType, size_t index) const override {
        const auto& list = mediaType == MF::kMediaType_Video ? video_ : audio_;
        // For an unknown media type `list` already refers to audio_, so this check has to come
        // before the list is used.
        if (mediaType != MF::kMediaType_Video && mediaType != MF::kMediaType_Audio) return {};
        if (index >= list.size()) return {};
        return InterfaceRef<qelcore::classref::UnknownBase>::FromObject(RefTo<BE::IMediaStream>(list[index]));
    }
    bool IsPending() const override { return pending_.load(); }
    size_t GetMediaCount() const override { return d_.mediaCount; }
    qelmediatypes::TickTime GetEmbeddedTimecodeStart() const override { return d_.timecodeStart.value_or(qelmediatypes::TickTime(0)); }
    void SetFlag(bool flag) override { linkedFlag_.store(flag); }
    bool GetFlag() const override { return linkedFlag_.load(); }

    // Pending goes one way, from true to false. It is atomic because the indexing may be finished
    // on another thread than the one asking.
    void EndPending() { pending_.store(false); }
    const std::shared_ptr<MediaSource>& GetSource() const { return source_; }
    MediaFileStamp GetStamp() const { return stamp_; }

private:
    // Gives a default stamp when the path is no regular file or its size or time cannot be read,
    // which includes synthetic paths with no file behind them. The error_code overloads report
    // such failures without throwing.
    static MediaFileStamp StampOf(const UTF16String& path) {
        std::error_code error;
        const std::filesystem::path file(qelcore::string::UTF16to8(path));
        if (!std::filesystem::is_regular_file(file, error)) return {};
        MediaFileStamp stamp;
        stamp.size = std::filesystem::file_size(file, error);
        if (error) return {};
        const auto modified = std::filesystem::last_write_time(file, error);
        if (error) return {};
        stamp.modified = int64_t(modified.time_since_epoch().count());
        return stamp;
    }

    // Declared before path_ on purpose: StampOf must read the constructor's path before it is
    // moved into path_. The stamp shows the file as it was at construction and is not refreshed.
    MediaFileStamp stamp_;
    UTF16String path_;
    std::shared_ptr<const MediaDescription> description_;
    const MediaDescription& d_;
    std::shared_ptr<MediaSource> source_;
    std::atomic<bool> pending_;
    std::atomic<bool> linkedFlag_{false};
    std::vector<std::shared_ptr<StreamImpl>> video_;
    std::vector<std::shared_ptr<StreamImpl>> audio_;
};

/// Samples of a synthetic file: a known function of channel and frame.
class SyntheticSource : public MediaSource {
public:
    explicit SyntheticSource(const MediaDescription& d) : d_(d) {}
    // Answers the number of frames written, which is short at the end: with 1000 frames in total,
    // a read of 256 from 900 gives 100. An unknown stream, a negative start or a start at or past
    // the end gives 0.
    uint64_t ReadAudio(size_t stream, int64_t start, uint64_t frames, float* const* buffers, size_t channels) override {
        if (stream >= d_.audioStreams.size() || start < 0) return 0;
        const int64_t total = d_.duration.ToFrame64(d_.audioFrameRate);
        if (start >= total) return 0;
        const uint64_t n = std::min<uint64_t>(frames, uint64_t(total - start));
        // Buffers beyond the stream's own channels are left as the caller passed them.
        const size_t streamChannels = std::min(channels, d_.audioStreams[stream].size());
        for (size_t c = 0; c < streamChannels; ++c)
            for (uint64_t i = 0; i < n; ++i) buffers[c][i] = detail::SyntheticSample(c, start + int64_t(i));
        return n;
    }

private:
    // A copy of its own, because CreateMediaInfo moves the description into the media information
    // after making the source.
    MediaDescription d_;
};

// State shared by all factory instances and the testing functions. The mutex guards the
// containers; the atomics are read without it.
struct Backend {
    std::mutex mutex;
    std::map<UTF16String, testing::SyntheticMediaDescriptor> synthetic;
    // Weak, so remembering an opened file does not keep it alive.
    std::vector<std::weak_ptr<MediaInfoImpl>> opened;
    // No value means the default modules, while an empty vector means no modules at all.
    std::optional<std::vector<testing::ModuleSpec>> modules;
    std::atomic<bool> registered{true};
    std::set<UTF16String> accepted;
    std::atomic<size_t> creates{0};
    std::atomic<size_t> moduleLists{0};
};

Backend& TheBackend() {
    static Backend* backend = new Backend;  // leaked: media may outlive static destruction
    return *backend;
}

class ModuleImpl : public IMediaModule {
public:
    explicit ModuleImpl(testing::ModuleSpec description) : spec_(std::move(description)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override { return QueryInterfaces<IMediaModule>(this, iid); }
    UTF16String GetIdentifier() const override { return spec_.identifier; }
    UTF16String GetName() const override { return spec_.name; }
    std::vector<FileTypeRecord> GetFileTypes() const override { return spec_.fileTypes; }
    int32_t GetPriority() const override { return spec_.priority; }

private:
    testing::ModuleSpec spec_;
};

void Broadcast(const char* station, const qelcore::messaging::Message& message) {
    qelcore::messaging::BroadcastMessage(qelcore::utility::ImmutableString(station), message);
}

// Used for the indexing messages, which need not arrive before the caller goes on. Broadcast
// serves the SDK events, which must be delivered before the open returns.
void Post(const char* station, const qelcore::messaging::Message& message) {
    qelcore::messaging::AsyncBroadcastMessage(qelcore::utility::ImmutableString(station), message);
}

/// Waits at the descriptor's gate without holding back the virtual clock.
void WaitAtOpenGate(const std::shared_ptr<qelcore::threads::Gate>& gate) {
    // Without a gate the open goes straight on; with one it waits at most 24 hours.
    if (gate) gate->PassThroughIdleUntil(std::chrono::steady_clock::now() + std::chrono::hours(24));
}

// Holds no state itself: each instance works on TheBackend(), so several instances see the same
// media and counts.
class ImporterFactoryImpl : public IImporterFactory, public IMediaInfoFactory {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return QueryInterfaces<IImporterFactory, IMediaInfoFactory>(this, iid);
    }

    // Appends new module objects on each call, in the order of the specs; the priority is not used
    // to sort them. The specs are copied under the lock and the objects made after it is released.
    void GetMediaModules(std::vector<InterfaceRef<IMediaModule>>& modules) const override {
        auto& b = TheBackend();
        b.moduleLists.fetch_add(1);
        std::vector<testing::ModuleSpec> specs;
        {
            std::lock_guard lock(b.mutex);
            specs = b.modules ? *b.modules : detail::DefaultModules();
        }
        for (auto& described : specs) modules.push_back(RefTo<IMediaModule>(MakeObject<ModuleImpl>(std::move(described))));
    }

    bool AcceptsPath(const UTF16String& path) const override {
        auto& b = TheBackend();
        std::lock_guard lock(b.mutex);
        // The path has to match an entry exactly, with no change of case or form.
        return b.synthetic.count(path) != 0 || b.accepted.count(path) != 0;
    }

    // The unnamed parameters (default rates, rectangle, aspect ratio, options and flags) have no
    // effect here. `changed` is written only when a synthetic descriptor brings new private data;
    // otherwise it keeps the caller's value.
    int32_t CreateMediaInfo(const UTF16String& path, qelmediatypes::FrameRate, qelmediatypes::FrameRate,
                            const qelcore::geom::RectT<int>&, const qelmediatypes::PixelAspectRatio&, bool, bool& changed,
                            InterfaceRef<BE::IMediaInfo>& mediaInfo, MF::BinaryData& privateData,
                            std::map<UTF16String, UTF16String>&, bool, bool) override {
        auto& b = TheBackend();
        // Counts attempts, so failed opens and those made by DescribeFile are included.
        b.creates.fetch_add(1);
        mediaInfo.Reset();
        std::optional<testing::SyntheticMediaDescriptor> synthetic;
        {
            std::lock_guard lock(b.mutex);
            // Copied so that the gate and the events below run without the lock. Replacing the
            // descriptor meanwhile does not affect this open.
            if (auto it = b.synthetic.find(path); it != b.synthetic.end()) synthetic = it->second;
        }
        MediaDescription description;
        std::shared_ptr<MediaSource> source;
        bool pending = false;
        if (synthetic) {
            WaitAtOpenGate(synthetic->openGate);
            auto sendEvents = [&] {
                for (const auto& event : synthetic->events)
                    Broadcast(kSDKEventStation, SDKErrors::SDKEventReceived(event.flags, event.texts));
            };
            // Joining the worker at once makes the events come from another thread and yet arrive
            // before this call returns.
            if (synthetic->eventsFromWorker)
                std::thread(sendEvents).join();
            else
                sendEvents();
            // Checked after the gate and the events, so a failing synthetic open still waits and
            // reports. No media information is made and the private data stays untouched.
            if (synthetic->code < 0) return synthetic->code;
            description = synthetic->media;
            if (synthetic->newPrivateData) {
                // Compared before the assignment below, which would make the two always equal.
                // Replacing data with identical bytes therefore counts as unchanged.
                changed = privateData != *synthetic->newPrivateData;
                privateData = *synthetic->newPrivateData;
            }
            pending = synthetic->pending;
            source = std::make_shared<SyntheticSource>(description);
        } else {
            const int32_t code = detail::OpenSndfileMedia(path, description, source);
            if (code < 0) {
                // A failed open of a real file sends one error event, with the path as source and
                // then the message, before the code is returned.
                Broadcast(kSDKEventStation,
                          SDKErrors::SDKEventReceived(SDKErrors::kSDKEventFlag_Error,
                                                      {path, u"No importer could read the file."}));
                return code;
            }
        }
        auto info = MakeObject<MediaInfoImpl>(path, std::move(description), std::move(source), pending);
        {
            std::lock_guard lock(b.mutex);
            // Dropping dead entries at each open keeps the list from growing with every file ever
            // opened.
            std::erase_if(b.opened, [](const auto& weak) { return weak.expired(); });
            b.opened.push_back(info);
        }
        // Posted after the object is in `opened`, so a receiver that calls FinishIndexing can find
        // it.
        if (pending) Post(kConformedAudioStation, IndexingStarted(path));
        mediaInfo = RefTo<BE::IMediaInfo>(info);
        return 0;
    }

    // Goes through CreateMediaInfo, so it sends the same events. On success the title and format
    // are added to `metadata`, and its other entries stay.
    int32_t DescribeFile(const UTF16String& path, qelmediatypes::FrameRate audioFrameRate,
                         const qelmediatypes::PixelAspectRatio& pixelAspectRatio, InterfaceRef<BE::IMediaInfo>& mediaInfo,
                         MF::BinaryData& privateData, std::map<UTF16String, UTF16String>& metadata,
                         qelmediatypes::FrameRate& frameRate) override {
        bool changed = false;
        const int32_t code = CreateMediaInfo(path, qelmediatypes::kTime_Unset, audioFrameRate, {}, pixelAspectRatio, false,
                                             changed, mediaInfo, privateData, metadata, false, false);
        // A zero code without media information is treated as a failure too, under the general
        // code.
        if (code < 0 || !mediaInfo) {
            mediaInfo.Reset();
            privateData.clear();
            metadata.clear();
            return code < 0 ? code : qelcore::codes::kGeneralFailure;
        }
        metadata[u"Title"] = mediaInfo->GetTitle();
        metadata[u"Format"] = mediaInfo->GetFormatName();
        frameRate = audioFrameRate;
        // Video comes first, so a file with 25 fps video and 48 kHz audio reports the video rate.
        // A file with neither stream keeps audioFrameRate.
        for (const int32_t type : {MF::kMediaType_Video, MF::kMediaType_Audio}) {
            auto stream = qelcore::classref::Query<BE::IMediaStream>(mediaInfo->GetStream(type, 0));
            if (!stream) continue;
            frameRate = stream->GetFrameRate();
            break;
        }
        return 0;
    }
};

const qelcore::classref::ClassRegistration kFactoryRegistration(kImporterFactoryClassID, [] {
    // Tested at each creation and not at registration, so switching it takes effect for the next
    // request.
    if (!TheBackend().registered.load()) return InterfaceRef<qelcore::classref::UnknownBase>();
    return InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
        RefTo<IImporterFactory>(MakeObject<ImporterFactoryImpl>()));
});

// Collects strong references under the lock, so callers can work on the objects after it is
// released. A path opened twice gives both objects while they live.
std::vector<std::shared_ptr<MediaInfoImpl>> OpenedOf(const UTF16String& path) {
    auto& b = TheBackend();
    std::lock_guard lock(b.mutex);
    std::vector<std::shared_ptr<MediaInfoImpl>> result;
    for (const auto& weak : b.opened)
        if (auto info = weak.lock(); info && info->GetPath() == path) result.push_back(info);
    return result;
}

}  // namespace

namespace ImporterFactory {
InterfaceRef<qelcore::classref::UnknownBase> Create() {
    return qelcore::classref::CreateClassInstanceRef(kImporterFactoryClassID);
}
}  // namespace ImporterFactory

namespace detail {
std::shared_ptr<MediaSource> GetMediaSource(const BE::IMediaInfo* mediaInfo) {
    // The cast gives null for a null argument and for media information of another class, and the
    // answer is then an empty source.
    const auto* info = dynamic_cast<const MediaInfoImpl*>(mediaInfo);
    return info ? info->GetSource() : nullptr;
}

MediaFileStamp GetMediaFileStamp(const BE::IMediaInfo* mediaInfo) {
    const auto* info = dynamic_cast<const MediaInfoImpl*>(mediaInfo);
    return info ? info->GetStamp() : MediaFileStamp{};
}

// A sawtooth that climbs from -1 to 1023/1024 over 2048 frames, with each channel 101 frames ahead
// of the one before. Channel 0 gives -1 at frame 0 and 0 at frame 1024; channel 1 starts at
// -923/1024, about -0.90. The remainder of a negative frame is negative, hence the added 2048:
// frame -1 gives 1023/1024.
float SyntheticSample(size_t channel, int64_t frame) {
    const int64_t v = (frame + 101 * int64_t(channel)) % 2048;
    return float((v < 0 ? v + 2048 : v) - 1024) / 1024.0f;
}
}  // namespace detail

namespace testing {

void SetSyntheticMedia(const UTF16String& path, SyntheticMediaDescriptor descriptor) {
    // An empty title becomes the file name without its extension: "dir/clip.mov" gives "clip".
    if (descriptor.media.title.empty())
        descriptor.media.title = qelcore::string::UTF8to16(
            std::filesystem::path(qelcore::string::UTF16to8(path)).stem().string());
    if (descriptor.media.formatName.empty()) descriptor.media.formatName = u"Synthetic Media";
    auto& b = TheBackend();
    std::lock_guard lock(b.mutex);
    // Replaces an earlier descriptor of the path. Media already opened keep the description they
    // were made with.
    b.synthetic[path] = std::move(descriptor);
}

void SendIndexingProgress(const UTF16String& path, float progress) {
    Post(kConformedAudioStation, IndexingProgress(path, progress));
}

// Objects that are no longer pending are skipped, so a second call sends nothing for them.
void FinishIndexing(const UTF16String& path) {
    for (const auto& info : OpenedOf(path)) {
        if (!info->IsPending()) continue;
        SendIndexingProgress(path, 0.5f);
        SendIndexingProgress(path, 1.0f);
        // Ends the pending state before the finished message is posted, so a receiver that asks
        // IsPending gets false.
        info->EndPending();
        Post(kConformedAudioStation, IndexingFinished(path));
        const auto infoRef = RefTo<BE::IMediaInfo>(info);
        // Each media built on this information is told on its own station, since the indexing
        // messages name only the path.
        for (const auto& media : BE::model::GetMediaOf(info.get()))
            qelcore::messaging::AsyncBroadcastMessage(
                media->GetStation(), BE::MediaUnderlyingMediaInfoChangedMessage(RefTo<BE::IMedia>(media), infoRef));
    }
}

void SetImporterFactoryRegistered(bool registered) { TheBackend().registered.store(registered); }

void SetAcceptedPath(const UTF16String& path, bool accepted) {
    auto& b = TheBackend();
    std::lock_guard lock(b.mutex);
    if (accepted)
        b.accepted.insert(path);
    else
        b.accepted.erase(path);
}

void SetMediaModules(std::vector<ModuleSpec> modules) {
    std::lock_guard lock(TheBackend().mutex);
    TheBackend().modules = std::move(modules);
}

size_t GetMediaInfoCreateCount() { return TheBackend().creates.load(); }
size_t GetModuleListCount() { return TheBackend().moduleLists.load(); }

// Media information held elsewhere stays usable after this, but FinishIndexing no longer finds it
// because `opened` is emptied.
void ResetMediaBackend() {
    auto& b = TheBackend();
    std::lock_guard lock(b.mutex);
    b.synthetic.clear();
    b.opened.clear();
    b.modules.reset();
    b.accepted.clear();
    b.registered.store(true);
    b.creates.store(0);
    b.moduleLists.store(0);
}

}  // namespace testing
}  // namespace ML
