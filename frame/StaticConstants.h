#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>

#include <tbs/MediaTypeIDs.h>

#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/StringConversion.h"

// The constants, keys, identifiers, tables and name templates that the library's parts read,
// built once when the library loads. Keys are interned, so they compare by identity with any
// key of the same text in the process.
namespace tbs::constants {

using qelcore::UTF16String;
using qelcore::utility::Guid;
using qelcore::utility::GuidLiteral;
using qelcore::utility::ImmutableString;

// Framework class ids (made with CreateClassInstanceRef).
inline constexpr Guid kImporterFactoryClassID = GuidLiteral("{ABBB22E3-1D4D-4c87-8BFF-3162577F0528}");
inline constexpr Guid kSourceFactoryClassID = GuidLiteral("{5CC3ADF1-363F-4987-AA9F-D50918CFAE31}");
inline constexpr Guid kMediaCacheCleanerClassID = GuidLiteral("{102BFB4C-1980-4e77-87DF-17B03D5B09DB}");
inline constexpr Guid kAudioTransitionFactoryClassID = GuidLiteral("{32956449-A667-4dad-AF2A-35011A808D74}");
inline constexpr Guid kAudioFilterFactoryClassID = GuidLiteral("{5f697403-f2d5-11d5-abc4-bd5f5f1e5c80}");

// Media-layer stations.
extern const ImmutableString kStationConformedAudio;       // "ML.Station.ConformedAudio"
extern const ImmutableString kStationRenderedAudioSource;  // "ML.Station.RenderedAudioSource"

// Gain limits as amplitude factors: 10^0.301029995664 (+6 dB), 10^0.75, 10^-5.
extern const double kGainFactorPlus6dB;
extern const double kGainFactor10Pow075;
extern const double kGainFactor10PowMinus5;

// Encoder-server client.
extern const UTF16String kExporterSettings;  // "ExporterSettings"
inline constexpr Guid kEncodeRequestID = GuidLiteral("{E83F38BE-E9AD-473e-89F2-3160B91653A5}");

// Importer-host reader.
inline constexpr const char* kDebugKeyCachingEnabled = "TbStrandelSupport.CachingEnabled";
extern const ImmutableString kSDKEventSuiteStation;  // "ml.brambletsupport.sdkeventsuite"
extern const ImmutableString kUnusedStation;         // "UnusedStation"

/// A four-character code read as a big-endian number: "AIFF" = 0x41494646.
constexpr uint32_t FourCC(std::string_view code) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

/// Importer name → the file-format codes it reads.
using ImporterTable = std::map<UTF16String, std::set<uint32_t>>;
const ImporterTable& GetImporterTable();
/// The codes of one importer; empty for a name the table does not hold.
const std::set<uint32_t>& GetImporterFormats(const UTF16String& importerName);

// Library start-up and projects.
extern const UTF16String kPreferencesFileName;             // "Strandel Prefs.xml"
extern const ImmutableString kActiveProjectItemNodeIDKey;  // "TbProjectProperty.ActiveProjectItemNodeID"
extern const UTF16String kPostProcessLoadErr;              // "PostProcessLoadErr"

// Sequence translation.
extern const ImmutableString kSeqMetadata;                       // "Seq.Metadata"
extern const ImmutableString kEditLine;                          // "VX.EditLine"
extern const ImmutableString kInPoint;                           // "VX.InPoint"
extern const ImmutableString kOutPoint;                          // "VX.OutPoint"
extern const ImmutableString kZeroPoint;                         // "VX.ZeroPoint"
extern const ImmutableString kFrameAlignment;                    // "VX.FrameAlignment"
extern const ImmutableString kAudioTimeDisplayFormat;            // "VX.Sequence.AudioTimeDisplayFormat"
extern const ImmutableString kVideoTimeDisplayFormat;            // "VX.Sequence.VideoTimeDisplayFormat"
extern const ImmutableString kUseKdProjNativeImporter;           // "ExportTembrelMultitrack.UseKdProjNativeImporter"

// Rendering decision: rendered file-name templates.
extern const UTF16String kSequenceRenderNameTemplate;   // "Sequence_@0_(@1).wav"
extern const UTF16String kClipRenderNameTemplate;       // "Clip_@0_(@1_@2_@3)_@4.wav"
extern const UTF16String kSyntheticRenderNameTemplate;  // "Synthetic_@0_(@1)_@4.wav"

// Clip label colours.
extern const ImmutableString kColumnPropertyTextLabel;           // "Column.PropertyText.Label"
extern const ImmutableString kUseProjectItemPropertiesForTrackItems;  // "VX.Prefs.UseProjectItemOrMasterClipProperiesForTrackItems"
extern const ImmutableString kClipLabelName;                     // "yrl.clip.label.name"
/// Label colour preference key → its default colour (0x00BBGGRR), the back end's sixteen.
using LabelColorTable = std::map<ImmutableString, uint32_t>;
const LabelColorTable& GetLabelColorTable();

// Fades: the back end's audio transitions.
extern const ImmutableString kTransitionConstantGain;   // "Constant Gain"
extern const ImmutableString kTransitionConstantPower;  // "Constant Power"
extern const ImmutableString kTransitionExponential;    // "Exponential Fade"

// Component chains and audio effects.
extern const ImmutableString kActiveComponentID;          // "VX.ComponentChain.ActiveComponentID"
extern const ImmutableString kActiveComponentParamIndex;  // "VX.ComponentChain.ActiveComponentParamIndex"
extern const std::array<ImmutableString, 4> kChannelVolumeComponents;  // mono, stereo, 5.1, 16 channel
extern const std::array<ImmutableString, 4> kVolumeComponents;         // mono, stereo, 5.1, 16 channel
/// The effects the video editor does not have, as Guid::AsString texts.
extern const std::array<UTF16String, 10> kUnavailableEffectIds;
extern const UTF16String kTembrelEQ;        // "Tembrel.EQ"
extern const UTF16String kSixteenText;      // "16"
extern const UTF16String kFiveText;         // "5"

// Pan and volume translation.
extern const UTF16String kMonoTo51Panner;      // "Tembrel.MonoTo51Panner"
extern const UTF16String kStereoPanner;        // "Tembrel.StereoPanner"
extern const UTF16String kStereoTo51Panner;    // "Tembrel.StereoTo51Panner"
extern const UTF16String kOutputComponent;     // "Tembrel.Output"
/// A pan-processor class name and the session panner effect id it is carried as.
struct PanProcessorEffect {
    ImmutableString className;
    UTF16String effectId;
};
/// The fourteen pan processors the back end knows, by class name.
extern const std::array<PanProcessorEffect, 14> kPanProcessors;
extern const ImmutableString kMonoTo51PanProcessor;    // "MonoTo51PanProcessor"
extern const ImmutableString kStereoTo51PanProcessor;  // "StereoTo51PanProcessor"
/// The parameters of a 5.1 panner at which it loses nothing when it is not carried.
inline constexpr std::array<float, 4> kMonoTo51PanDefaults{0.5f, 0.5f, 1.0f, 0.0f};
inline constexpr std::array<float, 4> kStereoTo51PanDefaults{0.5f, 0.5f, 0.0f, 0.0f};
extern const UTF16String kGainLimitText48;     // NumberToString(48.0, 1, 2, 0, 31) = "48.0"
extern const UTF16String kGainLimitTextMinus96;  // NumberToString(-96.0, 1, 2, 0, 31) = "-96.0"

// Markers and the broadcast cart chunk (the cart fields: tbs::project::kCartFieldNames below).
inline constexpr const char* kCartPostTimer = "PostTimer";
inline constexpr const char* kCartUsage = "Usage";
inline constexpr const char* kCartValue = "Value";
inline constexpr const char* kCDTrackMarkers = "CD Track Markers";
inline constexpr const char* kCuePointMarkers = "CuePoint Markers";
inline constexpr const char* kSubclipMarkers = "Subclip Markers";
inline constexpr const char* kBasicAdjustmentsProperty = "BasicAdjustmentsProperty";
extern const ImmutableString kAdjustmentsModeID;  // "ZNW.AdjustmentsModeID"

// Track translation.
extern const ImmutableString kTrackAudioKeyframeStyle;  // "TL.SQTrackAudioKeyframeStyle"
extern const ImmutableString kTrackExpanded;            // "TL.SQTrackExpanded"
extern const ImmutableString kTrackExpandedHeight;      // "TL.SQTrackExpandedHeight"
extern const ImmutableString kTrackName;                // "VX.TrackName"
extern const ImmutableString kTrackTargeted;            // "VX.TrackTargeted"
extern const UTF16String kTethraVideo;                  // "TethraVideo"
inline constexpr Guid kLinkedMediaTypeID = GuidLiteral("{8DCE4400-7F61-4423-8009-5AD4F2570D18}");

// Multitrack export and render source.
extern const ImmutableString kExpandedOffset;               // "VXExportTembrelMultitrack.expanded.offset"
extern const ImmutableString kComponentDisplayName;         // "ExportTembrelMultitrack.ComponentDisplayName"
extern const ImmutableString kSkipZNWTranslation;           // "kti.translationproperties.skipznwtranslation"
extern const ImmutableString kPreviewRenderingPresetCodec;  // "VX.Sequence.PreviewRenderingPresetCodec"

// Brought in by the framework's headers beside the constants above; no part of the library
// reads them.
inline constexpr std::array<const char*, 5> kColorSpaceNames{
    "BT.2020 Linear RGB Full", "BT.2020 RGB Full", "BT.2100 HLG RGB Full", "BT.2100 PQ RGB Full", "BT.709 RGB Full"};
inline constexpr Guid kHeaderClassID906E = GuidLiteral("{906e2354-35b8-4988-82dc-5867839c6200}");
inline constexpr Guid kVideoOutputClassID = GuidLiteral("{4E6C88CD-C1D2-497e-8BE1-FF4360EF71A3}");
extern const std::array<ImmutableString, 4> kSyncStates;  // "Could not sync", "In sync", "Syncing", "Waiting to sync"
/// 1980-01-01 00:00:00 local time as a 64-bit time value.
extern const int64_t kTime1980;
extern const ImmutableString kStationGetSourceFrameError;  // "ML.Station.GetSourceFrameError"
inline constexpr const char* kVornexManaged = "Vornex_Managed";
inline constexpr const char* kUserManaged = "User_Managed";
inline constexpr Guid kEncoderHeaderID83D0 = GuidLiteral("{83D08AFA-134A-4c1b-849F-3E91F4D11D6E}");
inline constexpr Guid kEncoderHeaderID5C20 = GuidLiteral("{5C20A4A5-5E7C-4032-85B8-26AD4531FE7B}");
inline constexpr Guid kAudioRenderingID8F3E = GuidLiteral("{8F3E1F83-8B85-444E-BBEF-94981B96D5C0}");
inline constexpr const char* kChannelVolumeToAmplify = "channel_volume_to_amplify";
inline constexpr const char* kVolumeToAmplify = "volume_to_amplify";
extern const ImmutableString kMarkersXRefMerge;     // "BE.Markers.XRefMerge"
extern const std::array<UTF16String, 4> kPackageNames;  // "loc", "manifest.xml", "schema", "view"
extern const ImmutableString kTrackCollapsedHeight;  // "TL.SQTrackCollapsedHeight"

}  // namespace tbs::constants

namespace tbs::project {
/// The broadcast cart chunk's fields examined for cart content, in order; index 14,
/// "LevelReference", is the one integer field.
extern const std::array<const char*, 18> kCartFieldNames;
}  // namespace tbs::project
