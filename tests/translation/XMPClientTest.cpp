/*
 * Checks the XMP client classes against the toolkit behind them: trees are built or parsed,
 * written out as packets, parsed again and compared. SXMPMeta holds a tree of properties,
 * SXMPUtils composes the paths that address items and fields, and SXMPAlbumArt carries an image
 * that it may own or borrow. Failures arrive as XMP_Error, which the Failure helper catches so
 * that a test can look at id and message. Many of the tests rest on one rule: a refused call
 * leaves the tree as it was, and an accepted one gives a packet that parses back to the same text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "translation/XMPClient.h"
#include "xmp/VornexXMP.h"

namespace {

constexpr const char* kNS = "http://ns.example.test/markers/1.0/";
constexpr const char* kFieldNS = "http://ns.example.test/fields/1.0/";
constexpr const char* kXmlNS = "http://www.w3.org/XML/1998/namespace";

// Tests compare trees through this text, so two trees count as equal when their packets match
// character for character.
std::string Serialize(const SXMPMeta& meta) {
    std::string packet;
    meta.SerializeToBuffer(&packet, 0, 0, "", "", 0);
    return packet;
}

SXMPMeta Parse(const std::string& packet) {
    SXMPMeta meta;
    meta.ParseFromBuffer(packet.data(), static_cast<uint32_t>(packet.size()), 0);
    return meta;
}

std::string Get(const SXMPMeta& meta, const char* ns, const char* name) {
    // The start value shows up if the call reports success without filling the output, which is a
    // different fault from an absent property.
    std::string value = "<unset>";
    if (!meta.GetProperty(ns, name, &value, nullptr)) return "<absent>";
    return value;
}

// Expects an XMP_Error and answers it, so a test can look at id and message.
template <typename F>
XMP_Error Failure(F&& f) {
    try {
        f();
    } catch (const XMP_Error& e) {
        return e;
    }
    // ADD_FAILURE records the failure and goes on, so an error must still be answered; its id of
    // -1 matches none of the ids the tests expect.
    ADD_FAILURE() << "no XMP_Error";
    return XMP_Error(-1, "");
}

// A tree with each kind of node, as the marker translation writes them and more.
SXMPMeta RichTree() {
    SXMPMeta meta;
    meta.SetProperty(kNS, "Version", "2");
    meta.SetProperty(kNS, "Escapes", "a & b < c > d \"q\" 'a'\r\nline\ttab");
    meta.SetProperty(kNS, "Padded", "EOD ");
    meta.SetProperty(kNS, "Empty", "");
    meta.SetProperty(kNS, "Unicode", "K\xC3\xBC\x68l \xE2\x82\xAC");
    for (int i = 1; i <= 2; ++i) {
        // The item starts as an empty struct: a null value with 0x100 makes room for the fields
        // set below. It has to exist first, since setting a field on an item that is not there
        // fails.
        meta.AppendArrayItem(kNS, "Markers", 0x400, nullptr, 0x100);
        std::string item;
        // i starts at 1 because item paths are one-based, giving Markers[1] and Markers[2].
        SXMPUtils::ComposeArrayItemPath(kNS, "Markers", i, &item);
        meta.SetStructField(kNS, item.c_str(), kFieldNS, "name", ("Marker " + std::to_string(i)).c_str());
        meta.SetStructField(kNS, item.c_str(), kFieldNS, "start", std::to_string(i * 100).c_str());
    }
    meta.AppendArrayItem(kNS, "Keywords", 0x200, "one");
    meta.AppendArrayItem(kNS, "Keywords", 0x200, "two");
    meta.AppendArrayItem(kNS, "Title", 0x800, "Hello");
    meta.SetQualifier(kNS, "Title[1]", kXmlNS, "lang", "x-default");
    meta.SetStructField(kNS, "Info", kFieldNS, "owner", "me");
    meta.SetProperty(kNS, "Rated", "5");
    meta.SetQualifier(kNS, "Rated", kFieldNS, "by", "critic");
    return meta;
}

TEST(XMPClient, RoundTripKeepsEveryKindOfNode) {
    const SXMPMeta meta = RichTree();
    const std::string packet = Serialize(meta);
    const SXMPMeta back = Parse(packet);
    // Equal packets show that the second pass lost nothing; they cannot show what the first write
    // dropped, so the values are also read one by one below.
    EXPECT_EQ(Serialize(back), packet) << packet;

    EXPECT_EQ(Get(back, kNS, "Escapes"), "a & b < c > d \"q\" 'a'\r\nline\ttab");
    EXPECT_EQ(Get(back, kNS, "Padded"), "EOD ") << "values are not trimmed";
    EXPECT_EQ(Get(back, kNS, "Empty"), "");
    EXPECT_EQ(Get(back, kNS, "Unicode"), "K\xC3\xBC\x68l \xE2\x82\xAC");
    EXPECT_EQ(back.CountArrayItems(kNS, "Markers"), 2);
    std::string value;
    ASSERT_TRUE(back.GetStructField(kNS, "Markers[2]", kFieldNS, "name", &value, nullptr));
    EXPECT_EQ(value, "Marker 2");
    ASSERT_TRUE(back.GetStructField(kNS, "Markers[1]", kFieldNS, "start", &value, nullptr));
    EXPECT_EQ(value, "100");
    uint32_t options = 0;
    ASSERT_TRUE(back.GetProperty(kNS, "Markers", nullptr, &options));
    EXPECT_EQ(options & 0x600u, 0x600u) << "an ordered array";
    ASSERT_TRUE(back.GetProperty(kNS, "Keywords", nullptr, &options));
    EXPECT_EQ(options & 0xF00u, 0x200u) << "an unordered array";
    ASSERT_TRUE(back.GetArrayItem(kNS, "Keywords", 2, &value, nullptr));
    EXPECT_EQ(value, "two");
    ASSERT_TRUE(back.GetQualifier(kNS, "Title[1]", kXmlNS, "lang", &value, nullptr));
    EXPECT_EQ(value, "x-default");
    ASSERT_TRUE(back.GetQualifier(kNS, "Rated", kFieldNS, "by", &value, nullptr));
    EXPECT_EQ(value, "critic");
    EXPECT_EQ(Get(back, kNS, "Rated"), "5");
    ASSERT_TRUE(back.GetStructField(kNS, "Info", kFieldNS, "owner", &value, &options));
    EXPECT_EQ(value, "me");

    EXPECT_NE(packet.find("&amp; b &lt; c &gt; d"), std::string::npos) << packet;
    EXPECT_NE(packet.find("&#xD;"), std::string::npos) << "a CR survives XML line-end normalisation";
    EXPECT_NE(packet.find("<rdf:Seq>"), std::string::npos);
    EXPECT_NE(packet.find("<rdf:Bag>"), std::string::npos);
    EXPECT_NE(packet.find("<rdf:Alt>"), std::string::npos);
    // A qualified property needs a place for both parts, so its own value moves into rdf:value
    // beside the qualifier.
    EXPECT_NE(packet.find("<rdf:value>5</rdf:value>"), std::string::npos);
}

TEST(XMPClient, PropertiesAreFoundByNamespaceNotPrefix) {
    // The packet's own prefix is only a spelling; lookups go by URI and local name.
    const std::string packet = std::string(R"(<x:xmpmeta xmlns:x="urn:vornex:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:zz=")") + kNS + R"(" zz:Attr="from attribute">
   <zz:Count>  42 </zz:Count>
   <zz:Word>forty</zz:Word>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    SXMPMeta meta = Parse(packet);
    EXPECT_EQ(Get(meta, kNS, "Attr"), "from attribute");
    EXPECT_EQ(Get(meta, kFieldNS, "Attr"), "<absent>");
    EXPECT_TRUE(meta.DoesPropertyExist(kNS, "Count"));
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "Missing"));

    // Start value no packet here holds, so an untouched output can be told from a written one.
    int32_t number = -7;
    // The spaces around 42 in the packet do not hinder the conversion.
    EXPECT_TRUE(meta.GetProperty_Int(kNS, "Count", &number, nullptr));
    EXPECT_EQ(number, 42);
    number = -7;
    EXPECT_FALSE(meta.GetProperty_Int(kNS, "Missing", &number, nullptr));
    EXPECT_EQ(number, -7) << "the output is untouched when absent";
    // A property that is there but is not a number is an error, whereas an absent one just answers
    // false.
    EXPECT_EQ(Failure([&] { meta.GetProperty_Int(kNS, "Word", &number, nullptr); }).GetID(), 5);

    meta.DeleteProperty(kNS, "Word");
    meta.DeleteProperty(kNS, "Word");  // absent is fine
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "Word"));
    meta.SetProperty(kNS, "Count", "43");
    EXPECT_EQ(Get(meta, kNS, "Count"), "43");
}

TEST(XMPClient, ArraysAreOneBasedAndCreatedOnAppend) {
    SXMPMeta meta;
    EXPECT_EQ(meta.CountArrayItems(kNS, "List"), 0);
    meta.AppendArrayItem(kNS, "List", 0x400, nullptr, 0x100);
    meta.AppendArrayItem(kNS, "List", 0x400, nullptr, 0x100);
    std::string path;
    SXMPUtils::ComposeArrayItemPath(kNS, "List", 2, &path);
    EXPECT_EQ(path, "List[2]");
    meta.SetStructField(kNS, path.c_str(), kFieldNS, "name", "second");
    std::string composed;
    // The composed path holds the toolkit's prefix for kFieldNS, so one string reaches the field
    // through GetProperty.
    SXMPUtils::ComposeStructFieldPath(kNS, path.c_str(), kFieldNS, "name", &composed);
    EXPECT_EQ(Get(meta, kNS, composed.c_str()), "second");
    // Reading past the end answers absent, while writing a field to List[5] below fails with 104.
    EXPECT_EQ(Get(meta, kNS, "List[3]"), "<absent>");

    // Removing item 1 moves the later item down, so paths composed before a delete may name
    // another item.
    meta.DeleteArrayItem(kNS, "List", 1);
    EXPECT_EQ(meta.CountArrayItems(kNS, "List"), 1);
    std::string name;
    ASSERT_TRUE(meta.GetStructField(kNS, "List[1]", kFieldNS, "name", &name, nullptr));
    EXPECT_EQ(name, "second");

    meta.SetProperty(kNS, "Plain", "x");
    // Plain holds a simple value, which an append must not turn into an array.
    EXPECT_EQ(Failure([&] { meta.AppendArrayItem(kNS, "Plain", 0x400, nullptr, 0x100); }).GetID(), 102);
    EXPECT_EQ(Failure([&] { meta.SetStructField(kNS, "List[5]", kFieldNS, "name", "x"); }).GetID(), 104);
    EXPECT_EQ(Failure([&] { SXMPUtils::ComposeArrayItemPath(kNS, "List", 0, &path); }).GetID(), 104);
}

TEST(XMPClient, BadPacketsGiveIdAndMessage) {
    struct Case {
        const char* what;
        std::string packet;
        int32_t id;
        std::string message;
    };
    const std::string rdfOpen =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    // The ids group the causes: 201 for the XML itself and its limits, 202 for RDF that is not
    // accepted, 203 for a document without RDF.
    const std::vector<Case> cases = {
        {"not XML", "<x:xmpmeta", 201, "XML parsing failure"},
        {"unclosed element", rdfOpen + "<rdf:Description>", 201, "XML parsing failure"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>", 201,
         "DTDs and entity declarations are not allowed"},
        {"external entity", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", 201,
         "DTDs and entity declarations are not allowed"},
        {"undeclared entity", rdfOpen + "&e;</rdf:RDF>", 201, "XML parsing failure"},
        {"no RDF", "<other/>", 203, "No rdf:RDF element in the packet"},
        {"stray RDF content", rdfOpen + "<rdf:li/></rdf:RDF>", 202,
         "Top-level RDF content must be rdf:Description"},
        // What the tree has no place for is refused rather than dropped on the next write.
        {"rdf:ID on a property", rdfOpen + "<rdf:Description xmlns:o=\"http://o.test/\"><o:a rdf:ID=\"s1\">x</o:a></rdf:Description></rdf:RDF>",
         202, "Unsupported RDF attribute"},
        {"two subjects", rdfOpen + "<rdf:Description rdf:about=\"urn:a\"/><rdf:Description rdf:about=\"urn:b\"/></rdf:RDF>", 202,
         "Top-level descriptions name different subjects"},
        {"two blank subjects", rdfOpen + "<rdf:Description/><rdf:Description/></rdf:RDF>", 202,
         "Top-level descriptions name different subjects"},
        {"about and nodeID", rdfOpen + "<rdf:Description rdf:about=\"\" rdf:nodeID=\"n\"/></rdf:RDF>", 202,
         "rdf:about and rdf:nodeID together"},
        {"typed resource", rdfOpen + "<rdf:Description xmlns:o=\"http://o.test/\"><o:a rdf:resource=\"urn:r\" rdf:datatype=\"urn:t\"/></rdf:Description></rdf:RDF>",
         202, "rdf:datatype on a resource"},
        // Within the parse limit here, but one level deeper in the written form (the root gains
        // x:xmpmeta): it would not parse again.
        {"deeper once written", [&] {
             // The lambda is called on the spot to build the string. rdf:RDF and rdf:Description
             // are levels 1 and 2, the o:s elements fill 3 to the limit less one, and the leaf
             // sits on the limit. The x:xmpmeta root added in writing pushes the leaf one past it.
             std::string open = rdfOpen + "<rdf:Description xmlns:o=\"http://o.test/\">", close;
             for (int depth = 3; depth < xmp::kMaxElementDepth; ++depth) {
                 open += "<o:s rdf:parseType=\"Resource\">";
                 close = "</o:s>" + close;
             }
             return open + "<o:leaf>x</o:leaf>" + close + "</rdf:Description></rdf:RDF>";
         }(),
         201, "XML elements nested too deeply"},
    };
    for (const auto& c : cases) {
        SXMPMeta meta;
        // Each case starts from a tree with content, so a parser that cleared it before failing
        // would show.
        meta.SetProperty(kNS, "Kept", "before");
        const XMP_Error e = Failure([&] { meta.ParseFromBuffer(c.packet.data(), c.packet.size(), 0); });
        EXPECT_EQ(e.GetID(), c.id) << c.what;
        // GetErrMsg is checked because building a std::string from a null pointer is undefined.
        EXPECT_EQ(std::string(e.GetErrMsg() ? e.GetErrMsg() : ""), c.message) << c.what;
        EXPECT_FALSE(e.IsNotified());
        EXPECT_EQ(Get(meta, kNS, "Kept"), "before") << c.what << ": a failed parse keeps the tree";
    }
}

TEST(XMPClient, EmptyPacketGivesEmptyTree) {
    SXMPMeta meta;
    meta.SetProperty(kNS, "Old", "x");
    // No bytes at all is not a failure: the old content goes, where a refused packet would have
    // kept it.
    meta.ParseFromBuffer("", 0, 0);
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "Old"));
    EXPECT_EQ(Serialize(Parse(Serialize(meta))), Serialize(meta));
}

TEST(XMPClient, SizeAndDepthLimits) {
    std::string deep;
    // The tags balance, so nesting is what stops the parser, and it does so before the lack of RDF
    // could be reported as 203.
    for (int i = 0; i < xmp::kMaxElementDepth + 1; ++i) deep += "<a>";
    for (int i = 0; i < xmp::kMaxElementDepth + 1; ++i) deep += "</a>";
    SXMPMeta meta;
    const XMP_Error tooDeep = Failure([&] { meta.ParseFromBuffer(deep.data(), deep.size(), 0); });
    EXPECT_EQ(tooDeep.GetID(), 201);
    EXPECT_STREQ(tooDeep.GetErrMsg(), "XML elements nested too deeply");

    // This is not XML either; getting the size message shows that the length is checked before
    // parsing begins.
    const std::string huge(xmp::kMaxPacketSize + 1, '<');
    const XMP_Error tooLarge = Failure([&] { meta.ParseFromBuffer(huge.data(), huge.size(), 0); });
    EXPECT_EQ(tooLarge.GetID(), 201);
    EXPECT_STREQ(tooLarge.GetErrMsg(), "XMP packet too large");
}

// A packet whose written form reaches the parse limit exactly is taken and parses again.
TEST(XMPClient, PacketAtTheWrittenLimitParsesAgain) {
    std::string open = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description xmlns:o=\"http://o.test/\">";
    std::string close;
    // Starting at 4 instead of 3 leaves one struct fewer. rdf:RDF, rdf:Description, the structs
    // and the leaf then end one level under the limit, and the added root brings the leaf exactly
    // onto it.
    for (int depth = 4; depth < xmp::kMaxElementDepth; ++depth) {  // written one level deeper
        open += "<o:s rdf:parseType=\"Resource\">";
        close = "</o:s>" + close;
    }
    const SXMPMeta meta = Parse(open + "<o:leaf>x</o:leaf>" + close + "</rdf:Description></rdf:RDF>");
    EXPECT_EQ(Serialize(Parse(Serialize(meta))), Serialize(meta));
}

TEST(XMPClient, ValuesXmlCannotCarryAreRefused) {
    SXMPMeta meta;
    // Two control characters XML 1.0 does not allow, a UTF-8 lead byte with nothing after it, and
    // a byte that cannot occur in UTF-8.
    for (const char* bad : {"bell\a", "nul\x01", "\xC3", "\xFF"}) {
        EXPECT_EQ(Failure([&] { meta.SetProperty(kNS, "Bad", bad); }).GetID(), 5) << bad;
        EXPECT_EQ(Failure([&] { meta.AppendArrayItem(kNS, "A", 0x400, bad); }).GetID(), 5) << bad;
    }
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "Bad"));
    EXPECT_EQ(Failure([&] { meta.SetProperty(kNS, "1bad", "x"); }).GetID(), 102);
    EXPECT_EQ(Failure([&] { meta.SetProperty("", "Name", "x"); }).GetID(), 4);
}

TEST(XMPClient, CopiesShareTheToolkitObject) {
    const size_t before = xmp::testing::LiveMetaCount();
    {
        auto first = std::make_unique<SXMPMeta>();
        first->SetProperty(kNS, "P", "v");
        SXMPMeta copy(*first);
        EXPECT_EQ(copy.GetInternalRef(), first->GetInternalRef());
        first.reset();
        EXPECT_EQ(Get(copy, kNS, "P"), "v") << "the copy keeps the object alive";

        copy = copy;  // self-assignment keeps the tree
        EXPECT_EQ(Get(copy, kNS, "P"), "v");

        // Packet parsing starts from a fresh tree: the old object goes once nothing holds it.
        copy = SXMPMeta();
        EXPECT_FALSE(copy.DoesPropertyExist(kNS, "P"));
        // One object above the start: the fresh tree replaced the shared one, whose last holder
        // was copy.
        EXPECT_EQ(xmp::testing::LiveMetaCount(), before + 1);

        // The temporary string lives until the constructor returns, so its c_str stays valid for
        // the parse. The second call must give the same length, which it does because RichTree
        // builds the same tree.
        SXMPMeta fromBuffer(Serialize(RichTree()).c_str(), static_cast<uint32_t>(Serialize(RichTree()).size()));
        EXPECT_EQ(Get(fromBuffer, kNS, "Version"), "2");
    }
    EXPECT_EQ(xmp::testing::LiveMetaCount(), before);
}

TEST(XMPClient, ToolkitFailuresBecomeXMPErrors) {
    SXMPMeta meta;
    // The failure is planted in the toolkit's own entry point, so the id and message checked below
    // have crossed from there into the exception.
    xmp::testing::FailEntry("XMPMeta_SetProperty", 107, "Injected failure");
    const XMP_Error e = Failure([&] { meta.SetProperty(kNS, "P", "v"); });
    EXPECT_EQ(e.GetID(), 107);
    EXPECT_STREQ(e.GetErrMsg(), "Injected failure");
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "P"));

    xmp::testing::FailEntry("XMPMeta_Create", 9, "No more objects");
    // The constructor itself throws here, so there is no half-made object to use or release.
    const XMP_Error create = Failure([] { SXMPMeta fresh; });
    EXPECT_EQ(create.GetID(), 9);
    EXPECT_STREQ(create.GetErrMsg(), "No more objects");
}

uint32_t Collect(void* refCon, const char* buffer, uint32_t length) {
    // refCon is the pointer handed to DumpObject, here the string to fill. The length is used
    // because nothing here promises a terminated buffer.
    static_cast<std::string*>(refCon)->append(buffer, length);
    return 0;
}

uint32_t Throwing(void*, const char*, uint32_t) { throw std::runtime_error("client failure"); }

TEST(XMPClient, TextOutputGoesThroughTheCallersFunction) {
    SXMPMeta meta = RichTree();
    std::string dumped;
    EXPECT_EQ(meta.DumpObject(&Collect, &dumped), 0u);
    EXPECT_EQ(dumped, Serialize(meta));

    uint32_t answer = 0;
    // The exception must end inside DumpObject, which turns it into a result the caller can test.
    EXPECT_NO_THROW(answer = meta.DumpObject(&Throwing, nullptr));
    EXPECT_EQ(answer, 0xFFFFFFFFu) << "a throwing output function answers all bits set";
}

TEST(XMPClient, AlbumArtOwnsOnlyWhatItCopies) {
    const uint8_t image[] = {1, 2, 3, 4};
    // No image is refused when a copy is asked for; the same arguments without copying give an
    // empty object below.
    const XMP_Error e = Failure([] { SXMPAlbumArt art(0, nullptr, true, 1, 2, 3, "d"); });
    EXPECT_EQ(e.GetID(), 4);
    EXPECT_STREQ(e.GetErrMsg(), "Invalid required arguments");

    SXMPAlbumArt empty(0, nullptr, false, 1, 2, 3, "d");
    EXPECT_EQ(empty.GetImageData(), 0u);

    SXMPAlbumArt borrowed(sizeof image, image, false, 1, 2, 3, "cover");
    const uint8_t* data = nullptr;
    EXPECT_EQ(borrowed.GetImageData(&data), 4u);
    // Same address: the caller's array has to outlive borrowed.
    EXPECT_EQ(data, image);
    EXPECT_FALSE(borrowed.OwnsImage());

    SXMPAlbumArt copy(borrowed);
    // Copying takes the bytes even from a borrowing source, so the copy no longer depends on the
    // array.
    EXPECT_TRUE(copy.OwnsImage());
    copy.GetImageData(&data);
    EXPECT_NE(data, image);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), std::vector<uint8_t>(image, image + 4));
    EXPECT_EQ(copy.Description(), "cover");
    EXPECT_EQ(copy.Type(), 3);

    copy = empty;
    EXPECT_EQ(copy.GetImageData(), 0u);
    copy.SetImageData(sizeof image, image, true);
    // An assignment that freed its own image before copying would lose the bytes here.
    copy = copy;
    EXPECT_EQ(copy.GetImageData(), 4u);
}

// Under the asan preset a read of the freed image fails at once; elsewhere the bytes show it.
TEST(XMPClient, AlbumArtTakesItsOwnImageAgain) {
    const uint8_t image[] = {1, 2, 3, 4};
    const std::vector<uint8_t> expected(image, image + 4);
    for (const bool copyData : {true, false}) {
        SXMPAlbumArt art(sizeof image, image, true, 1, 2, 3, "cover");
        const uint8_t* own = nullptr;
        art.GetImageData(&own);
        // own points into the buffer that this call replaces, so the old image must not be freed
        // before the new one is in place.
        art.SetImageData(4, own, copyData);
        const uint8_t* data = nullptr;
        ASSERT_EQ(art.GetImageData(&data), 4u) << copyData;
        // Ownership stays even when copyData is false: the bytes are the object's own, and
        // dropping the claim would leave them without an owner.
        EXPECT_TRUE(art.OwnsImage()) << copyData;
        EXPECT_EQ(std::vector<uint8_t>(data, data + 4), expected) << copyData;
    }
}

}  // namespace

namespace {

std::string FieldPrefix() {
    std::string path;
    SXMPUtils::ComposeStructFieldPath(kNS, "S", kFieldNS, "a", &path);
    // The prefix is the toolkit's choice, so it is cut from a composed path. For S/ab:a the colon
    // is at 4; skipping the 2 characters S/ and taking 4 - 2 leaves ab.
    return path.substr(2, path.find(':') - 2);
}

// A struct path `levels` fields below the property S.
std::string StructPath(int levels) {
    const std::string step = "/" + FieldPrefix() + ":a";
    std::string path = "S";
    for (int i = 0; i < levels; ++i) path += step;
    return path;
}

TEST(XMPClient, TwoRdfValuesAreRefused) {
    // The second value would come back as a qualifier, and the two would swap on each save.
    const std::string packet = std::string(R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
 <rdf:Description rdf:about="" xmlns:m=")") + kNS + R"(">
  <m:P rdf:parseType="Resource"><rdf:value>first</rdf:value><rdf:value>second</rdf:value></m:P>
 </rdf:Description>
</rdf:RDF>)";
    SXMPMeta meta;
    meta.SetProperty(kNS, "Kept", "before");
    const XMP_Error e = Failure([&] { meta.ParseFromBuffer(packet.data(), packet.size(), 0); });
    EXPECT_EQ(e.GetID(), 202);
    EXPECT_STREQ(e.GetErrMsg(), "More than one rdf:value");
    EXPECT_EQ(Get(meta, kNS, "Kept"), "before");
}

// Every write the toolkit takes must give a packet its own parser reads back the same; the
// cases here are ones the parser refuses, so the write itself must be refused.
TEST(XMPClient, WritesThatWouldNotParseAgainAreRefused) {
    const std::string rdfNS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    struct Case {
        const char* what;
        std::function<void(SXMPMeta&)> write;
    };
    // Literals are split where the next letter is also a hex digit, as in a\xC3\x97 followed by b,
    // which the escape would otherwise swallow.
    const std::vector<Case> cases = {
        {"name with a character XML names cannot hold", [](SXMPMeta& m) { m.SetProperty(kNS, "a\xC3\x97" "b", "x"); }},
        {"name starting with a combining mark", [](SXMPMeta& m) { m.SetProperty(kNS, "\xCC\x80" "a", "x"); }},
        {"name of broken UTF-8", [](SXMPMeta& m) { m.SetProperty(kNS, "a\xC3", "x"); }},
        {"field name not an XML name", [](SXMPMeta& m) { m.SetStructField(kNS, "S", kFieldNS, "f\xE2\x80\x8B", "x"); }},
        {"qualifier name not an XML name", [](SXMPMeta& m) {
             // This write must succeed, so that the qualifier's name is the one thing left to
             // refuse.
             m.SetProperty(kNS, "Q", "v");
             m.SetQualifier(kNS, "Q", kFieldNS, "\xC3\xB7", "x");
         }},
        {"namespace with a control", [](SXMPMeta& m) { m.SetProperty("urn:bad\x01ns", "P", "x"); }},
        {"namespace of broken UTF-8", [](SXMPMeta& m) { m.SetProperty("urn:bad\xFF", "P", "x"); }},
        {"the xmlns namespace", [](SXMPMeta& m) { m.SetProperty("http://www.w3.org/2000/xmlns/", "P", "x"); }},
        {"the RDF namespace", [&](SXMPMeta& m) { m.SetProperty(rdfNS.c_str(), "P", "x"); }},
        {"rdf:value as a struct field", [&](SXMPMeta& m) { m.SetStructField(kNS, "S", rdfNS.c_str(), "value", "x"); }},
        {"rdf:value as a field by prefix", [](SXMPMeta& m) { m.SetProperty(kNS, "S/rdf:value", "x"); }},
        {"RDF namespace qualifier", [&](SXMPMeta& m) {
             m.SetProperty(kNS, "Q", "v");
             m.SetQualifier(kNS, "Q", rdfNS.c_str(), "value", "x");
         }},
        {"overlong UTF-8 value", [](SXMPMeta& m) { m.SetProperty(kNS, "P", "\xC0\xAF"); }},
        {"surrogate in a value", [](SXMPMeta& m) { m.SetProperty(kNS, "P", "\xED\xA0\x80"); }},
        {"U+FFFF in a value", [](SXMPMeta& m) { m.SetProperty(kNS, "P", "\xEF\xBF\xBF"); }},
        {"code point past U+10FFFF", [](SXMPMeta& m) { m.SetProperty(kNS, "P", "\xF4\x90\x80\x80"); }},
        {"struct path past the depth limit", [](SXMPMeta& m) { m.SetProperty(kNS, StructPath(61).c_str(), "x"); }},
        {"array item past the depth limit", [](SXMPMeta& m) {
             // An array costs two more levels than its own element, one for the container and one
             // for the item, so 59 is too deep although a plain field may sit at 60.
             m.AppendArrayItem(kNS, StructPath(59).c_str(), 0x400, "x");
         }},
        {"qualifier past the depth limit", [](SXMPMeta& m) {
             // The value at 60 fits by itself. A qualifier moves it into a child element, one
             // level past the limit.
             m.SetProperty(kNS, StructPath(60).c_str(), "v");
             m.SetQualifier(kNS, StructPath(60).c_str(), kFieldNS, "q", "x");
         }},
    };
    for (const auto& c : cases) {
        SXMPMeta meta;
        bool refused = false;
        // Any XMP_Error counts as a refusal here, whatever its id.
        try {
            c.write(meta);
        } catch (const XMP_Error&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << c.what;
        // Checked after the refusal as well: a write that failed halfway must not leave a tree
        // whose packet no longer parses.
        const std::string packet = Serialize(meta);
        SXMPMeta back;
        EXPECT_NO_THROW(back.ParseFromBuffer(packet.data(), packet.size(), 0)) << c.what << "\n" << packet;
        EXPECT_EQ(Serialize(back), packet) << c.what;
    }
}

TEST(XMPClient, WritesAtTheLimitsParseAgain) {
    SXMPMeta meta;
    meta.SetProperty(kNS, "Gr\xC3\xB6\xC3\x9F" "e", "non-ASCII letters");
    meta.SetProperty(kNS, "\xE5\x90\x8D\xE5\x89\x8D", "name");
    meta.SetProperty(kNS, "a\xCC\x80", "a combining mark after the first character");
    // U+10FFFF is the last code point XML allows, and U+FFFD is the last one before the two that
    // it excludes.
    meta.SetProperty(kNS, "Top", "\xF4\x8F\xBF\xBF \xEF\xBF\xBD");
    // x:xmpmeta, rdf:RDF and rdf:Description take levels 1 to 3 and S level 4, so 60 fields below
    // S end on level 64; the case with 61 above is refused.
    meta.SetProperty(kNS, StructPath(60).c_str(), "deepest field");
    // S and 57 fields reach level 61, list is 62, its container 63 and the item 64.
    meta.AppendArrayItem(kNS, (StructPath(57) + "/" + FieldPrefix() + ":list").c_str(), 0x400, "deepest item");
    meta.SetProperty(kNS, "Q", "v");
    meta.SetQualifier(kNS, "Q", kFieldNS, "q", "qualified");
    const std::string packet = Serialize(meta);
    SXMPMeta back;
    ASSERT_NO_THROW(back.ParseFromBuffer(packet.data(), packet.size(), 0)) << packet;
    EXPECT_EQ(Serialize(back), packet);
    EXPECT_EQ(Get(back, kNS, StructPath(60).c_str()), "deepest field");
}

TEST(XMPClient, VeryDeepPathIsRefusedWithoutRecursion) {
    SXMPMeta meta;
    const XMP_Error e = Failure([&] { meta.SetProperty(kNS, StructPath(20000).c_str(), "x"); });
    EXPECT_EQ(e.GetID(), 102);
    // Even the first step is missing, so a refused path leaves none of its steps behind.
    EXPECT_FALSE(meta.DoesPropertyExist(kNS, "S"));
    EXPECT_NO_THROW(Serialize(meta));
}

TEST(XMPClient, ManyPropertiesStayFoundThroughDeletes) {
    // The name index must follow every change of the lists it indexes.
    SXMPMeta meta;
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) meta.SetProperty(kNS, ("P" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    for (int i = 0; i < kCount; i += 2) meta.DeleteProperty(kNS, ("P" + std::to_string(i)).c_str());
    // P0 was just deleted; setting it again must create a new entry, not find the old one.
    meta.SetProperty(kNS, "P0", "again");
    SXMPMeta back = Parse(Serialize(meta));
    for (int i = 1; i < kCount; i += 2) ASSERT_EQ(Get(back, kNS, ("P" + std::to_string(i)).c_str()), std::to_string(i));
    EXPECT_EQ(Get(back, kNS, "P0"), "again");
    EXPECT_EQ(Get(back, kNS, "P2"), "<absent>");

    meta.AppendArrayItem(kNS, "L", 0x400, nullptr, 0x100);
    meta.AppendArrayItem(kNS, "L", 0x400, nullptr, 0x100);
    meta.SetStructField(kNS, "L[2]", kFieldNS, "f", "second");
    meta.DeleteArrayItem(kNS, "L", 1);
    std::string value;
    ASSERT_TRUE(meta.GetStructField(kNS, "L[1]", kFieldNS, "f", &value, nullptr));
    EXPECT_EQ(value, "second");

    // Duplicates are still found when the packet is large.
    std::string packet = Serialize(back);
    const std::string dup = "<rdf:Description rdf:about=\"\" xmlns:m=\"" + std::string(kNS) + "\"><m:P1>x</m:P1></rdf:Description>";
    // P1 is odd and so survived the deletes; inserting it again in a second description makes it a
    // duplicate.
    packet.insert(packet.find("</rdf:RDF>"), dup);
    EXPECT_EQ(Failure([&] { Parse(packet); }).GetID(), 202);
}

// A packet that is refused registers none of its namespaces, so refused packets cost nothing
// that stays; one that parses registers those it keeps, and paths may then name them.
TEST(XMPClient, OnlyPacketsThatParseRegisterNamespaces) {
    const auto packetWith = [](const std::string& ns, const std::string& body) {
        return "<x:xmpmeta xmlns:x=\"urn:vornex:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:fresh=\"" + ns + "\" xmlns:also=\"" + ns + "also/\">" + body +
               "</rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    const size_t before = xmp::testing::NamespaceCount();
    // A namespace of its own per round, so that each refusal could have added to the count.
    for (int i = 0; i < 200; ++i) {
        const std::string ns = "http://ns.refused.test/" + std::to_string(i) + "/";
        const std::string refused[] = {
            packetWith(ns, "<also:a>1</also:a><fresh:a>1</fresh:a><fresh:a>2</fresh:a>"),      // a property twice
            packetWith(ns, "<also:a>1</also:a><fresh:a rdf:parseType=\"Literal\">x</fresh:a>"),  // not XMP's RDF
            packetWith(ns, "<fresh:s also:f=\"1\"><fresh:t>x</fresh:t></fresh:s>"),              // attribute and element fields
            packetWith(ns, "<fresh:a>1</fresh:a><also:b>").substr(0, 330),                        // XML cut short
        };
        for (const auto& packet : refused) {
            SXMPMeta meta;
            // The result is not needed; Failure itself reports a packet that was accepted.
            Failure([&] { meta.ParseFromBuffer(packet.data(), packet.size(), 0); });
        }
    }
    EXPECT_EQ(xmp::testing::NamespaceCount(), before);

    const std::string kept = "http://ns.kept.test/1/";
    const SXMPMeta meta = Parse(packetWith(kept, "<fresh:s rdf:parseType=\"Resource\"><also:f>v</also:f></fresh:s>"));
    // The rise is the two namespaces bound to fresh and also; those of x and rdf add nothing.
    EXPECT_EQ(xmp::testing::NamespaceCount(), before + 2);
    std::string value;
    EXPECT_TRUE(meta.GetProperty(kept.c_str(), "s/also:f", &value, nullptr)) << "the packet's prefix names the field";
    EXPECT_EQ(value, "v");
}

}  // namespace
