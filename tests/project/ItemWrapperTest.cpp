/*
 * Checks the wrapper the application holds around one back end project item: how it maps the
 * item's type, answers name, path and id, moves its handle, and passes property edits and renames
 * on to the back end. Items come from the wrapper factory, from a ProjectBuilder project where a
 * test needs a dirty flag or sibling names, or from the local ForeignItem. Besides the wrapper's
 * answers, the tests read global back end state: the broadcast record, the upgrade lock and the
 * count of executed actions. Some compare the record with fixed numbers, so it has to be empty
 * when a test starts.
 */
#include <gtest/gtest.h>

#include <tbs/project/BEProjectItemWrapper.h>

#include "be/Messages.h"
#include "be/model/ProjectModel.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelcore::utility::ImmutableString;
using tbs::project::BEProjectItemHandle;
using tbs::project::BEProjectItemWrapper;
using tbs::testsupport::ProjectBuilder;
namespace factory = tbs::project::projectitemwrapperfactory;

// The new wrapper becomes an intrusive_ptr in the return statement, which takes the first
// reference. The handle is passed as a raw pointer and belongs to the wrapper from then on.
boost::intrusive_ptr<BEProjectItemWrapper> Wrap(const InterfaceRef<BE::IProjectItem>& item) {
    return new BEProjectItemWrapper(new BEProjectItemHandle{item});
}

// Counts over the entire record, not since the last call. Both the message id and the async kind
// must match, so the same warning sent in another way is left out.
size_t WarningsBroadcast() {
    size_t n = 0;
    for (const auto& entry : qelcore::messaging::testing::GetBroadcastRecord())
        if (entry.id == qelcore::messaging::MessageID<BE::OverrideReadOnlyPropertyWarningMessage>() &&
            entry.kind == qelcore::messaging::testing::BroadcastKind::kAsync)
            ++n;
    return n;
}

/// A project item of another back end: no node, no store, and a rename action it cannot make.
class ForeignItem : public BE::IProjectItem, public BE::IProjectItemActions {
public:
    // Just these two interfaces are named, so a query for a property store or a file item finds
    // nothing. The default answers checked in ItemOfAnotherKindAnswersDefaults rest on that.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<BE::IProjectItem, BE::IProjectItemActions>(this, iid);
    }
    int32_t GetType() const override { return BE::kProjectItemType_Clip; }
    qelcore::UTF16String GetName() const override { return u"foreign"; }
    InterfaceRef<BE::IProjectItem> GetParent() const override { return {}; }
    // Accepting the name takes SetName past its first check, so that the empty reference from
    // CreateRenameAction is what stops the rename.
    bool CanRename(const qelcore::UTF16String&) const override { return true; }
    InterfaceRef<BE::IAction> CreateRenameAction(const qelcore::UTF16String&) override { return {}; }
};

TEST(ItemWrapperTest, TypeFollowsTheBackEndKind) {
    struct Case {
        int32_t kind;
        tbs::project::BEPRojectItemWrapperType type;
    };
    // Two back end kinds share each known wrapper type: 1 and 4 are files, 2 and 3 are containers.
    // 0 and 7 have no mapping and must give Unknown instead of failing.
    for (const Case& c : {Case{1, tbs::project::kBEProjectItemWrapperType_File},
                          Case{2, tbs::project::kBEProjectItemWrapperType_Container},
                          Case{3, tbs::project::kBEProjectItemWrapperType_Container},
                          Case{4, tbs::project::kBEProjectItemWrapperType_File},
                          Case{0, tbs::project::kBEProjectItemWrapperType_Unknown},
                          Case{7, tbs::project::kBEProjectItemWrapperType_Unknown}}) {
        auto item = BE::model::Ref<BE::IProjectItem>(qelcore::classref::MakeObject<BE::model::ProjectItemImpl>(c.kind, u"x"));
        EXPECT_EQ(Wrap(item)->GetType(), c.type) << "kind " << c.kind;
    }
}

