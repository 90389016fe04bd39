/*
 * Opens a media file, wraps its content in a one-clip sequence and keeps the description and the
 * render source that readers of its audio and video need. Initialize runs the open in order: media
 * info, checks, master clip, sequence, then the stored state and descriptions, and last a render
 * source built on a separate executor. Messages from the back end arrive meanwhile and update
 * progress, collect error texts and open the gate that holds back audio reads while the media is
 * pending. One mutex guards the media state, while the sequence and render source sit behind the
 * reader lock and a shared mutex, taken in that order. The exported class at the end only forwards
 * to the implementation.
 */
#include <tbs/ImporterHostReader.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "ar/AudioSource.h"
#include "be/MediaFactory.h"
#include "be/MediaMessages.h"
#include "media/ImporterHostReaderImpl.h"
#include "media/ProjectFileMediaInfo.h"
#include "mf/AudioUtils.h"
#include "mf/Source.h"
#include "ml/MediaLayer.h"
#include "ml/ImporterFactory.h"
#include "ml/ImporterMessages.h"
#include "qelcore/FileSupport.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Errors.h"
#include "qelcore/FileQueries.h"
#include "qelcore/Localizer.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/StringTools.h"
#include "qelcore/Threads.h"
#include "qelmediatypes/VideoDescriptions.h"
#include "tethra/TethraMediaInfo.h"

namespace tbs {
namespace {

using qelcore::classref::Query;
namespace codes = qelcore::codes;

// A rate is the length of one frame in ticks, with 254016000000 ticks to the second: divided by
// 8475667200 that gives 29.97, and divided by 5292000 it gives 48000.
constexpr qelmediatypes::FrameRate kDefaultVideoRate{8475667200};  // 29.97 frames per second
constexpr qelmediatypes::FrameRate kDefaultAudioRate{5292000};     // 48000 Hz
// 43200 seconds of 254016000000 ticks. Initialize compares for exactly this length when it looks
// for still images.
constexpr qelmediatypes::TickTime kStillImageDuration{10973491200000000LL};  // twelve hours
constexpr int32_t kTimeDisplayForMasterClips = 109;
constexpr int32_t kConformedSampleType = 6;

// Built once on first use, so adding and removing the listener name the same station.
const qelcore::utility::ImmutableString& ConformedAudioStation() {
    static const qelcore::utility::ImmutableString station(ML::kConformedAudioStation);
    return station;
}

const qelcore::utility::ImmutableString& SDKEventStation() {
    static const qelcore::utility::ImmutableString station(ML::kSDKEventStation);
    return station;
}

// Codes without a case give 0. The one caller passes kConformedSampleType, so 6 becomes 40.
int32_t SampleTypeOf(int32_t code) {
    switch (code) {
    case 2: return 10;
    case 3: return 20;
    case 4: return 30;
    case 6: return 40;
    default: return 0;
    }
}

// Decides, together with the thread and the quiet flag, whether Initialize opens the file behind a
// progress dialog.
bool IsProjectFile(const UTF16String& path) {
    return ML::ImportableFileTypeUtils::IsKeldranProject(path) || ML::ImportableFileTypeUtils::IsVexmoorProject(path, false) ||
           ML::ImportableFileTypeUtils::IsMarionyxProject(path);
}

/// "'avc1'": the code's characters from its most significant byte.
UTF16String FourCCText(uint32_t fourCC) {
    UTF16String chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // 0x61766331 gives the bytes 61, 76, 63, 31 and so "avc1". Control bytes, zero included,
        // become spaces and bytes above 0x7F become question marks, so four characters always come
        // out.
        const uint8_t b = uint8_t(fourCC >> shift);
        chars += b < 0x20 ? u' ' : b > 0x7F ? u'?' : char16_t(b);
    }
    return qelcore::config::LocalizeAndReplace("$$$/TbBackEnd/ImporterHostReader/CodecFourCCTemplate='@0'", chars);
}

/// The only item of the only clip track of the sequence's video group, or empty.
InterfaceRef<BE::ITrackItem> OnlyVideoTrackItem(const InterfaceRef<BE::ISequence>& sequence) {
    auto group = sequence ? sequence->GetTrackGroup(MF::kMediaType_Video) : InterfaceRef<BE::ITrackGroup>();
    // More than one track or item also gives an empty result, which DescribeVideo treats as an
    // error.
    if (!group || group->GetTrackCount() != 1) return {};
    auto clipTrack = Query<BE::IClipTrack>(group->GetTrack(0));
    if (!clipTrack) return {};
    auto items = clipTrack->GetTrackItems();
    return items.size() == 1 ? items.front() : InterfaceRef<BE::ITrackItem>();
}

/// Whether `path` ends with `tail` at a component boundary: the file name alone matches,
/// "b.wav" never matches ".../ab.wav". An empty tail matches every path.
bool EndsWithPathOf(const UTF16String& path, const UTF16String& tail) {
    if (tail.empty()) return true;
    if (tail.size() > path.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) return false;
    auto isSeparator = [](char16_t c) { return c == u'/' || c == u'\\'; };
    // Equal lengths are tested first, because the last index would otherwise run below zero. For
    // "/m/ab.wav" the tail "b.wav" looks at index 9 - 5 - 1 = 3, an "a", and fails; "ab.wav" looks
    // at index 2, a slash, and matches.
    return tail.size() == path.size() || isSeparator(tail.front()) || isSeparator(path[path.size() - tail.size() - 1]);
}

}  // namespace

