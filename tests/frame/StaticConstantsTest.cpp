#include <gtest/gtest.h>

#include <set>

#include "be/LabelColors.h"
#include "frame/StaticConstants.h"

namespace {

using namespace tbs::constants;

TEST(StaticConstantsTest, KeysAreInternedAcrossTheProcess) {
    EXPECT_EQ(kSeqMetadata, ImmutableString::Create("Seq.Metadata"));
    EXPECT_EQ(kStationConformedAudio, ImmutableString::Create(std::string("ML.Station.") + "ConformedAudio"));
    EXPECT_FALSE(kSeqMetadata == kEditLine);
    EXPECT_FALSE(kSeqMetadata == ImmutableString::Create("seq.metadata"));
    EXPECT_EQ(kVolumeComponents[2].ToString(), "Internal Volume 5.1");
    EXPECT_EQ(kPanProcessors.back().className.ToString(), "StereoToStereoPanProcessor");
}

TEST(StaticConstantsTest, ImporterTableAnswersTheCodesOfKnownImporters) {
    EXPECT_EQ(FourCC("AIFF"), 0x41494646u);
    EXPECT_EQ(GetImporterFormats(u"ImporterWave"), (std::set<uint32_t>{FourCC("RF64"), FourCC("WAVE")}));
    EXPECT_EQ(GetImporterFormats(u"ImporterAIFF"), (std::set<uint32_t>{FourCC("AIFC"), FourCC("AIFF")}));
    EXPECT_EQ(GetImporterFormats(u"ImporterMP3"), std::set<uint32_t>{FourCC("MPEG")});
    EXPECT_TRUE(GetImporterFormats(u"ImporterNone").empty());
    EXPECT_EQ(GetImporterTable().size(), 3u);
}

TEST(StaticConstantsTest, ComputedValuesAndTexts) {
    EXPECT_DOUBLE_EQ(kGainFactorPlus6dB, 2.0000000000000866);
    EXPECT_DOUBLE_EQ(kGainFactor10Pow075, 5.623413251903491);
    EXPECT_DOUBLE_EQ(kGainFactor10PowMinus5, 0.00001);
    EXPECT_EQ(kGainLimitText48, u"48.0");
    EXPECT_EQ(kGainLimitTextMinus96, u"-96.0");
    EXPECT_EQ(kUnavailableEffectIds[0], u"{F2DF34F7-3259-4B5C-A8D2-3B6C1A8B368D}");
    EXPECT_EQ(kUnavailableEffectIds[2], u"{0A1016A3-74E6-4C93-8B6C-E058A1419BF1}");
    EXPECT_EQ(kAudioFilterFactoryClassID.AsString(), "{5F697403-F2D5-11D5-ABC4-BD5F5F1E5C80}");
    EXPECT_EQ(tbs::project::kCartFieldNames.front(), std::string("Title"));
    EXPECT_EQ(tbs::project::kCartFieldNames.back(), std::string("TagText"));
    EXPECT_EQ(tbs::kSyntheticMediaTypeID_BlackVideo, u"SyntheticMedia_BlackVideo");
}

TEST(StaticConstantsTest, LabelColorTableHoldsTheBackEndsSixteenColours) {
    const auto& table = GetLabelColorTable();
    ASSERT_EQ(table.size(), 16u);
    std::set<uint32_t> values;
    for (size_t i = 0; i < 16; ++i) {
        const auto key = ImmutableString::Create("BE.Prefs.LabelColor" + std::to_string(i));
        ASSERT_EQ(table.count(key), 1u) << i;
        EXPECT_EQ(table.at(key), BE::kPrefsLabelColorVal[i]);
        values.insert(table.at(key));
    }
    EXPECT_EQ(values.size(), 16u);
}

}  // namespace
