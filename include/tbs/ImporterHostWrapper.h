#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <tbs/Export.h>
#include <tbs/ImporterHostReader.h>

#include "qelcore/StringConversion.h"

namespace tbs {

/// One file type the importers can import.
struct TBS_API ImportFormat {
    /// Four characters, the first in the most significant byte; 0 for the linked-media entry.
    uint32_t fourCC = 0;
    qelcore::UTF16String importerName;
    /// Lower case, without "*." or separators.
    std::list<qelcore::UTF16String> extensions;
    qelcore::UTF16String description;
};

/// Where every import begins: the import formats and opening files.
class TBS_API ImporterHostWrapper {
public:
    /// The one instance, made on first use.
    static ImporterHostWrapper& Instance();

    ImporterHostWrapper(const ImporterHostWrapper& other);
    ImporterHostWrapper& operator=(const ImporterHostWrapper& other);
    ~ImporterHostWrapper();

    /// The import formats, gathered from the importer modules once they yield any. Throws the
    /// framework's null-pointer exception when the importer factory is missing.
    const std::vector<ImportFormat>& GetImportFormats() const;

    /// A reader of `path`, or empty with a code, a message and `cancelled` (set to false
    /// first) telling whether the user cancelled.
    boost::shared_ptr<ImporterHostReader> OpenFile(const qelcore::UTF16String& path, bool quiet,
                                                   qelcore::UTF16String& privateData, bool& cancelled, int& errorCode,
                                                   qelcore::UTF16String& errorText,
                                                   std::list<qelcore::UTF16String>& messages);

    /// The localised message of a media-access code.
    static void GetErrorMessage(const int& code, qelcore::UTF16String& text);

protected:
    ImporterHostWrapper();

private:
    mutable std::vector<ImportFormat> formats_;
};

}  // namespace tbs