// ---- Messages of one open -----------------------------------------------------------------

void OpenMessages::BeginOpen() {
    // Messages can be offered from another thread than the one opening the file, hence the mutex
    // in every method. Starting an open does not empty the list; Initialize calls Clear before it.
    std::lock_guard lock(mutex_);
    opening_ = true;
}

void OpenMessages::EndOpen() {
    std::lock_guard lock(mutex_);
    opening_ = false;
}

void OpenMessages::Offer(const UTF16String& text) {
    std::lock_guard lock(mutex_);
    // Texts that arrive outside an open, or once the list is full, are dropped, so the earliest
    // ones are kept.
    if (!opening_ || messages_.size() >= kMaxMessages) return;
    messages_.push_back(text);
}

std::list<UTF16String> OpenMessages::Get() const {
    std::lock_guard lock(mutex_);
    // Answers a copy, made while the lock is held, so the caller can walk it while further texts
    // arrive.
    return messages_;
}

void OpenMessages::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

// Opens the file on the calling thread. A path that is empty or does not exist gives a code before
// the factory is asked, while a factory that cannot be created throws.
int32_t CreateMediaInfoDirect(OpenMessages& messages, bool quiet, const UTF16String& path,
                              InterfaceRef<BE::IMediaInfo>& mediaInfo, MF::BinaryData& privateData,
                              std::map<UTF16String, UTF16String>& options) {
    if (path.empty() || !qelcore::utility::FileUtils::FileOrDirExists(path)) return codes::kGeneral_0004;
    auto factory = InterfaceRef<ML::IMediaInfoFactory>::QueryFrom(
        qelcore::classref::CreateClassInstanceRef(ML::kImporterFactoryClassID));
    if (!factory) qelcore::config::DoThrowNullPtrException("ML::IMediaInfoFactory");
    bool changed = false;
    // Error texts are collected only between these two calls, which keeps events from other
    // activity before and after out of this open's list.
    messages.BeginOpen();
    const int32_t code = factory->CreateMediaInfo(path, kDefaultVideoRate, kDefaultAudioRate, {0, 0, 720, 480},
                                                  qelmediatypes::kPixelAspectRatio_DVNTSC, false, changed, mediaInfo,
                                                  privateData, options, !quiet, false);
    messages.EndOpen();
    return code;
}

// ---- The reader -------------------------------------------------------------------------

