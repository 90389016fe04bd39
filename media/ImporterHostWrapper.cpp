/*
 * Builds the list of file formats the importer modules offer and opens single files through an
 * ImporterHostReader. The first request for formats asks the importer factory for its modules,
 * turns their file type records into entries and keeps them in formats_, from which later requests
 * are answered. Opening a file does not consult that list. It creates a reader, initializes it
 * and, on failure, makes sure the caller gets a nonzero code and a text looked up for it.
 */
#include <tbs/ImporterHostWrapper.h>

#include <map>
#include <memory>
#include <set>

#include "media/ImporterErrorTexts.h"
#include "ml/ImporterFactory.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Errors.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/StringTools.h"

namespace tbs {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

namespace {

// File types to leave out of the list, keyed by a module's identifier or name. A module without an
// entry loses nothing. The table is built once, on the first call.
const std::map<UTF16String, std::set<uint32_t>>& ExcludedImporterFileTypes() {
    static const std::map<UTF16String, std::set<uint32_t>> table{
        {u"ImporterAIFF", {0x41494643, 0x41494646}},
        {u"ImporterMP3", {0x4D504547}},
        {u"ImporterWave", {0x52463634, 0x57415645}},
    };
    return table;
}

constexpr char16_t kLinkedMediaModule[] = u"Tethra Media";
constexpr char16_t kLinkedMediaPrefix[] = u"Vornex Tethra Media (";

// Splits at each '*' or '.', cuts a piece at its first ';' and lower-cases the rest. "*.MOV;*.mp4"
// yields the pieces "MOV;" and "mp4", hence "mov" and "mp4". A name without its own '*' or '.'
// after a ';' is dropped, so "*.mov;mp4" gives only "mov", while "*.tar.gz" gives "tar" and "gz".
// Repeats are kept, and an empty pattern gives an empty list.
std::list<UTF16String> ExtensionsOf(const UTF16String& pattern) {
    std::list<UTF16String> extensions;
    size_t pos = 0;
    while (true) {
        const size_t delimiter = pattern.find_first_of(u"*.", pos);
        const UTF16String piece = pattern.substr(pos, delimiter == UTF16String::npos ? UTF16String::npos : delimiter - pos);
        if (!piece.empty()) {
            const UTF16String part = piece.substr(0, piece.find(u';'));
            if (!part.empty()) extensions.push_back(qelcore::string::LowerCase(part));
        }
        if (delimiter == UTF16String::npos) break;
        pos = delimiter + 1;
        if (pos >= pattern.size()) break;
    }
    return extensions;
}

ImportFormat MakeImportFormat(const InterfaceRef<ML::IMediaModule>& module, const ML::FileTypeRecord& record) {
    ImportFormat format;
    format.fourCC = record.fileType;
    format.importerName = module->GetName();
    format.description = record.description;
    format.extensions = ExtensionsOf(record.pattern);
    return format;
}

bool IsFileTypeListed(const InterfaceRef<ML::IMediaModule>& module, const ML::FileTypeRecord& record) {
    // One of the two flag bits is enough: flags of 4 or 12 pass, 3 does not.
    if (!module || (record.flags & (4 | 8)) == 0) return false;
    const auto& table = ExcludedImporterFileTypes();
    auto it = table.find(module->GetIdentifier());
    // The name is tried only when the identifier has no entry, so an identifier match decides
    // alone.
    if (it == table.end()) it = table.find(module->GetName());
    return it == table.end() || !it->second.count(record.fileType);
}

void AddModuleFormats(const InterfaceRef<ML::IMediaModule>& module, std::vector<ImportFormat>& formats) {
    const auto records = module->GetFileTypes();
    // This module becomes a single entry whose description joins the patterns with ", ". Neither
    // the flags nor the exclusion table is applied to its records, and fourCC is not set.
    if (module->GetIdentifier() == kLinkedMediaModule) {
        ImportFormat grouped;
        grouped.importerName = module->GetName();
        grouped.description = kLinkedMediaPrefix;
        for (size_t i = 0; i < records.size(); ++i) {
            if (i > 0) grouped.description += u", ";
            grouped.description += records[i].pattern;
            grouped.extensions.splice(grouped.extensions.end(), ExtensionsOf(records[i].pattern));
        }
        grouped.description += u")";
        formats.push_back(std::move(grouped));
        return;
    }
    for (const auto& record : records)
        if (IsFileTypeListed(module, record)) formats.push_back(MakeImportFormat(module, record));
}

}  // namespace

ImporterHostWrapper& ImporterHostWrapper::Instance() {
    static std::unique_ptr<ImporterHostWrapper> instance(new ImporterHostWrapper);
    return *instance;
}

ImporterHostWrapper::ImporterHostWrapper() = default;
// A copy takes the cached formats along, so a copy of a filled object does not ask the factory
// again.
ImporterHostWrapper::ImporterHostWrapper(const ImporterHostWrapper& other) : formats_(other.formats_) {}
ImporterHostWrapper& ImporterHostWrapper::operator=(const ImporterHostWrapper& other) {
    if (this != &other) formats_ = other.formats_;
    return *this;
}
ImporterHostWrapper::~ImporterHostWrapper() = default;

const std::vector<ImportFormat>& ImporterHostWrapper::GetImportFormats() const {
    // An empty list doubles as the mark for "not asked yet", so a factory that yields no formats
    // is asked again on the next call.
    if (!formats_.empty()) return formats_;
    auto factory = InterfaceRef<ML::IImporterFactory>::QueryFrom(
        qelcore::classref::CreateClassInstanceRef(ML::kImporterFactoryClassID));
    if (!factory) qelcore::config::DoThrowNullPtrException("ML::IImporterFactory");
    std::vector<InterfaceRef<ML::IMediaModule>> modules;
    factory->GetMediaModules(modules);
    for (const auto& module : modules) {
        if (!module) qelcore::config::DoThrowNullPtrException("ML::IMediaModule");
        AddModuleFormats(module, formats_);
    }
    return formats_;
}

boost::shared_ptr<ImporterHostReader> ImporterHostWrapper::OpenFile(const UTF16String& path, bool quiet,
                                                                    UTF16String& privateData, bool& cancelled,
                                                                    int& errorCode, UTF16String& errorText,
                                                                    std::list<UTF16String>& messages) {
    cancelled = false;
    boost::shared_ptr<ImporterHostReader> reader(new ImporterHostReader);
    if (!reader->Initialize(path, quiet, privateData, errorCode, errorText, messages)) reader.reset();
    if (!reader) {
        // The code is settled before the text is looked up, so the text fits the code returned. A
        // text already present is kept.
        if (errorCode == 0) errorCode = qelcore::codes::kGeneralFailure;
        if (errorCode == qelcore::codes::kUserCancelled) cancelled = true;
        if (errorText.empty()) GetErrorMessage(errorCode, errorText);
    }
    return reader;
}

void ImporterHostWrapper::GetErrorMessage(const int& code, UTF16String& text) {
    text.clear();
    text = GetImporterErrorText(code);
}

}  // namespace tbs
