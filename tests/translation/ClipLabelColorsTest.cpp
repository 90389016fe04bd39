/*
 * Checks that clip labels are read as hues and that hues are written back as label names.
 * LabelFixture builds a project with one clip and can switch on the preference that moves the
 * reading from the clip to its master clip's project item. Expected hues come from a separate
 * calculation in this file, so the conversion is not compared with itself. Writing goes to the
 * clip in either mode, and ClipLabelOf inspects the stored text directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "be/LabelColors.h"
#include "be/Properties.h"
#include "support/ProjectBuilder.h"
#include "translation/ClipLabelColors.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

/// Hue in degrees of a 0x00BBGGRR colour, by the textbook hexcone formula.
double IndependentHue(uint32_t color) {
    // Red is in the lowest byte. Pure green, 0x0000FF00, gives g = 1 and c = 1, so h = 0 + 2 and
    // the hue is 120.
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    const double max = std::max({r, g, b}), c = max - std::min({r, g, b});
    // Greys have no hue; returning here also avoids dividing by zero below.
    if (c == 0) return 0;
    double h = max == r ? std::fmod((g - b) / c, 6.0) : max == g ? (b - r) / c + 2 : (r - g) / c + 4;
    // fmod keeps the sign of its argument, so a red leaning to blue arrives negative: h = -0.5
    // gives -30, and adding 360 turns it into 330.
    return std::fmod(60.0 * h + 360.0, 360.0);
}

// Returns nullopt when the property is absent, which keeps "nothing written" apart from any stored
// text.
std::optional<std::string> ClipLabelOf(const std::shared_ptr<BE::model::TrackItemImpl>& item) {
    // The braces matter: with std::string() in their place this line would declare a function.
    BE::SerializeableValue<std::string> value(std::string{});
    if (!item->childClip->clip->Properties().Read(BE::IProperties::Key("yrl.clip.label.name"), value)) return std::nullopt;
    return value.GetValue();
}

struct LabelFixture {
    explicit LabelFixture(bool usePreference) : sequence(project.Sequence(u"Seq")) {
        sequence.AudioTrack(u"A1", {{u"A", 0, 4}});
        if (usePreference)
            project.Impl()->Properties().Write(
                BE::IProperties::Key("VX.Prefs.UseProjectItemOrMasterClipProperiesForTrackItems"),
                BE::SerializeableValue<bool>(true), 1);
    }
    // Sets the label in one of two places, whichever of them the preference makes the reader look
    // at.
    void SetLabel(bool onProjectItem, const std::string& key) {
        if (onProjectItem)
            sequence.ProjectItemLabel(0, 0, key);
        else
            sequence.Label(0, 0, key);
    }
    std::optional<double> Read() const {
        // The starting value lies outside the range of hues, and a failed read is returned as
        // nullopt, so it never reaches a caller.
        double hue = -1;
        auto child = Query<BE::IClipTrackItem>(sequence.ItemRef(0, 0))->GetChildClip();
        if (!tbs::project::ReadClipLabelHue(project.Project(), child, hue)) return std::nullopt;
        return hue;
    }
    int Write(double hue) const {
        return tbs::project::WriteClipLabel(hue, BE::model::Ref<BE::IClip>(sequence.Item(0, 0)->childClip->clip));
    }

    // sequence is created from project in the constructor, so project has to be declared first.
    ProjectBuilder project;
    tbs::testsupport::SequenceBuilder sequence;
};

// Every label reads as its colour's hue, from the clip or (with the project preference) from
// the master clip's project item, and is written back as the first label of that hue in index
// order; a hue of 0 writes nothing.
TEST(ClipLabels, SixteenColoursReadAndWrittenBack) {
    const auto& keys = BE::GetPrefsLabelColorKeys();
    int comesBackAsAnother = 0, writesNothing = 0;
    for (bool preference : {false, true}) {
        for (size_t i = 0; i < keys.size(); ++i) {
            LabelFixture f(preference);
            f.SetLabel(preference, keys[i].ToString());
            // The other place gets the next label, wrapping from the last to the first, so that
            // reading the wrong place normally yields a different hue.
            f.SetLabel(!preference, keys[(i + 1) % keys.size()].ToString());  // the place not read
            const double hue = IndependentHue(BE::kPrefsLabelColorVal[i]);
            auto read = f.Read();
            ASSERT_TRUE(read) << keys[i].ToString();
            EXPECT_NEAR(*read, hue, 1e-4) << keys[i].ToString();  // the channels pass through floats

            std::optional<std::string> expected;
            // Stops at the first match. If entries 2 and 5 had the same hue, entry 5 would be
            // expected back as entry 2.
            for (size_t j = 0; j < keys.size() && hue != 0 && !expected; ++j)
                if (std::abs(IndependentHue(BE::kPrefsLabelColorVal[j]) - hue) < 1e-4) expected = keys[j].ToString();
            // Without this removal a label left from the setup could pass for one that Write
            // stored, and the case that writes nothing could not be seen.
            f.sequence.Item(0, 0)->childClip->clip->Properties().Remove(BE::IProperties::Key("yrl.clip.label.name"));
            EXPECT_EQ(f.Write(*read), 0);
            EXPECT_EQ(ClipLabelOf(f.sequence.Item(0, 0)), expected) << keys[i].ToString();
            comesBackAsAnother += expected && *expected != keys[i].ToString();
            writesNothing += !expected;
        }
    }
    // These two checks guard the test itself: with a table lacking such colours, the loop would
    // pass without trying either special case.
    EXPECT_GT(comesBackAsAnother, 0) << "the table has two colours of one hue";
    EXPECT_GT(writesNothing, 0) << "the table has a colour of hue 0";
}

TEST(ClipLabels, TextsThatAreNoLabelReadAsNoHue) {
    // Here the property exists but its text matches no label key; the fixture named none below
    // covers the property being absent.
    for (const std::string text : {"", "Violet", "BE.Prefs.LabelColor16"}) {
        LabelFixture f(false);
        f.SetLabel(false, text);
        EXPECT_FALSE(f.Read()) << text;
    }
    LabelFixture none(false);
    EXPECT_FALSE(none.Read()) << "no label property";
    double hue = 5;
    EXPECT_FALSE(tbs::project::ReadClipLabelHue(none.project.Project(), {}, hue));
    EXPECT_EQ(hue, 5);

    // With the preference a clip without a master clip has no label (and nothing is thrown).
    LabelFixture orphan(true);
    // The clip itself has a valid label, so the missing hue shows that the reader does not fall
    // back to the clip when the preference is on.
    orphan.SetLabel(false, BE::GetPrefsLabelColorKeys()[3].ToString());
    orphan.sequence.Item(0, 0)->childClip->masterClip.reset();
    EXPECT_FALSE(orphan.Read());
    // A result of 0 does not prove that a label was stored: it is also returned for a hue of 0 and
    // for a null clip.
    EXPECT_TRUE(LabelFixture(false).Write(0.0) == 0);
    EXPECT_EQ(tbs::project::WriteClipLabel(120.0, {}), 0);
}

TEST(ClipLabels, PreferenceIsReadAsBoolDefaultFalse) {
    LabelFixture off(false), on(true);
    EXPECT_FALSE(tbs::project::UseProjectItemOrMasterClipProperties(off.project.Project()));
    EXPECT_TRUE(tbs::project::UseProjectItemOrMasterClipProperties(on.project.Project()));
    EXPECT_FALSE(tbs::project::UseProjectItemOrMasterClipProperties({}));
    // The int32_t 1 is not converted to true; a value of the wrong type leaves the preference off.
    off.project.Impl()->Properties().Write(BE::IProperties::Key("VX.Prefs.UseProjectItemOrMasterClipProperiesForTrackItems"),
                                           BE::SerializeableValue<int32_t>(1), 1);
    EXPECT_FALSE(tbs::project::UseProjectItemOrMasterClipProperties(off.project.Project())) << "a value of another type";
}

}  // namespace
