#pragma once

namespace host {

/// Turns a small session (two files, one of them without a master clip, a clip with three
/// effects) into master clips and effect components of a new project and prints them with
/// the warnings. Answers whether every step succeeded.
bool RunWriteDemo();

}  // namespace host
