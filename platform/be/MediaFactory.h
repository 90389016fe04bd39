#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "be/MediaInfo.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include "mf/MediaType.h"
#include "qelmediatypes/MediaTypes.h"

// Back-end media and master clips made from opened media files.
namespace BE {

namespace MediaFactory {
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
}  // namespace MasterClipFactory

namespace MasterClipUtils {
/// 1 for media content, 3 for a sequence; 2 where a test says so (testing::SetContentTypeTwo).
uint32_t GetContentType(const InterfaceRef<IMasterClip>& masterClip);
/// The stream of the master clip's audio clip `index`, once its media is no longer pending.
InterfaceRef<UnknownBase> GetAudioStream(const InterfaceRef<IMasterClip>& masterClip, size_t index);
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
void ResetMediaControls();
}  // namespace testing

}  // namespace BE
