/*
 * Compares XMP packets as RDF graphs, read by the external rapper tool, so a rewritten packet may
 * change its layout but not what it states. Both tests start from the same foreign packet and
 * reduce it and the result to canonical triples. The first sends it through SXMPMeta and back,
 * then edits two properties; the second sends it through the marker step and takes the added
 * tracks away before comparing. Without rapper the fixture skips the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tbs/project/MarkerTranslation.h>

#include "be/Markers.h"
#include "qeltemporalxmp/TemporalXMP.h"
#include "support/ProjectBuilder.h"
#include "support/RdfGraph.h"
#include "tbses/MemorySession.h"
#include "translation/XMPClient.h"
#include "xmp/VornexXMP.h"

namespace {

using tbs::testsupport::CanonicalGraph;
using tbs::testsupport::RapperTriples;

constexpr const char* kOtherNS = "http://ns.other.test/1/";
// Passed to each rapper run, so that a relative reference would resolve alike in the graphs being
// compared.
constexpr const char* kBase = "http://base.test/session";
// Must stay above kForeignPacket, which is built from it: initialisation within one source file
// follows the order of definition. The three escaped bytes are the UTF-8 byte order mark.
const std::string kBegin = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const std::string kEnd = "<?xpacket end=\"w\"?>";

// A packet another program wrote, with what RDF/XML says beyond plain text: a named subject,
// resources, typed literals, a blank node two properties share, a named resource with fields,
// qualified values of both kinds, and the xpacket wrapper.
const std::string kForeignPacket = kBegin + R"(
<x:xmpmeta xmlns:x="urn:other:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="urn:uuid:take-7" xmlns:o="http://ns.other.test/1/"
    xmlns:dc="http://purl.org/dc/elements/1.1/">
   <o:License rdf:resource="http://licence.example.test/by/4.0/"/>
   <o:Count rdf:datatype="http://www.w3.org/2001/XMLSchema#integer">42</o:Count>
   <o:Author rdf:nodeID="person"/>
   <o:Editor><rdf:Description rdf:nodeID="person"><o:name>Ada</o:name></rdf:Description></o:Editor>
   <o:Source><rdf:Description rdf:about="http://source.example.test/reel/3"><o:reel>3</o:reel></rdf:Description></o:Source>
   <o:Origin rdf:resource="http://origin.example.test/" o:kind="camera"/>
   <o:Tags><rdf:Bag rdf:nodeID="tags"><rdf:li rdf:resource="http://tag.example.test/a"/><rdf:li>b</rdf:li></rdf:Bag></o:Tags>
   <o:Rated rdf:parseType="Resource"><rdf:value rdf:datatype="http://www.w3.org/2001/XMLSchema#decimal">4.5</rdf:value><o:by>critic</o:by></o:Rated>
   <o:Link><rdf:Description rdf:about="urn:link"><rdf:value rdf:resource="http://link.example.test/"/><o:checked>yes</o:checked></rdf:Description></o:Link>
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Session</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)" + kEnd;

// Gives an empty graph when rapper rejects the packet, after recording the failure. EXPECT is used
// because gtest's ASSERT macros cannot return from a function that has a result.
std::vector<std::string> Graph(const std::string& packet) {
    std::string error;
    const auto triples = RapperTriples(packet, kBase, &error);
    EXPECT_TRUE(triples) << error << "\n" << packet;
    return triples ? CanonicalGraph(*triples) : std::vector<std::string>{};
}

std::string Serialize(const SXMPMeta& meta) {
    std::string packet;
    meta.SerializeToBuffer(&packet, 0, 0, "", "", 0);
    return packet;
}

void ExpectWrapper(const std::string& packet) {
    EXPECT_EQ(packet.substr(0, kBegin.size()), kBegin) << packet;
    // On a shorter packet the subtraction below would wrap and substr would throw. An ASSERT
    // leaves only this helper, so the calling test goes on.
    ASSERT_GE(packet.size(), kEnd.size());
    EXPECT_EQ(packet.substr(packet.size() - kEnd.size()), kEnd) << packet;
}

class XMPGraph : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tbs::testsupport::HasRapper()) GTEST_SKIP() << "rapper is not installed (scripts/setup installs raptor2-utils)";
    }
};

TEST_F(XMPGraph, AParsedPacketIsWrittenWithTheSameGraph) {
    const auto before = Graph(kForeignPacket);
    // Two empty graphs would compare equal too, so the fixture has to be read first. It states 22
    // triples; Tags alone gives four: the link, the Bag type and two members.
    ASSERT_GT(before.size(), 15u) << "rapper reads the whole fixture";
    SXMPMeta meta;
    meta.ParseFromBuffer(kForeignPacket.data(), uint32_t(kForeignPacket.size()), 0);
    const std::string written = Serialize(meta);
    EXPECT_EQ(Graph(written), before) << written;
    ExpectWrapper(written);

    // Parsed again, the written packet is written the same.
    SXMPMeta again;
    again.ParseFromBuffer(written.data(), uint32_t(written.size()), 0);
    // Compares text, not graphs: the first writing may rearrange the foreign layout, but the
    // second must change nothing.
    EXPECT_EQ(Serialize(again), written);

    // A resource is answered as its URI, marked as one; a client's value is plain text.
    std::string value;
    uint32_t options = 0;
    ASSERT_TRUE(meta.GetProperty(kOtherNS, "License", &value, &options));
    EXPECT_EQ(value, "http://licence.example.test/by/4.0/");
    EXPECT_EQ(options & xmp::kPropValueIsURI, xmp::kPropValueIsURI);
    meta.SetProperty(kOtherNS, "License", "none");
    // The parsed Count was a typed integer. The triple expected below ends right after the quoted
    // 7, so a datatype left over from the old value would make the search fail.
    meta.SetProperty(kOtherNS, "Count", "7");
    ASSERT_TRUE(meta.GetProperty(kOtherNS, "License", &value, &options));
    EXPECT_EQ(options & xmp::kPropValueIsURI, 0u);
    const auto edited = Graph(Serialize(meta));
    const auto has = [&](const std::string& triple) {
        return std::find(edited.begin(), edited.end(), triple) != edited.end();
    };
    EXPECT_TRUE(has("<urn:uuid:take-7> <http://ns.other.test/1/License> \"none\""));
    EXPECT_TRUE(has("<urn:uuid:take-7> <http://ns.other.test/1/Count> \"7\""));
}

TEST_F(XMPGraph, TheMarkerStepAddsOnlyItsMarkerTracks) {
    tbs::testsupport::ProjectBuilder project;
    auto sequence = project.Sequence(u"Seq").Marker(u"Intro", 1, 0.5, u"first").Marker(u"Outro", 3, 0).Build();
    tbses::MemorySession session;
    session.SetSampleRate(48000);
    tbs::project::ReadTranslationContextPtr context(new tbs::project::ReadTranslationContext);
    // One frame is one sample here, so the divisor has to agree with the sample rate given to the
    // session.
    context->ticksPerFrame = qelmediatypes::TickTime::kTicksPerSecond / 48000;
    context->sessionMetadata = qelcore::string::UTF8to16(kForeignPacket);
    auto edit = session.Edit();
    // Zero is success. The step replaces the packet held in the context, which is read back from
    // there below.
    ASSERT_EQ(tbs::project::ReadSequenceMarkers(qelcore::classref::Query<BE::IMarkerOwner>(sequence), context, edit), 0);
    const std::string written = qelcore::string::UTF16to8(context->sessionMetadata);

    std::string error;
    const auto triples = RapperTriples(written, kBase, &error);
    ASSERT_TRUE(triples) << error << "\n" << written;
    // The predicate as it stands in a triple, in angle brackets; the branch to remove hangs from
    // it.
    const std::string tracks = std::string("<") + qeltemporalxmp::kTemporalNamespace + qeltemporalxmp::kTracksProperty + ">";
    const auto others = tbs::testsupport::WithoutBranch(*triples, tracks);
    // Without this check the comparison below would also pass if the step had written no markers
    // at all.
    EXPECT_LT(others.size(), triples->size()) << "the markers are in the packet";
    EXPECT_EQ(CanonicalGraph(others), Graph(kForeignPacket)) << written;
    ExpectWrapper(written);
}

}  // namespace
