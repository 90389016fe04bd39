/*
 * Checks the settings record of synthetic media and its JSON form: defaults, moves, the round trip
 * and the refusal of bad texts. ToJSON and FromJSON work on UTF-16 while the JSON library works on
 * UTF-8, so the tests convert between the two. Most refused texts are made by changing one member
 * of a good document, so the refusal can be traced to that member. The error log is shared by the
 * whole program, so a test that counts its entries clears it first.
 */
#include <gtest/gtest.h>
#include <tbs/SyntheticMediaPrivateSettings.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "qelcore/Logging.h"

namespace {

using tbs::SyntheticMediaPrivateSettings;
using qelcore::string::UTF16to8;
using qelcore::string::UTF8to16;
using nlohmann::json;

// The largest int64 marks a rate as unset.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();

// Each member differs from its default, so one that is lost on the way shows up in a comparison.
// The identifier holds characters outside ASCII to put the conversion between UTF-16 and UTF-8 to
// work.
SyntheticMediaPrivateSettings Sample() {
    SyntheticMediaPrivateSettings s;
    s.identifier = u"Schwarz \u2013 \u00e4";
    s.videoFrameRate = qelmediatypes::FrameRate(8475667200);
    s.audioFrameRate = qelmediatypes::FrameRate(5760000);
    s.width = 720;
    s.height = 576;
    s.pixelAspectRatio = qelmediatypes::kPixelAspectRatio_DVNTSC;
    return s;
}

TEST(SyntheticMediaSettingsTest, DefaultsAndValueOperations) {
    SyntheticMediaPrivateSettings s;
    EXPECT_EQ(s.identifier, u"SyntheticMedia_BlackVideo");
    EXPECT_EQ(s.videoFrameRate.GetTicks(), 10160640000);
    EXPECT_EQ(s.audioFrameRate.GetTicks(), 5292000);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.pixelAspectRatio, qelmediatypes::kPixelAspectRatio_DVPAL);

    auto sample = Sample();
    SyntheticMediaPrivateSettings moved(std::move(sample));
    // The record promises more than the standard does for a moved-from string: the source's
    // identifier must be empty, not just valid.
    EXPECT_TRUE(sample.identifier.empty());
    EXPECT_EQ(moved, Sample());
    auto& self = moved;
    // An assignment from itself, by way of a reference; the record must not lose its identifier in
    // the process.
    moved = self;
    EXPECT_EQ(moved, Sample());
}

TEST(SyntheticMediaSettingsTest, JsonRoundTripsAndHasTheSevenMembers) {
    for (const auto& original : {SyntheticMediaPrivateSettings(), Sample()}) {
        const auto text = SyntheticMediaPrivateSettings::ToJSON(original);
        SyntheticMediaPrivateSettings read;
        // The target starts out different from the default record. Otherwise the round trip of the
        // defaults would pass even if FromJSON wrote nothing.
        read.identifier = u"other";
        read.width = 1;
        ASSERT_TRUE(SyntheticMediaPrivateSettings::FromJSON(text, read)) << UTF16to8(text);
        EXPECT_EQ(read, original);
    }
    const json j = json::parse(UTF16to8(SyntheticMediaPrivateSettings::ToJSON(Sample())));
    // The pixel aspect ratio is written as two members, here 10 and 11, which makes seven members
    // out of six fields.
    const json expected = {{"SyntheticMediaIdentifierKey", "Schwarz \u2013 \u00e4"},
                           {"VideoFrameRateKey", 8475667200},
                           {"AudioFrameRateKey", 5760000},
                           {"VideoWidthKey", 720},
                           {"VideoHeightKey", 576},
                           {"VideoPARNumKey", 10},
                           {"VideoPARDenomKey", 11}};
    EXPECT_EQ(j, expected);
    // Members are written in key order.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(SyntheticMediaSettingsTest, ZeroRatesReadAsUnset) {
    json j = json::parse(UTF16to8(SyntheticMediaPrivateSettings::ToJSON(Sample())));
    // 0 is accepted for a rate and turned into the unset value, while a negative rate is refused
    // in the test below.
    j["VideoFrameRateKey"] = 0;
    j["AudioFrameRateKey"] = 0;
    SyntheticMediaPrivateSettings read;
    ASSERT_TRUE(SyntheticMediaPrivateSettings::FromJSON(UTF8to16(j.dump()), read));
    EXPECT_EQ(read.videoFrameRate.GetTicks(), kUnset);
    EXPECT_EQ(read.audioFrameRate.GetTicks(), kUnset);
    // An unset rate is written as such and read back unchanged.
    SyntheticMediaPrivateSettings again;
    ASSERT_TRUE(SyntheticMediaPrivateSettings::FromJSON(SyntheticMediaPrivateSettings::ToJSON(read), again));
    EXPECT_EQ(again, read);
}