ImporterHostReader::Impl::Impl() {
    // All five low bits are set when the debug flag is on, none otherwise.
    cachingFlags_ = qelcore::debug::GetDebugFlag("TbStrandelSupport.CachingEnabled", false) ? 31 : 0;
    // These two listeners last as long as the object, so messages can come in before Initialize
    // has run; the path is still empty then. The listener on the media's own station is added by
    // InitializeMedia.
    qelcore::messaging::AddRawListener(ConformedAudioStation(), this);
    qelcore::messaging::AddRawListener(SDKEventStation(), this);
}

ImporterHostReader::Impl::~Impl() {
    // No ResetVideoSource may run against a reader that is going.
    if (cutlistExecutor_) cutlistExecutor_->Stop();
    // Listeners go before the state they touch is closed. Close also opens the gate, so an audio
    // read waiting there can return before the members are destroyed.
    qelcore::messaging::RemoveRawListener(ConformedAudioStation(), this);
    qelcore::messaging::RemoveRawListener(SDKEventStation(), this);
    Close();
    EndVideoReads();
}

// Sorts messages by ID, and each static_cast relies on the ID test just before it.
void ImporterHostReader::Impl::HandleMessage(const qelcore::messaging::Message& message) {
    const auto id = message.GetMessageID();
    if (id == qelcore::messaging::MessageID<BE::MediaUnderlyingMediaInfoChangedMessage>()) {
        OnMediaInfoChanged();
    } else if (id == qelcore::messaging::MessageID<ML::IndexingProgress>()) {
        const auto& progress = static_cast<const ML::IndexingProgress&>(message);
        // InitializeMedia writes the path under the same mutex. The station reports on other files
        // too, so progress counts only when its path fits the end of this one.
        std::lock_guard lock(stateMutex_);
        if (EndsWithPathOf(path_, progress.path)) progress_.store(progress.progress);
    } else if (id == qelcore::messaging::MessageID<ML::SDKErrors::SDKEventReceived>()) {
        const auto& event = static_cast<const ML::SDKErrors::SDKEventReceived&>(message);
        // The second text is the one used, so an event with fewer than two is ignored.
        if ((event.flags & ML::SDKErrors::kSDKEventFlag_Error) != 0 && event.texts.size() >= 2)
            messages_->Offer(event.texts[1]);
    }
}

