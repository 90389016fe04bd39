#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "be/ClipLoggingInfo.h"
#include "be/MediaInfo.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include "mf/AudioChannelType.h"
#include "mf/MediaType.h"
#include "qelcore/Guid.h"
#include "qelmediatypes/ColorSpace.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"

// Back-end media and master clips made from opened media files.
namespace BE {

namespace MediaFactory {

/// Media without a file behind it: what the back end needs to place it in a sequence and to
/// link it to the real file later. The unnamed values are carried unchanged.
struct OfflineMediaInfo {
    struct VideoStreamInfo {
        /// Ticks per frame.
        qelmediatypes::FrameRate frameDuration = qelmediatypes::kTime_Unset;
        qelmediatypes::TickTime duration{0};
        std::array<uint8_t, 2> leadingBytes{};
        uint32_t fourCC = 0x3F3F3F3Fu;  // "????"
        /// Left, top, width, height.
        std::array<int32_t, 4> frameRect{};
        qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
        int32_t value = 0;
        qelmediatypes::color::ColorSpace colorSpace;
        std::array<uint8_t, 3> trailingBytes{};
        qelmediatypes::TickTime lastTime = qelmediatypes::kTime_Unset;
    };
    struct AudioStreamInfo {
        /// Ticks per sample frame; the largest int64 while unset.
        int64_t sampleDuration = std::numeric_limits<int64_t>::max();
        qelmediatypes::TickTime duration{0};
        MF::AudioChannelType channelType = 0;
        qelmediatypes::AudioChannelLayout layout;
        int32_t sampleFormat = 0;
        int32_t value = 0;
    };

    UTF16String path;
    qelcore::utility::Guid identifier;
    UTF16String name;
    qelmediatypes::TickTime duration{0};
    bool flag = false;
    std::vector<VideoStreamInfo> videoStreams;
    std::vector<AudioStreamInfo> audioStreams;
    std::vector<MF::BinaryData> extraData;
    MF::BinaryData privateData;
    /// Handed to the clip logging info of the master clip.
    UTF16String loggingText;
    UTF16String extraText;
};

/// Offline media for `info`, lasting as long as the longest of its own duration and its
/// streams' (so audio-only media can be placed). `flags` and `reserved` are recorded. Negative,
/// and `media` empty, for an empty path (or while testing::SetOfflineMediaFails holds).
int32_t CreateOfflineMedia(const OfflineMediaInfo& info, int32_t flags, InterfaceRef<IMedia>& media, int32_t reserved);

/// The back-end media number `mediaIndex` of `mediaInfo` (detached). Negative, and `media`
/// empty, for an empty media information or an index past its media count.
int32_t CreateFileMedia(const InterfaceRef<IMediaInfo>& mediaInfo, const MF::BinaryData& privateData,
                        const std::map<UTF16String, UTF16String>& options, qelmediatypes::FrameRate defaultRate,
                        bool flag1, bool flag2, int32_t streamSelection, size_t mediaIndex, InterfaceRef<IMedia>& media);
}  // namespace MediaFactory

namespace MasterClipFactory {
/// A detached master clip of the media: a video clip when the first media has video, and one
/// audio clip per audio stream of each media. Empty for an empty list.
InterfaceRef<IMasterClip> CreateMasterClip(const std::vector<InterfaceRef<IMedia>>& media,
                                           qelmediatypes::TimeDisplay timeDisplay);
/// A detached master clip of offline media (the first of the list): a video clip when it has
/// video streams, one audio clip per audio stream, all as long as the media. Named by the
/// logging info, whose values the clip keeps. Empty for an empty list, media that is not
/// offline, or no logging info.
InterfaceRef<IMasterClip> CreateOfflineClip(const std::vector<InterfaceRef<IMedia>>& media,
                                            qelmediatypes::TimeDisplay timeDisplay,
                                            const InterfaceRef<IClipLoggingInfo>& loggingInfo);
/// A detached master clip of the sequence: its content is the sequence (ISequenceContent),
/// with one video and one audio clip as long as the sequence is now. When a clip project item
/// of it is added to a project, the project takes the sequence too. Empty for an empty
/// sequence.
InterfaceRef<IMasterClip> CreateMasterClip(const InterfaceRef<ISequence>& sequence,
                                           const InterfaceRef<ISourceFactory>& sourceFactory, bool flag);
}  // namespace MasterClipFactory

namespace MasterClipUtils {
/// Orders contents by node id: the order they were made in.
struct ContentOrder {
    bool operator()(const InterfaceRef<IContent>& a, const InterfaceRef<IContent>& b) const;
};
using AudioContentIndexMap = std::map<InterfaceRef<IContent>, uint32_t, ContentOrder>;
/// The content of each audio clip of the master clip with the clip's index among them (a
/// content shared by several clips keeps its first index). Empty for an empty reference.
AudioContentIndexMap CreateAudioContentIndexMap(const InterfaceRef<IMasterClip>& masterClip);
/// 1 for media content, 3 for a sequence; 2 where a test says so (testing::SetContentTypeTwo).
uint32_t GetContentType(const InterfaceRef<IMasterClip>& masterClip);
/// The stream of the master clip's audio clip `index`, once its media is no longer pending.
InterfaceRef<UnknownBase> GetAudioStream(const InterfaceRef<IMasterClip>& masterClip, size_t index);
/// The path of the media file behind the master clip; empty for a sequence or an empty reference.
UTF16String GetMediaFilePath(const InterfaceRef<IMasterClip>& masterClip);
}  // namespace MasterClipUtils

namespace ProjectItemUtils {
/// The media of a clip item's master clip (its first clip's); empty for other items.
InterfaceRef<IMedia> GetMedia(const InterfaceRef<IProjectItem>& item);
InterfaceRef<IMasterClip> GetMasterClip(const InterfaceRef<IProjectItem>& item);
}  // namespace ProjectItemUtils

namespace ProjectItemFactory {
/// A detached clip item named after the master clip.
InterfaceRef<IProjectItem> CreateClipProjectItem(const InterfaceRef<IMasterClip>& masterClip, bool flag);
}  // namespace ProjectItemFactory

namespace testing {
/// GetContentType answers 2 while set.
void SetContentTypeTwo(bool set);
/// The media of `path` reports itself busy while set.
void SetMediaBusy(const UTF16String& path, bool busy);
/// The n-th CreateFileMedia from now (1-based) fails.
void FailNthFileMedia(int n);
/// CreateOfflineMedia fails while set.
void SetOfflineMediaFails(bool fails);
void ResetMediaControls();
}  // namespace testing

}  // namespace BE
