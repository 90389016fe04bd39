#pragma once

#include <memory>
#include <string>

#include "be/Progress.h"
#include "be/model/ProjectModel.h"

// The stand-in's project file: UTF-8 JSON holding the whole graph.
namespace BE::model {

inline constexpr const char* kProjectFileFormat = "strandel-project";
inline constexpr int kProjectFileVersion = 1;
/// Deepest an item may sit below the root, for open and save alike.
inline constexpr size_t kMaxItemDepth = 1000;
/// Deepest nesting of the file's text (two levels per folder and room for the rest).
inline constexpr int kMaxJSONDepth = 2 * int(kMaxItemDepth) + 16;

/// The project as the text of its file; throws when it cannot be one (folders nested deeper
/// than kMaxItemDepth, text that is not UTF-8).
std::string ProjectToJSON(const ProjectImpl& project);
/// The two forms of a sequence's JSON text.
enum class SequenceJSONForm {
    /// As the project file holds it.
    kFile,
    /// Identities replaced by stable names, so that two sequences of the same content compare
    /// equal as text: node ids (also "chainId"), GUIDs, track ids (also the output and send
    /// targets) and component ids become "node1", "guid1", "track1", "component1", … in order
    /// of first appearance; a master clip is named by its name; the track-id counter is left out.
    kNormalised,
};
/// One sequence as JSON, for tests that compare a whole sequence: its groups with their
/// tracks, submixes and master, each track's routing, panner and chain (components with their
/// filters' state and text, sends with their targets), items with their clips and panners,
/// and markers.
std::string SequenceToJSON(const SequenceImpl& sequence, SequenceJSONForm form = SequenceJSONForm::kFile);
/// Writes the file through a temporary beside it, renamed at the end; progress per part,
/// abort → kUserCancelled with the old file kept. 0 or a negative code; `error` (when given)
/// says why a save failed.
int32_t SaveProjectFile(const ProjectImpl& project, const UTF16String& path, const InterfaceRef<IProgress>& progress,
                        std::string* error = nullptr);
/// Reads a file; negative (and no project) on a missing or bad file, with `error` (when
/// given) saying what is wrong; a newer version answers kProjectFromNewerVersion. The nodes
/// keep the ids they were saved with unless those are in use already (the file is open):
/// then they get fresh ones. The GUID is always the file's.
int32_t LoadProjectFile(const UTF16String& path, std::shared_ptr<ProjectImpl>& project, std::string* error = nullptr);

}  // namespace BE::model
