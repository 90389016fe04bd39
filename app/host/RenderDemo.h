#pragma once

#include <string>

namespace host {

/// Renders the nested-sequence clip of a sample project into a render folder under `scratch`
/// through the media collection of the read side, prints the file's name, frames and format,
/// then collects again and shows that the file is reused, not rendered again. Answers whether
/// both runs succeeded.
bool RunRenderDemo(const std::string& scratch);

}  // namespace host
