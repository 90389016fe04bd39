// The preferences file: written by the back end, loaded back through the library, and the
// library's overrides on top.
#include <gtest/gtest.h>

#include <fstream>

#include <tbs/Preferences.h>
#include <tbs/StartupConfig.h>

#include "be/Messages.h"
#include "be/Preferences.h"
#include "be/Project.h"
#include "frame/PreferenceOverrides.h"
#include "frame/StepRecords.h"
#include "ml/MediaLayer.h"
#include "qelcore/CallLog.h"
#include "qelcore/Directories.h"
#include "qelcore/Errors.h"
#include "qelcore/Initializer.h"
#include "qelcore/Messaging.h"
#include "support/TempDir.h"
#include "yrl/DirectoryRegistry.h"

namespace {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;
using qelcore::filesupport::File;

// The interface is fetched anew on each call, so a test holds no reference across a reset of the
// preferences or while they are made missing.
InterfaceRef<BE::IPreferences> Prefs() { return BE::GetBackend()->GetPreferences(); }
InterfaceRef<BE::IProperties> Props() { return InterfaceRef<BE::IProperties>::QueryFrom(BE::GetBackend()); }

// A negative result means that the back end has no path. It becomes the text "<unset>", so one
// comparison tells a missing path from a stored one, even from a stored empty one.
UTF16String DatabasePath() {
    UTF16String p;
    return Prefs()->GetMediaCacheDatabasePath(p) < 0 ? u"<unset>" : p;
}
UTF16String FilesPath() {
    UTF16String p;
    return Prefs()->GetMediaCacheFilesPath(p) < 0 ? u"<unset>" : p;
}

// Keeps three states apart: nullopt when the read fails, otherwise the stored true or false. The
// exporter test needs this to tell a preference that was left alone from one that was set to
// false.
std::optional<bool> ReadBool(const char* key) {
    BE::SerializeableValue<bool> v;
    if (!Props()->Read(BE::IProperties::Key(key), v)) return std::nullopt;
    return v.GetValue();
}

// Counts the asynchronous override warnings sent on the property object's own station. A
// synchronous one, or one on another station, is not counted. The record runs on until it is
// cleared, so a test clears it just before the step it wants to measure.
size_t WarningCount() {
    size_t n = 0;
    for (const auto& b : qelcore::messaging::testing::GetBroadcastRecord())
        n += b.id == qelcore::messaging::MessageID<BE::OverrideReadOnlyPropertyWarningMessage>() &&
             b.kind == qelcore::messaging::testing::BroadcastKind::kAsync && b.station == Props()->GetStation();
    return n;
}

class PreferencesTest : public ::testing::Test {
protected:
    // The default preferences file is resolved below this root, so it has to be in place before a
    // test asks for a directory. GoogleTest builds a new fixture for each test, which gives each
    // its own root.
    void SetUp() override { qelcore::filesupport::testing::SetDirectoryRoot(root_.Path()); }

    // The back-end step's record, as its configuration closure leaves it.
    void StoreBackendRecord(bool exporterHost) {
        // Replaces whatever record the step held. Between calls only the exporter host setting
        // varies.
        tbs::startup::BackendStepState().record =
            std::make_unique<tbs::startup::BackendStepConfig>(tbs::startup::BackendStepConfig{false, {}, exporterHost});
    }

    UTF16String DefaultFile() const { return tbs::startup::DefaultPreferencesFile().FullPath(); }

    // The stream is a temporary that is destroyed at the end of its statement, so the text is
    // flushed and the file closed before the File is handed to a loader.
    File WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return File(dir_ / name);
    }

    // root_ stands in for the system's directories and dir_ takes the files a test names itself.
    // Keeping them apart means that a caller's file and the default file have different paths in
    // the history checks.
    tbs::testsupport::TempDir root_;
    tbs::testsupport::TempDir dir_;
};

TEST_F(PreferencesTest, TheFileNameIsTheFrameworksAndLivesInThePreferencesFolder) {
    EXPECT_EQ(tbs::GetPreferencesFileName(), u"Strandel Prefs.xml");
    // Compares addresses, not texts: the function hands out a reference to one lasting string.
    EXPECT_EQ(&tbs::GetPreferencesFileName(), &tbs::GetPreferencesFileName());
    EXPECT_EQ(qelcore::string::UTF16to8(DefaultFile()), (root_.Path() / "Preferences" / "Strandel Prefs.xml").string());
}