// Opens the file and fills the reader. A failure to open leaves by an early return; after that,
// `code` carries the state and each later step runs only while it is not negative. On success
// `privateData` is replaced, on failure the caller's value stays.
bool ImporterHostReader::Impl::Initialize(const UTF16String& path, bool quiet, UTF16String& privateData, int& errorCode,
                                          UTF16String& errorText, std::list<UTF16String>& messages) {
    errorCode = 0;
    errorText.clear();
    messages_->Clear();

    MF::BinaryData binary;
    // Private data that cannot be decoded is not an error; the file is then opened as if none had
    // been given.
    if (!privateData.empty()) {
        std::vector<uint8_t> bytes;
        if (qelcore::utility::DecodeBinaryDataFromUTF8String(qelcore::string::UTF16to8(privateData), bytes) && !bytes.empty())
            binary = std::move(bytes);
    }

    InterfaceRef<BE::IMediaInfo> mediaInfo;
    int32_t code = 0;
    // The dialog needs the main thread and a caller that wants to be disturbed; other opens run
    // directly, with an option map that is thrown away.
    if (qelcore::threads::CurrentThreadIsMainThread() && !quiet && IsProjectFile(path)) {
        code = CreateMediaInfoBehindProgressDialog(messages_, quiet, path, binary, mediaInfo);
    } else {
        std::map<UTF16String, UTF16String> scratch;
        code = CreateMediaInfoDirect(*messages_, quiet, path, mediaInfo, binary, scratch);
    }

    if (code < 0) {
        errorCode = code;
        auto gathered = messages_->Get();
        // One collected message becomes the error text itself; with none or several, the list is
        // handed over and the error text stays empty.
        if (gathered.size() == 1)
            errorText = gathered.front();
        else
            messages = std::move(gathered);
        return false;
    }

    if (auto linked = Query<TethraMedia::ITethraMediaInfo>(mediaInfo)) linked->SetFlag(true);
    if (!mediaInfo) qelcore::config::DoThrowNullPtrException("BE::IMediaInfo");

    std::vector<qelmediatypes::PixelFormat> pixelFormats;
    // Only the first video stream is asked for its pixel formats, and DescribeVideo later uses the
    // first of them. A video stream that is no video source fails the open.
    const size_t videoStreams = mediaInfo->GetStreamCount(BE::kMediaType_Video);
    if (videoStreams >= 1) {
        auto source = Query<BE::IVideoSource>(mediaInfo->GetStream(BE::kMediaType_Video, 0));
        if (!source)
            code = codes::kImporter_0082;
        else
            source->GetPixelFormats(pixelFormats);
    }

    // A still image is recognised by three signs together: no audio, a length of exactly twelve
    // hours, and still mode 1. A real twelve-hour video fails the last test and passes.
    if (code >= 0 && videoStreams >= 1 && mediaInfo->GetStreamCount(BE::kMediaType_Audio) == 0) {
        auto source = Query<MF::ISource>(mediaInfo->GetStream(BE::kMediaType_Video, 0));
        if (source && source->GetDuration() == kStillImageDuration && source->GetStillMode() == 1) {
            errorText = qelcore::config::Localizer::Get(
                "$$$/TbStrandelSupport/ImporterHostReader/StillImageError=Still Images are not supported.");
            code = codes::kImporter_0082;
        }
    }

    InterfaceRef<BE::IMasterClip> masterClip;
    if (code >= 0) {
        // Every media of the file must exist: a master clip of some of them would be wrong.
        std::vector<InterfaceRef<BE::IMedia>> media;
        bool mediaFailed = false;
        for (size_t i = 0; i < mediaInfo->GetMediaCount(); ++i) {
            InterfaceRef<BE::IMedia> one;
            if (BE::MediaFactory::CreateFileMedia(mediaInfo, binary, {}, kDefaultVideoRate, false, false, -1, i, one) < 0 ||
                !one) {
                mediaFailed = true;
                break;
            }
            media.push_back(std::move(one));
        }
        if (!mediaFailed)
            masterClip = BE::MasterClipFactory::CreateMasterClip(media, qelmediatypes::TimeDisplay(kTimeDisplayForMasterClips));
        code = masterClip ? 0 : codes::kGeneralFailure;
    }

    InterfaceRef<BE::ISequence> sequence;
    if (code >= 0 && masterClip) {
        const int result = BuildCutlist(masterClip, sequence);
        if (result < 0) code = result;
    }

    if (code >= 0) {
        const bool ready = InitializeMedia(path, mediaInfo, masterClip, sequence, pixelFormats, errorText);
        // The first render source is built on the executor, so GetVideoSource can answer empty for
        // a while after a successful open. It must be posted after InitializeMedia, which creates
        // the executor and stores the sequence.
        if (ready) cutlistExecutor_->Post([this] { ResetVideoSource(); });
        code = ready ? 0 : codes::kGeneralFailure;
    }

    if (code >= 0) {
        // Stays empty when there is nothing to store, so a successful open also clears old private
        // data.
        UTF16String encoded;
        std::string text;
        if (!binary.empty() && qelcore::utility::EncodeBinaryDataToUTF8String(binary, text) && !text.empty())
            encoded = qelcore::string::UTF8to16(text);
        privateData = std::move(encoded);
    }

    errorCode = code;
    // Later failures hand over the collected messages as a list even when there is just one,
    // unlike the early return above.
    messages = messages_->Get();
    return code >= 0;
}

