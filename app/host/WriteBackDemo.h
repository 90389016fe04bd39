#pragma once

#include <string>

namespace host {

/// Reads the sample project's sequence into a session and writes that session back into the
/// project as a new sequence (its files' master clips first), saves the project, opens the saved
/// file again and prints the new sequence's tracks and clips and the warnings. Answers true when
/// the write and the save succeeded and the saved file opens with every sequence. The project is
/// saved in the run's scratch folder.
bool RunWriteBackDemo(const std::string& scratch);

}  // namespace host