TEST_F(PreferencesTest, AFileWrittenByTheBackEndIsLoadedBack) {
    // The values are picked for what a writer could spoil: & and < and > need escaping in XML, the
    // accented letter needs the right encoding, and -7 needs its sign and its integer type.
    Prefs()->SetMediaCacheDatabasePath(u"/cache/db & <co>/", true);
    Prefs()->SetMediaCacheFilesPath(u"/cache/fil\u00e9s/");
    Props()->Write(BE::kPrefsMediaCacheFilesSideBySide, BE::SerializeableValue<bool>(true), false);
    Props()->Write(BE::IProperties::Key("Test.Count"), BE::SerializeableValue<int32_t>(-7), false);
    const auto file = dir_ / "saved.xml";
    BE::GetBackend()->SetPreferencesFile(qelcore::string::UTF8to16(file.string()));
    ASSERT_EQ(BE::GetBackend()->SavePreferences(), 0);

    // After the reset the database path can come only from the file; the next check shows that it
    // is really gone before the load.
    BE::testing::ResetPreferences();
    EXPECT_EQ(DatabasePath(), u"<unset>");
    EXPECT_TRUE(tbs::LoadPreferencesFromFile(File(file)));

    EXPECT_EQ(DatabasePath(), u"/cache/db & <co>/");
    // The flag passed along with the database path has to survive the file as well, not just the
    // path.
    EXPECT_TRUE(BE::testing::GetMediaCacheDatabasePathFlag());
    EXPECT_EQ(FilesPath(), u"/cache/fil\u00e9s/");
    EXPECT_EQ(ReadBool("BE.Prefs.MediaCache.FilesSideBySide"), true);
    BE::SerializeableValue<int32_t> count;
    EXPECT_TRUE(Props()->Read(BE::IProperties::Key("Test.Count"), count));
    EXPECT_EQ(count.GetValue(), -7);
    EXPECT_EQ(BE::testing::GetPreferencesLoadCount(), 1);

    // The back end read the caller's file, then points at the default file again.
    EXPECT_EQ(BE::testing::GetPreferencesFileHistory(),
              (std::vector<UTF16String>{qelcore::string::UTF8to16(file.string()), DefaultFile()}));
    EXPECT_FALSE(Prefs()->IsFirstRun());  // the overrides ran
}

