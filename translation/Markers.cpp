/*
 * Carries sequence markers to and from the XMP packet in a session's metadata, with MarkerRecord
 * as the form between the two sides: a kind, a name, a comment and times in whole frames. Towards
 * the session, ReadSequenceMarkers turns back-end markers into records, merges them into the
 * packet held by the context and hands the result to both context and session. The other way,
 * CreateMarkersFromSessionXMP parses the session's packet, reads two lists of records and adds a
 * back-end marker for each record CreateBEMarker can map. The steps between share one parsed tree,
 * which has to be filled by ParseXMPPacket before a temporal document is opened on it.
 */
#include "translation/Markers.h"

#include <exception>
#include <limits>
#include <set>

#include "be/Markers.h"
#include "frame/StaticConstants.h"
#include "frame/TraceSite.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::UTF16String;
using qelcore::string::UTF16to8;
using qelcore::string::UTF8to16;
using qelmediatypes::TickTime;

namespace {

constexpr const char* kTraceCategory = "TbLog.XMP";
constexpr const char* kParseErrorText = "Error parsing XMP buffer:";
// The "@0" and "@1" in these texts are filled in the order of the values given to
// LocalizeAndReplace, so a reworded text must keep their meaning; texts without them are fetched
// with Localizer::Get.
constexpr const char* kUnmappedMarkerTypeKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningMarkerTypeMappingNotSupported=No mapping of Tembrel marker "
    "type @0 available.";
constexpr const char* kCharactersReplacedKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningMarkerCharactersReplaced=Marker names or comments held "
    "characters that the session's metadata cannot hold; they were replaced (markers affected: @0).";
constexpr const char* kPacketTooLargeKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningMarkerPacketTooLarge=The @0 markers of the sequence were "
    "not carried over: the session's metadata would grow past the @1 MiB that can be read back.";
constexpr const char* kFrameRateTooFineKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningMarkerFrameRateTooFine=Markers were not carried over: the "
    "frame rate is finer than the session's metadata can hold (at most @0 frames per second).";
constexpr const char* kMarkersNotCarriedKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningMarkersNotCarried=The markers of the sequence could not be "
    "carried over.";
constexpr const char* kMetadataNotReadKey =
    "$$$/KdProjNative/Translation/MarkerTranslation/WarningSequenceMetadataNotRead=The metadata of the sequence could "
    "not be read; its markers were not carried over.";

// The type is what a track is looked up by; the name counts only when the track has to be created.
struct TrackOfKind {
    const char* type;
    const char* name;
};

// The track a record of a kind goes to; CART records have none.
const TrackOfKind* TrackFor(int32_t kind) {
    // Static, so that the returned pointers stay valid after the call.
    static constexpr TrackOfKind kCue{"Cue", constants::kCuePointMarkers};
    static constexpr TrackOfKind kTrack{"Track", constants::kCDTrackMarkers};
    static constexpr TrackOfKind kInOut{"InOut", constants::kSubclipMarkers};
    switch (kind) {
        case kMarkerKind_Track: return &kTrack;
        case kMarkerKind_InOut: return &kInOut;
        case kMarkerKind_CART: return nullptr;
        // Agrees with MarkerTypeFromXMPName, where an unknown name is a cue too.
        default: return &kCue;
    }
}

// Whether a comma-separated type list names "Track" (empty parts skipped, nothing trimmed).
bool TypeListNamesTrack(const std::string& list) {
    size_t begin = 0;
    // The bound includes size(): a list that is empty or ends in a comma has a last empty part,
    // and find and compare both accept that position. After the last part begin is size() + 1,
    // which ends the loop.
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos) end = list.size();
        // For "Cue,,Track" the parts are [0,3), [4,4) and [5,10), and the last one matches.
        // "Tracks" or " Track" does not, because the whole part is compared.
        if (list.compare(begin, end - begin, "Track") == 0 && end - begin == 5) return true;
        begin = end + 1;
    }
    return false;
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Replaces each character XML 1.0 cannot carry (controls but tab, LF and CR, U+FFFE, U+FFFF,
// lone surrogates) with U+FFFD, so that one name cannot make the toolkit refuse the whole
// write, and a NUL cannot cut a text short. Answers whether anything was replaced.
bool ReplaceNonXMLCharacters(UTF16String& text) {
    bool replaced = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A valid pair is stepped over as a whole; tested one by one, both halves would count as
        // lone surrogates. D83D DE00 stays, while D83D followed by "a" becomes FFFD and "a".
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (control || c == 0xFFFE || c == 0xFFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // One unit replaces one unit, so the length and the loop index stay right.
            text[i] = kReplacementCharacter;
            replaced = true;
        }
    }
    return replaced;
}

