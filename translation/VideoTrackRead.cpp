/*
 * Fills the session's file entry and clip 0 of video track 0 from the video of a sequence.
 * ReadVideoTracks counts the clips and picks the path: an ordinary project links the whole
 * sequence through its project file, while a prepared project has its lone clip translated. Both
 * paths take their file index from GetSessionFileIndex, whose map lives in the context, and both
 * deal with the file entry before they touch the clip.
 */
#include "translation/VideoTrackRead.h"

#include <cstring>

#include "frame/StaticConstants.h"
#include "ml/MediaLayer.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/FileSupport.h"
#include "translation/BackendAccess.h"
#include "translation/ClipRead.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

UTF16String LinkedMediaTypeText() {
    // Converted on the first call and kept for later ones.
    static const UTF16String text = qelcore::string::UTF8to16(constants::kLinkedMediaTypeID.AsString());
    return text;
}

/// The session's video clip 0, or null.
tbsdk::InterfacePtr<tbses::IEditVideoClip> FirstVideoClip(tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    tbsdk::InterfacePtr<tbses::IEditVideoTrack> track(session->GetVideoTrack(0));
    if (!track) return {};
    return tbsdk::InterfacePtr<tbses::IEditVideoClip>(track->GetClip(0));
}

}  // namespace

// Looks the path up in the context's map and adds it when absent. An empty map gives 1, and a map
// holding 1 and 4 gives 5, so gaps are not filled. Without a context the answer is false and index
// stays as the caller set it.
bool GetSessionFileIndex(const InterfaceRef<BE::ITrackItem>& item,
                         const boost::intrusive_ptr<ReadTranslationContext>& context, uint32_t& index) {
    if (!context) return false;
    UTF16String key = kLinkedVideoKey;
    if (!item.IsEmpty()) {
        // An item whose media cannot be had is looked up under the empty key, so such items share
        // one index and do not fall under the key of the whole sequence.
        key.clear();
        InterfaceRef<BE::IMedia> media;
        if (GetTrackItemMedia(item, media) && !media.IsEmpty()) key = media->GetPath();
    }
    auto& indices = context->mediaFileIndices;
    if (auto found = indices.find(key); found != indices.end()) {
        index = found->second;
        return false;
    }
    // Above every index held, so a path the audio side numbered keeps its file alone.
    uint32_t next = 1;
    // The map is keyed by path, so finding the highest index takes a full scan.
    for (const auto& [path, held] : indices)
        if (held >= next) next = held + 1;
    index = next;
    indices.emplace(std::move(key), index);
    return true;
}

bool EncodePrivateDataText(const std::vector<uint8_t>& bytes, UTF16String& text) {
    std::string encoded;
    if (!qelcore::utility::EncodeBinaryDataToUTF8String(bytes, encoded)) return false;
    text = qelcore::string::UTF8to16(encoded);
    return true;
}

int ReadVideoTracks(const InterfaceRef<BE::ISequence>& sequence,
                    const boost::intrusive_ptr<ReadTranslationContext>& context,
                    tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (sequence.IsEmpty() || !context || !session) return 1;
    const auto group = sequence->GetTrackGroup(BE::kMediaType_Video);
    if (group.IsEmpty()) return 0;

    size_t count = 0;
    InterfaceRef<BE::ITrackItem> single;
    InterfaceRef<BE::ITrack> singleTrack;
    // Counting stops at the second clip, as the exact number does not matter beyond that. A track
    // with one clip followed by a track with two gives a count of 3, and the clip remembered from
    // the first is dropped again. After the loop a count of 1 means that single and singleTrack
    // are both set.
    for (const auto& track : group->GetTracks()) {
        auto clipTrack = Query<BE::IClipTrack>(track);
        if (clipTrack.IsEmpty()) continue;
        const auto items = clipTrack->GetTrackItems();
        count += items.size();
        if (items.size() == 1) {
            single = items.front();
            singleTrack = track;
        }
        if (count > 1) {
            single = {};
            singleTrack = {};
            break;
        }
    }
    if (count == 0) return 0;
    // An ordinary project is linked as a whole even when it has just one clip.
    if (!IsZQTProject(context->project)) return ReadSequenceAsLinkedVideo(sequence, context, session);
    // A prepared project carries only a lone clip; with several it carries no video at all.
    if (single.IsEmpty()) return 0;
    return ReadSingleVideoClip(single, singleTrack->GetSwitch(), context, session);
}

