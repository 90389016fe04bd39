/*
 * Pins down how keyframes and parameter values are cloned, compared, hashed and turned into text.
 * One key with its fields filled serves as the base: tests clone it, change one field at a time,
 * or compare its hash with a fixed value. The hash function is checked first on its own, against
 * known results, so a later mismatch in a key's hash points to the fields fed or their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mf/Keyframe.h"
#include "qelcore/HashValueMixer.h"

namespace {

using qelcore::utility::Guid;

// Gives the fields nonzero values, and the 32 block bytes are all different: 0x01 to 0x10 in the
// first block, 0xF0 down to 0xE1 in the second. A field left out, a swapped block or a shifted
// byte therefore shows up in the comparisons.
MF::Keyframe<float> FullFloatKey() {
    MF::Keyframe<float> key;
    key.time = qelmediatypes::TickTime(-254016000000);
    key.interpolation = 5;
    key.secondField = 0xA1B2C3D4u;
    for (uint8_t i = 0; i < 16; ++i) {
        key.firstBlock[i] = uint8_t(i + 1);
        key.secondBlock[i] = uint8_t(0xF0 - i);
    }
    key.value = 0.75f;
    return key;
}

std::string Hex(const Guid& g) { return g.AsString(); }

TEST(HashValueMixerTest, IsFnv1a128OverTheBytesFed) {
    // The published 128-bit FNV-1a values of "" (the offset basis) and "a", least
    // significant byte first in the Guid.
    qelcore::utility::HashValueMixerState empty;
    // The basis ends in the bytes 62 95 C5 8D, which come first in the Guid and print as its first
    // group, 6295C58D. The high end 6C62272E appears reversed at the end of the text.
    EXPECT_EQ(Hex(qelcore::utility::GetHashResult(empty)), "{6295C58D-2175-62B8-4201-BB072E27626C}");
    qelcore::utility::HashValueMixerState a;
    qelcore::utility::UpdateHashState(a, "a", 1);
    EXPECT_EQ(Hex(qelcore::utility::GetHashResult(a)), "{4E4A8964-2B70-7891-AF8C-1A6F69CB28D2}");
    // Feeding in pieces is feeding the whole.
    qelcore::utility::HashValueMixerState whole, pieces;
    qelcore::utility::UpdateHashState(whole, "abcdef", 6);
    qelcore::utility::UpdateHashState(pieces, "ab", 2);
    qelcore::utility::UpdateHashState(pieces, "cdef", 4);
    // Callers may split their input as they like, since the state carries no trace of where one
    // update ended. It also means that lengths or separators count only if they are fed
    // explicitly.
    EXPECT_EQ(qelcore::utility::GetHashResult(whole), qelcore::utility::GetHashResult(pieces));
}

TEST(KeyframeTest, CloneAndCopyCarryEveryField) {
    const MF::Keyframe<float> key = FullFloatKey();
    const boost::shared_ptr<MF::KeyframeBase> clone = key.Clone();
    ASSERT_TRUE(clone);
    // The clone comes back as a base pointer, so the cast proves that the concrete key type
    // survived and gives access to the value.
    const auto* copy = dynamic_cast<const MF::Keyframe<float>*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->time, key.time);
    EXPECT_EQ(copy->interpolation, key.interpolation);
    EXPECT_EQ(copy->secondField, key.secondField);
    EXPECT_EQ(copy->firstBlock, key.firstBlock);
    EXPECT_EQ(copy->secondBlock, key.secondBlock);
    EXPECT_EQ(copy->value, key.value);
    EXPECT_TRUE(clone->Equals(key));
    EXPECT_EQ(clone->HashKeyFrame(), key.HashKeyFrame());

    MF::Keyframe<bool> on;
    on.value = true;
    on.secondField = 3;
    EXPECT_EQ(on.Clone()->GetValueType(), 12);
    EXPECT_TRUE(on.Clone()->Equals(on));
}

/// Each changes exactly one field of a key.
const std::vector<std::pair<const char*, std::function<void(MF::Keyframe<float>&)>>> kFieldChanges = {
    {"time", [](auto& k) { k.time = qelmediatypes::TickTime(k.time.GetTicks() + 1); }},
    {"interpolation", [](auto& k) { k.interpolation = 4; }},
    {"second field", [](auto& k) { k.secondField ^= 1; }},
    {"first block", [](auto& k) { k.firstBlock[15] ^= 0x80; }},
    {"second block", [](auto& k) { k.secondBlock[0] ^= 1; }},
    {"value", [](auto& k) { k.value = std::nextafter(k.value, 1.0f); }},
};

TEST(KeyframeTest, EveryFieldTakesPartInEqualityAndHash) {
    const MF::Keyframe<float> key = FullFloatKey();
    // The changes are as small as the field allows: one tick, one bit, or the next float above
    // 0.75. They touch the last byte of the first block (0x10 becomes 0x90) and the first byte of
    // the second (0xF0 becomes 0xF1), so a comparison that stops short is caught.
    for (const auto& [name, change] : kFieldChanges) {
        SCOPED_TRACE(name);
        MF::Keyframe<float> other = key;
        change(other);
        // Equality is asked in both directions because each call runs on a different object and
        // must give the same answer.
        EXPECT_FALSE(other.Equals(key));
        EXPECT_FALSE(key.Equals(other));
        EXPECT_NE(other.HashKeyFrame(), key.HashKeyFrame());
    }
}

TEST(KeyframeTest, HashIsStableAcrossRuns) {
    // Fixed values: a change of the hash, its inputs or their order shows here.
    EXPECT_EQ(Hex(MF::Keyframe<float>().HashKeyFrame()), "{7D169990-0EFF-C2F2-1744-25B79EA66DA0}");
    // The default key above and this filled one go together: the first fixes the defaults as well,
    // so changing a default value of a field breaks it too.
    EXPECT_EQ(Hex(FullFloatKey().HashKeyFrame()), "{FCE60FED-2314-86D4-D301-92E19E9221E9}");
    MF::Keyframe<bool> on;
    on.value = true;
    EXPECT_EQ(Hex(on.HashKeyFrame()), "{DF19FF2C-F79C-1E1C-0C82-AEAA868DA547}");
}

TEST(KeyframeTest, EqualityNeedsTheSameKeyType) {
    MF::Keyframe<float> zeroFloat;
    MF::Keyframe<bool> zeroBool;
    // Both keys are left at their defaults, so it is the type that must tell them apart, whichever
    // side is asked.
    EXPECT_FALSE(zeroFloat.Equals(zeroBool));
    EXPECT_FALSE(zeroBool.Equals(zeroFloat));
    EXPECT_NE(zeroFloat.HashKeyFrame(), zeroBool.HashKeyFrame()) << "the value type is hashed";

    // A key holding NaN is unequal even to its exact copy, as floating-point comparison demands,
    // yet both hash alike. Equal hashes therefore do not prove equal keys, and a lookup by Equals
    // will not find such a key again.
    MF::Keyframe<float> nan = FullFloatKey();
    nan.value = std::numeric_limits<float>::quiet_NaN();
    const MF::Keyframe<float> sameNan = nan;
    EXPECT_FALSE(nan.Equals(sameNan)) << "a NaN value is never equal";
    EXPECT_EQ(nan.HashKeyFrame(), sameNan.HashKeyFrame()) << "but hashes by its bits";
}

TEST(KeyframeTest, ContainersReportTheirValueType) {
    // Two identical keys go in and both stay, so the range does not merge duplicates.
    MF::KeyframeRange<float> floats({FullFloatKey(), FullFloatKey()});
    MF::KeyframeRange<bool> bools;
    EXPECT_EQ(floats.GetValueType(), 9);
    EXPECT_EQ(floats.Keys().GetValueType(), 9);
    // This range holds no keys, so the type it reports comes from the template argument and not
    // from a first element.
    EXPECT_EQ(bools.GetValueType(), 12);
    EXPECT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats.firstExtra, 0);
    EXPECT_EQ(floats.secondExtra, 0);
}

TEST(ParamValueTest, TextFormCloneAndValue) {
    // The text has up to 12 significant digits with trailing zeros dropped. The float nearest 0.1
    // is 0.100000001490116..., which gives 0.100000001490 and then 0.10000000149. Whole numbers
    // lose the decimal point, and large ones switch to an exponent.
    const std::vector<std::pair<float, std::u16string>> cases = {{0.1f, u"0.10000000149"},
                                                                 {0.5f, u"0.5"},
                                                                 {-96.0f, u"-96"},
                                                                 {1e20f, u"1.00000002004e+20"},
                                                                 {0.0f, u"0"}};
    for (const auto& [value, text] : cases) {
        MF::ParamValue<float> param(value);
        EXPECT_EQ(param.ToString(), text) << value;
    }
    MF::ParamValue<float> param(2.5f);
    const float replacement = -1.25f;
    // The value is passed by address. It is replaced before the clone is taken, so the clone must
    // show -1.25 and not the 2.5 from construction.
    param.SetValue(&replacement);
    EXPECT_EQ(param.GetValue(), -1.25f);
    auto clone = param.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetValueType(), 9);
    const auto* typed = dynamic_cast<const MF::ParamValue<float>*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetValue(), -1.25f);

    EXPECT_EQ(MF::ParamValue<bool>(true).ToString(), u"true");
    EXPECT_EQ(MF::ParamValue<bool>(false).ToString(), u"false");
    EXPECT_EQ(MF::ParamValue<bool>(true).GetValueType(), 12);
}

}  // namespace