UTF16String NumberText(int64_t value) { return qelcore::string::UTF8to16(std::to_string(value)); }

// Markers of the Cue track whose type list names "Track" read as Track markers, so the Track
// records replace them too; otherwise every round trip would add them once more.
void RemoveTrackMarkersFromCueTrack(XMPDocOpsTemporal& doc) {
    XMPTrack* cue = FindMarkerTrack(doc, "Cue");
    if (!cue) return;
    std::vector<qeltemporalxmp::XMPTemporalMetadataInfo> kept;
    for (const auto& [start, marker] : cue->GetMarkers()) {
        std::string types;
        // Field 7 holds the marker's type list. A marker without that field is kept.
        if (!marker.GetMarkerField(7, types) || !TypeListNamesTrack(types)) kept.push_back(marker);
    }
    // Nothing was dropped, so the track is left untouched rather than rebuilt.
    if (kept.size() == cue->GetMarkers().size()) return;
    cue->ClearMarkers();
    for (const auto& marker : kept) cue->AddMarker(marker);
}

// Puts the time on the frame grid first, so that the frame number is taken from a time that lies
// on a frame.
int64_t ToNearestFrame(TickTime time, TickTime frameDuration) {
    return time.AlignToNearestFrame(frameDuration).ToFrame64(frameDuration);
}

}  // namespace

MarkerRecord::MarkerRecord(const UTF16String& type) : MarkerRecord(UTF16to8(type)) {}
MarkerRecord::MarkerRecord(const std::string& utf8Type) : kind(MarkerTypeFromXMPName(utf8Type)) {}

// The match is exact and case-sensitive, so "track" gives a cue. Back-end type names come through
// here as well, by way of the MarkerRecord constructors, and a type unknown here is therefore
// stored as a cue.
int32_t MarkerTypeFromXMPName(const std::string& utf8Type) {
    if (utf8Type == "Track") return kMarkerKind_Track;
    if (utf8Type == "InOut") return kMarkerKind_InOut;
    if (utf8Type == "CART") return kMarkerKind_CART;
    return kMarkerKind_Cue;
}

UTF16String MarkersNotCarriedWarning() { return qelcore::config::Localizer::Get(kMarkersNotCarriedKey); }

bool FramesPerSecondFits(int64_t ticksPerFrame) {
    // Also keeps zero out of the division below.
    if (ticksPerFrame <= 0 || ticksPerFrame == TickTime::kUnsetTicks) return true;
    return static_cast<double>(TickTime::kTicksPerSecond) / static_cast<double>(ticksPerFrame) <=
           static_cast<double>(std::numeric_limits<int32_t>::max());
}