int ReadSequenceAsLinkedVideo(const InterfaceRef<BE::ISequence>& sequence,
                              const boost::intrusive_ptr<ReadTranslationContext>& context,
                              tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (sequence.IsEmpty() || !context || !session) return 1;
    uint32_t index = 0;
    // The empty item selects the key of the whole sequence. The answer is ignored because the file
    // entry is written whether or not the index is new.
    GetSessionFileIndex({}, context, index);
    tbsdk::InterfacePtr<tbses::IEditFile> file(session->GetFile(index));
    if (!file) return 1;
    const UTF16String projectPath = context->project.IsEmpty() ? UTF16String() : context->project->GetPath();
    file->SetPath(projectPath.c_str());
    file->SetTypeId(LinkedMediaTypeText().c_str());
    // The identifier's UTF-16 units as bytes, as the importer of linked sequences reads them.
    const UTF16String guid = qelcore::string::UTF8to16(sequence->GetGuid().AsString());
    // Two bytes for each unit and no terminator: 36 characters give 72 bytes.
    std::vector<uint8_t> bytes(guid.size() * sizeof(char16_t));
    std::memcpy(bytes.data(), guid.data(), bytes.size());
    // A failed encoding leaves the private data unset and the translation goes on.
    if (UTF16String data; EncodePrivateDataText(bytes, data)) file->SetPrivateData(data.c_str());

    auto clip = FirstVideoClip(session);
    if (!clip) return 1;
    clip->SetFileIndex(index);
    return TranslateVideoClipSettings(sequence, context, clip);
}

int ReadSingleVideoClip(const InterfaceRef<BE::ITrackItem>& item, bool trackSwitch,
                        const boost::intrusive_ptr<ReadTranslationContext>& context,
                        tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (item.IsEmpty() || !context || !session) return 1;
    uint32_t index = 0;
    InterfaceRef<BE::IMedia> media;
    // The index lookup must stand first: it has to run for a known path too, while the media is
    // needed just for a new one.
    if (GetSessionFileIndex(item, context, index) && GetTrackItemMedia(item, media) && !media.IsEmpty()) {
        // Without a file entry the clip is still translated, unlike in the linked case, which
        // answers 1.
        if (tbsdk::InterfacePtr<tbses::IEditFile> file(session->GetFile(index)); file) {
            const UTF16String path = media->GetPath();
            file->SetPath(path.c_str());
            // A project used as media is marked as linked media and carries the private data of
            // its importer.
            if (ML::ImportableFileTypeUtils::IsKeldranProject(path)) {
                const MF::BinaryData privateData = media->GetImporterPrivateData();
                if (UTF16String data; EncodePrivateDataText(privateData, data))
                    file->SetPrivateData(data.c_str());
                file->SetTypeId(LinkedMediaTypeText().c_str());
                // The fallback replaces the path set above only when that file is gone and a
                // fallback is known.
                if (!qelcore::filesupport::File(path).Exists() && !context->fallbackProjectPath.empty())
                    file->SetPath(context->fallbackProjectPath.c_str());
            }
        }
    }
    auto clip = FirstVideoClip(session);
    if (!clip) return 1;
    const int result = TranslateVideoClipTrackItem(item, context, clip);
    // The switch is set whatever the translation answered, and after it, so the track's value is
    // the one that stays.
    clip->SetSwitch(trackSwitch);
    return result;
}

}  // namespace tbs::project
