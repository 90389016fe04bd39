// The back end's project files: any file is refused (no project) or opened, and an opened
// project saves as a file that opens as the same project.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "be/model/ProjectFile.h"
#include "be/model/ProjectModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace BE::model;
    fuzzsupport::ForgetLogs();
    const auto in = qelcore::string::UTF8to16(fuzzsupport::WriteFile("in.sproj", data, size).string());
    const auto saved = qelcore::string::UTF8to16((fuzzsupport::WorkDir() / "saved.sproj").string());

    std::shared_ptr<ProjectImpl> project;
    if (LoadProjectFile(in, project) != 0) {
        FUZZ_CHECK(!project);
        return 0;
    }
    FUZZ_CHECK(project);
    std::string text;
    try {
        text = ProjectToJSON(*project);
    } catch (const std::exception&) {
        // A project that cannot be written as a file is refused by the save, never half-written.
        FUZZ_CHECK(SaveProjectFile(*project, saved, {}) != 0);
        return 0;
    }
    FUZZ_CHECK(SaveProjectFile(*project, saved, {}) == 0);
    FUZZ_CHECK(fuzzsupport::ReadFile(std::filesystem::path(qelcore::string::UTF16to8(saved))) == text);
    project.reset();  // its node ids are free again, so the copy may keep them

    std::shared_ptr<ProjectImpl> again;
    FUZZ_CHECK(LoadProjectFile(saved, again) == 0);
    FUZZ_CHECK(ProjectToJSON(*again) == text);
    return 0;
}
