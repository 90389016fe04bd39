#pragma once

namespace host {

/// Creates a project with a folder and a file item, saves it, opens it again in a second
/// wrapper and prints its tree. Answers true when every step worked.
bool RunProjectDemo();

}  // namespace host
