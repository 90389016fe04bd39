#pragma once

#include <cstdint>
#include <vector>

#include <tbs/project/OfflineMedia.h>

#include "be/ClipLoggingInfo.h"

// The steps behind the offline media exports.
namespace tbs::project {

using OfflineMediaInfo = BE::MediaFactory::OfflineMediaInfo;

/// The record value of a descriptor's sample format code: 10 → 2, 20 → 3, 30 → 4, 40 → 6,
/// 50 → 10, anything else -2.
int32_t ToOfflineSampleFormat(int32_t descriptorCode);

/// A record of the path and name (the normalised path when the name is empty), with the
/// private data decoded from `privateText` when it decodes to at least one byte (else none).
OfflineMediaInfo MakeOfflineMediaInfo(const UTF16String& path, const UTF16String& name,
                                      const UTF16String& privateText);

OfflineMediaInfo ToOfflineMediaInfo(const ProjectAssetDescriptor& descriptor);
std::vector<OfflineMediaInfo::AudioStreamInfo> ToOfflineAudioStreams(
    const std::vector<ProjectAssetDescriptor::AudioStream>& streams);
std::vector<OfflineMediaInfo::VideoStreamInfo> ToOfflineVideoStreams(
    const std::vector<ProjectAssetDescriptor::VideoStream>& streams);

/// The most channels a file's audio record takes from the clips that play it.
inline constexpr uint32_t kMaxOfflineChannels = 64;

/// The video record's frame duration (the inverse of the format's rate), width and height,
/// where the record has none yet. 2 without a format.
int ReadMediaTimingInfo(const tbsdk::InterfacePtr<tbses::IQueryVideoFormat>& format,
                        OfflineMediaInfo::VideoStreamInfo& stream);
/// Widens the clip's file record by the clip (its video record made when missing). 2 no clip;
/// 1 the clip's file is not in `files`; else ReadMediaTimingInfo's answer.
int UpdateVideoStreamFromClip(const tbsdk::InterfacePtr<tbses::IQueryVideoClip>& clip, int64_t ticksPerSample,
                              OfflineMediaMap& files);
/// Widens the audio record by the clip: its sample duration when unset, its duration, and
/// its layout to the channels the clip plays (at most kMaxOfflineChannels). 2 no clip.
int UpdateAudioStreamFromClip(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip, int64_t ticksPerSample,
                              OfflineMediaInfo::AudioStreamInfo& stream);

/// A logging info named after the record, of the kinds of its streams; empty when the record
/// has no streams or the class cannot be made.
InterfaceRef<BE::IClipLoggingInfo> CreateClipLoggingInfo(const OfflineMediaInfo& record);
/// 0 made; 4 no project settings or no streams; 1 the media or the clip could not be made.
int CreateOfflineMasterClip(const OfflineMediaInfo& record, const InterfaceRef<BE::IProject>& project,
                            InterfaceRef<BE::IMasterClip>& clip);
/// A clip item of the master clip in the project's root, by an action: 0 done, 1 failed,
/// 2 something missing.
int AddClipProjectItem(const InterfaceRef<BE::IMasterClip>& masterClip,
                       const InterfaceRef<BE::IProject>& project);

}  // namespace tbs::project
