#pragma once

#include <cstdint>

#include "be/Project.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

// Clip label colours: a back-end clip names one of the sixteen label-colour preferences, a
// session clip holds a hue. Both sides use one hue convention (RGBtoHSB with hues in degrees).
namespace tbs::project {

using qelcore::classref::InterfaceRef;

/// The hue of a label colour value (0x00BBGGRR).
double LabelColorToHue(uint32_t color);

/// The project's "VX.Prefs.UseProjectItemOrMasterClipProperiesForTrackItems"; false when the
/// project, its properties or the value (of another type too) is missing.
bool UseProjectItemOrMasterClipProperties(const InterfaceRef<BE::IProject>& project);

/// The hue of the clip's label: the clip's "yrl.clip.label.name", or with the project
/// preference the "Column.PropertyText.Label" of its master clip's project item. False (hue
/// untouched) without a child clip, a master clip where one is needed, a label text, or for a
/// text that is no label colour or whose colour is the unknown one.
bool ReadClipLabelHue(const InterfaceRef<BE::IProject>& project, const InterfaceRef<BE::IChildClip>& childClip, double& hue);
/// ReadClipLabelHue with the project's switch read already.
bool ReadClipLabelHue(bool ofProjectItem, const InterfaceRef<BE::IChildClip>& childClip, double& hue);

/// Writes the label whose hue is nearest to `hue` (strictly nearer than 0.0; the first met in
/// index order on a tie) to the clip's "yrl.clip.label.name". 0 when nothing had to be written
/// or the write succeeded, else the action run's result.
int WriteClipLabel(double hue, const InterfaceRef<BE::IClip>& clip);

}  // namespace tbs::project
