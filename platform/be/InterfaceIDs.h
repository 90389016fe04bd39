/*
 * Gives the back end's interfaces and creatable classes their ids as compile-time constants;
 * nothing here runs. An interface class takes its constant as kIID, as IMarkers and IMediaInfo do,
 * and an object is asked for an interface by such an id, so both sides must be built with the same
 * value. Two equal values would make two interfaces indistinguishable to such a query. The
 * constants are inline, so the source files that include the header share one definition of each.
 * The ids marked "ours" differ only in their last group, which is numbered in blocks that roughly
 * follow the sections.
 */
#pragma once

#include "qelcore/GuidLiteral.h"

// Every interface and class id of the back end, in one place. Ids the library names keep
// their given values byte for byte; the ones it never names were made up once for this
// back end and are marked "ours".
namespace BE::ids {

using qelcore::utility::GuidLiteral;

// Projects and items.
inline constexpr auto kIBackend = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000001}");  // ours
inline constexpr auto kIProject = GuidLiteral("{E16CB638-137F-4AF7-99E3-5E559DFD9598}");
inline constexpr auto kIProjectItem = GuidLiteral("{8AD855F1-390F-4905-A51F-34C25A1491DE}");
inline constexpr auto kIProjectItemContainer = GuidLiteral("{8E0DE2F1-A2F2-4F6B-9C4B-81F4AFB10CA0}");
inline constexpr auto kIFileProjectItem = GuidLiteral("{7A42D16E-F6B2-4645-B899-2016A4EAA3F4}");
// Number 2 of the "ours" series, right after kIBackend's 1 although four given ids stand between
// them. Given ids use up no number.
inline constexpr auto kIClipProjectItem = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000002}");  // ours
inline constexpr auto kINode = GuidLiteral("{E64288F4-D53A-4693-894E-07517496217D}");
inline constexpr auto kINotification = GuidLiteral("{66E4C8B0-23F6-4471-AECC-FC567D40FF1D}");
inline constexpr auto kIProjectItemActions = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000003}");  // ours
inline constexpr auto kIProjectItemSelection = GuidLiteral("{0C23686D-16F4-47E6-BD16-06BD9812E0CC}");
inline constexpr auto kIProjectSettings = GuidLiteral("{BAE39472-420F-4924-8C6D-8374BF58F650}");
inline constexpr auto kIVideoSettings = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000004}");  // ours
// The first block ends at 5 and the next starts at 12, with kIPropertyActions; 6 to 11 appear
// nowhere in this header.
inline constexpr auto kIProjectLoadStatus = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000005}");  // ours

// Actions, properties, progress.
inline constexpr auto kIAction = GuidLiteral("{48E91BA2-C22A-4696-BC69-B1E0D14564BA}");
inline constexpr auto kICompoundAction = GuidLiteral("{D4EE8C89-A5B4-4765-938B-5AA27B7A23B2}");
inline constexpr auto kIExecutor = GuidLiteral("{EC17FE2F-5FA5-4FFB-8199-ACE0812B077E}");
inline constexpr auto kIProperties = GuidLiteral("{814DDA28-5B41-4F12-B67A-7450BFA3191E}");
inline constexpr auto kIPropertyActions = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000012}");  // ours
inline constexpr auto kISerializeable = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000013}");  // ours
inline constexpr auto kIProgress = GuidLiteral("{9E2A16BE-AABA-4C8F-B9A8-8672956BB734}");

// Sequences, groups, tracks, track items.
inline constexpr auto kISequence = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000020}");  // ours
inline constexpr auto kISequenceEditor = GuidLiteral("{277F0EEA-1177-44A2-8A8D-BDD3B4862B5D}");
inline constexpr auto kITrackGroup = GuidLiteral("{CA40C1B8-DB43-4842-94DF-E6B80FAFAF87}");
inline constexpr auto kIVideoTrackGroup = GuidLiteral("{E602A75B-E7E2-47D8-BCA9-A9BF7E72D2FC}");
inline constexpr auto kIAudioTrackGroup = GuidLiteral("{DA06C50F-1F71-4AF3-8866-C9A99D455826}");
// Takes 21 from the "ours" series, while the video and audio groups beside it have given ids. The
// three have to stay distinct, since a query tells the kinds of group apart by id alone.
inline constexpr auto kIDataTrackGroup = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000021}");  // ours
inline constexpr auto kITrack = GuidLiteral("{097F6201-99AE-11D5-84F2-8CF14BDE7040}");
inline constexpr auto kIClipTrack = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000022}");  // ours
inline constexpr auto kIAudioTrack = GuidLiteral("{7E7596E1-EA74-4F8E-9385-B7C75AF4BE88}");
inline constexpr auto kITrackItem = GuidLiteral("{6A15D902-8739-11D5-AF2D-9B7855AD8974}");
inline constexpr auto kIClipTrackItem = GuidLiteral("{E8035A1F-A95C-40F6-AD36-065DDF89F4D2}");
inline constexpr auto kIAudioClipTrackItem = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000023}");  // ours
inline constexpr auto kITransitionTrackItem = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000024}");  // ours
inline constexpr auto kITransition = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000025}");  // ours
// The highest number of this block is 26. The clips start at 30, so 27 to 29 are not used in this
// header.
inline constexpr auto kIVideoSegments = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000026}");  // ours
inline constexpr auto kITrackItemGroup = GuidLiteral("{CF108118-6505-4FD8-A947-F3AB27BA8658}");
inline constexpr auto kIAudioRenderable = GuidLiteral("{E2520795-ED7E-45F4-B5A7-AB94C457E375}");
inline constexpr auto kIClipLessItemRenderable = GuidLiteral("{49871955-0636-4556-920A-0D7E8F8BEEC6}");
inline constexpr auto kIDirectAudioPanProcessor = GuidLiteral("{D9FDBE33-AE4B-42D4-BB41-F3BA0C01A6B7}");

