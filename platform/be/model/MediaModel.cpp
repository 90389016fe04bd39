// Media made from opened files, their master clips, and the utilities that reach them.
#include "be/model/MediaModel.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "be/MediaFactory.h"
#include "be/model/ProjectModel.h"
#include "ml/ImporterFactory.h"
#include "qelcore/CallLog.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/ResultCodes.h"

namespace BE {
namespace {

using qelcore::classref::MakeObject;
using qelcore::classref::Query;

// Test switches and the list of media made, all guarded by the one mutex.
struct MediaControls {
    std::mutex mutex;
    bool contentTypeTwo = false;
    std::map<UTF16String, bool> busy;
    int failAt = 0;  // 1-based count of CreateFileMedia calls at which to fail
    bool offlineFails = false;
    int calls = 0;
    // Weak, so that the list keeps no media alive. CreateFileMedia and CopyForStream add to it and
    // GetMediaOf searches it.
    std::vector<std::weak_ptr<model::MediaImpl>> made;
};

MediaControls& Controls() {
    static MediaControls* controls = new MediaControls;  // leaked: media may outlive statics
    return *controls;
}

// Counts other than 1, 2 and 6 get a multichannel layout with that count.
qelmediatypes::AudioChannelLayout LayoutForCount(uint32_t count) {
    if (count == 1) return qelmediatypes::CreateMonoChannelLayout();
    if (count == 2) return qelmediatypes::CreateStereoChannelLayout();
    if (count == 6) return qelmediatypes::Create51ChannelLayout();
    return qelmediatypes::CreateMultichannelChannelLayout(count);
}

// Gives a media for another audio stream of the same file: path, info and private data are the
// same, and only audioStreamIndex selects a different stream. The offline description is not
// carried over, so CreateOfflineClip sets it itself.
std::shared_ptr<model::MediaImpl> CopyForStream(const model::MediaImpl& media, size_t audioStream) {
    auto copy = MakeObject<model::MediaImpl>(media.GetPath());
    copy->mediaInfo = media.mediaInfo;
    copy->mediaIndex = media.mediaIndex;
    copy->audioStreamIndex = audioStream;
    copy->privateData = media.privateData;
    // Listing the copy lets GetMediaOf return it along with the media it came from.
    std::lock_guard lock(Controls().mutex);
    Controls().made.push_back(copy);
    return copy;
}

std::shared_ptr<model::ContentImpl> MakeContent(const UTF16String& name, const std::shared_ptr<model::MediaImpl>& media,
                                                TickTime length) {
    auto content = MakeObject<model::ContentImpl>();
    content->name_ = name;
    content->length_ = length;
    content->media = media;
    return content;
}

// The out point is set to the full length. The channel count is what ClipImpl::GetChannelLayout
// falls back on when it finds no layout elsewhere; video clips pass 0.
std::shared_ptr<model::ClipImpl> MakeClip(const std::shared_ptr<model::ContentImpl>& content, int32_t mediaType,
                                          TickTime length, uint32_t channels) {
    auto clip = MakeObject<model::ClipImpl>();
    clip->content = content;
    clip->mediaType = mediaType;
    clip->outPoint = length;
    clip->channelCount = channels;
    return clip;
}

// A missing stream counts as length 0, which CreateMasterClip takes as the sign to try the audio
// stream instead.
TickTime StreamDuration(const InterfaceRef<IMediaStream>& stream) {
    return stream ? stream->GetDuration() : TickTime(0);
}

/// The longest of the media's own duration and its streams' (unset times do not count).
TickTime OfflineDuration(const MediaFactory::OfflineMediaInfo& info) {
    // An unset duration starts as 0 so that it is never compared as a time. With the media's own
    // time unset and streams of 100 and 250 ticks the result is 250; with all of them unset it is
    // 0.
    TickTime longest = info.duration.IsUnset() ? TickTime(0) : info.duration;
    auto consider = [&](TickTime t) {
        if (!t.IsUnset() && t > longest) longest = t;
    };
    for (const auto& v : info.videoStreams) consider(v.duration);
    for (const auto& a : info.audioStreams) consider(a.duration);
    return longest;
}

const qelcore::classref::ClassRegistration kLoggingInfoRegistration(ids::kClipLoggingInfoClassID, [] {
    return InterfaceRef<UnknownBase>::FromObject(model::Ref<IClipLoggingInfo>(MakeObject<model::ClipLoggingInfoImpl>()));
});

}  // namespace

namespace model {

// Matches by the identity of the media info object, not by path, so two infos opened on one file
// have separate media. The result owns the media it returns.
std::vector<std::shared_ptr<MediaImpl>> GetMediaOf(const IMediaInfo* mediaInfo) {
    std::vector<std::shared_ptr<MediaImpl>> result;
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    // Expired entries are dropped only here; ResetMediaControls leaves the list as it is.
    std::erase_if(c.made, [](const auto& weak) { return weak.expired(); });
    // A media can still be released on another thread after the sweep above, so each lock() is
    // checked again.
    for (const auto& weak : c.made)
        if (auto media = weak.lock(); media && media->mediaInfo.Get() == mediaInfo) result.push_back(media);
    return result;
}

InterfaceRef<IMediaStream> MediaImpl::GetStream(int32_t mediaType) const {
    if (!mediaInfo) return {};
    // Only audio has a stream per media object; other types use their first stream.
    const size_t index = mediaType == kMediaType_Audio ? audioStreamIndex : 0;
    return InterfaceRef<IMediaStream>::QueryFrom(mediaInfo->GetStream(mediaType, index));
}

bool MediaImpl::IsBusy() const {
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    // The key is the path, so all media of one file are busy together.
    auto it = c.busy.find(GetPath());
    // SetMediaBusy(path, false) leaves an entry holding false, so finding the path does not by
    // itself mean busy.
    return it != c.busy.end() && it->second;
}

void* ClipLoggingInfoImpl::QueryMap(const qelcore::utility::Guid& iid) {
    return QueryInterfaces<IClipLoggingInfo>(this, iid);
}

qelmediatypes::AudioChannelLayout ClipImpl::GetChannelLayout() const {
    // The layout is looked for in three places: the offline description, then the opened audio
    // stream, then the clip's channel count. An offline stream with an empty layout falls through
    // to the next place.
    if (content && content->media && content->media->offline) {
        const auto& streams = content->media->offline->audioStreams;
        const size_t index = content->media->audioStreamIndex;
        if (index < streams.size() && !streams[index].layout.empty()) return streams[index].layout;
    }
    if (content && content->media) {
        auto stream = Query<IAudioStream>(content->media->GetStream(kMediaType_Audio));
        if (stream) return stream->GetChannelLayout();
    }
    return LayoutForCount(channelCount);
}

// The first audio clip lives in clips and the others in moreAudioClips, so three audio clips count
// as 1 + 2. Other types have one clip at most.
size_t MasterClipImpl::GetClipCount(int32_t mediaType) const {
    if (!clips.count(mediaType)) return 0;
    return 1 + (mediaType == kMediaType_Audio ? moreAudioClips.size() : 0);
}

std::shared_ptr<ClipImpl> MasterClipImpl::ClipAt(int32_t mediaType, size_t index) const {
    auto it = clips.find(mediaType);
    if (it == clips.end()) return nullptr;
    if (index == 0) return it->second;
    // Index 0 has returned above, so index - 1 cannot wrap around. Audio index 2 is therefore
    // moreAudioClips[1].
    if (mediaType != kMediaType_Audio || index - 1 >= moreAudioClips.size()) return nullptr;
    return moreAudioClips[index - 1];
}

// Null clips are left out, so a position in the result may differ from the index that ClipAt
// takes.
std::vector<std::shared_ptr<ClipImpl>> MasterClipImpl::ClipsOf(int32_t mediaType) const {
    std::vector<std::shared_ptr<ClipImpl>> result;
    for (size_t i = 0; i < GetClipCount(mediaType); ++i)
        if (auto clip = ClipAt(mediaType, i)) result.push_back(clip);
    return result;
}

InterfaceRef<IClip> MasterClipImpl::GetClip(int32_t mediaType, size_t index) const {
    return Ref<IClip>(ClipAt(mediaType, index));
}

std::shared_ptr<ChildClipImpl> MasterClipImpl::MakeChildClip(const std::shared_ptr<ClipImpl>& clip) const {
    if (!clip) return nullptr;
    auto child = MakeObject<ChildClipImpl>();
    child->name = name;
    child->masterClip = std::dynamic_pointer_cast<MasterClipImpl>(GetSharedFromThis());
    // The child gets the result of Copy(), not the master clip's own clip object.
    child->clip = clip->Copy();
    child->SetProjectImpl(GetProjectImpl());
    return child;
}

// One index runs over the video clip and then the audio clips. With video and two audio clips, 0
// is the video and 1 and 2 the audio; without video, 0 is the first audio clip.
InterfaceRef<IChildClip> MasterClipImpl::GetChildClip(size_t index) const {
    std::vector<std::shared_ptr<ClipImpl>> all;
    if (auto video = ClipAt(kMediaType_Video, 0)) all.push_back(video);
    for (size_t i = 0; i < GetClipCount(kMediaType_Audio); ++i) all.push_back(ClipAt(kMediaType_Audio, i));
    return index < all.size() ? Ref<IChildClip>(MakeChildClip(all[index])) : InterfaceRef<IChildClip>();
}

// Here the index counts audio clips alone, unlike in GetChildClip. Past the end ClipAt gives null,
// and MakeChildClip passes that on.
InterfaceRef<IChildClip> MasterClipImpl::GetAudioChildClip(size_t index, qelmediatypes::FrameRate, int32_t) const {
    return Ref<IChildClip>(MakeChildClip(ClipAt(kMediaType_Audio, index)));
}

}  // namespace model

namespace MediaFactory {

int32_t CreateFileMedia(const InterfaceRef<IMediaInfo>& mediaInfo, const MF::BinaryData& privateData,
                        const std::map<UTF16String, UTF16String>&, qelmediatypes::FrameRate, bool, bool, int32_t,
                        size_t mediaIndex, InterfaceRef<IMedia>& media) {
    // Cleared first, so that every failure below leaves the caller with an empty reference.
    media.Reset();
    auto& c = Controls();
    {
        // Held for the counters only. The mutex is taken again further down to list the new media,
        // and a std::mutex must not be locked twice by one thread.
        std::lock_guard lock(c.mutex);
        // Counted before the arguments are checked, so refused calls move the count towards failAt
        // as well.
        ++c.calls;
        if (c.failAt != 0 && c.calls == c.failAt) {
            c.failAt = 0;
            return qelcore::codes::kGeneralFailure;
        }
    }
    // mediaIndex counts from 0: with a media count of 1 only index 0 is accepted.
    if (!mediaInfo || mediaIndex >= mediaInfo->GetMediaCount()) return qelcore::codes::kGeneralFailure;
    auto impl = MakeObject<model::MediaImpl>(mediaInfo->GetPath());
    impl->mediaInfo = mediaInfo;
    impl->mediaIndex = mediaIndex;
    impl->privateData = privateData;
    {
        std::lock_guard lock(c.mutex);
        c.made.push_back(impl);
    }
    media = model::Ref<IMedia>(impl);
    return 0;
}

int32_t CreateOfflineMedia(const OfflineMediaInfo& info, int32_t flags, InterfaceRef<IMedia>& media, int32_t reserved) {
    media.Reset();
    // Logged ahead of the checks, so that calls which fail appear in the log too.
    qelcore::testing::LogCall("BE::MediaFactory::CreateOfflineMedia(" + qelcore::string::UTF16to8(info.path) + ", " +
                              std::to_string(flags) + ", " + std::to_string(reserved) + ")");
    {
        std::lock_guard lock(Controls().mutex);
        if (Controls().offlineFails) return qelcore::codes::kGeneralFailure;
    }
    if (info.path.empty()) return qelcore::codes::kGeneralFailure;
    // A shared copy, because the medias that CreateOfflineClip makes for further audio streams
    // point to the same description.
    auto offline = std::make_shared<OfflineMediaInfo>(info);
    // Replaces the given duration with the longest one found. CreateOfflineClip uses this value as
    // the length of all its clips.
    offline->duration = OfflineDuration(info);
    auto impl = MakeObject<model::MediaImpl>(info.path);
    impl->privateData = info.privateData;
    // Offline media has no mediaInfo, so its GetStream gives nothing and its layouts come from
    // this description.
    impl->offline = std::move(offline);
    media = model::Ref<IMedia>(impl);
    return 0;
}

}  // namespace MediaFactory

namespace MasterClipFactory {

InterfaceRef<IMasterClip> CreateMasterClip(const std::vector<InterfaceRef<IMedia>>& media, qelmediatypes::TimeDisplay) {
    std::vector<std::shared_ptr<model::MediaImpl>> impls;
    for (const auto& m : media)
        if (auto impl = model::ImplOf<model::MediaImpl>(m)) impls.push_back(impl);
    // Entries that are not a MediaImpl were skipped above; with none left there is nothing to
    // build from.
    if (impls.empty()) return {};

    const auto& first = impls.front();
    auto clip = MakeObject<model::MasterClipImpl>();
    clip->name = first->mediaInfo ? first->mediaInfo->GetTitle() : first->GetPath();
    const auto videoStream = first->GetStream(kMediaType_Video);
    TickTime length = StreamDuration(videoStream);
    // Without a video stream, or with one of length 0, the first audio stream gives the length.
    if (length == TickTime(0)) length = StreamDuration(first->GetStream(kMediaType_Audio));
    clip->content = MakeContent(clip->name, first, length);
    if (videoStream)
        clip->clips[kMediaType_Video] = MakeClip(clip->content, kMediaType_Video, videoStream->GetDuration(), 0);

    // One audio clip per audio stream of each media, each with a media of its own stream.
    for (const auto& m : impls) {
        // A media without info adds no audio clips.
        const size_t streams = m->mediaInfo ? m->mediaInfo->GetStreamCount(kMediaType_Audio) : 0;
        for (size_t s = 0; s < streams; ++s) {
            // The first stream of the first media reuses that media, and with it the content the
            // video clip uses. If that media has two audio streams, stream 0 shares clip->content
            // and stream 1 gets a copied media and its own content.
            auto streamMedia = (m == first && s == 0) ? first : CopyForStream(*m, s);
            auto stream = streamMedia->GetStream(kMediaType_Audio);
            auto audio = Query<IAudioStream>(stream);
            const uint32_t channels = audio ? uint32_t(audio->GetChannelLayout().size()) : 0;
            auto content = streamMedia == first ? clip->content : MakeContent(clip->name, streamMedia, StreamDuration(stream));
            auto c = MakeClip(content, kMediaType_Audio, StreamDuration(stream), channels);
            // Tests the map and not the loop counters, because the first media may have no audio
            // and a later one then supplies the first audio clip.
            if (!clip->clips.count(kMediaType_Audio))
                clip->clips[kMediaType_Audio] = c;
            else
                clip->moreAudioClips.push_back(c);
        }
    }
    return model::Ref<IMasterClip>(clip);
}

InterfaceRef<IMasterClip> CreateMasterClip(const InterfaceRef<ISequence>& sequence, const InterfaceRef<ISourceFactory>&,
                                           bool) {
    auto impl = model::ImplOf<model::SequenceImpl>(sequence);
    if (!impl) return {};
    auto clip = MakeObject<model::MasterClipImpl>();
    clip->name = impl->name;
    clip->content = MakeObject<model::ContentImpl>();
    clip->content->name_ = impl->name;
    // The duration is read once, here, and both clips below take it as their length.
    clip->content->length_ = impl->GetDuration();
    clip->content->isSequence = true;
    clip->content->sequence = impl;
    // A sequence without an audio group still gets an audio clip, with 0 channels.
    const uint32_t channels = impl->FindGroup(kMediaType_Audio) ? uint32_t(impl->GetChannelLayout().size()) : 0;
    clip->clips[kMediaType_Video] = MakeClip(clip->content, kMediaType_Video, clip->content->length_, 0);
    clip->clips[kMediaType_Audio] = MakeClip(clip->content, kMediaType_Audio, clip->content->length_, channels);
    return model::Ref<IMasterClip>(clip);
}

InterfaceRef<IMasterClip> CreateOfflineClip(const std::vector<InterfaceRef<IMedia>>& media, qelmediatypes::TimeDisplay,
                                            const InterfaceRef<IClipLoggingInfo>& loggingInfo) {
    auto first = media.empty() ? nullptr : model::ImplOf<model::MediaImpl>(media.front());
    // Needs both an offline media at the front of the list and logging info; further entries in
    // the list are not read.
    if (!first || !first->offline || loggingInfo.IsEmpty()) return {};
    const auto& info = *first->offline;

    auto clip = MakeObject<model::MasterClipImpl>();
    clip->logging = model::ClipLogging{loggingInfo->GetClipName(), loggingInfo->GetDescription(),
                                       loggingInfo->GetMediaKind(), loggingInfo->GetTimeBase()};
    // The logged name comes first, then the name in the offline description, then the path.
    clip->name = !clip->logging->name.empty() ? clip->logging->name : !info.name.empty() ? info.name : info.path;
    clip->content = MakeContent(clip->name, first, info.duration);
    if (!info.videoStreams.empty())
        clip->clips[kMediaType_Video] = MakeClip(clip->content, kMediaType_Video, info.duration, 0);
    for (size_t s = 0; s < info.audioStreams.size(); ++s) {
        // Stream 0 keeps the original media and content; each later stream gets a copy whose
        // audioStreamIndex picks its own layout.
        auto streamMedia = s == 0 ? first : CopyForStream(*first, s);
        // Without this the copy would have neither info nor description, and GetChannelLayout
        // could only go by the channel count.
        if (s != 0) streamMedia->offline = first->offline;
        auto content = s == 0 ? clip->content : MakeContent(clip->name, streamMedia, info.duration);
        auto c = MakeClip(content, kMediaType_Audio, info.duration, uint32_t(info.audioStreams[s].layout.size()));
        if (s == 0)
            clip->clips[kMediaType_Audio] = c;
        else
            clip->moreAudioClips.push_back(c);
    }
    return model::Ref<IMasterClip>(clip);
}

}  // namespace MasterClipFactory

namespace MasterClipUtils {

uint32_t GetContentType(const InterfaceRef<IMasterClip>& masterClip) {
    {
        // The switch overrides everything, even an empty reference; otherwise the result is 0
        // without a clip or content, 3 for a sequence and 1 for media.
        std::lock_guard lock(Controls().mutex);
        if (Controls().contentTypeTwo) return 2;
    }
    auto impl = model::ImplOf<model::MasterClipImpl>(masterClip);
    if (!impl || !impl->content) return 0;
    return impl->content->isSequence ? 3 : 1;
}

// The index follows ClipAt, so it runs over the audio clips of all the media in the master clip.
InterfaceRef<UnknownBase> GetAudioStream(const InterfaceRef<IMasterClip>& masterClip, size_t index) {
    auto impl = model::ImplOf<model::MasterClipImpl>(masterClip);
    auto clip = impl ? impl->ClipAt(kMediaType_Audio, index) : nullptr;
    if (!clip || !clip->content || !clip->content->media) return {};
    const auto& media = clip->content->media;
    // Info that is still pending gives no stream, the same answer as for media without info.
    if (!media->mediaInfo || media->mediaInfo->IsPending()) return {};
    return InterfaceRef<UnknownBase>::FromObject(media->GetStream(kMediaType_Audio));
}

UTF16String GetMediaFilePath(const InterfaceRef<IMasterClip>& masterClip) {
    auto impl = model::ImplOf<model::MasterClipImpl>(masterClip);
    // A clip made from a sequence has no file, so its path is empty.
    if (!impl || !impl->content || impl->content->isSequence || !impl->content->media) return {};
    return impl->content->media->GetPath();
}

}  // namespace MasterClipUtils

namespace ProjectItemUtils {

InterfaceRef<IMasterClip> GetMasterClip(const InterfaceRef<IProjectItem>& item) {
    auto impl = model::ImplOf<model::ProjectItemImpl>(item);
    return impl ? model::Ref<IMasterClip>(impl->GetMasterClipImpl()) : InterfaceRef<IMasterClip>();
}

InterfaceRef<IMedia> GetMedia(const InterfaceRef<IProjectItem>& item) {
    auto impl = model::ImplOf<model::ProjectItemImpl>(item);
    auto clip = impl ? impl->GetMasterClipImpl() : nullptr;
    if (!clip || !clip->content) return {};
    // Gives the media of the main content, which is the first media, not those made for further
    // audio streams.
    return model::Ref<IMedia>(clip->content->media);
}

}  // namespace ProjectItemUtils

namespace ProjectItemFactory {
InterfaceRef<IProjectItem> CreateClipProjectItem(const InterfaceRef<IMasterClip>& masterClip, bool) {
    // Must come before the call below, which reads the name through the reference.
    if (!masterClip) return {};
    return CreateClipProjectItem(masterClip->GetName(), masterClip);
}
}  // namespace ProjectItemFactory

namespace testing {
void SetContentTypeTwo(bool set) {
    std::lock_guard lock(Controls().mutex);
    Controls().contentTypeTwo = set;
}
void SetMediaBusy(const UTF16String& path, bool busy) {
    std::lock_guard lock(Controls().mutex);
    Controls().busy[path] = busy;
}
void FailNthFileMedia(int n) {
    std::lock_guard lock(Controls().mutex);
    // Counted from the calls so far: after 4 calls, n = 1 sets 5, the very next call.
    Controls().failAt = Controls().calls + n;
}
void SetOfflineMediaFails(bool fails) {
    std::lock_guard lock(Controls().mutex);
    Controls().offlineFails = fails;
}
void ResetMediaControls() {
    auto& c = Controls();
    std::lock_guard lock(c.mutex);
    c.offlineFails = false;
    c.contentTypeTwo = false;
    c.busy.clear();
    // failAt is a position in calls, so the two are reset together.
    c.failAt = 0;
    c.calls = 0;
}
}  // namespace testing

namespace model {

// Opens the file, makes its media and builds a master clip from the audio stream. Each step that
// fails returns null, and the project is not touched before all of them have passed.
std::shared_ptr<MasterClipImpl> CreateOpenedMediaMasterClip(const std::shared_ptr<ProjectImpl>& project,
                                                            const UTF16String& name, const UTF16String& path) {
    auto factory = InterfaceRef<ML::IMediaInfoFactory>::QueryFrom(ML::ImporterFactory::Create());
    if (!factory) return nullptr;
    InterfaceRef<IMediaInfo> info;
    MF::BinaryData privateData;
    std::map<UTF16String, UTF16String> options;
    bool changed = false;
    if (factory->CreateMediaInfo(path, {}, {}, {}, qelmediatypes::kPixelAspectRatio_Square, false, changed, info,
                                 privateData, options, false, false) < 0)
        return nullptr;
    InterfaceRef<IMedia> media;
    // Goes through the public factory, so the call counts for FailNthFileMedia and the media is
    // listed for GetMediaOf.
    if (MediaFactory::CreateFileMedia(info, privateData, options, {}, false, false, 0, 0, media) < 0) return nullptr;
    auto impl = ImplOf<MediaImpl>(media);
    auto audio = Query<IAudioStream>(media->GetStream(kMediaType_Audio));
    // The same stream as above, asked for a second interface: audio gives the channel layout,
    // timing the duration.
    auto timing = Query<IMediaStream>(media->GetStream(kMediaType_Audio));
    // Audio is required, so a file with video alone gives null.
    if (!impl || !audio || !timing) return nullptr;
    // Adopted only now, so a failed open leaves no media behind in the project. The project may be
    // null, and adoption is then skipped.
    if (project) project->AdoptMedia(impl);
    return CreateMediaMasterClip(project, name, impl, timing->GetDuration(), true, false,
                                 uint32_t(audio->GetChannelLayout().size()));
}

}  // namespace model
}  // namespace BE
