#pragma once

namespace host {

/// Lists the import formats and opens the bundled audio file, printing what the reader tells.
/// Answers true when the file opened.
bool RunImportDemo();

}  // namespace host