// Whatever text a key, a value or a path holds, the saved file is well-formed XML (xmllint
// judges it) and reads back the same.
TEST_F(PreferencesTest, EveryTextReadsBackAsSavedFromAWellFormedFile) {
    using namespace std::string_literals;
    // XML 1.0 cannot carry most control characters, and a parser turns CR LF into LF and a tab
    // inside an attribute into a space, so such texts do not survive when written plainly. The s
    // suffix keeps the part after the NUL, which a plain literal would lose on conversion to a
    // string. "key\x01" is split from "control" because the c would otherwise be read as a further
    // hex digit of the escape.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"Test.Control", "bell\a and escape\x1b"},
        {"Test.Nul", "before\0after"s},
        {"Test.BadUtf8", "latin-1 \xe9, cut \xe2\x82, lone \xed\xa0\x80"},
        {"Test.NotAChar", "\xef\xbf\xbe"},
        {"Test.WhiteSpace", " tab\there\r\nline\n "},
        {"", "the empty key"},
        {"key\twith tab", "1"},
        {"key\nwith line feed", "2"},
        {"key\x01" "control", "3"},
        {"Test.Markup", "<a href=\"x\">&amp;</a>"},
    };
    for (const auto& [key, value] : properties)
        ASSERT_EQ(Props()->Write(BE::IProperties::Key(key), BE::SerializeableValue<std::string>(value), false), 0);
    const UTF16String databasePath = u"/cache/\u0001db\u000d/";
    // The s suffix matters here too: the string has fourteen characters with the NUL as the
    // eighth, and without the suffix it would end at "/cache/".
    const UTF16String filesPath = u"/cache/\u0000files/"s;
    Prefs()->SetMediaCacheDatabasePath(databasePath, true);
    Prefs()->SetMediaCacheFilesPath(filesPath);
    // Loading runs the overrides, which leave the flag false. The first save must start from the
    // same value, or the comparison of the two files at the end would compare different settings.
    Prefs()->SetFirstRun(false);  // as loading leaves it
    const auto file = dir_ / "saved.xml";
    BE::GetBackend()->SetPreferencesFile(qelcore::string::UTF8to16(file.string()));
    ASSERT_EQ(BE::GetBackend()->SavePreferences(), 0);
    // The test needs xmllint to be installed: a shell that cannot find it also returns a nonzero
    // status and fails this check. The quotes keep a path with spaces in one piece.
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);

    BE::testing::ResetPreferences();
    // Removed by key in addition to the reset, so a successful read further down shows that the
    // value came from the file.
    for (const auto& [key, value] : properties) Props()->Remove(BE::IProperties::Key(key));
    ASSERT_TRUE(tbs::LoadPreferencesFromFile(File(file)));
    for (const auto& [key, value] : properties) {
        BE::SerializeableValue<std::string> read;
        EXPECT_TRUE(Props()->Read(BE::IProperties::Key(key), read)) << key;
        EXPECT_EQ(read.GetValue(), value) << key;
    }
    EXPECT_EQ(DatabasePath(), databasePath);
    EXPECT_EQ(FilesPath(), filesPath);

    // Saved again, the file is the same.
    const std::string first = [&] {
        // Binary mode keeps line ends as they are on disk. The stream lives inside the lambda, so
        // the file is closed again before the second save writes over it.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The load left the back end pointing at the default file. Without setting the path again the
    // save would go there, and the check below would compare the first file with itself.
    BE::GetBackend()->SetPreferencesFile(qelcore::string::UTF8to16(file.string()));
    ASSERT_EQ(BE::GetBackend()->SavePreferences(), 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), first);
}

