/*
 * Checks the reference-counted interface pointer, the class registry that creates objects by id,
 * and the parsing and printing of ids. A small test object answers to two interfaces and counts
 * its live instances, so the tests can follow one object through copies, moves, queries and resets
 * by its use count. The fixture then requires that no instance outlives a test. The registry test
 * builds on the same object, reached through a factory, while the id tests at the end need no
 * object and do without the fixture.
 */
#include <gtest/gtest.h>

#include "be/InterfaceIDs.h"
#include "ml/QELAudioFilter.h"
#include "qelcore/ClassRegistry.h"
#include "tethra/TethraMediaInfo.h"
#include "qelcore/InterfaceRef.h"

namespace {

using qelcore::classref::InterfaceRef;
using qelcore::classref::RawAccess;
using qelcore::classref::UnknownBase;
using qelcore::utility::GuidLiteral;

struct IFirst {
    static constexpr auto kIID = GuidLiteral("{11111111-2222-3333-4444-555555555555}");
    virtual int First() = 0;
};
struct ISecond {
    static constexpr auto kIID = GuidLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    virtual int Second() = 0;
};
// Counting does not list this interface, so asking for its id gives the failing query the tests
// need.
struct IAbsent {
    static constexpr auto kIID = GuidLiteral("{00000000-0000-0000-0000-0000000000FF}");
};

// Number of Counting objects alive, whether made by MakeFirst or placed on the stack. The
// constructor and destructor keep it, and the tests compare it with exact numbers.
int gLive = 0;

struct Counting : qelcore::classref::Unknown, IFirst, ISecond {
    Counting() { ++gLive; }
    ~Counting() override { --gLive; }
    // Only the interfaces listed here can be reached by a query. An interface added to the base
    // list but not to this one would still convert in C++ yet be refused by id.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IFirst, ISecond>(this, iid);
    }
    int First() override { return 1; }
    int Second() override { return 2; }
};

// The returned reference holds the only use: the temporary from MakeObject is gone by the time the
// caller reads a UseCount of 1.
InterfaceRef<IFirst> MakeFirst() {
    return qelcore::classref::RefTo<IFirst>(qelcore::classref::MakeObject<Counting>());
}

class InterfaceRefTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are destroyed, so a count above 0 means a use was
    // taken and never given back.
    void TearDown() override { EXPECT_EQ(gLive, 0); }
};

TEST_F(InterfaceRefTest, CopyMoveAndResetKeepTheUseCount) {
    auto a = MakeFirst();
    EXPECT_EQ(a.UseCount(), 1);
    // A copy adds a use (1 to 2), while the move two lines below hands over b's use and leaves the
    // count at 2. Resetting c then brings it back to 1.
    auto b = a;
    EXPECT_EQ(a.UseCount(), 2);
    auto c = std::move(b);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(b.GetObject(), nullptr);
    EXPECT_EQ(a.UseCount(), 2);
    c.Reset();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(a.UseCount(), 1);
    EXPECT_EQ(a->First(), 1);
}

TEST_F(InterfaceRefTest, QueryTakesOverOrEmptiesTheSource) {
    auto a = MakeFirst();
    auto keep = a;
    // The query takes over the use that a held instead of adding one: a and keep make 2 before,
    // second and keep make 2 after.
    auto second = InterfaceRef<ISecond>::QueryFrom(std::move(a));
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(second->Second(), 2);
    EXPECT_EQ(keep.UseCount(), 2);
    EXPECT_EQ(second, keep);  // one object

    // On failure the source is emptied as well, so its use is dropped and keep is left with 1. A
    // caller cannot go on using the source after a failed query.
    auto absent = InterfaceRef<IAbsent>::QueryFrom(std::move(second));
    EXPECT_TRUE(absent.IsEmpty());
    EXPECT_TRUE(second.IsEmpty());
    EXPECT_EQ(keep.UseCount(), 1);

    // A failed query on the last use destroys the object.
    auto absentLast = InterfaceRef<IAbsent>::QueryFrom(std::move(keep));
    EXPECT_TRUE(absentLast.IsEmpty());
    EXPECT_EQ(gLive, 0);

    InterfaceRef<IFirst> empty;
    EXPECT_TRUE(InterfaceRef<ISecond>::QueryFrom(std::move(empty)).IsEmpty());

    // An interface pointer without an object asks nothing and is emptied too.
    Counting raw;
    // The stack object has no shared owner, so the reference carries an interface pointer and no
    // object. The query comes back empty even though Counting does implement ISecond.
    auto noObject = RawAccess<IFirst>::Make(&raw, nullptr);
    EXPECT_TRUE(InterfaceRef<ISecond>::QueryFrom(std::move(noObject)).IsEmpty());
    EXPECT_EQ(noObject.Get(), nullptr);
}

