/*
 * Checks the import format list that a wrapper builds from the media modules: which file types are
 * listed, how extensions and descriptions come out, and when the modules are asked again. The
 * tests set the module list or the factory state through ML::testing, then read GetImportFormats
 * from a new wrapper. That order matters, because a wrapper that once holds entries keeps them
 * whatever the modules become later.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <tbs/ImporterHostWrapper.h>

#include "ml/MediaBackend.h"
#include "qelcore/Errors.h"

namespace tbs {
namespace {

using qelcore::UTF16String;
using Extensions = std::list<UTF16String>;

/// A wrapper of its own, so each test builds its list afresh.
struct FreshWrapper : ImporterHostWrapper {};

// The pattern also ends the description, so Type(4, u"*.lnk") is described as "Type *.lnk".
ML::FileTypeRecord Type(uint32_t code, const char16_t* pattern, uint32_t flags = 4) {
    return {code, u"Type " + UTF16String(pattern), pattern, flags, {}};
}

// The module named exactly "Tethra Media" collapses into one entry with code 0, which takes in
// even its record with flags 0; the lower-case name does not group. ImporterWave and ImporterAIFF
// lose their wav, rf64, aif and aifc records, whether that name stands first or second, while
// Mixed keeps its wav pattern. Flags 8 still list a record, 0x10 do not, and an empty pattern
// gives an entry without extensions.
TEST(ImportFormats, ModulesAreListedByTheirRules) {
    ML::testing::SetMediaModules({
        {u"Tethra Media", u"Linked", 1, {Type(1, u"*.kdproj"), Type(2, u"*.vxcomp;*.vxc"), Type(3, u"*.mnxproj", 0)}},
        {u"tethra media", u"NotGrouped", 1, {Type(4, u"*.lnk")}},
        {u"ImporterWave", u"WaveModule", 1,
         {Type(0x57415645, u"*.wav"), Type(0x52463634, u"*.rf64"), Type(0x57363420, u"*.w64")}},
        {u"SomeId", u"ImporterAIFF", 1, {Type(0x41494646, u"*.aif"), Type(0x41494643, u"*.aifc"), Type(5, u"*.snd")}},
        {u"Mixed", u"Mixed", 1,
         {Type(6, u"*.WAV;*.Bwf"), Type(7, u"*.tar.gz", 8), Type(8, u"*.none", 0x10), Type(9, u"")}},
    });
    FreshWrapper wrapper;
    const auto& formats = wrapper.GetImportFormats();
    struct Expected {
        uint32_t fourCC;
        const char16_t* importer;
        Extensions extensions;
    } expected[] = {
        {0, u"Linked", {u"kdproj", u"vxcomp", u"vxc", u"mnxproj"}},
        {4, u"NotGrouped", {u"lnk"}},
        {0x57363420, u"WaveModule", {u"w64"}},
        {5, u"ImporterAIFF", {u"snd"}},
        {6, u"Mixed", {u"wav", u"bwf"}},
        {7, u"Mixed", {u"tar", u"gz"}},
        {9, u"Mixed", {}},
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the size of
    // formats.
    ASSERT_EQ(formats.size(), std::size(expected));
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(formats[i].fourCC, expected[i].fourCC);
        EXPECT_EQ(formats[i].importerName, expected[i].importer);
        EXPECT_EQ(formats[i].extensions, expected[i].extensions);
    }
    EXPECT_EQ(formats[0].description, u"Vornex Tethra Media (*.kdproj, *.vxcomp;*.vxc, *.mnxproj)");
    EXPECT_EQ(formats[1].description, u"Type *.lnk");
}

// An empty list is not kept: two empty reads cost two module queries, the first filled read makes
// three, and the later reads and the copy add none.
TEST(ImportFormats, ListIsAskedForUntilItHoldsEntriesAndThenKept) {
    ML::testing::SetMediaModules({{u"Empty", u"Empty", 1, {}}});
    FreshWrapper wrapper;
    EXPECT_TRUE(wrapper.GetImportFormats().empty());
    EXPECT_TRUE(wrapper.GetImportFormats().empty());
    EXPECT_EQ(ML::testing::GetModuleListCount(), 2u);

    ML::testing::SetMediaModules({{u"One", u"One", 1, {Type(1, u"*.one")}}});
    EXPECT_EQ(wrapper.GetImportFormats().size(), 1u);
    ML::testing::SetMediaModules({{u"Two", u"Two", 1, {Type(1, u"*.a"), Type(2, u"*.b")}}});
    EXPECT_EQ(wrapper.GetImportFormats().size(), 1u);
    EXPECT_EQ(ML::testing::GetModuleListCount(), 3u);
    // A copy keeps the list.
    ImporterHostWrapper copy(wrapper);
    EXPECT_EQ(copy.GetImportFormats().size(), 1u);
    EXPECT_EQ(ML::testing::GetModuleListCount(), 3u);
}

TEST(ImportFormats, DefaultModulesListWhatTheAudioLibraryReads) {
    FreshWrapper wrapper;
    const auto& formats = wrapper.GetImportFormats();
    auto lists = [&](const char16_t* extension) {
        return std::any_of(formats.begin(), formats.end(), [&](const ImportFormat& f) {
            return std::find(f.extensions.begin(), f.extensions.end(), extension) != f.extensions.end();
        });
    };
    EXPECT_TRUE(lists(u"flac"));
    EXPECT_TRUE(lists(u"w64"));
    EXPECT_FALSE(lists(u"wav"));  // the application reads WAVE itself
    EXPECT_FALSE(lists(u"aif"));
}

TEST(ImportFormats, MissingImporterFactoryThrowsAndKeepsTheListEmpty) {
    ML::testing::SetImporterFactoryRegistered(false);
    FreshWrapper wrapper;
    EXPECT_THROW(wrapper.GetImportFormats(), qelcore::config::NullPtrException);
    ML::testing::SetImporterFactoryRegistered(true);
    // The same wrapper is asked again, so the throw must leave nothing behind that counts as a
    // finished list.
    EXPECT_FALSE(wrapper.GetImportFormats().empty());
}

}  // namespace
}  // namespace tbs