TEST_F(PreferencesTest, APathHoldingANulIsRefused) {
    // Handed to a C file function, this path would end at the NUL and name the file "a". The empty
    // folder checked below shows that no such shortened file was written.
    const UTF16String path = qelcore::string::UTF8to16((dir_ / "a").string()) + u'\0' + u"b.xml";
    BE::GetBackend()->SetPreferencesFile(path);
    EXPECT_LT(BE::GetBackend()->SavePreferences(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 0);
}

TEST_F(PreferencesTest, WithoutFileOrBackEndNothingIsLoaded) {
    // An absent file never reaches the back end, which is why the history stays empty, yet the
    // overrides are applied.
    EXPECT_FALSE(tbs::LoadPreferencesFromFile(File(dir_ / "absent.xml")));
    EXPECT_TRUE(BE::testing::GetPreferencesFileHistory().empty());
    EXPECT_FALSE(Prefs()->IsFirstRun());  // the overrides still ran

    // This file exists, so the refusal that follows can come only from the missing back end.
    const File present = WriteFile("p.xml", "<StrandelPreferences/>");
    BE::testing::SetBackendMissing(true);
    EXPECT_FALSE(tbs::LoadPreferencesFromFile(present));
    BE::testing::SetBackendMissing(false);
    EXPECT_TRUE(BE::testing::GetPreferencesFileHistory().empty());
    EXPECT_EQ(BE::testing::GetPreferencesLoadCount(), 0);
}

TEST_F(PreferencesTest, AFailingLoaderAnswersFalseAndTheDefaultFileIsRestored) {
    const File file = WriteFile("p.xml", "<StrandelPreferences/>");
    BE::testing::SetPreferencesLoadResult(qelcore::codes::kGeneralFailure);
    EXPECT_FALSE(tbs::LoadPreferencesFromFile(file));
    EXPECT_EQ(BE::testing::GetPreferencesFile(), DefaultFile());

    BE::testing::SetPreferencesLoadThrows(true);
    // The inner check looks at the answer, the outer one at the exception: a throw from the back
    // end's loader is turned into false and does not reach the caller.
    EXPECT_NO_THROW(EXPECT_FALSE(tbs::LoadPreferencesFromFile(file)));
    // Two loads with two entries each, the caller's file and then the default file. The load that
    // threw therefore restored the default as well.
    EXPECT_EQ(BE::testing::GetPreferencesFileHistory().size(), 4u);
    EXPECT_EQ(BE::testing::GetPreferencesFile(), DefaultFile());
    EXPECT_FALSE(Prefs()->IsFirstRun());
}

TEST_F(PreferencesTest, BadFilesAreRefusedAndChangeNothing) {
    Prefs()->SetMediaCacheFilesPath(u"/kept/");
    // Several texts hold a valid path of /x/ ahead of the fault, such as the FirstRun of "maybe"
    // or the root that is never closed. A loader that applied values while reading would leave /x/
    // behind, so the whole file has to be judged before anything is stored. The base64 sample has
    // five characters, while the encoding works in groups of four.
    const char* bad[] = {
        "not xml at all",
        "<Other><MediaCacheFilesPath>/x/</MediaCacheFilesPath></Other>",
        "<!DOCTYPE StrandelPreferences [<!ENTITY e \"/x/\">]><StrandelPreferences>"
        "<MediaCacheFilesPath>&e;</MediaCacheFilesPath></StrandelPreferences>",
        "<StrandelPreferences><MediaCacheFilesPath>/x/</MediaCacheFilesPath><FirstRun>maybe</FirstRun>"
        "</StrandelPreferences>",
        "<StrandelPreferences><Property key=\"k\" type=\"12\">yes</Property></StrandelPreferences>",
        "<StrandelPreferences><MediaCacheFilesPath>/x/</MediaCacheFilesPath>",
        "<StrandelPreferences><MediaCacheFilesPath encoding=\"rot13\">/x/</MediaCacheFilesPath></StrandelPreferences>",
        "<StrandelPreferences><MediaCacheFilesPath encoding=\"base64\">L3gv=</MediaCacheFilesPath></StrandelPreferences>",
        "<StrandelPreferences><Property type=\"11\">no key</Property></StrandelPreferences>",
        "<StrandelPreferences><Property key=\"k\" key-base64=\"aw==\" type=\"11\">two keys</Property>"
        "</StrandelPreferences>",
    };
    int i = 0;
    for (const char* text : bad) {
        EXPECT_FALSE(tbs::LoadPreferencesFromFile(WriteFile("bad" + std::to_string(i++) + ".xml", text))) << text;
        EXPECT_EQ(FilesPath(), u"/kept/") << text;
    }
    // Ten files were offered and none counts as a load.
    EXPECT_EQ(BE::testing::GetPreferencesLoadCount(), 0);
}

TEST_F(PreferencesTest, OverridesDefaultTheCachePathsToTheSharedDocuments) {
    YRL::DirectoryRegistry::RegisterDirectory(u"/shared/docs", "qelshared.documents");
    // The directory is registered without a final slash and the stored paths have one:
    // "/shared/docs" becomes "/shared/docs/".
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(DatabasePath(), u"/shared/docs/");
    EXPECT_EQ(FilesPath(), u"/shared/docs/");
    EXPECT_FALSE(BE::testing::GetMediaCacheDatabasePathFlag());

    // Paths the back end has are kept.
    Prefs()->SetMediaCacheDatabasePath(u"/mine/", true);
    YRL::DirectoryRegistry::RegisterDirectory(u"/elsewhere", "qelshared.documents");
    // A default is sticky. The first application stored "/shared/docs/" as the files path, so that
    // now counts as a path the back end has, and the newly registered "/elsewhere" does not
    // replace it.
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(DatabasePath(), u"/mine/");
    EXPECT_EQ(FilesPath(), u"/shared/docs/");
}

TEST_F(PreferencesTest, WithoutSharedDocumentsThePathsStayUnset) {
    // With no directory registered there is nothing to build a default from, and the paths must
    // not be set to an empty text or a bare slash.
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(DatabasePath(), u"<unset>");
    EXPECT_EQ(FilesPath(), u"<unset>");
}

TEST_F(PreferencesTest, TheHeadlessExporterPreferenceFollowsTheBackendStep) {
    const char* key = "BE.Prefs.KdPro.HeadlessLoadExporters";
    tbs::startup::ApplyPreferenceOverrides();  // no record: left alone
    EXPECT_EQ(ReadBool(key), std::nullopt);

    StoreBackendRecord(true);
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(ReadBool(key), true);
    StoreBackendRecord(false);  // set to false, not left alone
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(ReadBool(key), false);

    // The stored value is false and the record now asks for true, so the application has a change
    // to make that the read-only mark refuses: the value stays false and one warning goes out.
    BE::testing::SetPropertyReadOnly(Props(), key, true);
    StoreBackendRecord(true);
    qelcore::messaging::testing::ClearBroadcastRecord();
    tbs::startup::ApplyPreferenceOverrides();
    EXPECT_EQ(ReadBool(key), false);
    EXPECT_EQ(WarningCount(), 1u);
}

TEST_F(PreferencesTest, TheBackendStepAppliesTheOverridesAfterReadingAndAgain) {
    // A read-only preference makes every application of the overrides visible as a warning.
    BE::testing::SetPropertyReadOnly(Props(), "BE.Prefs.KdPro.HeadlessLoadExporters", true);
    std::filesystem::create_directories(root_.Path() / "Preferences");
    std::ofstream(root_.Path() / "Preferences" / "Strandel Prefs.xml")
        << "<StrandelPreferences><MediaCacheFilesPath>/from/file/</MediaCacheFilesPath></StrandelPreferences>";
    for (auto reading : {tbs::kReadingPreferencesConfig_Read, tbs::kReadingPreferencesConfig_Skip}) {
        BE::testing::ResetPreferences();
        BE::testing::SetPropertyReadOnly(Props(), "BE.Prefs.KdPro.HeadlessLoadExporters", true);
        qelcore::messaging::testing::ClearBroadcastRecord();
        tbs::SetupInitializationConfig(tbs::kPluginCacheConfig_ClearWhenMarked, reading, u"", {},
                                       tbs::kExporterHostConfig_On, tbs::kTransmitConfig_Default);
        qelcore::config::RunInitialization();
        const bool read = reading == tbs::kReadingPreferencesConfig_Read;
        // With reading on, the overrides run once inside the loader and once more in the step
        // itself, giving two warnings. With reading skipped only the step's own application
        // remains.
        EXPECT_EQ(WarningCount(), read ? 2u : 1u);
        EXPECT_EQ(FilesPath(), read ? u"/from/file/" : u"<unset>");
        EXPECT_EQ(BE::testing::GetPreferencesFile(), DefaultFile());
        // Stops the framework inside the loop, so the second configuration gets a start of its
        // own.
        qelcore::config::RunTermination();
    }
}

TEST_F(PreferencesTest, MissingPreferencesThrowFromTheOverridesButNotFromTheLoader) {
    BE::testing::SetPreferencesMissing(true);
    // FAIL returns from the test body, so the loader check further down is reached only if the
    // exception came. The exception names the interface that was missing.
    try {
        tbs::startup::ApplyPreferenceOverrides();
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_EQ(e.TypeName(), "BE::IPreferences");
    }
    // The overrides run even when the file is absent, so the same exception arises inside the
    // loader, which has to swallow it and answer false.
    EXPECT_NO_THROW(EXPECT_FALSE(tbs::LoadPreferencesFromFile(File(dir_ / "absent.xml"))));
}

TEST_F(PreferencesTest, TheApplicationWindowGoesToThePlugInSupport) {
    int window = 0;
    // The address of a local serves as a handle that the test only compares. Setting null
    // afterwards leaves no pointer to the local behind, and the log shows "window" or "null"
    // rather than an address that would change between runs.
    tbs::SetApplicationWindow(reinterpret_cast<HWND>(&window));
    EXPECT_EQ(ML::PluginSupport::GetApplicationWindow(), reinterpret_cast<HWND>(&window));
    tbs::SetApplicationWindow(nullptr);
    EXPECT_EQ(qelcore::testing::GetCallLog("ML::"),
              (std::vector<std::string>{"ML::PluginSupport::SetApplicationWindow(window)",
                                        "ML::PluginSupport::SetApplicationWindow(null)"}));
}

}  // namespace
