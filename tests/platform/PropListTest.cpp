/*
 * Checks that a PropList survives the trip through JSON text, and how names, value kinds and
 * emptiness behave. The round trip runs ToJSON, GetJSONString, JSONParse and FromJSON, then
 * compares whole lists and reads single values by type. FromJSON answers with a bool, and a
 * refusal leaves the target list as it was.
 */
#include <gtest/gtest.h>

#include "qelcore/PropList.h"
#include "qelcore/Serialization.h"

namespace {

using qelcore::proplist::PropList;
using Convert = qelcore::serialization::JSONConvert<PropList>;

TEST(PropListTest, JSONTextReadsBackAsTheSameList) {
    PropList list;
    // The reference points into the list, so values set through sub become part of list.
    PropList& sub = list.AddSubList("BasicAdjustmentsProperty");
    sub.SetBool("Enabled", true);
    sub.SetInt("Offset", -12);
    sub.SetInt("Count", 7);
    // This is the largest uint64_t; a trip through int64_t or double would not keep it.
    sub.SetUInt("Big", 18446744073709551615ull);
    sub.SetDouble("Gain", 0.25);
    sub.SetString("Name", std::u16string(u"Dialogue \u00e9\u4e2d \"q\""));
    sub.AddSubList("Nested").SetBool("On", false);
    list.SetString("Version", std::string("1"));

    const std::u16string text = qelcore::serialization::GetJSONString(Convert::ToJSON(list), false);
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test. Big was set fourth but is written first: the text does not follow the order of
    // setting.
    EXPECT_EQ(text.rfind(u"{\"BasicAdjustmentsProperty\":{\"Big\":18446744073709551615,", 0), 0u);

    PropList read;
    ASSERT_TRUE(Convert::FromJSON(qelcore::serialization::JSONParse(text), read));
    EXPECT_EQ(read, list);
    const PropList* readSub = read.GetSubList("BasicAdjustmentsProperty");
    ASSERT_NE(readSub, nullptr);
    ASSERT_NE(readSub->GetValue<int64_t>("Offset"), nullptr);
    EXPECT_EQ(*readSub->GetValue<int64_t>("Offset"), -12);
    ASSERT_NE(readSub->GetValue<uint64_t>("Count"), nullptr);  // non-negative integers read as unsigned
    EXPECT_EQ(*readSub->GetValue<std::string>("Name"), "Dialogue \xc3\xa9\xe4\xb8\xad \"q\"");
    // GetValue does not convert between number kinds: Offset holds an integer, so asking for a
    // double gives null.
    EXPECT_EQ(readSub->GetValue<double>("Offset"), nullptr);

    PropList changed = list;
    changed.AddSubList("BasicAdjustmentsProperty").SetDouble("Gain", 0.5);
    EXPECT_FALSE(changed == list);
}

TEST(PropListTest, EmptinessLooksIntoSubListsAndNamesHoldTheLastKindSet) {
    PropList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddSubList("A").AddSubList("B");
    EXPECT_TRUE(list.IsEmpty());
    // GetCount counts the name A although nothing but empty sub lists lies below it, so a list can
    // be empty with a count of 1.
    EXPECT_EQ(list.GetCount(), 1u);
    list.AddSubList("A").AddSubList("B").SetUInt("x", 1);
    EXPECT_FALSE(list.IsEmpty());

    list.SetBool("A", true);
    EXPECT_EQ(list.GetSubList("A"), nullptr);
    EXPECT_TRUE(*list.GetValue<bool>("A"));
    list.AddSubList("A");
    EXPECT_EQ(list.GetValue<bool>("A"), nullptr);
    // The new A starts without the earlier B and its x, or the list would not be empty.
    EXPECT_TRUE(list.IsEmpty());
}

TEST(PropListTest, FromJSONRefusesWhatAListCannotHold) {
    PropList list;
    list.SetBool("Kept", true);
    // Refused are a top level that is no object, and arrays or null as values, also one level
    // down. Kept is checked after each text to show that the list was not touched.
    for (const char16_t* text : {u"[1, 2]", u"{\"a\": [1]}", u"{\"a\": null}", u"{\"a\": {\"b\": [true]}}", u"3"}) {
        EXPECT_FALSE(Convert::FromJSON(qelcore::serialization::JSONParse(text), list));
        EXPECT_TRUE(*list.GetValue<bool>("Kept"));
    }
    EXPECT_FALSE(Convert::FromJSON(nullptr, list));
}

}  // namespace