int32_t FramesPerSecondFromDuration(int64_t ticksPerFrame) {
    if (ticksPerFrame <= 0 || ticksPerFrame == TickTime::kUnsetTicks) return 0;
    // Must come before the cast: converting a double outside the range of int32 is undefined
    // behaviour.
    if (!FramesPerSecondFits(ticksPerFrame)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(static_cast<double>(TickTime::kTicksPerSecond) / static_cast<double>(ticksPerFrame));
}

TickTime FrameDurationFromRate(int32_t framesPerSecond) {
    // Keeps zero out of the division; callers get an unset duration instead.
    if (framesPerSecond <= 0) return TickTime::Unset();
    return TickTime(static_cast<int64_t>(static_cast<double>(TickTime::kTicksPerSecond) / framesPerSecond));
}

bool ParseXMPPacket(SXMPMeta& meta, const UTF16String& packet) {
    const std::string utf8 = qelcore::string::UTF16toStdString(packet);
    // Stands outside the try block, as does the conversion above, so an error raised by either
    // reaches the caller instead of being answered as false.
    meta = SXMPMeta();  // a fresh tree; the old one goes once nothing else holds it
    try {
        meta.ParseFromBuffer(utf8.data(), static_cast<uint32_t>(utf8.size()), 0);
        return true;
    } catch (const XMP_Error& e) {
        // The message may be null, and adding a null pointer to a std::string is undefined
        // behaviour.
        TBS_TRACE(5, kTraceCategory, std::string(kParseErrorText) + (e.GetErrMsg() ? e.GetErrMsg() : ""));
    } catch (const std::exception& e) {
        TBS_TRACE(5, kTraceCategory, std::string(kParseErrorText) + e.what());
    } catch (...) {
        TBS_TRACE(5, kTraceCategory, std::string("Error parsing XMP buffer."));
    }
    return false;
}

namespace {

std::string SerializeToUTF8(const SXMPMeta& meta) {
    std::string utf8;
    meta.SerializeToBuffer(&utf8, 0, 0, "", "", 0);
    return utf8;
}

}  // namespace

void SerializeXMPPacket(const SXMPMeta& meta, UTF16String& packet) { packet = UTF8to16(SerializeToUTF8(meta)); }

XMPTrack* FindMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type) {
    std::string trackType;
    // The result points into the document's own track list, so it must not be used after the
    // document is gone.
    for (auto it = doc.TrackListIteratorBegin(); it != doc.TrackListIteratorEnd(); ++it) {
        it->GetTrackType(trackType);
        if (trackType == type) return &*it;
    }
    return nullptr;
}

XMPTrack* FindOrCreateMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type, const std::string& name,
                                  int32_t framesPerSecond, bool clear) {
    if (XMPTrack* found = FindMarkerTrack(doc, type)) {
        if (clear) found->ClearMarkers();
        found->SetTrackType(type);
    } else {
        const XMPTrack track(name, type, framesPerSecond, 1);
        doc.AddTrack(name, track);
    }
    // Looked up again because the track built above is a local object that no longer exists here;
    // the caller needs the one in the document.
    return FindMarkerTrack(doc, type);
}

// Works on the tree in place and leaves serialising to the caller. With no records no marker track
// is touched, though the cart properties are still written.
void WriteMarkersToXMP(SXMPMeta& meta, const std::vector<MarkerRecord>& records, int32_t framesPerSecond) {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&meta, "", 0);
    const TickTime frame = FrameDurationFromRate(framesPerSecond);
    std::set<int32_t> kindsMet;
    for (const MarkerRecord& record : records) {
        const TrackOfKind* target = TrackFor(record.kind);
        if (!target) continue;
        // True for the first record of a kind only. With Cue, Track, Cue, the first record empties
        // the Cue track, the second empties the Track track, and the third is added beside the
        // first; clearing each time would leave just the last marker of a kind.
        const bool clear = !kindsMet.count(record.kind);
        if (clear && record.kind == kMarkerKind_Track) RemoveTrackMarkersFromCueTrack(doc);
        XMPTrack* track = FindOrCreateMarkerTrack(doc, target->type, target->name, framesPerSecond, clear);
        kindsMet.insert(record.kind);
        if (!track) continue;
        // Start and duration are turned into ticks with the same whole rate that is stored beside
        // them, as framesPerSecond over 1.
        const qeltemporalxmp::XMPTemporalMetadataInfo marker(
            UTF16to8(record.name), UTF16to8(record.comment), TickTime::FromFrames(record.start, frame),
            framesPerSecond, 1, TickTime::FromFrames(record.duration, frame), framesPerSecond, 1, target->type, "",
            "", "", {}, "", "", nullptr, {});
        track->AddMarker(marker);
    }
    // Gets the full list, because the loop above passed over the CART records.
    WriteCartProperties(meta, records);
    doc.TrackListChanged();
    doc.NoteChange("/metadata");
    doc.PrepareForSave("", 0);
}

void ReadMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type, int32_t framesPerSecond,
                     std::vector<MarkerRecord>& records) {
    const XMPTrack* track = FindMarkerTrack(doc, type);
    if (!track) return;
    const TickTime frame = FrameDurationFromRate(framesPerSecond);
    for (const auto& [start, marker] : track->GetMarkers()) {
        MarkerRecord record(type);
        std::string text;
        if (marker.GetMarkerField(1, text) && !text.empty()) record.name = UTF8to16(text);
        // Emptied before each field, so that the text of one field cannot be taken for that of the
        // next.
        text.clear();
        if (marker.GetMarkerField(2, text) && !text.empty()) record.comment = UTF8to16(text);
        // Only the Cue track needs this look at the type list: a marker listed as "Cue,Track"
        // there becomes a Track record, the counterpart of RemoveTrackMarkersFromCueTrack on
        // writing.
        if (record.kind == kMarkerKind_Cue) {
            text.clear();
            if (marker.GetMarkerField(7, text) && TypeListNamesTrack(text)) record.kind = kMarkerKind_Track;
        }
        record.start = ToNearestFrame(marker.GetStart(), frame);
        record.duration = ToNearestFrame(marker.GetDuration(), frame);
        records.push_back(std::move(record));
    }
}

void ReadTemporalMarkers(SXMPMeta& meta, std::vector<MarkerRecord>& records, int32_t framesPerSecond) {
    // Starts the list anew, whereas ReadInOutAndCartMarkers adds to what it is given.
    records.clear();
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&meta, "", 0);
    ReadMarkerTrack(doc, "Cue", framesPerSecond, records);
    ReadMarkerTrack(doc, "Track", framesPerSecond, records);
}

void ReadInOutAndCartMarkers(SXMPMeta& meta, std::vector<MarkerRecord>& records, int32_t framesPerSecond) {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&meta, "", 0);
    ReadMarkerTrack(doc, "InOut", framesPerSecond, records);
    ReadCartPostTimers(meta, records);
}

int CreateBEMarker(const InterfaceRef<BE::ISequence>& sequence, WriteTranslationContextPtr& context,
                   const MarkerRecord& record, TickTime frameDuration) {
    const TickTime start = TickTime::FromFrames(record.start, frameDuration);
    const TickTime duration = TickTime::FromFrames(record.duration, frameDuration);
    const char16_t* type = nullptr;
    switch (record.kind) {
        case kMarkerKind_Cue: type = u"Cue"; break;
        case kMarkerKind_Track: type = u"Track"; break;
        case kMarkerKind_InOut: type = u"InOut"; break;
        case kMarkerKind_CART:
            // The context may be null here, and the record is then passed over without a warning.
            // The answer 0 lets the caller go on with the records that follow.
            if (context) context->AddWarning(qelcore::config::LocalizeAndReplace(kUnmappedMarkerTypeKey, u"'CART'"));
            return 0;
        default: return 0;
    }
    const auto marker = BE::MarkerFactory::CreateMarker(record.name, start, duration, record.comment, type, {}, {}, {},
                                                        {}, {}, qelcore::utility::Guid());
    const auto owner = qelcore::classref::Query<BE::IMarkerOwner>(sequence);
    const auto executor = qelcore::classref::Query<BE::IExecutor>(sequence);
    const auto markers = owner->GetMarkers();  // an empty owner or collection raises the null-pointer error
    // The marker is added through an action run by the sequence's own executor, and a failure
    // there is what the caller sees.
    return ExecuteAction(markers->CreateAddMarkerAction(marker), executor);
}

