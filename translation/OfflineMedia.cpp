// Session files to back-end offline media, master clips and clip items.
#include "translation/OfflineMediaSteps.h"

#include <algorithm>
#include <limits>

#include "be/Action.h"
#include "be/MediaFactory.h"
#include "frame/StaticConstants.h"
#include "mf/AudioChannelType.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/FileUtils.h"
#include "qelcore/StringTools.h"
#include "translation/BackendAccess.h"

namespace tbs::project {
namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;

constexpr double kTicksPerSecond = double(TickTime::kTicksPerSecond);

/// Ticks per sample frame at `rate` Hz, truncated; unset for a rate that is not positive.
int64_t TicksPerSample(int64_t rate) {
    // The largest int64 marks a missing sample duration; UpdateAudioStreamFromClip tests for
    // exactly this value and puts the session's own in its place.
    if (rate <= 0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(kTicksPerSecond / double(rate));
}

/// Decoded private data; none when the text is empty or is not the framework's encoding.
MF::BinaryData DecodePrivateData(const UTF16String& text) {
    if (text.empty()) return {};
    MF::BinaryData bytes;
    // A failed decode gives an empty result rather than the bytes decoded up to the error.
    if (!qelcore::utility::DecodeBinaryDataFromUTF8String(qelcore::string::UTF16to8(text), bytes)) return {};
    return bytes;
}

/// The project's first master clip whose media file has exactly this path.
InterfaceRef<BE::IMasterClip> FindMasterClip(const InterfaceRef<BE::IProject>& project,
                                             const UTF16String& path) {
    // Paths are compared as stored, without normalisation or case folding, so a path that differs
    // only in spelling counts as another file. Empty entries are passed over.
    for (const auto& clip : project->GetMasterClips())
        if (clip && BE::MasterClipUtils::GetMediaFilePath(clip) == path) return clip;
    return {};
}

/// Ticks per session sample frame, truncated; the largest int64 (unset) without a rate.
int64_t TicksPerSessionSample(uint32_t rate) {
    if (rate == 0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(kTicksPerSecond / double(rate));
}

/// Where a clip's source ends, in ticks; unset when it cannot be told (no rate, overflow).
TickTime ClipSourceEnd(const tbses::IQueryClip& clip, int64_t ticksPerSample) {
    const int64_t offset = clip.GetSourceOffset();
    const int64_t duration = clip.GetDuration();
    int64_t frames = 0;
    // Adding the two directly could overflow, which is undefined for signed integers. An offset of
    // 48000 and a duration of 96000 give frame 144000, which is 3 seconds at 48 kHz.
    if (__builtin_add_overflow(offset, duration, &frames)) return qelmediatypes::kTime_Unset;
    return TickTime::FromFrames(frames, TickTime(ticksPerSample));
}

// Lets a duration grow but never shrink, so the order of the clips does not matter: from unset,
// ends at 3, 2 and 5 seconds give 3, 3 and 5. An unset end changes nothing, and an unset duration
// is tested apart from the comparison so that it takes the first known end.
void Widen(TickTime& duration, TickTime end) {
    if (!end.IsUnset() && (duration.IsUnset() || end > duration)) duration = end;
}

}  // namespace

int32_t ToOfflineSampleFormat(int32_t descriptorCode) {
    switch (descriptorCode) {
        case 10:
            return 2;
        case 20:
            return 3;
        case 30:
            return 4;
        case 40:
            return 6;
        case 50:
            return 10;
        default:
            // Unlisted codes share the value that UpdateAudioStreamFromClip sets for streams known
            // only from clips.
            return -2;
    }
}

OfflineMediaInfo MakeOfflineMediaInfo(const UTF16String& path, const UTF16String& name,
                                      const UTF16String& privateText) {
    OfflineMediaInfo record;
    // Kept exactly as given, since FindMasterClip looks for this very text; only the name is
    // normalised. The stream lists stay empty here, and ConvertFileInfo fills them from the clips
    // that use the file.
    record.path = path;
    record.name = name.empty()
                      ? qelcore::string::NormalizedString(path, qelcore::string::kNormalizationForm_NFC)
                      : name;
    record.privateData = DecodePrivateData(privateText);
    return record;
}

std::vector<OfflineMediaInfo::AudioStreamInfo> ToOfflineAudioStreams(
    const std::vector<ProjectAssetDescriptor::AudioStream>& streams) {
    std::vector<OfflineMediaInfo::AudioStreamInfo> out;
    for (const auto& d : streams) {
        OfflineMediaInfo::AudioStreamInfo s;
        s.sampleDuration = TicksPerSample(d.sampleRate);
        s.duration = qelmediatypes::RatioTimeToTime(d.duration);
        s.layout = d.layout;
        s.channelType = MF::CreateAudioChannelType(d.layout);
        // A layout that gives no valid channel type is still carried, as plain multi-channel.
        if (s.channelType == MF::kAudioChannelType_Invalid)
            s.channelType = MF::kAudioChannelType_MultiChannel;
        s.sampleFormat = ToOfflineSampleFormat(d.sampleFormat);
        s.value = d.value;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<OfflineMediaInfo::VideoStreamInfo> ToOfflineVideoStreams(
    const std::vector<ProjectAssetDescriptor::VideoStream>& streams) {
    std::vector<OfflineMediaInfo::VideoStreamInfo> out;
    for (const auto& d : streams) {
        OfflineMediaInfo::VideoStreamInfo s;  // the colour space keeps its default
        // Already in ticks, like the last time below, whereas the duration is a ratio that has to
        // be converted.
        s.frameDuration = TickTime(d.frameDuration);
        s.duration = qelmediatypes::RatioTimeToTime(d.duration);
        s.leadingBytes = d.leadingBytes;
        s.fourCC = d.fourCC;
        s.frameRect = d.frameRect;
        s.pixelAspectRatio = d.pixelAspectRatio;
        s.value = d.value;
        s.trailingBytes = d.trailingBytes;
        s.lastTime = TickTime(d.lastTime);
        out.push_back(s);
    }
    return out;
}

OfflineMediaInfo ToOfflineMediaInfo(const ProjectAssetDescriptor& descriptor) {
    OfflineMediaInfo record;
    record.path = descriptor.path;
    // Taken as it is: an empty name stays empty here, without the fallback to the path that
    // MakeOfflineMediaInfo has.
    record.name = descriptor.name;
    record.duration = qelmediatypes::RatioTimeToTime(descriptor.duration);
    record.flag = descriptor.flag;
    record.videoStreams = ToOfflineVideoStreams(descriptor.videoStreams);
    record.audioStreams = ToOfflineAudioStreams(descriptor.audioStreams);
    record.privateData = DecodePrivateData(descriptor.privateData);
    return record;
}

InterfaceRef<BE::IClipLoggingInfo> CreateClipLoggingInfo(const OfflineMediaInfo& record) {
    auto logging = qelcore::classref::CreateInstance<BE::IClipLoggingInfo>(BE::kClipLoggingInfoClassID);
    if (!logging) return {};
    logging->SetClipName(record.name);
    logging->SetDescription(record.loggingText);
    const bool video = !record.videoStreams.empty();
    const bool audio = !record.audioStreams.empty();
    // Without a stream there is neither a media kind nor a time base to set. The empty result
    // makes CreateOfflineMasterClip answer 4.
    if (!video && !audio) return {};
    if (video) {
        logging->SetMediaKind(audio ? BE::IClipLoggingInfo::kMediaKind_AudioVideo
                                    : BE::IClipLoggingInfo::kMediaKind_Video);
        // With both kinds present the video sets the time base, by the frame duration of its first
        // stream. Audio alone counts in sample durations.
        logging->SetTimeBase(record.videoStreams.front().frameDuration);
    } else {
        logging->SetMediaKind(BE::IClipLoggingInfo::kMediaKind_Audio);
        logging->SetTimeBase(TickTime(record.audioStreams.front().sampleDuration));
    }
    return logging;
}

// Answers 4 when the project, its settings or the logging info is missing, and 1 when the media or
// the clip cannot be made. The clip is not yet part of the project; AddClipProjectItem does that.
int CreateOfflineMasterClip(const OfflineMediaInfo& record, const InterfaceRef<BE::IProject>& project,
                            InterfaceRef<BE::IMasterClip>& clip) {
    auto settings = project ? project->GetProjectSettings() : InterfaceRef<BE::IProjectSettings>();
    auto logging = CreateClipLoggingInfo(record);
    if (!settings || !logging) return 4;
    const auto display = settings->GetTimeDisplay();
    InterfaceRef<BE::IMedia> media;
    // Both tests are needed: a negative result is a failure, and a call that did not fail must
    // still have delivered a media object.
    if (BE::MediaFactory::CreateOfflineMedia(record, 1, media, 0) < 0 || !media) return 1;
    clip = BE::MasterClipFactory::CreateOfflineClip({media}, display, logging);
    return clip ? 0 : 1;
}

int AddClipProjectItem(const InterfaceRef<BE::IMasterClip>& masterClip,
                       const InterfaceRef<BE::IProject>& project) {
    if (!masterClip || !project) return 2;
    auto item = BE::ProjectItemFactory::CreateClipProjectItem(masterClip, false);
    if (!item) return 1;
    auto selection =
        qelcore::classref::CreateInstance<BE::IProjectItemSelection>(BE::ids::kProjectItemSelectionClassID);
    if (selection) selection->Add(item, true);
    auto root = Query<BE::IProjectItemContainer>(project->GetRootItem());
    auto executor = Query<BE::IExecutor>(project);
    InterfaceRef<BE::IAction> action;
    // Without a selection or a root the action stays empty, and the answer is whatever
    // ExecuteAction gives for it.
    if (selection && root) action = project->CreateAddAction(selection, root, true);
    return ExecuteAction(action, executor);
}

// Looks up and never creates: ids already mapped keep their clip and are not searched for again,
// and a file without a clip in the project is left out of the map. The answer is 0 even when
// nothing was found.
int CreateMasterClipMap(const OfflineMediaMap& files, const InterfaceRef<BE::IProject>& project,
                        MasterClipMap& clips) {
    if (!project) return 1;
    for (const auto& [id, record] : files) {
        if (clips.count(id)) continue;
        if (auto clip = FindMasterClip(project, record.path)) clips[id] = clip;
    }
    return 0;
}

// Unlike CreateMasterClipMap, makes the clips that are missing. The first failure ends the run;
// clips added and mapped before it stay.
int WriteFiles(const OfflineMediaMap& files, const InterfaceRef<BE::IProject>& project,
               MasterClipMap& clips) {
    if (!project) return 2;
    for (const auto& [id, record] : files) {
        // The project is searched anew for each file, so a clip added for an earlier file can
        // serve a later one with the same path.
        auto clip = FindMasterClip(project, record.path);
        if (!clip) {
            int r = CreateOfflineMasterClip(record, project, clip);
            if (r == 0) r = AddClipProjectItem(clip, project);
            if (r != 0) return r;
        }
        // An id that is already in the map keeps its old clip.
        clips.emplace(id, clip);
    }
    return 0;
}

int CreateMasterClip(const ProjectAssetDescriptor& descriptor, const InterfaceRef<BE::IProject>& project,
                     InterfaceRef<BE::IMasterClip>& clip) {
    // Made in a local first, so that the caller's reference changes only on success.
    InterfaceRef<BE::IMasterClip> made;
    const int r = CreateOfflineMasterClip(ToOfflineMediaInfo(descriptor), project, made);
    if (r == 0) clip = made;
    return r;
}

int CreateOfflineMedia(const ProjectAssetDescriptor& descriptor, InterfaceRef<BE::IMedia>& media) {
    return BE::MediaFactory::CreateOfflineMedia(ToOfflineMediaInfo(descriptor), 1, media, 0) >= 0 ? 0 : 1;
}

// Fills gaps only: a frame duration, width or height that is already set wins over the session's
// format. When several clips use one file, the first that supplies a value therefore decides it.
int ReadMediaTimingInfo(const tbsdk::InterfacePtr<tbses::IQueryVideoFormat>& format,
                        OfflineMediaInfo::VideoStreamInfo& v) {
    if (!format) return 2;
    // One frame lasts the inverse of the rate: 30000/1001 frames per second is 1001/30000 s.
    const uint32_t numerator = format->GetRateNumerator();
    const uint32_t denominator = format->GetRateDenominator();
    // A zero on either side leaves the frame duration as it was, as the ratio would have no
    // meaning.
    if (numerator != 0 && denominator != 0) {
        const TickTime frameDuration =
            qelmediatypes::RatioTimeToTime({int64_t(denominator), int64_t(numerator)});
        if (v.frameDuration.IsUnset() && !frameDuration.IsUnset()) v.frameDuration = frameDuration;
    }
    if (v.frameRect[2] == 0 && format->GetWidth() != 0) v.frameRect[2] = int32_t(format->GetWidth());
    if (v.frameRect[3] == 0 && format->GetHeight() != 0) v.frameRect[3] = int32_t(format->GetHeight());
    return 0;
}

int UpdateVideoStreamFromClip(const tbsdk::InterfacePtr<tbses::IQueryVideoClip>& clip, int64_t ticksPerSample,
                              OfflineMediaMap& files) {
    if (!clip) return 2;
    auto it = files.find(clip->GetFileIndex());
    // Answers 1 for a clip whose file has no record, and ConvertFileInfo passes that on at once;
    // for audio clips it makes this check itself and skips them.
    if (it == files.end()) return 1;
    auto& record = it->second;
    // The stream is also what makes CreateClipLoggingInfo treat the file as video.
    if (record.videoStreams.empty()) record.videoStreams.emplace_back();
    const int r = ReadMediaTimingInfo(tbsdk::InterfacePtr<tbses::IQueryVideoFormat>(clip->GetVideoFormat()),
                                      record.videoStreams.front());
    if (r != 0) return r;
    // Video widens the duration of the whole file record, while an audio clip widens that of its
    // stream.
    Widen(record.duration, ClipSourceEnd(*clip, ticksPerSample));
    return 0;
}

int UpdateAudioStreamFromClip(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip, int64_t ticksPerSample,
                              OfflineMediaInfo::AudioStreamInfo& s) {
    if (!clip) return 2;
    // Replaced only while missing, so a sample duration set earlier is kept.
    if (s.sampleDuration == std::numeric_limits<int64_t>::max()) s.sampleDuration = ticksPerSample;
    Widen(s.duration, ClipSourceEnd(*clip, ticksPerSample));

    // The channels the clip plays: its own count, and any source channel beyond it.
    const uint32_t channels = clip->GetChannelCount();
    // Starts from the larger of the clip's own count and the channels the layout already has. For
    // a clip of two channels that plays source channels 0 and 5, with an empty layout, n goes from
    // 2 to 6.
    uint32_t n =
        std::max<uint32_t>(channels, uint32_t(std::min<size_t>(s.layout.size(), kMaxOfflineChannels)));
    for (uint32_t k = 0; k < channels && n < kMaxOfflineChannels; ++k) {
        const int32_t source = clip->GetSourceChannel(k);
        // Source channels count from 0, hence the 1; a negative one names no channel and adds
        // nothing.
        if (source >= 0) n = std::max<uint32_t>(n, uint32_t(source) + 1);
    }
    // Both the clip's count and a source channel can lie above the limit, and the loop condition
    // does not cap either.
    n = std::min(n, kMaxOfflineChannels);
    // The layout is rebuilt only to grow: after six channels, a clip that needs two leaves it
    // alone.
    if (n > s.layout.size()) {
        s.layout = CreateChannelLayoutForChannelCount(n);
        s.channelType = MF::CreateAudioChannelTypeOrAny(s.layout, true);
        if (s.channelType == MF::kAudioChannelType_Any) s.channelType = MF::kAudioChannelType_MultiChannel;
    }
    s.sampleFormat = -2;
    s.value = 0;
    return 0;
}

int ConvertFileInfo(const tbsdk::InterfacePtr<tbses::IQuerySession>& session, OfflineMediaMap& files) {
    if (!session) return 2;
    const uint32_t fileCount = session->GetFileCount();
    // Without files the clips have no record to update, so the tracks are not visited.
    if (fileCount == 0) return 0;
    for (uint32_t i = 0; i < fileCount; ++i) {
        tbsdk::InterfacePtr<tbses::IQueryFile> file(session->GetFile(i));
        if (!file) continue;
        const UTF16String path = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(file->GetPath()));
        const UTF16String name = qelcore::string::NormalizedString(
            qelcore::utility::FileUtils::GetPathFileName(path), qelcore::string::kNormalizationForm_NFC);
        const UTF16String text = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(file->GetPrivateData()));
        // Has to be done before the tracks are walked, because the clips find their record by this
        // id. An id that is already in the map keeps its record, including one the caller put
        // there.
        files.emplace(file->GetId(), MakeOfflineMediaInfo(path, name, text));
    }
    const int64_t ticksPerSample = TicksPerSessionSample(session->GetSampleRate());

    for (uint32_t t = 0; t < session->GetVideoTrackCount(); ++t) {
        tbsdk::InterfacePtr<tbses::IQueryVideoTrack> track(session->GetVideoTrack(t));
        if (!track) continue;
        for (uint32_t c = 0; c < track->GetClipCount(); ++c) {
            tbsdk::InterfacePtr<tbses::IQueryVideoClip> clip(track->GetClip(c));
            if (!clip) continue;
            // A failure ends the conversion here, with the files and any changes made so far left
            // in the map.
            if (const int r = UpdateVideoStreamFromClip(clip, ticksPerSample, files); r != 0) return r;
        }
    }
    for (uint32_t t = 0; t < session->GetAudioTrackCount(); ++t) {
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(session->GetAudioTrack(t));
        if (!track) continue;
        for (uint32_t c = 0; c < track->GetClipCount(); ++c) {
            tbsdk::InterfacePtr<tbses::IQueryAudioClip> clip(track->GetClip(c));
            if (!clip) continue;
            auto it = files.find(clip->GetFileIndex());
            if (it == files.end()) continue;  // a clip of an unknown file has nothing to widen
            auto& streams = it->second.audioStreams;
            // The audio clips of a file share its first stream, so its duration and layout grow to
            // cover them together.
            if (streams.empty()) streams.emplace_back();
            if (const int r = UpdateAudioStreamFromClip(clip, ticksPerSample, streams.front()); r != 0)
                return r;
        }
    }
    return 0;
}

}  // namespace tbs::project