// Stores what the open produced, sets the gate and fills the description. The result is false for
// a file with neither audio nor video streams.
bool ImporterHostReader::Impl::InitializeMedia(const UTF16String& path, const InterfaceRef<BE::IMediaInfo>& mediaInfo,
                                               const InterfaceRef<BE::IMasterClip>& masterClip,
                                               const InterfaceRef<BE::ISequence>& sequence,
                                               const std::vector<qelmediatypes::PixelFormat>& pixelFormats,
                                               UTF16String&) {
    if (!mediaInfo || !sequence) return false;
    // A second open must not leave a ResetVideoSource of the first one running while the state is
    // replaced.
    if (cutlistExecutor_) cutlistExecutor_->Stop();
    cutlistExecutor_ = qelcore::threads::CreateAsyncThreadedExecutor("TbStrandelSupport::CutlistCreatorExecutor", 1, 3);

    auto clipItem = BE::ProjectItemFactory::CreateClipProjectItem(masterClip, true);
    {
        std::lock_guard lock(stateMutex_);
        path_ = path;
        mediaInfo_ = mediaInfo;
        clipItem_ = clipItem;
    }
    {
        // The reader lock comes before the source mutex, here and wherever both are taken in this
        // file; the reverse order could deadlock. The guard can fail to get its lock, and the
        // sequence then stays as it was.
        qelcore::threads::RecursiveMutexGuard guard(readerLock_);
        std::unique_lock source(sourceMutex_);
        if (guard) sequence_ = sequence;
    }

    if (auto media = BE::ProjectItemUtils::GetMedia(clipItem)) {
        if (auto notification = Query<BE::INotification>(media)) {
            std::lock_guard lock(stateMutex_);
            mediaStation_ = notification->GetStation();
            // Records only that a listener is due; it is added at the end of this method, and
            // StopListeningToMedia uses the flag to know whether to remove it.
            listeningToMedia_ = true;
        }
    }
    // While the media is pending the gate stays closed, until OnMediaInfoChanged or CloseAudio
    // opens it.
    if (mediaInfo->IsPending())
        gate_->Close();
    else
        gate_->Open();
    DescribeMedia(path, mediaInfo);
    DescribeAudio(mediaInfo, sequence);
    DescribeVideo(mediaInfo, sequence, pixelFormats);
    // Last: the message thread reads the description from here on.
    if (listeningToMedia_) qelcore::messaging::AddRawListener(mediaStation_, this);
    return hasAudio || hasVideo;
}

void ImporterHostReader::Impl::DescribeMedia(const UTF16String& path, const InterfaceRef<BE::IMediaInfo>& mediaInfo) {
    title = mediaInfo->GetTitle();
    if (Query<TethraMedia::ITethraMediaInfo>(mediaInfo)) {
        // Only linked media is renamed. If the title is "Comp 1/shot" and the file's own title
        // "shot", the match is at 6, and the result is the file name, " / " and "Comp 1". A match
        // at 0 leaves nothing in front, and the title stays.
        const UTF16String needle = u"/" + qelcore::filesupport::File(path).GetTitle();
        const size_t p = title.rfind(needle);
        if (p != UTF16String::npos) {
            const UTF16String head = qelcore::string::TruncateStringToNumChars(title, p, false);
            if (!head.empty())
                title = qelcore::config::LocalizeAndReplace(
                    "$$$/TbStrandelSupport/ImporterHost/ImporterHostReader/NameSeperatorStr=@0 / @1", qelcore::filesupport::File(path).GetName(), head);
        }
    }
    formatName = mediaInfo->GetFormatName();
}

