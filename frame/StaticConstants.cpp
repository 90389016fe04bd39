/*
 * Defines the fixed texts, property keys, factors and lookup tables that the library shares. Most
 * are namespace-scope objects constructed at load time, in the order they are written here,
 * through the small helpers Key and Wide. The importer and label colour tables are instead built
 * inside functions on first use, so they can be asked for at any time. Nothing changes after
 * construction, so reading needs no lock.
 */
#include "frame/StaticConstants.h"

#include <cmath>
#include <ctime>

#include "be/LabelColors.h"
#include "qelcore/StringFormatting.h"

namespace tbs {

const qelcore::UTF16String kSyntheticMediaTypeID_BlackVideo = u"SyntheticMedia_BlackVideo";

}  // namespace tbs

// Built from literals while the library loads; a constant reads only constants defined above
// it in this file, so the order of construction between files does not matter.
namespace tbs::constants {
namespace {

ImmutableString Key(const char* text) { return ImmutableString::_PrivateCreateStatic(text); }
UTF16String Wide(const char* text) { return qelcore::string::AsciiToUTF16(text); }

}  // namespace

const ImmutableString kStationConformedAudio = Key("ML.Station.ConformedAudio");
const ImmutableString kStationRenderedAudioSource = Key("ML.Station.RenderedAudioSource");

// About 2.0, a doubling of amplitude: 20 * 0.30103 gives 6.02 dB.
const double kGainFactorPlus6dB = std::pow(10.0, 0.301029995664);
// About 5.623; read as an amplitude ratio this is 20 * 0.75 = 15 dB.
const double kGainFactor10Pow075 = std::pow(10.0, 0.75);
// 0.00001, which as an amplitude ratio is -100 dB.
const double kGainFactor10PowMinus5 = std::pow(10.0, -5.0);

const UTF16String kExporterSettings = Wide("ExporterSettings");

const ImmutableString kSDKEventSuiteStation = Key("ml.brambletsupport.sdkeventsuite");
const ImmutableString kUnusedStation = Key("UnusedStation");

const ImporterTable& GetImporterTable() {
    static const ImporterTable table{
        {u"ImporterAIFF", {FourCC("AIFC"), FourCC("AIFF")}},
        {u"ImporterMP3", {FourCC("MPEG")}},
        {u"ImporterWave", {FourCC("RF64"), FourCC("WAVE")}},
    };
    return table;
}

// Looks the name up exactly as written. u"ImporterWave" gives the codes RF64 and WAVE; an unknown
// name gives the shared empty set, so callers need no null test. Both results are references to
// statics and stay valid while the library is loaded.
const std::set<uint32_t>& GetImporterFormats(const UTF16String& importerName) {
    static const std::set<uint32_t> none;
    const auto& table = GetImporterTable();
    auto it = table.find(importerName);
    return it == table.end() ? none : it->second;
}

// DefaultPreferencesFile appends this name to the preferences directory, so a change here makes
// the back end use a different file.
const UTF16String kPreferencesFileName = Wide("Strandel Prefs.xml");
const ImmutableString kActiveProjectItemNodeIDKey = Key("TbProjectProperty.ActiveProjectItemNodeID");
const UTF16String kPostProcessLoadErr = Wide("PostProcessLoadErr");

const ImmutableString kSeqMetadata = Key("Seq.Metadata");
const ImmutableString kEditLine = Key("VX.EditLine");
const ImmutableString kInPoint = Key("VX.InPoint");
const ImmutableString kOutPoint = Key("VX.OutPoint");
const ImmutableString kZeroPoint = Key("VX.ZeroPoint");
const ImmutableString kFrameAlignment = Key("VX.FrameAlignment");
const ImmutableString kAudioTimeDisplayFormat = Key("VX.Sequence.AudioTimeDisplayFormat");
const ImmutableString kVideoTimeDisplayFormat = Key("VX.Sequence.VideoTimeDisplayFormat");
const ImmutableString kUseKdProjNativeImporter = Key("ExportTembrelMultitrack.UseKdProjNativeImporter");

// The numbered marks are places for values. The synthetic template goes from @1 straight to @4,
// the number that also comes last in the clip template, so the numbers must not be closed up
// without changing the code that fills them.
const UTF16String kSequenceRenderNameTemplate = Wide("Sequence_@0_(@1).wav");
const UTF16String kClipRenderNameTemplate = Wide("Clip_@0_(@1_@2_@3)_@4.wav");
const UTF16String kSyntheticRenderNameTemplate = Wide("Synthetic_@0_(@1)_@4.wav");

const ImmutableString kColumnPropertyTextLabel = Key("Column.PropertyText.Label");
const ImmutableString kUseProjectItemPropertiesForTrackItems =
    Key("VX.Prefs.UseProjectItemOrMasterClipProperiesForTrackItems");
const ImmutableString kClipLabelName = Key("yrl.clip.label.name");

const ImmutableString kTransitionConstantGain = Key("Constant Gain");
const ImmutableString kTransitionConstantPower = Key("Constant Power");
const ImmutableString kTransitionExponential = Key("Exponential Fade");

const ImmutableString kActiveComponentID = Key("VX.ComponentChain.ActiveComponentID");
const ImmutableString kActiveComponentParamIndex = Key("VX.ComponentChain.ActiveComponentParamIndex");
// Ordered mono, stereo, 5.1, 16 channel. kVolumeComponents below has the same order, so one index
// means the same layout in both: index 2 is 5.1.
const std::array<ImmutableString, 4> kChannelVolumeComponents{
    Key("Internal Channel Volume Mono"), Key("Internal Channel Volume Stereo"), Key("Internal Channel Volume 5.1"),
    Key("Internal Channel Volume 16 Channel")};
const std::array<ImmutableString, 4> kVolumeComponents{Key("Internal Volume Mono"), Key("Internal Volume Stereo"),
                                                       Key("Internal Volume 5.1"), Key("Internal Volume 16 Channel")};
// Kept as text, in the form AsUTF16String produces, so a comparison needs an identifier written in
// that same form.
const std::array<UTF16String, 10> kUnavailableEffectIds{
    GuidLiteral("{F2DF34F7-3259-4B5C-A8D2-3B6C1A8B368D}").AsUTF16String(),
    GuidLiteral("{BD198177-B706-49E5-9E7F-AEA61553BC9B}").AsUTF16String(),
    GuidLiteral("{0A1016A3-74E6-4C93-8B6C-E058A1419BF1}").AsUTF16String(),
    GuidLiteral("{31D33F85-3288-489E-8390-D03C60D9CE6C}").AsUTF16String(),
    GuidLiteral("{5E85F068-B39D-4C63-9912-2030F6F0041E}").AsUTF16String(),
    GuidLiteral("{F205D7B7-5E0B-421B-BC6D-5F27096BA192}").AsUTF16String(),
    GuidLiteral("{7DC63ABB-812A-410A-AAF0-53BCBE298C84}").AsUTF16String(),
    GuidLiteral("{7354704A-D87C-11E0-B05B-763C4824019B}").AsUTF16String(),
    GuidLiteral("{DB912DC1-CFD7-4C26-8BBC-FFE2A16DED2D}").AsUTF16String(),
    GuidLiteral("{3034B5C2-23A7-43B6-A1EF-9C4047F4368D}").AsUTF16String(),
};
const UTF16String kTembrelEQ = Wide("Tembrel.EQ");
const UTF16String kSixteenText = Wide("16");
const UTF16String kFiveText = Wide("5");

// These four must stay above kPanProcessors, which copies them while the library loads. Defined
// below it, they would be copied before they were constructed.
const UTF16String kMonoTo51Panner = Wide("Tembrel.MonoTo51Panner");
const UTF16String kStereoPanner = Wide("Tembrel.StereoPanner");
const UTF16String kStereoTo51Panner = Wide("Tembrel.StereoTo51Panner");
const UTF16String kOutputComponent = Wide("Tembrel.Output");
// Pairs each pan processor with the effect that belongs to it. Only the two that go from mono or
// stereo to 5.1 have a panner to themselves; six share the stereo panner and six the output
// component. The size is part of the type: a fifteenth entry fails to compile until the 14 is
// raised, while a removed one would leave an empty pair at the end.
const std::array<PanProcessorEffect, 14> kPanProcessors{{
    {Key("AdaptiveDownmixPanProcessor"), kOutputComponent},
    {Key("AdaptiveToAdaptivePanProcessor"), kStereoPanner},
    {Key("AdaptiveToStereoPanProcessor"), kStereoPanner},
    {Key("DefaultPanProcessor"), kOutputComponent},
    {Key("MonoTo16ChannelPanProcessor"), kStereoPanner},
    {Key("MonoTo51PanProcessor"), kMonoTo51Panner},
    {Key("MonoToStereoPanProcessor"), kStereoPanner},
    {Key("S51To16ChannelPanProcessor"), kOutputComponent},
    {Key("S51ToMonoPanProcessor"), kOutputComponent},
    {Key("S51ToStereoPanProcessor"), kOutputComponent},
    {Key("StereoTo16ChannelPanProcessor"), kStereoPanner},
    {Key("StereoTo51PanProcessor"), kStereoTo51Panner},
    {Key("StereoToMonoPanProcessor"), kOutputComponent},
    {Key("StereoToStereoPanProcessor"), kStereoPanner},
}};
// The same texts as the table's keys for the two processors with a panner of their own; they have
// to change together.
const ImmutableString kMonoTo51PanProcessor = Key("MonoTo51PanProcessor");
const ImmutableString kStereoTo51PanProcessor = Key("StereoTo51PanProcessor");
// Both limits are formatted by the same call with the same settings, so only the value differs
// between the texts.
const UTF16String kGainLimitText48 = qelcore::string::NumberToString(48.0, 1, 2, 0, 31);
const UTF16String kGainLimitTextMinus96 = qelcore::string::NumberToString(-96.0, 1, 2, 0, 31);

const ImmutableString kAdjustmentsModeID = Key("ZNW.AdjustmentsModeID");

const ImmutableString kTrackAudioKeyframeStyle = Key("TL.SQTrackAudioKeyframeStyle");
const ImmutableString kTrackExpanded = Key("TL.SQTrackExpanded");
const ImmutableString kTrackExpandedHeight = Key("TL.SQTrackExpandedHeight");
const ImmutableString kTrackName = Key("VX.TrackName");
const ImmutableString kTrackTargeted = Key("VX.TrackTargeted");
const UTF16String kTethraVideo = Wide("TethraVideo");

const ImmutableString kExpandedOffset = Key("VXExportTembrelMultitrack.expanded.offset");
const ImmutableString kComponentDisplayName = Key("ExportTembrelMultitrack.ComponentDisplayName");
const ImmutableString kSkipZNWTranslation = Key("kti.translationproperties.skipznwtranslation");
const ImmutableString kPreviewRenderingPresetCodec = Key("VX.Sequence.PreviewRenderingPresetCodec");

// Built on the first call rather than at load, because it reads keys and colours that belong to
// the back end, whose construction order relative to this file is not fixed. Keys and values are
// paired by index, so there must be at least as many keys as values.
const LabelColorTable& GetLabelColorTable() {
    static const LabelColorTable table = [] {
        LabelColorTable t;
        for (size_t i = 0; i < BE::kPrefsLabelColorVal.size(); ++i)
            t.emplace(BE::GetPrefsLabelColorKeys()[i], BE::kPrefsLabelColorVal[i]);
        return t;
    }();
    return table;
}

const std::array<ImmutableString, 4> kSyncStates{Key("Could not sync"), Key("In sync"), Key("Syncing"),
                                                 Key("Waiting to sync")};
// Midnight on 1 January 1980 as a time_t: tm_year counts from 1900 and tm_mon from 0. mktime reads
// the fields as local time, so the value depends on the machine's time zone: 315532800 in UTC,
// 315529200 one hour east of it. The -1 lets the library work out daylight saving. It is computed
// once, at load.
const int64_t kTime1980 = [] {
    std::tm t{};
    t.tm_mday = 1;
    t.tm_mon = 0;
    t.tm_year = 80;
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}();
const ImmutableString kStationGetSourceFrameError = Key("ML.Station.GetSourceFrameError");
const ImmutableString kMarkersXRefMerge = Key("BE.Markers.XRefMerge");
const std::array<UTF16String, 4> kPackageNames{Wide("loc"), Wide("manifest.xml"), Wide("schema"), Wide("view")};
const ImmutableString kTrackCollapsedHeight = Key("TL.SQTrackCollapsedHeight");

}  // namespace tbs::constants

namespace tbs::project {
// Plain pointers to literals need no construction, so this array can be read even while other
// statics are being built. The size is written out: with fewer than 18 names the rest would be
// null pointers.
const std::array<const char*, 18> kCartFieldNames{
    "Title",   "Artist",  "CutID",         "ClientID",           "Category", "Classification",
    "OutCue",  "StartDate", "StartTime",   "EndDate",            "EndTime",  "ProducerAppID",
    "ProducerAppVersion", "UserDef", "LevelReference", "PostTimer", "URL",  "TagText",
};
}  // namespace tbs::project
