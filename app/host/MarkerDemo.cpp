/*
 * Takes markers on a round trip: from a sample sequence into a session's XMP packet, and from that
 * session onto a second sequence in the same project. AddMarker fills the first sequence,
 * PrintMarkerPacket shows the packet in between, and PrintSequenceMarkers prints both sequences in
 * one format so that they can be compared by eye. The answer rests on the return codes of the
 * steps; the markers on the two sides are not compared in code.
 */
#include "MarkerDemo.h"

#include <cstdio>
#include <string>
#include <vector>

#include <tbs/project/MarkerTranslation.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Markers.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/StringConversion.h"
#include "qelmetadata/Metadata.h"
#include "qeltemporalxmp/TemporalXMP.h"
#include "tbses/MemorySession.h"
#include "xmp/VornexXMP.h"
#include "xmp/XMPError.h"

namespace host {
namespace {

using BE::InterfaceRef;
using qelcore::string::UTF16to8;
using qelmediatypes::TickTime;

constexpr uint32_t kSampleRate = 48000;

// The cast drops any fraction of a tick, so a time that is not a whole number of ticks moves
// towards zero.
TickTime Seconds(double s) { return TickTime(static_cast<int64_t>(s * double(TickTime::kTicksPerSecond))); }

// A marker added the way an editor adds one: made by the factory, placed by an action.
bool AddMarker(const InterfaceRef<BE::ISequence>& sequence, const char16_t* type, const char16_t* name,
               double start, double duration, const char16_t* comment) {
    // The factory only makes the marker. It reaches the sequence when the sequence's executor runs
    // the add action, and an answer of zero or more counts as success.
    auto marker = BE::MarkerFactory::CreateMarker(name, Seconds(start), Seconds(duration), comment, type, {},
                                                  {}, {}, {}, {}, qelcore::utility::Guid());
    auto markers = qelcore::classref::Query<BE::IMarkerOwner>(sequence)->GetMarkers();
    InterfaceRef<BE::UnknownBase> out;
    return qelcore::classref::Query<BE::IExecutor>(sequence)->Execute(markers->CreateAddMarkerAction(marker),
                                                                      out) >= 0;
}

void PrintSequenceMarkers(const InterfaceRef<BE::ISequence>& sequence) {
    std::vector<InterfaceRef<BE::IMarker>> markers;
    qelcore::classref::Query<BE::IMarkerOwner>(sequence)->GetMarkers()->GetMarkers(markers, {});
    // The quotes are added before the padding, so the column width of 10 includes them.
    for (const auto& m : markers)
        std::printf("  markers    %-6s %-10s at %6.2f s for %5.2f s  %s\n", UTF16to8(m->GetType()).c_str(),
                    ("\"" + UTF16to8(m->GetName()) + "\"").c_str(), m->GetStart().ToSeconds(),
                    m->GetDuration().ToSeconds(), UTF16to8(m->GetComment()).c_str());
}

// Callback through which the XMP toolkit hands over a string: client is the std::string passed to
// the call, and the text is copied with its given length.
void Assign(void* client, const char* text, uint32_t length) {
    static_cast<std::string*>(client)->assign(text, length);
}

}  // namespace

void PrintMarkerPacket(const std::string& packet) {
    // Each toolkit call reports through this result; a set errMessage means that the call failed.
    XMPEntryResult r{};
    XMPMeta_Create(&r);
    void* meta = r.ptrResult;
    XMPMeta_ParseFromBuffer(meta, packet.data(), static_cast<uint32_t>(packet.size()), 0, &r);
    if (r.errMessage) {
        std::printf("  markers    the packet does not parse: %s\n", r.errMessage);
    } else {
        // Works on the handle owned by this function. Its scope is the else block, so it is gone
        // before XMPMeta_Release drops the handle below.
        qeltemporalxmp::XMPDocOpsTemporal doc;
        doc.OpenHandle(meta, "", 0);
        for (auto it = doc.TrackListIteratorBegin(); it != doc.TrackListIteratorEnd(); ++it) {
            std::string type;
            it->GetTrackType(type);
            std::printf("  markers    track \"%s\" (%s), %zu markers\n", it->GetTrackName().c_str(),
                        type.c_str(), it->GetMarkers().size());
            for (const auto& [start, marker] : it->GetMarkers()) {
                std::string name;
                marker.GetMarkerField(1, name);
                std::printf("  markers      %-10s at %6.2f s\n", ("\"" + name + "\"").c_str(),
                            start.ToSeconds());
            }
        }
        const char* cart = qelmetadata::kCartNamespaceURI;
        XMPMeta_CountArrayItems(meta, cart, "PostTimer", &r);
        // A failed count is treated as no timers, so the loop is skipped.
        const uint32_t timers = r.errMessage ? 0 : r.int32Result;
        // XMP array items are numbered from 1, so the first path is "PostTimer[1]" and the last
        // index equals the count.
        for (uint32_t i = 1; i <= timers; ++i) {
            const std::string item = "PostTimer[" + std::to_string(i) + "]";
            // Declared inside the loop, so a field that is absent prints as empty and not with the
            // previous timer's text.
            std::string usage, value;
            XMPMeta_GetStructField(meta, cart, item.c_str(), cart, "Usage", &usage, nullptr, &Assign, &r);
            XMPMeta_GetStructField(meta, cart, item.c_str(), cart, "Value", &value, nullptr, &Assign, &r);
            std::printf("  markers    cart post timer %u: usage \"%s\" value %s\n", i, usage.c_str(),
                        value.c_str());
        }
    }
    // Reached on both paths, whether or not the packet parsed.
    XMPMeta_Release(meta, &r);
}

bool RunMarkerDemo() {
    auto project = BE::GetBackend()->CreateProject(u"/tmp/tbs-host-markers.sproj", {}, {}, {}, false);
    auto projectImpl = BE::model::ImplOf<BE::model::ProjectImpl>(project);
    auto sample = BE::model::Ref<BE::ISequence>(BE::model::CreateSequence(projectImpl, u"Sample"));
    // The && chain stops at the first marker that cannot be added. Times are in seconds: "Hit"
    // covers 2.25 to 2.75 and "Chorus" 6 to 9, while the others have no length.
    bool ok = AddMarker(sample, u"Chapter", u"Opening", 0.5, 0, u"chapter marks are cues") &&
              AddMarker(sample, u"Cue", u"Hit", 2.25, 0.5, u"") &&
              AddMarker(sample, u"Track", u"Song 1", 4, 0, u"CD track") &&
              AddMarker(sample, u"InOut", u"Chorus", 6, 3, u"in and out points") &&
              AddMarker(sample, u"CART", u"SEC1", 1, 0, u"") &&
              AddMarker(sample, u"CART", u"EOD", 12, 0, u"");
    std::puts("  markers    the sample sequence");
    PrintSequenceMarkers(sample);

    tbses::MemorySession session;
    session.SetSampleRate(kSampleRate);
    try {
        boost::intrusive_ptr<tbs::project::ReadTranslationContext> read(
            new tbs::project::ReadTranslationContext);
        // Uses the same sample rate as the session, so marker times turn into the session's own
        // frames.
        read->ticksPerFrame = TickTime::kTicksPerSecond / kSampleRate;
        auto edit = session.Edit();
        // Skipped when adding a marker failed; the printing and the way back still run, and ok
        // stays false.
        ok = ok && tbs::project::ReadSequenceMarkers(qelcore::classref::Query<BE::IMarkerOwner>(sample), read,
                                                     edit) == 0;
        std::printf("  markers    session packet, %zu characters\n", read->sessionMetadata.size());
        PrintMarkerPacket(UTF16to8(read->sessionMetadata));

        auto target =
            BE::model::Ref<BE::ISequence>(BE::model::CreateSequence(projectImpl, u"From the session"));
        boost::intrusive_ptr<tbs::project::WriteTranslationContext> write(
            new tbs::project::WriteTranslationContext);
        // Reads from the session's query side, so the new markers come from what the session holds
        // and not from the first sequence.
        const int created = tbs::project::CreateMarkersFromSessionXMP(session.Query(), write, target);
        std::printf("  markers    created on a new sequence (answer %d)\n", created);
        PrintSequenceMarkers(target);
        // Warnings are shown only; the answer depends on the return code.
        for (const auto& warning : write->warnings)
            std::printf("  markers    warning %s\n", UTF16to8(warning).c_str());
        ok = ok && created == 0;
    } catch (const XMP_Error& e) {
        std::printf("  markers    XMP error %d: %s\n", e.GetID(), e.GetErrMsg());
        ok = false;
    }
    return ok;
}

}  // namespace host