void ImporterHostReader::Impl::DescribeAudio(const InterfaceRef<BE::IMediaInfo>& mediaInfo,
                                             const InterfaceRef<BE::ISequence>& sequence) {
    const size_t streams = mediaInfo->GetStreamCount(BE::kMediaType_Audio);
    if (streams < 1) return;
    // Set before the track group is looked up, so a file with audio streams counts as having audio
    // even if nothing more can be described.
    hasAudio = true;
    auto group = Query<BE::IAudioTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Audio));
    if (!group) return;
    // These values come from the built sequence, so the channel layout covers all audio clips and
    // not just the first stream.
    audioDuration = group->GetDuration();
    audioFrameRate = group->GetFrameRate();
    audioFormat.SetChannelLayout(group->GetChannelLayout());
    // A rate of 0 (or unset) has no sample rate; never divide by it.
    const int64_t ticks = audioFrameRate.GetTicks();
    // 254016000000 / 5292000 gives 48000; fractions are cut off.
    audioFormat.SetSampleRate(audioFrameRate.IsUnset() || ticks <= 0
                                  ? 0
                                  : int32_t(double(qelmediatypes::TickTime::kTicksPerSecond) / double(ticks)));
    // The format always names the conformed sample type; the file's own type appears only in the
    // description text below.
    audioFormat.SetSampleType(SampleTypeOf(kConformedSampleType));

    auto source = Query<AR::IAudioSource>(mediaInfo->GetStream(BE::kMediaType_Audio, 0));
    if (!source) return;
    formatDescription = MF::AudioUtils::CreateAudioSampleTypeString(source->GetSampleType());
    // If either part is empty, the description stays the bare sample type.
    if (formatName.empty() || formatDescription.empty()) return;
    if (streams < 2) {
        formatDescription =
            qelcore::config::LocalizeAndReplace("$$$/tbe/ImporterHostReader/AudioFormatTemplate=@0: @1", formatName, formatDescription);
    } else {
        // 24 characters hold the 20 digits of the largest 64-bit count and the end mark.
        char count[24];
        std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(streams));
        formatDescription = qelcore::config::LocalizeAndReplace(
            "$$$/tbe/ImporterHostReader/AudioFormatTemplateStreams=@0: @1 (@2 Streams)", formatName, formatDescription,
            qelcore::string::AsciiToUTF16(count));
    }
}

void ImporterHostReader::Impl::DescribeVideo(const InterfaceRef<BE::IMediaInfo>& mediaInfo,
                                             const InterfaceRef<BE::ISequence>& sequence,
                                             const std::vector<qelmediatypes::PixelFormat>& pixelFormats) {
    if (mediaInfo->GetStreamCount(BE::kMediaType_Video) < 1) return;
    hasVideo = true;
    auto group = Query<BE::IVideoTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Video));
    if (!group) return;
    videoFrameRate = group->GetFrameRate();
    auto item = OnlyVideoTrackItem(sequence);
    if (!item) qelcore::config::DoThrowNullPtrException("BE::ITrackItem");
    // The length comes from the item, not from the group, whose time range
    // CreateRenderableCutlistSource stretches to 100 hours on either side.
    videoDuration = item->GetEnd() - item->GetStart();
    videoFrameFormat.pixelAspectRatio = group->GetPixelAspectRatio();
    videoFrameFormat.frameRect = group->GetFrameRect();
    videoFrameFormat.fieldType = group->GetFieldType();
    videoFrameFormat.workingSpace = group->GetWorkingSpace();
    videoFrameFormat.pixelFormat = pixelFormats.empty() ? qelmediatypes::kPixelFormat_Any : pixelFormats.front();

    auto source = Query<BE::IVideoSource>(mediaInfo->GetStream(BE::kMediaType_Video, 0));
    if (!source) return;
    UTF16String codec = source->GetCodecDescription();
    // A codec without a description is shown by its four-character code, and without that by the
    // format name.
    if (codec.empty()) codec = source->GetFourCC() == 0 ? formatName : FourCCText(source->GetFourCC());
    videoFormatDescription = qelcore::config::LocalizeAndReplace(
        "$$$/TbBackEnd/ImporterHostReader/VideoFormatDescriptionTemplate=@0 @1, @2", codec,
        qelmediatypes::VideoFrameSizeDescription(videoFrameFormat.frameRect, videoFrameFormat.pixelAspectRatio),
        qelmediatypes::PixelFormatDescription(videoFrameFormat.pixelFormat));
}

