#include <gtest/gtest.h>

#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"

namespace {

using qelcore::UTF16String;
using qelcore::config::Localizer;
using qelcore::config::LocalizeAndReplace;
using qelcore::string::ReplaceInString;

TEST(LocalizerTest, AnswersTheDefaultTextWithMarkupResolved) {
    struct Case {
        const char* key;
        UTF16String expected;
    } cases[] = {
        {"$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull=Initializing (@0)", u"Initializing (@0)"},
        {"$$$/SessionPlugIns/KdprojNative/Mix=Mix#{comment}Open a sequence from a Keldran Pro project in Tembrel",
         u"Mix"},
        {"$$$/a/b=Say #{quot}hi#{quot}", u"Say \"hi\""},
        {"$$$/a/c=converted to ^{Amplify^} in the rack", u"converted to Amplify in the rack"},
        {"$$$/a/d=x=y", u"x=y"},  // only the first "=" separates
        {"$$$/a/e=", u""},
        {"$$$/a/nodefault", u"$$$/a/nodefault"},
        {"$$$/a/f=Gr\xc3\xbc\xc3\x9f" "e", u"Grüße"},
    };
    for (const auto& c : cases) EXPECT_EQ(Localizer::Get().Lookup(c.key), c.expected) << c.key;
    EXPECT_EQ(Localizer::Get("$$$/a/b=x"), u"x");
}

TEST(LocalizerTest, OverrideReplacesTheDefaultText) {
    qelcore::config::testing::SetLocalizedText("$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull",
                                               u"Starte ^{@0^}");
    EXPECT_EQ(LocalizeAndReplace("$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull=Initializing (@0)",
                                 u"Backend"),
              u"Starte Backend");
}

TEST(LocalizerTest, LocalizeAndReplaceFillsTheGivenArgumentsAndEmptiesTheRest) {
    const char* key = "$$$/a/g=[@0|@1|@2|@3|@9]";
    EXPECT_EQ(LocalizeAndReplace(key, u"a"), u"[a||||]");
    EXPECT_EQ(LocalizeAndReplace(key, u"a", u"b"), u"[a|b|||]");
    EXPECT_EQ(LocalizeAndReplace(key, u"a", u"b", u"c"), u"[a|b|c||]");
}

TEST(ReplaceInStringTest, OnePassNeverRescansInsertedText) {
    EXPECT_EQ(ReplaceInString(u"@0 and @1", u"@1", u"two"), u"@1 and two");
    EXPECT_EQ(ReplaceInString(u"@0@0", u"@0"), u"@0@0");
    EXPECT_EQ(ReplaceInString(u"50@ off, @x, trailing @", u"z"), u"50@ off, @x, trailing @");
    EXPECT_EQ(ReplaceInString(u"@9@8@7@6@5@4@3@2@1@0", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"),
              u"9876543210");
    EXPECT_EQ(ReplaceInString(u"@12", u"zero", u"one"), u"one2");  // a slot is one digit
}

TEST(NumberToStringTest, RoundsAndKeepsTheMinimumDecimals) {
    using qelcore::string::NumberToString;
    struct Case {
        double value;
        int minDec, maxDec;
        UTF16String expected;
    } cases[] = {
        {48.0, 1, 2, u"48.0"},  {-96.0, 1, 2, u"-96.0"}, {12.5, 1, 1, u"12.5"},  {800.0, 1, 1, u"800.0"},
        {1.256, 1, 2, u"1.26"}, {1.2, 1, 2, u"1.2"},     {3.0, 0, 2, u"3"},      {-0.001, 1, 2, u"0.0"},
        {7.25, 0, 0, u"7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToString(c.value, c.minDec, c.maxDec, 0, 31), c.expected) << c.value;
    EXPECT_EQ(NumberToString(123456.0, 1, 2, 0, 4), u"1234");
}

}  // namespace
