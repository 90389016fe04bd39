/*
 * Turns the temporal property of an XMP tree into a list of tracks with timed markers, and writes
 * that list back. OpenHandle takes a reference on the tree and reads it through ReadTracks; edits
 * then touch only the list until PrepareForSave removes the old struct items and appends new ones.
 * Both directions share the same path helpers and field names, so what is saved can be read again.
 * Toolkit calls made through the helpers report into an XMPEntryResult, which Check turns into an
 * exception.
 */
#include "qeltemporalxmp/TemporalXMP.h"

#include <charconv>

#include "qelcore/Trace.h"
#include "xmp/VornexXMP.h"
#include "xmp/XMPError.h"

namespace qeltemporalxmp {
namespace {

constexpr const char* kNS = kTemporalNamespace;
constexpr const char* kTraceCategory = "qeltemporalxmp";

// Field names of a track and of a marker, as they are kept in the tree.
constexpr const char* kTrackName = "trackName";
constexpr const char* kTrackType = "trackType";
constexpr const char* kFrameRate = "frameRate";
constexpr const char* kMarkers = "markers";
constexpr const char* kStartTime = "startTime";
constexpr const char* kDuration = "duration";
// Marker texts by field number (1 to 9); 0 unused.
constexpr const char* kMarkerFields[10] = {nullptr,   "name",    "comment", "location",    "target",
                                           "speaker", "cueType", "type",    "probability", "guid"};

// A non-null errMessage is the only sign of failure. int32Result then holds the error id;
// otherwise it carries the call's own result, such as a count or a found flag, so callers read it
// only after this check.
void Check(const XMPEntryResult& r) {
    if (r.errMessage) throw XMP_Error(static_cast<int32_t>(r.int32Result), r.errMessage);
}

// Callback through which the toolkit hands over text. The client pointer must be the address of a
// std::string, as it is cast back without a check.
void Assign(void* client, const char* text, uint32_t length) { static_cast<std::string*>(client)->assign(text, length); }

std::string FieldPath(const std::string& holder, const char* field) {
    std::string path;
    XMPEntryResult r{};
    XMPUtils_ComposeStructFieldPath(kNS, holder.c_str(), kNS, field, &path, &Assign, &r);
    Check(r);
    return path;
}

// Array items in XMP paths count from 1, which is why the loops over tracks and markers start at
// 1.
std::string ItemPath(const std::string& array, int32_t index) {
    std::string path;
    XMPEntryResult r{};
    XMPUtils_ComposeArrayItemPath(kNS, array.c_str(), index, &path, &Assign, &r);
    Check(r);
    return path;
}

bool GetField(void* meta, const std::string& holder, const char* field, std::string& value) {
    XMPEntryResult r{};
    uint32_t options = 0;
    XMPMeta_GetStructField(meta, kNS, holder.c_str(), kNS, field, &value, &options, &Assign, &r);
    Check(r);
    // Any option bit, such as the one for a struct or an array, makes the field count as absent.
    return r.int32Result != 0 && options == 0;  // only simple values
}

void SetField(void* meta, const std::string& holder, const char* field, const std::string& value) {
    XMPEntryResult r{};
    XMPMeta_SetStructField(meta, kNS, holder.c_str(), kNS, field, value.c_str(), 0, &r);
    Check(r);
}

// The options of the node at the path; false when there is none.
bool NodeOptions(void* meta, const std::string& path, uint32_t& options) {
    XMPEntryResult r{};
    options = 0;
    // The value is not wanted here, so null is passed for it and only the option bits come back.
    XMPMeta_GetProperty(meta, kNS, path.c_str(), nullptr, &options, nullptr, &r);
    Check(r);
    return r.int32Result != 0;
}

bool IsStruct(void* meta, const std::string& path) {
    uint32_t options = 0;
    return NodeOptions(meta, path, options) && (options & xmp::kPropValueIsStruct);
}

// Counts the items of an array; 0 when absent or not an array.
int32_t CountItems(void* meta, const std::string& path) {
    uint32_t options = 0;
    // The shape is tested first, so a missing node or one of another kind gives 0 and the callers'
    // loops simply do not run.
    if (!NodeOptions(meta, path, options) || !(options & xmp::kPropValueIsArray)) return 0;
    XMPEntryResult r{};
    XMPMeta_CountArrayItems(meta, kNS, path.c_str(), &r);
    Check(r);
    return static_cast<int32_t>(r.int32Result);
}

// Another program's packet may hold items of other shapes where tracks and markers lie.
void TraceSkipped(const std::string& path) {
    qelcore::debug::Trace(3, kTraceCategory, "Not a struct, skipped: " + path + "\r\n");
}

// Lets a test make the named operation fail. It is called first in the public operations, so an
// injected failure leaves the tree and the track list as they were.
void CheckInjectedFailure(const char* operation) {
    uint32_t id = 0;
    const char* message = nullptr;
    if (xmp::testing::InjectedFailure(operation, id, message)) throw XMP_Error(static_cast<int32_t>(id), message);
}

// Adds an empty struct at the end of the array; the toolkit creates an ordered array when none
// exists yet. The caller fills the new item through its path, so it must know the resulting index.
void AppendStructItem(void* meta, const std::string& array) {
    XMPEntryResult r{};
    XMPMeta_AppendArrayItem(meta, kNS, array.c_str(), xmp::kPropArrayIsOrdered, nullptr, xmp::kPropValueIsStruct, &r);
    Check(r);
}

bool ToInt64(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12a" stops before the end and fails, as do an empty text
    // and a value beyond 64 bits.
    return ec == std::errc() && p == end && !text.empty();
}

// "rate/scale"; a bare number has scale 1.
void ParseRate(const std::string& text, int64_t& rate, int64_t& scale) {
    // Without a slash, find gives npos and substr(0, npos) is the whole text. "30000/1001" gives
    // 30000 and 1001, and "25" gives 25 and 1. The outputs are set only after both parts parse, so
    // "25/x" leaves the caller's defaults alone.
    const size_t slash = text.find('/');
    int64_t r = 0;
    int64_t s = 1;
    if (!ToInt64(text.substr(0, slash), r)) return;
    if (slash != std::string::npos && !ToInt64(text.substr(slash + 1), s)) return;
    rate = r;
    scale = s;
}

std::string RateText(int64_t rate, int64_t scale) { return std::to_string(rate) + "/" + std::to_string(scale); }

}  // namespace

// The text slots must keep the order of kMarkerFields, because reading and saving pair the two
// arrays by index.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(const std::string& name, const std::string& comment, TickTime start,
                                                 int64_t startRate, int64_t startRateScale, TickTime duration,
                                                 int64_t durationRate, int64_t durationRateScale,
                                                 const std::string& types, const std::string& location,
                                                 const std::string& target, const std::string& speaker,
                                                 const std::vector<XMPCuePointParam>& cuePoints,
                                                 const std::string& cueType, const std::string& probability,
                                                 const char* guid, std::shared_ptr<void> extension)
    : start_(start), duration_(duration), rate_(startRate), rateScale_(startRateScale), cuePoints_(cuePoints),
      extension_(std::move(extension)) {
    fields_[1] = name;
    fields_[2] = comment;
    fields_[3] = location;
    fields_[4] = target;
    fields_[5] = speaker;
    fields_[6] = cueType;
    fields_[7] = types;
    fields_[8] = probability;
    // A std::string cannot be assigned from a null pointer, so a missing GUID leaves the slot
    // empty.
    if (guid) fields_[9] = guid;
}