int ReadSequenceMarkers(const InterfaceRef<BE::IMarkerOwner>& owner, ReadTranslationContextPtr& context,
                        tbsdk::InterfacePtr<tbses::IEditSession>& session) {
    if (!session || owner.IsEmpty() || !context) return 1;
    const auto collection = owner->GetMarkers();
    if (collection.IsEmpty()) return 1;
    std::vector<InterfaceRef<BE::IMarker>> markers;
    collection->GetMarkers(markers, {});
    // Not a failure, but the session's metadata is not set either.
    if (markers.empty()) return 0;

    // Tested before anything is converted or written, so this way out leaves the context's packet
    // and the session as they were.
    if (!FramesPerSecondFits(context->ticksPerFrame)) {
        context->AddWarning(qelcore::config::LocalizeAndReplace(
            kFrameRateTooFineKey, NumberText(std::numeric_limits<int32_t>::max())));
        return 1;
    }

    const TickTime frame(context->ticksPerFrame);
    std::vector<MarkerRecord> records;
    int64_t replacedIn = 0;
    for (const auto& marker : markers) {
        if (marker.IsEmpty()) continue;
        MarkerRecord record(marker->GetType());
        record.name = marker->GetName();
        record.comment = marker->GetComment();
        record.start = marker->GetStart().ToFrame64(frame);
        record.duration = marker->GetDuration().ToFrame64(frame);
        // Done as a statement of its own: as the left side of the "||" below, a replaced name
        // would keep the comment from being checked. A marker with both texts replaced counts
        // once.
        const bool nameReplaced = ReplaceNonXMLCharacters(record.name);
        if (ReplaceNonXMLCharacters(record.comment) || nameReplaced) ++replacedIn;
        records.push_back(std::move(record));
    }

    // The session keeps the whole packet: it is replaced only by one that parsed, with every
    // property the markers do not touch carried over.
    SXMPMeta meta;
    if (!ParseXMPPacket(meta, context->sessionMetadata)) {
        context->AddWarning(qelcore::config::Localizer::Get(kMetadataNotReadKey));
        return 1;
    }
    WriteMarkersToXMP(meta, records, FramesPerSecondFromDuration(context->ticksPerFrame));
    // Measured as UTF-8, the form in which ParseXMPPacket hands a packet to the parser; the UTF-16
    // length would be a different number.
    const std::string utf8 = SerializeToUTF8(meta);
    // What the session is handed must parse again; a larger packet would lose every marker
    // and the rest of the session's metadata on the next read.
    if (utf8.size() > xmp::kMaxPacketSize) {
        // The shift by 20 turns bytes into MiB, so 1048576 bytes would read as 1.
        context->AddWarning(qelcore::config::LocalizeAndReplace(
            kPacketTooLargeKey, NumberText(static_cast<int64_t>(records.size())),
            NumberText(static_cast<int64_t>(xmp::kMaxPacketSize >> 20))));
        return 1;
    }
    // Raised only now, when the markers are sure to be handed over; on the ways out above it would
    // speak of markers that were not carried.
    if (replacedIn > 0)
        context->AddWarning(qelcore::config::LocalizeAndReplace(kCharactersReplacedKey, NumberText(replacedIn)));
    // The context is set first, because the session is given a pointer into its string. Both then
    // hold the same packet, and a later step that starts from the context builds on these markers.
    context->sessionMetadata = UTF8to16(utf8);
    session->SetMetadata(context->sessionMetadata.c_str());
    return 0;
}

int CreateMarkersFromSessionXMP(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                                WriteTranslationContextPtr& context, const InterfaceRef<BE::ISequence>& sequence) {
    if (!session || sequence.IsEmpty()) return 1;
    // The rate is unsigned and is cast to int32 below, so a larger one has to be turned away
    // first. The answer is 0: the markers are given up with a warning, not reported as a failure.
    if (session->GetSampleRate() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        if (context)
            context->AddWarning(qelcore::config::LocalizeAndReplace(
                kFrameRateTooFineKey, NumberText(std::numeric_limits<int32_t>::max())));
        return 0;
    }
    // Marker frames are the session's samples here: at 48000, a record that starts at frame 96000
    // starts at 2 seconds.
    const auto framesPerSecond = static_cast<int32_t>(session->GetSampleRate());
    const TickTime frame = FrameDurationFromRate(framesPerSecond);

    SXMPMeta meta;
    // The answer is not looked at: the readers run on whatever tree results, and if they find no
    // records, nothing is added and the answer is 0.
    ParseXMPPacket(meta, ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(session->GetMetadata())));
    std::vector<MarkerRecord> first;
    std::vector<MarkerRecord> second;
    ReadTemporalMarkers(meta, first, static_cast<int32_t>(session->GetSampleRate()));
    ReadInOutAndCartMarkers(meta, second, static_cast<int32_t>(session->GetSampleRate()));

    // The first failure is the answer; a failure stops only the rest of its own list.
    int answer = 0;
    for (const auto* list : {&first, &second}) {
        for (const MarkerRecord& record : *list) {
            const int result = CreateBEMarker(sequence, context, record, frame);
            if (result == 0) continue;
            // If the second record of the first list fails with 3, the rest of that list is
            // skipped and the second list still runs; a 5 from there ends that list but does not
            // replace the 3.
            if (answer == 0) answer = result;
            break;
        }
    }
    return answer;
}

}  // namespace tbs::project