TEST(ItemWrapperTest, EmptyHandleThrowsNamingTheItemInterface) {
    try {
        // The empty reference has to be refused in the constructor itself, so FAIL is reached only
        // when construction wrongly succeeds.
        BEProjectItemWrapper wrapper(new BEProjectItemHandle{});
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_EQ(e.TypeName(), "BE::IProjectItem");
    }
}

TEST(ItemWrapperTest, FactoryItemsAnswerNamePathAndId) {
    auto folder = factory::CreateContainerProjectItemWrapper(u"Music");
    auto file = factory::CreateFileProjectItemWrapper(u"/media/drums.wav");
    EXPECT_EQ(folder->GetType(), tbs::project::kBEProjectItemWrapperType_Container);
    EXPECT_EQ(folder->GetName(), u"Music");
    EXPECT_EQ(file->GetType(), tbs::project::kBEProjectItemWrapperType_File);
    // The name is taken from the path without folder and extension: /media/drums.wav gives drums.
    EXPECT_EQ(file->GetName(), u"drums");
    EXPECT_EQ(file->GetPath(), u"/media/drums.wav");
    // 0 is the answer for an item that has no id, so a real id must be above it.
    EXPECT_GT(file->GetItemID(), 0);
    EXPECT_NE(file->GetItemID(), folder->GetItemID());
    EXPECT_EQ(file->GetRefCount(), 1u);

    file->SetPath(u"/media/bass.wav");
    EXPECT_EQ(file->GetPath(), u"/media/bass.wav");
    folder->SetPath(u"/media/bass.wav");  // a folder has no media path
    EXPECT_EQ(folder->GetPath(), u"");
}

TEST(ItemWrapperTest, PathChangeMakesTheProjectDirty) {
    ProjectBuilder b;
    auto file = Wrap(b.FileItem(u"a", u"/media/a.wav"));
    // Building the project may leave the flag set. Clearing it first makes the check below prove
    // that SetPath alone sets it.
    b.Clean();
    file->SetPath(u"/media/b.wav");
    EXPECT_TRUE(b.Project()->IsDirty());
}

TEST(ItemWrapperTest, MovedWrapperLeavesTheSourceWithoutHandle) {
    auto source = factory::CreateFileProjectItemWrapper(u"/media/a.wav");
    source->SetDocumentGuid(qelcore::utility::Guid::Create());
    const auto* handle = source->GetBEProjectItemHandle();
    // The handle's pointer passes to the target, while the document guid is copied: the source
    // still answers its guid but has a null handle.
    BEProjectItemWrapper target(std::move(*source));
    EXPECT_EQ(target.GetBEProjectItemHandle(), handle);
    EXPECT_EQ(target.GetDocumentGuid(), source->GetDocumentGuid());
    EXPECT_EQ(source->GetBEProjectItemHandle(), nullptr);
    EXPECT_EQ(target.GetPath(), u"/media/a.wav");
    source.reset();  // deletes nothing of the target's
    EXPECT_EQ(target.GetName(), u"a");
}

TEST(ItemWrapperTest, PropertiesReadWriteAndRemove) {
    auto item = factory::CreateFileProjectItemWrapper(u"/media/a.wav");
    const ImmutableString text("Test.Text"), flag("Test.Flag");

    // Filled beforehand so that the failed read can be seen to leave the caller's value alone.
    qelcore::UTF16String value = u"before";
    EXPECT_FALSE(item->GetProperty(text, value));
    EXPECT_EQ(value, u"before");

    EXPECT_TRUE(item->SetProperty(text, u"Grüße 🎵"));
    EXPECT_TRUE(item->SetProperty(flag, true));
    EXPECT_TRUE(item->GetProperty(text, value));
    EXPECT_EQ(value, u"Grüße 🎵");
    EXPECT_TRUE(item->SetProperty(text, u""));  // the item's own writes store an empty text too
    EXPECT_TRUE(item->GetProperty(text, value));
    EXPECT_EQ(value, u"");
    bool on = false;
    EXPECT_TRUE(item->GetProperty(flag, on));
    EXPECT_TRUE(on);

    // A key of another type is not read, and the caller's value stays.
    bool other = false;
    EXPECT_FALSE(item->GetProperty(text, other));
    EXPECT_FALSE(other);

    EXPECT_TRUE(item->RemoveProperty(text));
    EXPECT_FALSE(item->RemoveProperty(text));
    EXPECT_FALSE(item->GetProperty(text, value));
    EXPECT_EQ(WarningsBroadcast(), 0u);
}