// The reference is copied under the mutex and asked outside it. Before any open there is no media
// info, and the gate is polled with a deadline of now, so the call does not wait. `progress` may
// be null and is written only while pending.
bool ImporterHostReader::Impl::IsMediaPending(float* progress) const {
    InterfaceRef<BE::IMediaInfo> info;
    {
        std::lock_guard lock(stateMutex_);
        info = mediaInfo_;
    }
    const bool pending = info ? info->IsPending() : !gate_->PassThroughUntil(std::chrono::steady_clock::now());
    if (pending && progress) *progress = progress_.load();
    return pending;
}

// Opens the gate once audio reads have nothing left to wait for: no media at all, finished media
// without audio, or finished media whose first audio stream is a usable source. Otherwise the gate
// stays as it is and a later message tries again.
void ImporterHostReader::Impl::OnMediaInfoChanged() {
    InterfaceRef<BE::IMediaInfo> info;
    InterfaceRef<BE::IProjectItem> clipItem;
    {
        std::lock_guard lock(stateMutex_);
        info = mediaInfo_;
        clipItem = clipItem_;
    }
    auto masterClip = BE::ProjectItemUtils::GetMasterClip(clipItem);
    if (!info || !masterClip) {
        gate_->Open();
    } else if (!info->IsPending()) {
        if (!hasAudio) {
            gate_->Open();
        } else {
            auto stream = InterfaceRef<BE::IMediaStream>::QueryFrom(BE::MasterClipUtils::GetAudioStream(masterClip, 0));
            if (stream && Query<AR::IAudioSource>(stream)) gate_->Open();
        }
    }
    // Emitted for every message, even while the media is still pending, and with no lock held
    // here, so a slot may call back into the reader.
    mediaChanged();
}

qelmediatypes::TickTime ImporterHostReader::Impl::GetEmbeddedTimecodeStartTime() const {
    std::lock_guard lock(stateMutex_);
    auto meta = Query<BE::IMediaMetaData>(mediaInfo_);
    // Media without metadata answers zero, the same as a timecode that starts at zero.
    return meta ? meta->GetEmbeddedTimecodeStart() : qelmediatypes::TickTime(0);
}

// The old source is released before the new one is made. If making it fails, or Close has already
// dropped the sequence, the source stays empty.
void ImporterHostReader::Impl::ResetVideoSource() {
    qelcore::threads::RecursiveMutexGuard guard(readerLock_);
    if (!guard) return;
    std::unique_lock source(sourceMutex_);
    videoSource_.Reset();
    if (sequence_) CreateRenderableCutlistSource(sequence_, videoSource_);
}

// Callers get their own reference, taken under the shared lock, so a source swapped out later does
// not vanish in the middle of their work.
InterfaceRef<ML::IRenderableSource> ImporterHostReader::Impl::GetVideoSource() {
    std::shared_lock source(sourceMutex_);
    return videoSource_;
}

InterfaceRef<BE::ISequence> ImporterHostReader::Impl::GetCutlistSequence() {
    std::shared_lock source(sourceMutex_);
    return sequence_;
}

InterfaceRef<BE::IProjectItem> ImporterHostReader::Impl::GetClipProjectItem() const {
    std::lock_guard lock(stateMutex_);
    return clipItem_;
}

void ImporterHostReader::Impl::CloseAudio() {
    // Requested before waiting for the mixer mutex, so that work holding it can be told to stop
    // first.
    if (abort_) abort_->RequestAbort();
    {
        std::lock_guard lock(mixerMutex_);
        mixer_.reset();
    }
    gate_->Open();  // a read waiting for the media returns
}

void ImporterHostReader::Impl::CloseVideo() {
    {
        qelcore::threads::RecursiveMutexGuard guard(readerLock_);
        std::unique_lock source(sourceMutex_);
        if (guard) videoSource_.Reset();
        // With the source gone, a request that copied it before sees a new generation and
        // answers a still instead of starting a render that nothing would cancel.
        EndVideoGeneration();
    }
    // Runs after both locks are released, so a read that needs one of them to finish is not
    // blocked.
    CancelPendingVideoReads();
}

