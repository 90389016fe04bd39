#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// Markers between a sequence of the back end and the session's temporal XMP metadata.
namespace tbs::project {

/// The kind of a marker in transit.
enum MarkerKind : int32_t {
    kMarkerKind_Cue = 1,
    kMarkerKind_Track = 2,
    kMarkerKind_InOut = 3,
    /// A post timer of the broadcast cart chunk; the back end has no such marker.
    kMarkerKind_CART = 4,
};

/// One marker in transit; start and duration are frame counts.
struct TBS_API MarkerRecord {
    MarkerRecord() = default;
    /// A record of the kind a type text names (MarkerTypeFromXMPName), empty otherwise.
    explicit MarkerRecord(const qelcore::UTF16String& type);
    explicit MarkerRecord(const std::string& utf8Type);

    int32_t kind = kMarkerKind_Cue;
    qelcore::UTF16String name;
    qelcore::UTF16String comment;
    int64_t start = 0;
    int64_t duration = 0;
    friend bool operator==(const MarkerRecord&, const MarkerRecord&) = default;
};

/// "Track" 2, "InOut" 3, "CART" 4 (exact, case-sensitive); every other text 1 (Cue).
TBS_API int32_t MarkerTypeFromXMPName(const std::string& utf8Type);

/// Read side: the owner's markers, floored to the frame, into the session's XMP packet (the
/// context's sessionMetadata), which then goes to the edit session. Characters XML cannot
/// carry become U+FFFD (one warning). Answers 1 for an empty session, owner or collection,
/// and, with a warning and neither the context's packet nor the session's changed, for a
/// packet that does not parse (also traced), a frame rate past the int32 range or a packet
/// too large to parse again; else 0. An owner without markers leaves both packets alone.
/// Other toolkit failures raise XMP_Error with nothing changed.
TBS_API int ReadSequenceMarkers(const qelcore::classref::InterfaceRef<BE::IMarkerOwner>& owner,
                                ReadTranslationContextPtr& context,
                                tbsdk::InterfacePtr<tbses::IEditSession>& session);

/// Write side: markers of the session's XMP packet onto the new sequence ("Cue", then
/// "Track", then "InOut" markers; cart post timers only add a warning). Answers 1 for an
/// empty session or sequence; else the first non-zero marker creation result (0 when all
/// were made). A frame rate past the int32 range makes no marker (a warning, answer 0).
/// Toolkit failures raise XMP_Error before any marker is made.
TBS_API int CreateMarkersFromSessionXMP(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                                        WriteTranslationContextPtr& context,
                                        const qelcore::classref::InterfaceRef<BE::ISequence>& sequence);

}  // namespace tbs::project
