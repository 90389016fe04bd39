/*
 * Checks the audio filter factory that the class registry hands out: which IDs and channel layouts
 * give a filter, and which state the filter starts with. Both the list of known filters and the
 * registration are shared by the program, so the last test registers the factory again after
 * taking it out.
 */
#include <gtest/gtest.h>

#include "ml/AudioFilterFactory.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/ClassRegistry.h"

namespace {

using qelcore::utility::ImmutableString;

// Asks the registry anew on each call, so the result is empty while the factory is not registered.
qelcore::classref::InterfaceRef<ML::IAudioFilterFactory> Factory() {
    return qelcore::classref::CreateInstance<ML::IAudioFilterFactory>(ML::kAudioFilterFactoryClassID);
}

// The ID constants are UTF-16, whereas the factory takes an ImmutableString made from UTF-8.
ImmutableString Id(const qelcore::UTF16String& id) {
    return ImmutableString::Create(qelcore::string::UTF16to8(id));
}

TEST(AudioFilterFactoryTest, MakesKnownFiltersWithTheirTextAndTheGivenOrDefaultState) {
    auto factory = Factory();
    ASSERT_TRUE(factory);
    const auto stereo = qelmediatypes::CreateStereoChannelLayout();
    auto given = factory->CreateAudioFilter(Id(qelaudiofilters::kParametricEQID), stereo, stereo,
                                            qelmediatypes::TickTime(5292000), "preset", {1, 2, 3});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->GetMatchName(), Id(qelaudiofilters::kParametricEQID));
    EXPECT_EQ(given->GetText(), "preset");
    EXPECT_EQ(given->GetState(), (MF::BinaryData{1, 2, 3}));
    given->SetState({9});
    EXPECT_EQ(given->GetState(), MF::BinaryData{9});

    // An empty state asks for the filter's default one.
    auto byDefault = factory->CreateAudioFilter(Id(qelaudiofilters::kAmplifyID), stereo, stereo, {}, "", {});
    ASSERT_TRUE(byDefault);
    EXPECT_FALSE(byDefault->GetState().empty());
    EXPECT_NE(byDefault->GetState(), given->GetState());
}

TEST(AudioFilterFactoryTest, UnknownIdsAndMissingChannelsGiveNoFilter) {
    auto factory = Factory();
    ASSERT_TRUE(factory);
    const auto mono = qelmediatypes::CreateMonoChannelLayout();
    EXPECT_FALSE(factory->CreateAudioFilter(ImmutableString::Create("Tembrel.EQ"), mono, mono, {}, "", {}));
    // A known ID is not enough: without channels there is no filter.
    EXPECT_FALSE(factory->CreateAudioFilter(Id(qelaudiofilters::kAmplifyID), {}, {}, {}, "", {}));

    ML::testing::AddKnownAudioFilter(u"Test.Filter", u"Test", {0.25f}, {7});
    auto added = factory->CreateAudioFilter(ImmutableString::Create("Test.Filter"), mono, mono, {}, "", {});
    ASSERT_TRUE(added);
    // With no state given, the filter takes the one it was registered with, {7}.
    EXPECT_EQ(added->GetState(), MF::BinaryData{7});

    ML::testing::SetAudioFilterFactoryRegistered(false);
    EXPECT_FALSE(Factory());
    // Put back, since the registration outlives this test.
    ML::testing::SetAudioFilterFactoryRegistered(true);
    EXPECT_TRUE(Factory());
}

}  // namespace