TEST_F(InterfaceRefTest, CopyOfAReferenceWithoutInterfaceIsEmptyAndTakesNoUse) {
    auto a = MakeFirst();
    // The reverse half state: an object without an interface pointer. It still holds a use, hence
    // the count of 2, but its copy must drop the object too and leave that count alone.
    auto halfEmpty = RawAccess<IFirst>::Make(nullptr, a.GetShared());
    EXPECT_EQ(a.UseCount(), 2);
    InterfaceRef<IFirst> copy(halfEmpty);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetObject(), nullptr);
    EXPECT_EQ(a.UseCount(), 2);
}

TEST_F(InterfaceRefTest, MoveAssignmentReleasesTheDestinationsObject) {
    auto a = MakeFirst();
    auto b = MakeFirst();
    EXPECT_EQ(gLive, 2);
    // The object a held loses its last use here and dies at once, which takes gLive from 2 to 1.
    // The object from b survives under a.
    a = std::move(b);
    EXPECT_EQ(gLive, 1);
    EXPECT_TRUE(b.IsEmpty());
    a = std::move(a);  // self-move is a no-op
    EXPECT_FALSE(a.IsEmpty());
}

TEST_F(InterfaceRefTest, CheckedGetOnEmptyThrowsNamingTheType) {
    InterfaceRef<IFirst> empty;
    try {
        empty.CheckedGet();
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_NE(std::string(e.what()).find("IFirst"), std::string::npos) << e.what();
    }
    // Interface set, object missing: still empty.
    Counting raw;
    // The interface pointer alone is not enough for CheckedGet: without an object it throws just
    // as for a reference with neither.
    auto noObject = RawAccess<IFirst>::Make(&raw, nullptr);
    EXPECT_THROW(noObject.CheckedGet(), qelcore::config::NullPtrException);
}

TEST_F(InterfaceRefTest, ClassRegistryCreatesByIdAndTextId) {
    const auto id = GuidLiteral("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    // The factory hands out the base reference, and CreateInstance then queries it for the
    // interface the caller names. That is why an object made as IFirst can be asked for ISecond.
    qelcore::classref::RegisterClass(id, [] {
        return InterfaceRef<UnknownBase>::FromObject(MakeFirst());
    });
    EXPECT_EQ(qelcore::classref::CreateInstance<ISecond>(id)->Second(), 2);
    // Text ids are accepted without braces and in lower case. An id nobody registered and text
    // that is no id both give an empty reference instead of an exception.
    EXPECT_FALSE(qelcore::classref::CreateClassInstanceRef("12345678-9abc-def0-1234-56789abcdef0").IsEmpty());
    EXPECT_TRUE(qelcore::classref::CreateClassInstanceRef("{00000000-0000-0000-0000-000000000001}").IsEmpty());
    EXPECT_TRUE(qelcore::classref::CreateClassInstanceRef("not a guid").IsEmpty());
    // The registration is not tied to a local object, so it is taken back by hand before the test
    // ends.
    qelcore::classref::UnregisterClass(id);
}

TEST(GuidTest, ParseAndPrintRoundTrip) {
    auto g = qelcore::utility::Guid::Parse("{e16cb638-137f-4af7-99e3-5e559dfd9598}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->AsString(), "{E16CB638-137F-4AF7-99E3-5E559DFD9598}");
    EXPECT_EQ(*g, GuidLiteral("{E16CB638-137F-4AF7-99E3-5E559DFD9598}"));
    EXPECT_EQ(g->Bytes()[0], 0x38);  // first group little-endian
    // The first three groups fill bytes 0 to 7, and from the fourth group on the bytes stand in
    // written order, so byte 8 is 0x99. The first group E16CB638 starts with its lowest byte,
    // 0x38.
    EXPECT_EQ(g->Bytes()[8], 0x99);
    // One digit short in the last group. The next line has the right length but a letter where the
    // first hyphen belongs.
    EXPECT_FALSE(qelcore::utility::Guid::Parse("{E16CB638-137F-4AF7-99E3-5E559DFD959}"));
    EXPECT_FALSE(qelcore::utility::Guid::Parse("{E16CB638x137F-4AF7-99E3-5E559DFD9598}"));
    EXPECT_TRUE(qelcore::utility::Guid().IsNull());
}

// Ids the framework's callers name keep their published values: an object answering a made-up
// id is never found by a caller asking for the real one.
TEST(GuidTest, NamedInterfaceIdsKeepTheirValues) {
    const std::pair<qelcore::utility::Guid, const char*> ids[] = {
        {TethraMedia::ITethraMediaInfo::kIID, "{29D24467-78AB-4F22-A6B9-C9A7FD104EA3}"},
        {ML::IQELAudioFilter::kIID, "{CFD99242-743B-40B8-A527-628B0CB47206}"},
        {BE::ids::kIProperties, "{814DDA28-5B41-4F12-B67A-7450BFA3191E}"},
        {BE::ids::kIProjectItemSelection, "{0C23686D-16F4-47E6-BD16-06BD9812E0CC}"},
        {BE::ids::kICompoundAction, "{D4EE8C89-A5B4-4765-938B-5AA27B7A23B2}"},
    };
    for (const auto& [id, text] : ids) EXPECT_EQ(id, qelcore::utility::Guid::FromString(text)) << text;
}

}  // namespace