TEST(SyntheticMediaSettingsTest, MalformedTextsAreRejectedAndChangeNothing) {
    const json good = json::parse(UTF16to8(SyntheticMediaPrivateSettings::ToJSON(Sample())));
    // Works on a copy of the good document, so the cases do not influence each other.
    auto with = [&](const char* key, json value) {
        json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    auto without = [&](const char* key) {
        json j = good;
        j.erase(key);
        return j.dump();
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // The cases cover texts that are no object, missing members, wrong types and numbers out of
    // range. 4294967296 + 720 cut to 32 bits would be 720, a valid width, and 4294967296 + 11
    // would be 11, so the range has to be checked before the value is narrowed. 2147483648 is one
    // more than an int32 can hold.
    const Case cases[] = {
        {"empty text", ""},
        {"syntax error", "{\"VideoWidthKey\": 5"},
        {"an array", "[]"},
        {"a number", "42"},
        {"null", "null"},
        {"no identifier", without("SyntheticMediaIdentifierKey")},
        {"no video rate", without("VideoFrameRateKey")},
        {"no audio rate", without("AudioFrameRateKey")},
        {"no width", without("VideoWidthKey")},
        {"no height", without("VideoHeightKey")},
        {"no ratio numerator", without("VideoPARNumKey")},
        {"no ratio denominator", without("VideoPARDenomKey")},
        {"identifier not a string", with("SyntheticMediaIdentifierKey", 42)},
        {"video rate as text", with("VideoFrameRateKey", "10160640000")},
        {"video rate fractional", with("VideoFrameRateKey", 1.5)},
        {"video rate negative", with("VideoFrameRateKey", -1)},
        {"audio rate negative", with("AudioFrameRateKey", -5292000)},
        {"audio rate beyond 63 bits", with("AudioFrameRateKey", std::numeric_limits<uint64_t>::max())},
        {"width 0", with("VideoWidthKey", 0)},
        {"width negative", with("VideoWidthKey", -5)},
        {"width beyond 31 bits", with("VideoWidthKey", 2147483648ull)},
        {"width beyond 32 bits", with("VideoWidthKey", 4294967296ull + 720)},
        {"width as bool", with("VideoWidthKey", true)},
        {"height 0", with("VideoHeightKey", 0)},
        {"height as object", with("VideoHeightKey", json::object())},
        {"ratio numerator 0", with("VideoPARNumKey", 0)},
        {"ratio denominator 0", with("VideoPARDenomKey", 0)},
        {"ratio denominator negative", with("VideoPARDenomKey", -11)},
        {"ratio denominator beyond 32 bits", with("VideoPARDenomKey", 4294967296ull + 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticMediaPrivateSettings record;  // defaults, unlike the sample the texts hold
        EXPECT_FALSE(SyntheticMediaPrivateSettings::FromJSON(UTF8to16(c.text), record));
        // The whole record must be untouched. With just the ratio denominator missing, the other
        // six members are good, so writing them before the check is complete would show here.
        EXPECT_EQ(record, SyntheticMediaPrivateSettings());
    }
}

TEST(SyntheticMediaSettingsTest, ValidityLooksOnlyAtTheSyntax) {
    // IsValidSerializedJSONS accepts well-formed JSON of whatever shape, including texts such as
    // \"[]\" and \"null\" that FromJSON refuses.
    for (const char16_t* text : {u"[]", u"42", u"{}", u"\"x\"", u"null"})
        EXPECT_TRUE(SyntheticMediaPrivateSettings::IsValidSerializedJSONS(text)) << UTF16to8(text);
    // Cleared between the two loops, so the log holds nothing but what the malformed texts cause.
    qelcore::logging::testing::ClearLog();
    for (const char16_t* text : {u"", u"{", u"nul", u"[1,]"})
        EXPECT_FALSE(SyntheticMediaPrivateSettings::IsValidSerializedJSONS(text)) << UTF16to8(text);
    // The three syntax errors were logged (the empty text is not parsed at all).
    const auto log = qelcore::logging::testing::GetLog();
    ASSERT_EQ(log.size(), 3u);
    // The place is compared letter by letter, so a different spelling in the log call breaks this
    // test.
    EXPECT_EQ(log[0].place, "`anonymous-namespace'::ParseJSONString");
}

TEST(SyntheticMediaSettingsTest, DeepNestingIsRefusedWithoutCrashing) {
    // The brackets are balanced and the text is correct JSON, so a refusal can only come from its
    // depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(SyntheticMediaPrivateSettings::IsValidSerializedJSONS(UTF8to16(deep)));
}

TEST(SyntheticMediaSettingsTest, RefusedTextsKeepTheErrorLogBounded) {
    namespace logging = qelcore::logging;
    logging::testing::ClearLog();
    SyntheticMediaPrivateSettings settings;
    // 100 more than the log holds, so the oldest entries have to make room.
    const size_t refusals = logging::kMaxLogEntries + 100;
    for (size_t i = 0; i < refusals; ++i) {
        // Now and then a long unterminated string: its parse error quotes what it read.
        const size_t length = i % 100 == 0 ? 2 * logging::kMaxLogTextBytes : 1;
        // The text opens an object and a key and closes neither, so it cannot be parsed. The
        // number at its start makes each refusal recognisable in the log.
        const std::string text = "{\"" + std::to_string(i) + std::string(length, 'x');
        ASSERT_FALSE(SyntheticMediaPrivateSettings::FromJSON(UTF8to16(text), settings));
    }
    const auto log = logging::testing::GetLog();
    // Full to the limit and not beyond: the 100 surplus entries were dropped.
    EXPECT_EQ(log.size(), logging::kMaxLogEntries);
    // Some of the refused texts are twice as long as an entry may be, so their messages must have
    // been cut.
    for (const auto& entry : log) ASSERT_LE(entry.text.size(), logging::kMaxLogTextBytes);
    // The latest are kept.
    EXPECT_NE(log.back().text.find(std::to_string(refusals - 1)), std::string::npos);
}

}  // namespace
