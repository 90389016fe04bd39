/*
 * Pins down the text helpers by feeding them literal input and comparing whole results: localized
 * lookup, "@n" argument filling, number formatting, Unicode composition and file names from paths.
 * A localization key carries its own default after the first "=", and a stored text for the same
 * path takes its place. LocalizeAndReplace joins two of the helpers: it looks the text up, then
 * fills the numbered slots.
 */
#include <gtest/gtest.h>

#include "qelcore/Localizer.h"
#include "qelcore/FileUtils.h"
#include "qelcore/StringFormatting.h"
#include "qelcore/StringTools.h"

namespace {

using qelcore::UTF16String;
using qelcore::config::Localizer;
using qelcore::config::LocalizeAndReplace;
using qelcore::string::ReplaceInString;

TEST(LocalizerTest, AnswersTheDefaultTextWithMarkupResolved) {
    // A key without "=" comes back whole, while "=" with nothing after it gives an empty text.
    // "#{comment}" cuts off the rest of the text and "#{quot}" becomes a quotation mark. The last
    // literal is split before "e" because a hex escape would otherwise take that letter as another
    // digit.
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
    // The same path had another default in the table above, so the default must come from the key
    // passed in, not from an earlier lookup.
    EXPECT_EQ(Localizer::Get("$$$/a/b=x"), u"x");
}

TEST(LocalizerTest, OverrideReplacesTheDefaultText) {
    // The override is stored under the bare path, without "=" and default. Its "^{" and "^}"
    // markup is resolved just like that of a default text.
    qelcore::config::testing::SetLocalizedText("$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull",
                                               u"Starte ^{@0^}");
    EXPECT_EQ(LocalizeAndReplace("$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull=Initializing (@0)",
                                 u"Backend"),
              u"Starte Backend");
}

TEST(LocalizerTest, LocalizeAndReplaceFillsTheGivenArgumentsAndEmptiesTheRest) {
    // Slots without an argument, here up to @9, vanish instead of staying visible as "@3" or "@9".
    const char* key = "$$$/a/g=[@0|@1|@2|@3|@9]";
    EXPECT_EQ(LocalizeAndReplace(key, u"a"), u"[a||||]");
    EXPECT_EQ(LocalizeAndReplace(key, u"a", u"b"), u"[a|b|||]");
    EXPECT_EQ(LocalizeAndReplace(key, u"a", u"b", u"c"), u"[a|b|c||]");
}

TEST(ReplaceInStringTest, OnePassNeverRescansInsertedText) {
    // The text put in for @0 is itself "@1"; a second pass would turn it into "two".
    EXPECT_EQ(ReplaceInString(u"@0 and @1", u"@1", u"two"), u"@1 and two");
    EXPECT_EQ(ReplaceInString(u"@0@0", u"@0"), u"@0@0");
    // An "@" counts as a slot only when a digit follows, so "@ ", "@x" and an "@" at the end stay
    // as they are.
    EXPECT_EQ(ReplaceInString(u"50@ off, @x, trailing @", u"z"), u"50@ off, @x, trailing @");
    EXPECT_EQ(ReplaceInString(u"@9@8@7@6@5@4@3@2@1@0", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"),
              u"9876543210");
    EXPECT_EQ(ReplaceInString(u"@12", u"zero", u"one"), u"one2");  // a slot is one digit
}

TEST(NumberToStringTest, RoundsAndKeepsTheMinimumDecimals) {
    using qelcore::string::NumberToString;
    // Decimals are rounded to maxDec, then trailing zeros are dropped down to minDec: with 1 and
    // 2, 1.256 gives "1.26" and 48 gives "48.0". A value that rounds to zero loses its minus sign,
    // so -0.001 gives "0.0".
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
    // The last argument limits the length: the text is cut to four characters, without rounding
    // and without an error.
    EXPECT_EQ(NumberToString(123456.0, 1, 2, 0, 4), u"1234");
}

TEST(NormalizedStringTest, ComposesToNFCAndLeavesOtherFormsAlone) {
    // Expected forms are written out composed, by hand.
    struct Case {
        UTF16String text;
        int form;
        UTF16String expected;
    } cases[] = {
        {u"Cafe\u0301.wav", 4, u"Caf\u00E9.wav"},
        {u"A\u030A\u0301", 4, u"\u01FA"},           // A, ring above, acute: one precomposed letter
        {u"\u1100\u1161\u11A8", 4, u"\uAC01"},      // conjoining jamo to one syllable
        {u"\u00E9t\u00E9", 4, u"\u00E9t\u00E9"},    // already composed
        {u"\u212B", 4, u"\u00C5"},                    // the angstrom sign is not NFC
        {u"Cafe\u0301", 2, u"Cafe\u0301"},            // an unknown form changes nothing
        {u"", 4, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(qelcore::string::NormalizedString(c.text, c.form), c.expected);
}

TEST(FileUtilsTest, PathFileNameIsThePartAfterTheLastSeparatorOfEitherKind) {
    using qelcore::utility::FileUtils::GetPathFileName;
    EXPECT_EQ(GetPathFileName(u"/media/take 1.wav"), u"take 1.wav");
    EXPECT_EQ(GetPathFileName(u"C:\\media\\take.wav"), u"take.wav");
    // With mixed separators the last one of either kind decides; a search for "/" alone would
    // answer "sub\take.wav".
    EXPECT_EQ(GetPathFileName(u"C:\\media/sub\\take.wav"), u"take.wav");
    EXPECT_EQ(GetPathFileName(u"take.wav"), u"take.wav");
    EXPECT_EQ(GetPathFileName(u"/media/"), u"");
    EXPECT_EQ(GetPathFileName(u""), u"");
}

}  // namespace
