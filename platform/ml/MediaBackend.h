#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ar/AudioSource.h"
#include "be/MediaInfo.h"
#include "mf/MediaType.h"
#include "ml/ImporterFactory.h"
#include "qelcore/Gate.h"
#include "qelcore/Geometry.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"

// The media behind the importer: a synthetic source (a descriptor per path; the default for
// tests) and real audio files read with libsndfile.
namespace ML {

/// What an opened file holds, as a source tells it.
struct MediaDescription {
    UTF16String title;
    UTF16String formatName;
    // Video (the synthetic source only).
    uint32_t videoStreams = 0;
    qelmediatypes::FrameRate videoFrameRate{10160640000};
    qelcore::geom::RectT<int> frameRect{0, 0, 1920, 1080};
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
    int32_t fieldType = 0;
    std::vector<qelmediatypes::PixelFormat> pixelFormats{qelmediatypes::kPixelFormat_BGRA_4444_8u};
    UTF16String codecDescription;
    uint32_t fourCC = 0;
    bool still = false;
    /// False: no decoder reads the video streams (they answer no video source).
    bool videoDecodable = true;
    // Audio: one layout per stream.
    std::vector<qelmediatypes::AudioChannelLayout> audioStreams;
    qelmediatypes::FrameRate audioFrameRate{5292000};
    int32_t sampleType = AR::kAudioSampleType_32Float;
    /// Of every stream (a still reports twelve hours whatever is given).
    qelmediatypes::TickTime duration{qelmediatypes::TickTime::kTicksPerSecond * 10};
    size_t mediaCount = 1;
    bool linkedMedia = false;
    std::optional<qelmediatypes::TickTime> timecodeStart;
};

/// Samples of one opened file. Reads may come from any thread.
class MediaSource {
public:
    virtual ~MediaSource() = default;
    /// Reads up to `frames` sample frames of audio stream `stream` from `start` into one
    /// buffer per channel (`channels` buffers); answers the frames read (0 at or past the end).
    virtual uint64_t ReadAudio(size_t stream, int64_t start, uint64_t frames, float* const* buffers,
                               size_t channels) = 0;
};

/// The file an opened media information was read from, as it was when opened: what tells a
/// file replaced at the same path apart. Zero for a path that names no regular file.
struct MediaFileStamp {
    uint64_t size = 0;
    /// Modification time in the file clock's ticks.
    int64_t modified = 0;
};

/// The length of a still image's one stream: twelve hours.
inline constexpr qelmediatypes::TickTime kStillDuration{10973491200000000LL};

namespace testing {

struct SDKEvent {
    uint32_t flags = 0;
    std::vector<UTF16String> texts;  // the second is the message
};

/// How a synthetic path opens. Samples: ((n + 101·c) mod 2048 − 1024) / 1024 for channel c,
/// frame n.
struct SyntheticMediaDescriptor {
    MediaDescription media;
    /// Negative: the open fails with this code (the events are still sent).
    int32_t code = 0;
    std::vector<SDKEvent> events;
    /// The events are sent from a thread of the importer's own, while the open waits for it.
    bool eventsFromWorker = false;
    /// Stays pending until FinishIndexing.
    bool pending = false;
    /// Replaces the caller's private data on open.
    std::optional<MF::BinaryData> newPrivateData;
    /// When set, the open waits here (counted as idle, so a virtual clock may run on).
    std::shared_ptr<qelcore::threads::Gate> openGate;
};

/// The importer registry accepts `path` (besides the paths described as synthetic media).
void SetAcceptedPath(const UTF16String& path, bool accepted);
/// Describes `path` (title defaults to the file's stem, format to "Synthetic Media").
void SetSyntheticMedia(const UTF16String& path, SyntheticMediaDescriptor descriptor);
/// Ends the indexing of every pending media information of `path`: progress 0.5 and 1 and
/// "finished" on the conformed-audio station, then the media-changed message on the station
/// of each back-end media made from it; all asynchronous (delivery thread or test pump).
void FinishIndexing(const UTF16String& path);
/// An indexing progress message for `path`, asynchronously.
void SendIndexingProgress(const UTF16String& path, float progress);
/// The importer factory class answers nothing while unregistered.
void SetImporterFactoryRegistered(bool registered);
/// Replaces the importer modules (the default list is restored by the reset).
struct ModuleSpec {
    UTF16String identifier;
    UTF16String name;
    int32_t priority = 0;
    std::vector<FileTypeRecord> fileTypes;
};
void SetMediaModules(std::vector<ModuleSpec> modules);
/// Calls of the media-information factory and of the module list since the reset.
size_t GetMediaInfoCreateCount();
size_t GetModuleListCount();
void ResetMediaBackend();

}  // namespace testing

namespace detail {
/// The synthetic sample of channel c, frame n.
float SyntheticSample(size_t channel, int64_t frame);
/// The samples behind an opened media information of the media backend; null for others.
std::shared_ptr<MediaSource> GetMediaSource(const BE::IMediaInfo* mediaInfo);
/// The stamp of the file behind an opened media information; zero for others.
MediaFileStamp GetMediaFileStamp(const BE::IMediaInfo* mediaInfo);
/// Opens `path` with libsndfile: 0 and the description, or a negative importer code.
int32_t OpenSndfileMedia(const UTF16String& path, MediaDescription& description, std::shared_ptr<MediaSource>& source);
/// The default modules: libsndfile's formats and the synthetic one.
std::vector<testing::ModuleSpec> DefaultModules();
}  // namespace detail

}  // namespace ML