void ImporterHostReader::Impl::StopListeningToMedia() {
    qelcore::utility::ImmutableString station;
    {
        std::lock_guard lock(stateMutex_);
        if (!listeningToMedia_) return;
        // Cleared under the mutex, so a second call returns early. The removal happens outside it
        // because HandleMessage takes the same mutex.
        listeningToMedia_ = false;
        station = mediaStation_;
    }
    qelcore::messaging::RemoveRawListener(station, this);
}

// Can be called repeatedly; the destructor calls it again after an explicit close. Media info,
// clip item and descriptions are kept, so their getters still answer afterwards.
bool ImporterHostReader::Impl::Close() {
    CloseAudio();
    CloseVideo();
    {
        qelcore::threads::RecursiveMutexGuard guard(readerLock_);
        std::unique_lock source(sourceMutex_);
        if (guard) sequence_.Reset();
    }
    StopListeningToMedia();
    return true;
}

// ---- Exported forwarding ------------------------------------------------------------------

ImporterHostReader::ImporterHostReader() : impl_(new Impl) {}
ImporterHostReader::~ImporterHostReader() { delete impl_; }

bool ImporterHostReader::Initialize(const UTF16String& path, bool quiet, UTF16String& privateData, int& errorCode,
                                    UTF16String& errorText, std::list<UTF16String>& messages) {
    return impl_->Initialize(path, quiet, privateData, errorCode, errorText, messages);
}
bool ImporterHostReader::IsMediaPending(float* progress) const { return impl_->IsMediaPending(progress); }
// The getters that answer references point into the implementation: they take no lock, die with
// the reader, and show new values after another Initialize.
const qelmediatypes::TickTime& ImporterHostReader::GetAudioDuration() const { return impl_->audioDuration; }
const qelmediatypes::FrameRate& ImporterHostReader::GetAudioFrameRate() const { return impl_->audioFrameRate; }
const qelmediatypes::AudioFormat& ImporterHostReader::GetAudioFormat() const { return impl_->audioFormat; }
const UTF16String& ImporterHostReader::GetTitle() const { return impl_->title; }
const UTF16String& ImporterHostReader::GetFormatName() const { return impl_->formatName; }
const UTF16String& ImporterHostReader::GetFormatDescription() const { return impl_->formatDescription; }
const qelmediatypes::TickTime& ImporterHostReader::GetVideoDuration() const { return impl_->videoDuration; }
const qelmediatypes::FrameRate& ImporterHostReader::GetVideoFrameRate() const { return impl_->videoFrameRate; }
const qelmediatypes::PixelFormat& ImporterHostReader::GetVideoPixelFormat() const {
    return impl_->videoFrameFormat.pixelFormat;
}
// Right and bottom edges serve as width and height: a rect of {0, 0, 720, 480} gives 720 by 480.
int ImporterHostReader::GetVideoWidth() const { return impl_->videoFrameFormat.frameRect.right; }
int ImporterHostReader::GetVideoHeight() const { return impl_->videoFrameFormat.frameRect.bottom; }
const qelmediatypes::PixelAspectRatio& ImporterHostReader::GetVideoPixelAspectRatio() const {
    return impl_->videoFrameFormat.pixelAspectRatio;
}
qelmediatypes::FieldType ImporterHostReader::GetFieldType() const {
    return static_cast<qelmediatypes::FieldType>(impl_->videoFrameFormat.fieldType);
}
const UTF16String& ImporterHostReader::GetVideoFormatDescription() const { return impl_->videoFormatDescription; }
qelmediatypes::TickTime ImporterHostReader::GetEmbeddedTimecodeStartTime() const { return impl_->GetEmbeddedTimecodeStartTime(); }
boost::signals2::signal<void()>& ImporterHostReader::GetMediaChangedSignal() { return impl_->mediaChanged; }
bool ImporterHostReader::Close() { return impl_->Close(); }
void ImporterHostReader::CloseAudio() { impl_->CloseAudio(); }
void ImporterHostReader::CloseVideo() { impl_->CloseVideo(); }

}  // namespace tbs
