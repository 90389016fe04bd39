#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qelmediatypes/TickTime.h"

// Temporal metadata over the XMP toolkit: typed tracks of timed markers, kept inside the one
// property kTracksProperty of kTemporalNamespace. Everything else in the tree is left alone.
// Toolkit failures raise XMP_Error.
namespace qeltemporalxmp {

using qelmediatypes::TickTime;

inline constexpr const char* kTemporalNamespace = "http://ns.vornex.test/xmp/1.0/Temporal/";
inline constexpr const char* kTracksProperty = "Tracks";

/// One parameter of a cue point (key and value).
struct XMPCuePointParam {
    std::string key;
    std::string value;
};

/// A user-defined marker parameter.
struct CustomMarkerParam {
    std::string key;
    std::string value;
};

/// One marker of a track.
class XMPTemporalMetadataInfo {
public:
    XMPTemporalMetadataInfo() = default;
    XMPTemporalMetadataInfo(const std::string& name, const std::string& comment, TickTime start, int64_t startRate,
                            int64_t startRateScale, TickTime duration, int64_t durationRate,
                            int64_t durationRateScale, const std::string& types, const std::string& location,
                            const std::string& target, const std::string& speaker,
                            const std::vector<XMPCuePointParam>& cuePoints, const std::string& cueType,
                            const std::string& probability, const char* guid, std::shared_ptr<void> extension);

    /// 1 name, 2 comment, 3 location, 4 target, 5 speaker, 6 cue type, 7 the type list as
    /// given, 8 probability, 9 GUID. False (text untouched) for any other number.
    bool GetMarkerField(int field, std::string& text) const;
    TickTime GetStart() const { return start_; }
    TickTime GetDuration() const { return duration_; }
    const std::vector<XMPCuePointParam>& GetCuePoints() const { return cuePoints_; }

private:
    friend class XMPDocOpsTemporal;
    std::string fields_[10];
    TickTime start_{0};
    TickTime duration_{0};
    int64_t rate_ = 0;
    int64_t rateScale_ = 1;
    std::vector<XMPCuePointParam> cuePoints_;
    std::shared_ptr<void> extension_;
};

/// A track of one type; markers ordered by start, markers of one start in the order added.
class XMPTrack {
public:
    using Markers = std::multimap<TickTime, XMPTemporalMetadataInfo>;

    XMPTrack(const std::string& name, const std::string& type, int64_t rate, int64_t rateScale);

    void GetTrackType(std::string& type) const { type = type_; }
    void SetTrackType(const std::string& type) { type_ = type; }
    const std::string& GetTrackName() const { return name_; }
    int64_t GetFrameRate() const { return rate_; }
    void ClearMarkers() { markers_.clear(); }
    void AddMarker(const XMPTemporalMetadataInfo& marker) { markers_.emplace(marker.GetStart(), marker); }
    const Markers& GetMarkers() const { return markers_; }

private:
    friend class XMPDocOpsTemporal;
    std::string name_;
    std::string type_;
    int64_t rate_;
    int64_t rateScale_;
    Markers markers_;
};

/// The temporal view of one metadata tree. Changes reach the tree only at PrepareForSave.
class XMPDocOpsTemporal {
public:
    using TrackList = std::list<XMPTrack>;
    using TrackListIterator = TrackList::iterator;

    XMPDocOpsTemporal() = default;
    ~XMPDocOpsTemporal();
    XMPDocOpsTemporal(const XMPDocOpsTemporal&) = delete;
    XMPDocOpsTemporal& operator=(const XMPDocOpsTemporal&) = delete;

    /// Binds the document to a client metadata object (anything with GetInternalRef) and
    /// reads its tracks. `filePath` and `options` are not used (empty and 0).
    template <class Meta>
    bool OpenXMP(Meta* meta, const std::string& filePath, uint32_t options) {
        return OpenHandle(meta ? meta->GetInternalRef() : nullptr, filePath, options);
    }
    bool OpenHandle(void* metaHandle, const std::string& filePath, uint32_t options);

    TrackListIterator TrackListIteratorBegin() { return tracks_.begin(); }
    TrackListIterator TrackListIteratorEnd() { return tracks_.end(); }
    /// Adds a copy of the track under `name`.
    void AddTrack(const std::string& name, const XMPTrack& track);
    void TrackListChanged() {}
    void NoteChange(const std::string& path) {}
    /// Writes the tracks into the bound tree, replacing its temporal property (nothing is
    /// written for a document without tracks that had none). False when nothing is bound.
    bool PrepareForSave(const std::string& filePath, uint32_t options);

private:
    void ReadTracks();

    void* meta_ = nullptr;  // one counted reference while bound
    bool hadTracks_ = false;
    TrackList tracks_;
};

}  // namespace qeltemporalxmp