bool XMPTemporalMetadataInfo::GetMarkerField(int field, std::string& text) const {
    if (field < 1 || field > 9) return false;
    text = fields_[field];
    return true;
}

XMPTrack::XMPTrack(const std::string& name, const std::string& type, int64_t rate, int64_t rateScale)
    : name_(name), type_(type), rate_(rate), rateScale_(rateScale) {}

XMPDocOpsTemporal::~XMPDocOpsTemporal() {
    if (!meta_) return;
    XMPEntryResult r{};
    XMPMeta_Release(meta_, &r);  // a destructor cannot report; the reference was ours
}

bool XMPDocOpsTemporal::OpenHandle(void* metaHandle, const std::string&, uint32_t) {
    CheckInjectedFailure("XMPDocOps_OpenXMP");
    if (!metaHandle) return false;
    XMPEntryResult r{};
    // The new reference is taken before the old one is given up. If the same handle is opened
    // again, releasing first could destroy the tree about to be read.
    XMPMeta_AddRef(metaHandle, &r);
    Check(r);
    if (meta_) XMPMeta_Release(meta_, &r);
    meta_ = metaHandle;
    tracks_.clear();
    ReadTracks();
    return true;
}

void XMPDocOpsTemporal::ReadTracks() {
    XMPEntryResult r{};
    XMPMeta_DoesPropertyExist(meta_, kNS, kTracksProperty, &r);
    Check(r);
    // Records the mere presence of the property, even if it yields no tracks, so that a later save
    // knows there may be something to remove.
    hadTracks_ = r.int32Result != 0;
    const int32_t trackCount = CountItems(meta_, kTracksProperty);
    for (int32_t t = 1; t <= trackCount; ++t) {
        const std::string trackPath = ItemPath(kTracksProperty, t);
        if (!IsStruct(meta_, trackPath)) {
            TraceSkipped(trackPath);
            continue;
        }
        std::string name, type, rate;
        GetField(meta_, trackPath, kTrackName, name);
        GetField(meta_, trackPath, kTrackType, type);
        // The rate starts as 0/1 and stays so when the frame rate field is missing or cannot be
        // parsed.
        XMPTrack track(name, type, 0, 1);
        if (GetField(meta_, trackPath, kFrameRate, rate)) ParseRate(rate, track.rate_, track.rateScale_);
        const std::string markersPath = FieldPath(trackPath, kMarkers);
        const int32_t markerCount = CountItems(meta_, markersPath);
        for (int32_t m = 1; m <= markerCount; ++m) {
            const std::string markerPath = ItemPath(markersPath, m);
            if (!IsStruct(meta_, markerPath)) {
                TraceSkipped(markerPath);
                continue;
            }
            XMPTemporalMetadataInfo marker;
            std::string ticks;
            int64_t value = 0;
            // A marker without a readable start has no place on the track.
            if (!GetField(meta_, markerPath, kStartTime, ticks) || !ToInt64(ticks, value)) continue;
            // The start must be set before AddMarker, which copies it as the sort key of the
            // multimap.
            marker.start_ = TickTime(value);
            // A missing or unreadable duration is tolerated and stays 0, unlike a missing start.
            if (GetField(meta_, markerPath, kDuration, ticks) && ToInt64(ticks, value)) marker.duration_ = TickTime(value);
            for (int f = 1; f <= 9; ++f) GetField(meta_, markerPath, kMarkerFields[f], marker.fields_[f]);
            // The tree stores a rate per track only, so markers take over that of their track.
            marker.rate_ = track.rate_;
            marker.rateScale_ = track.rateScale_;
            track.AddMarker(marker);
        }
        tracks_.push_back(std::move(track));
    }
}