TEST(ItemWrapperTest, ReadOnlyKeyIsNeitherWrittenNorRemovedAndWarnsEachTime) {
    ProjectBuilder b;
    auto item = Wrap(b.FileItem(u"a", u"/media/a.wav"));
    const ImmutableString key("Test.Locked");
    // Has to be written before the key is locked, since later writes are refused and there would
    // be no value to keep.
    ASSERT_TRUE(item->SetProperty(key, u"kept"));
    auto store = Query<BE::IProperties>(item->GetBEProjectItemHandle()->item);
    BE::testing::SetPropertyReadOnly(store, "Test.Locked", true);

    // Two writes of different types and one removal are refused, and each sends its own warning,
    // which makes the 3 counted below.
    EXPECT_FALSE(item->SetProperty(key, u"changed"));
    EXPECT_FALSE(item->SetProperty(key, false));
    EXPECT_FALSE(item->RemoveProperty(key));
    qelcore::UTF16String value;
    EXPECT_TRUE(item->GetProperty(key, value));
    EXPECT_EQ(value, u"kept");
    EXPECT_EQ(WarningsBroadcast(), 3u);
    for (const auto& entry : qelcore::messaging::testing::GetBroadcastRecord())
        if (entry.id == qelcore::messaging::MessageID<BE::OverrideReadOnlyPropertyWarningMessage>()) {
            // The warning goes out on the station of the store that owns the key, so listeners can
            // tell which store refused.
            EXPECT_EQ(entry.station, store->GetStation());
        }
}

TEST(ItemWrapperTest, RenameGoesThroughTheBackEndUnderTheUpgradeLock) {
    ProjectBuilder b;
    // A sibling in the same project, so that renaming the other item to this name collides.
    b.FileItem(u"taken", u"/media/t.wav");
    auto item = Wrap(b.FileItem(u"a", u"/media/a.wav"));
    auto& lock = BE::GetBackendUpgradeLock();

    const auto locks = lock.GetLockCount();
    EXPECT_FALSE(item->SetName(u""));
    EXPECT_FALSE(item->SetName(u"taken"));
    EXPECT_EQ(lock.GetLockCount(), locks);  // refused names take no lock
    EXPECT_EQ(item->GetName(), u"a");

    EXPECT_TRUE(item->SetName(u"renamed"));
    EXPECT_EQ(item->GetName(), u"renamed");
    EXPECT_EQ(lock.GetDepth(), 0);

    // Now the name is accepted and the action itself fails: the old name must stay and the lock
    // must be given back on this path too.
    BE::testing::SetActionResult("BE.Rename", qelcore::codes::kGeneralFailure);
    EXPECT_FALSE(item->SetName(u"again"));
    EXPECT_EQ(item->GetName(), u"renamed");
    EXPECT_EQ(lock.GetDepth(), 0);
}

TEST(ItemWrapperTest, ItemOfAnotherKindAnswersDefaults) {
    auto object = qelcore::classref::MakeObject<ForeignItem>();
    auto item = Wrap(qelcore::classref::RefTo<BE::IProjectItem>(object));
    EXPECT_EQ(item->GetItemID(), 0);
    EXPECT_EQ(item->GetPath(), u"");
    bool value = true;
    EXPECT_FALSE(item->GetProperty(ImmutableString("Test.Flag"), value));
    EXPECT_FALSE(item->SetProperty(ImmutableString("Test.Flag"), false));
    // The back end accepts the name but makes no action: nothing is run, nothing claimed.
    const int executed = BE::testing::GetExecutedActionCount();
    EXPECT_FALSE(item->SetName(u"new"));
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), executed);
    EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
}

}  // namespace
