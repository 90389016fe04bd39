#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tbs/project/MarkerTranslation.h>

#include "qelmediatypes/TickTime.h"
#include "qelmetadata/Metadata.h"
#include "qeltemporalxmp/TemporalXMP.h"
#include "translation/XMPClient.h"

// The steps of the marker translation: marker tracks of temporal XMP, the broadcast cart
// chunk's post timers, and the back end's markers.
namespace tbs::project {

using qeltemporalxmp::XMPDocOpsTemporal;
using qeltemporalxmp::XMPTrack;

/// The warning of a marker step that failed in the toolkit.
qelcore::UTF16String MarkersNotCarriedWarning();

/// Whether the whole units per second of a frame duration fit int32 (durations of 1 to 118
/// ticks do not); an unset or non-positive duration fits (as 0).
bool FramesPerSecondFits(int64_t ticksPerFrame);
/// Whole units per second from a frame duration (0 when unset or not positive, the int32
/// maximum when it does not fit).
int32_t FramesPerSecondFromDuration(int64_t ticksPerFrame);
/// The frame duration of whole units per second, truncated; unset for 0 or less.
qelmediatypes::TickTime FrameDurationFromRate(int32_t framesPerSecond);

/// Makes `meta` take a fresh tree and parses the packet into it. A parse failure is traced
/// under "TbLog.XMP" and answered false (the tree is then as the toolkit left it); other
/// toolkit failures raise XMP_Error.
bool ParseXMPPacket(SXMPMeta& meta, const qelcore::UTF16String& packet);
/// Replaces `packet` with the serialised tree.
void SerializeXMPPacket(const SXMPMeta& meta, qelcore::UTF16String& packet);

/// The first track of the type, or null.
XMPTrack* FindMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type);
/// The track of the type (its markers cleared when `clear`, its type set again), else a new
/// one under `name` at `framesPerSecond`; null when it still cannot be found.
XMPTrack* FindOrCreateMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type, const std::string& name,
                                  int32_t framesPerSecond, bool clear);

/// Every kind present among the records replaces its track's markers; other tracks stay.
void WriteMarkersToXMP(SXMPMeta& meta, const std::vector<MarkerRecord>& records, int32_t framesPerSecond);
/// Appends the markers of the first track of the type, times to the nearest frame.
void ReadMarkerTrack(XMPDocOpsTemporal& doc, const std::string& type, int32_t framesPerSecond,
                     std::vector<MarkerRecord>& records);
/// Empties `records`, then the "Cue" and the "Track" markers.
void ReadTemporalMarkers(SXMPMeta& meta, std::vector<MarkerRecord>& records, int32_t framesPerSecond);
/// Appends the "InOut" markers, then the cart post timers as CART records.
void ReadInOutAndCartMarkers(SXMPMeta& meta, std::vector<MarkerRecord>& records, int32_t framesPerSecond);

/// One back-end marker for a record of kind 1 to 3 (the add action's result); a CART record
/// adds the warning and answers 0, as does any other kind.
int CreateBEMarker(const qelcore::classref::InterfaceRef<BE::ISequence>& sequence, WriteTranslationContextPtr& context,
                   const MarkerRecord& record, qelmediatypes::TickTime frameDuration);

// The broadcast cart chunk.
/// The cart "PostTimer" items of the CART records (at most 8) and the "Version" that says
/// whether the packet has cart content.
void WriteCartProperties(SXMPMeta& meta, const std::vector<MarkerRecord>& records);
/// Appends the used post timers as CART records.
void ReadCartPostTimers(SXMPMeta& meta, std::vector<MarkerRecord>& records);
/// The "Usage" text of a name: its UTF-8 cut at a character boundary within 4 bytes, padded
/// with blanks to 4 bytes.
std::string CartUsageText(const qelcore::UTF16String& name);

qelmetadata::SchemaDefinitionPtr GetSchemaDefinition(const qelcore::UTF16String& namespaceURI);
/// Null for an empty schema or an absent name.
const qelmetadata::PropertyDefinition* FindPropertyDefinition(const qelmetadata::SchemaDefinitionPtr& schema,
                                                              const std::string& name);
const qelmetadata::FieldDefinition* FindFieldDefinition(const qelmetadata::TypeDefinitionPtr& type,
                                                        const std::string& name);

}  // namespace tbs::project