void XMPDocOpsTemporal::AddTrack(const std::string& name, const XMPTrack& track) {
    tracks_.push_back(track);
    // The name given here replaces the one inside the copied track; the caller's track is not
    // changed.
    tracks_.back().name_ = name;
}

bool XMPDocOpsTemporal::PrepareForSave(const std::string&, uint32_t) {
    CheckInjectedFailure("XMPDocOps_PrepareForSave");
    if (!meta_) return false;
    // A document that had the property but whose tracks were all removed goes on, so that the old
    // items are deleted.
    if (tracks_.empty() && !hadTracks_) return true;
    // The struct items are the tracks read; items of other shapes were skipped and stay.
    XMPEntryResult r{};
    uint32_t options = 0;
    const bool exists = NodeOptions(meta_, kTracksProperty, options);
    int32_t kept = 0;
    if (exists && (options & xmp::kPropValueIsArray)) {
        // Runs from the last item down, because deleting an item shifts those after it. With
        // struct, text, struct, items 3 and 1 are deleted and the text is kept, so kept is 1.
        for (int32_t t = CountItems(meta_, kTracksProperty); t >= 1; --t) {
            if (!IsStruct(meta_, ItemPath(kTracksProperty, t))) {
                ++kept;
                continue;
            }
            XMPMeta_DeleteArrayItem(meta_, kNS, kTracksProperty, t, &r);
            Check(r);
        }
    }
    if (exists && !(options & xmp::kPropValueIsArray)) TraceSkipped(std::string(kTracksProperty) + " (replaced)");
    // With nothing kept, the property goes as a whole, so no empty array stays behind. A property
    // that is not an array must go too, before items can be appended.
    if (exists && (kept == 0 || !(options & xmp::kPropValueIsArray))) {
        XMPMeta_DeleteProperty(meta_, kNS, kTracksProperty, &r);
        Check(r);
        kept = 0;
    }
    // New items land behind the kept ones. With one kept item, the first track gets index 2.
    int32_t t = kept;
    for (const XMPTrack& track : tracks_) {
        AppendStructItem(meta_, kTracksProperty);
        const std::string trackPath = ItemPath(kTracksProperty, ++t);
        SetField(meta_, trackPath, kTrackName, track.name_);
        SetField(meta_, trackPath, kTrackType, track.type_);
        SetField(meta_, trackPath, kFrameRate, RateText(track.rate_, track.rateScale_));
        // No marker array is written for a track without markers; reading counts a missing array
        // as 0 items.
        if (track.markers_.empty()) continue;
        const std::string markersPath = FieldPath(trackPath, kMarkers);
        int32_t m = 0;
        // The multimap yields markers by start time, so they are stored in that order and m
        // follows the index of the item just appended.
        for (const auto& [start, marker] : track.markers_) {
            AppendStructItem(meta_, markersPath);
            const std::string markerPath = ItemPath(markersPath, ++m);
            SetField(meta_, markerPath, kStartTime, std::to_string(marker.start_.GetTicks()));
            SetField(meta_, markerPath, kDuration, std::to_string(marker.duration_.GetTicks()));
            // Name, comment and type are written even when empty; the other texts only when they
            // hold something.
            for (int f = 1; f <= 9; ++f)
                if (f <= 2 || f == 7 || !marker.fields_[f].empty())
                    SetField(meta_, markerPath, kMarkerFields[f], marker.fields_[f]);
        }
    }
    // Describes the tree as it now stands, so that another save on the same binding decides
    // correctly whether there is anything to replace.
    hadTracks_ = !tracks_.empty() || kept > 0;
    return true;
}

}  // namespace qeltemporalxmp
