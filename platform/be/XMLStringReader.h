#pragma once

#include <string>
#include <vector>

#include "be/Properties.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"

namespace BE {

// Ours: the library names only the interface ids.
inline constexpr auto kXMLStringReaderClassID = qelcore::utility::GuidLiteral("{B0E1A001-0000-4B45-8000-000000000060}");

/// The key of an object stored in a settings text.
IProperties::Key CreateKey(const qelcore::UTF16String& name);

/// Reads an object that was written as XML text. The stand-in knows one kind: a settings
/// object, written as an element named after its key holding <Param name="…" value="…"/>.
class IXMLStringReader : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{2C1D61EA-B171-4B8D-8CFB-E8B278EB957F}");
    /// The object stored under `key`; empty when the text is not well-formed, has a document
    /// type, is deeper or larger than the reader accepts, or holds no object under the key.
    virtual qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> Read(const std::string& xml,
                                                                               const IProperties::Key& key) = 0;
};

/// Named values of a settings object, in document order (a name may repeat).
class ISettings : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{CBA5DAE1-3DCC-4C86-98A6-6CAAE3D2D544}");
    virtual std::vector<std::string> GetValues(const std::string& name) const = 0;
};

namespace testing {
/// Removes the reader class (until the next reset) or puts it back.
void SetXMLStringReaderRegistered(bool registered);
}  // namespace testing

}  // namespace BE