// Clips, content, media.
inline constexpr auto kIMasterClip = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000030}");  // ours
inline constexpr auto kIChildClip = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000031}");  // ours
inline constexpr auto kIClip = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000032}");  // ours
inline constexpr auto kIAudioClip = GuidLiteral("{59DECADD-D842-4A3F-85AF-C67BB415D9A6}");
inline constexpr auto kIContent = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000033}");  // ours
inline constexpr auto kISequenceContent = GuidLiteral("{974F6731-3306-4C5E-B331-322F3CC53E3F}");
inline constexpr auto kIMediaContent = GuidLiteral("{26C283B3-478F-40F8-8526-72D8154B77E9}");
// Has 35 while kIMedia on the next line has 34. Line order is not number order, so a new id needs
// the highest number of the block, not the number of its last line.
inline constexpr auto kITimeRemapping = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000035}");  // ours
inline constexpr auto kIMedia = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000034}");  // ours
inline constexpr auto kIVideoSource = GuidLiteral("{43AE9645-7D91-46A0-89D5-D740809F53C3}");
// A stream object answers this id or kIVideoStream, depending on its media type, besides
// kIMediaStream.
inline constexpr auto kIAudioStream = GuidLiteral("{20C0199A-3FF3-47C0-9217-72C7E2AB62A4}");
inline constexpr auto kIVideoStream = GuidLiteral("{7F8451CE-D092-458E-B29B-E4E3E88B0916}");
inline constexpr auto kISourceFactory = GuidLiteral("{8CB557CD-DF46-4F00-9260-857E0FDC6572}");
// Names a class to create, whereas kISourceFactory names an interface to ask an object for. Both
// constants come from GuidLiteral, so the compiler does not notice when one is passed for the
// other.
inline constexpr auto kSourceFactoryClassID = GuidLiteral("{5CC3ADF1-363F-4987-AA9F-D50918CFAE31}");
// The series goes on at 60 here; 40, 41, 50 and 51 are taken in the next section.
inline constexpr auto kIMediaStream = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000060}");  // ours
inline constexpr auto kIMediaInfo = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000061}");  // ours
inline constexpr auto kIMediaMetaData = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000062}");  // ours
inline constexpr auto kIClipLoggingInfo = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000063}");  // ours

// Components and markers.
inline constexpr auto kIComponentOwner = GuidLiteral("{C569D28F-1205-4CC8-A2E8-CCAC0BB59CED}");
inline constexpr auto kIComponentChain = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000040}");  // ours
inline constexpr auto kIComponentChainEditor = GuidLiteral("{D61BFF8F-46A4-4B03-B0D7-459AABFB4530}");
inline constexpr auto kIComponent = GuidLiteral("{43E34059-3D63-43CB-887A-9F4006097267}");
inline constexpr auto kIComponentParam = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000041}");  // ours
inline constexpr auto kIComponentParamEditor = GuidLiteral("{9A90493D-8728-45A5-8992-7076B68B6698}");
inline constexpr auto kIAudioComponentConfig = GuidLiteral("{1A38C582-ED5C-11D5-ABC4-C1CBF61EC590}");
inline constexpr auto kIAudioFilterComponent = GuidLiteral("{5F697404-F2D5-11D5-ABC4-BD5F5F1E5C80}");
// Differs from kIAudioFilterComponent in a single digit, 5F697402 against 5F697404, so a copying
// slip between the two is easy to overlook.
inline constexpr auto kIAudioFilterFactory = GuidLiteral("{5F697402-F2D5-11D5-ABC4-BD5F5F1E5C80}");
inline constexpr auto kIAudioSendComponent = GuidLiteral("{50D790B1-4F47-4009-AAA7-2670A9E280F8}");
inline constexpr auto kIMarkerOwner = GuidLiteral("{9C2DBDB3-70DE-425E-A289-6A80A0D4CBD3}");
// IMarkers uses this constant as its kIID. The value is compiled into its users, so after a change
// they must all be rebuilt together or their queries stop matching.
inline constexpr auto kIMarkers = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000050}");  // ours
inline constexpr auto kIMarker = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000051}");  // ours

// Classes created by id.
inline constexpr auto kProjectSettingsClassID = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000100}");  // ours
inline constexpr auto kProjectItemSelectionClassID = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000101}");  // ours
inline constexpr auto kCompoundActionClassID = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000102}");  // ours
// Class ids run from 100 to 103, clear of the interface ids, which end at 63 in this header.
// IFileCache declares number 301 of the same series in its own header, so a new id has to avoid
// that one as well.
inline constexpr auto kClipLoggingInfoClassID = GuidLiteral("{B0E1A001-0000-4B45-8000-000000000103}");  // ours

}  // namespace BE::ids
