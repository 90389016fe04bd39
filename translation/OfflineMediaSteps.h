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
OfflineMediaInfo MakeOfflineMediaInfo(const UTF16String& path, const UTF16String& name, const UTF16String& privateText);

OfflineMediaInfo ToOfflineMediaInfo(const ProjectAssetDescriptor& descriptor);
std::vector<OfflineMediaInfo::AudioStreamInfo> ToOfflineAudioStreams(
    const std::vector<ProjectAssetDescriptor::AudioStream>& streams);
std::vector<OfflineMediaInfo::VideoStreamInfo> ToOfflineVideoStreams(
    const std::vector<ProjectAssetDescriptor::VideoStream>& streams);

/// A logging info named after the record, of the kinds of its streams; empty when the record
/// has no streams or the class cannot be made.
InterfaceRef<BE::IClipLoggingInfo> CreateClipLoggingInfo(const OfflineMediaInfo& record);
/// 0 made; 4 no project settings or no streams; 1 the media or the clip could not be made.
int CreateOfflineMasterClip(const OfflineMediaInfo& record, const InterfaceRef<BE::IProject>& project,
                            InterfaceRef<BE::IMasterClip>& clip);
/// A clip item of the master clip in the project's root, by an action: 0 done, 1 failed,
/// 2 something missing.
int AddClipProjectItem(const InterfaceRef<BE::IMasterClip>& masterClip, const InterfaceRef<BE::IProject>& project);

}  // namespace tbs::project
