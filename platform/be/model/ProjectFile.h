#pragma once

#include <memory>
#include <string>

#include "be/Progress.h"
#include "be/model/ProjectModel.h"

// The stand-in's project file: UTF-8 JSON holding the whole graph.
namespace BE::model {

inline constexpr const char* kProjectFileFormat = "strandel-project";
inline constexpr int kProjectFileVersion = 1;

/// The project as the text of its file.
std::string ProjectToJSON(const ProjectImpl& project);
/// One sequence as JSON (the file's form), for tests that compare a whole sequence.
std::string SequenceToJSON(const SequenceImpl& sequence);
/// Writes the file through a temporary beside it, renamed at the end; progress per part,
/// abort → kUserCancelled with the old file kept. 0 or a negative code.
int32_t SaveProjectFile(const ProjectImpl& project, const UTF16String& path, const InterfaceRef<IProgress>& progress);
/// Reads a file; negative on a missing or bad file (a newer version: kProjectFromNewerVersion).
int32_t LoadProjectFile(const UTF16String& path, std::shared_ptr<ProjectImpl>& project);

}  // namespace BE::model
