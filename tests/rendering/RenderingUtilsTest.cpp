/*
 * Checks the action that CreateComponentDisplayNameAction builds for a component owner: running it
 * must store each component's UTF-16 display name as a UTF-8 string property, and building it must
 * write nothing. An owner without a chain must still give a usable, empty action.
 */
#include <gtest/gtest.h>

#include "be/Properties.h"
#include "frame/StaticConstants.h"
#include "rendering/RenderingUtils.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

TEST(ComponentDisplayNameActionTest, StampsEveryComponentWithItsNameAsUtf8Text) {
    ProjectBuilder builder;
    builder.MediaClip(u"A", 10);
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}});
    // The track is fetched from the model so that components can be pushed straight into its
    // chain, past the builder.
    auto track = seq.Impl()->groups.back()->tracks[0];
    for (const char16_t* name : {u"Égaliseur", u"Reverb"}) {
        auto component = MakeObject<BE::model::ComponentImpl>();
        component->displayName = name;
        component->SetProjectImpl(builder.Impl());
        track->chain->components.push_back(component);
    }
    auto owner = BE::model::Ref<BE::IComponentOwner>(track);
    auto action = tbs::project::CreateComponentDisplayNameAction(owner);
    ASSERT_TRUE(action);
    // One sub-action for each component pushed above.
    EXPECT_EQ(Query<BE::ICompoundAction>(action)->GetActionCount(), 2u);
    // Nothing is written until the action runs.
    EXPECT_FALSE(Query<BE::IProperties>(BE::model::Ref<BE::IComponent>(track->chain->components[0]))
                     ->Has(tbs::constants::kComponentDisplayName));
    InterfaceRef<qelcore::classref::UnknownBase> out;
    EXPECT_GE(Query<BE::IExecutor>(owner)->Execute(action, out), 0);

    // É is U+00C9, two bytes in UTF-8: C3 89. The escape ends there because g is no hex digit.
    const char* expected[] = {"\xC3\x89galiseur", "Reverb"};
    for (size_t i = 0; i < 2; ++i) {
        auto props = Query<BE::IProperties>(BE::model::Ref<BE::IComponent>(track->chain->components[i]));
        BE::SerializeableValue<std::string> stored;
        ASSERT_TRUE(props->Read(tbs::constants::kComponentDisplayName, stored));
        EXPECT_EQ(stored.GetTypeCode(), 11);
        EXPECT_EQ(stored.GetValue(), expected[i]);
        EXPECT_TRUE(BE::testing::GetLastWriteFlag(props, "ExportTembrelMultitrack.ComponentDisplayName"));
    }
}

TEST(ComponentDisplayNameActionTest, AnOwnerWithoutChainGivesAnEmptyCompound) {
    auto action = tbs::project::CreateComponentDisplayNameAction({});
    ASSERT_TRUE(action);
    // The action itself must exist, so zero is a count and not a missing object.
    EXPECT_EQ(Query<BE::ICompoundAction>(action)->GetActionCount(), 0u);
}

}  // namespace
