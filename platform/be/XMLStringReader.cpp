/*
 * Turns a short XML text into a settings object that can be queried by name. Each read builds its
 * own expat parser, whose callbacks collect name and value pairs while counting element depth.
 * Only a parse that succeeds as a whole hands its pairs to a new settings object; a failed one
 * yields an empty reference. The reader keeps no state between reads and is created through the
 * class registry, where a static object enters its factory under the class id.
 */
#include "be/XMLStringReader.h"

#include <expat.h>

#include <utility>

#include "qelcore/ClassRegistry.h"

namespace BE {
namespace {

using qelcore::classref::InterfaceRef;
using qelcore::classref::UnknownBase;

constexpr int kMaxDepth = 8;
// Checked before expat sees the text, which also keeps the length within the int that XML_Parse
// takes.
constexpr size_t kMaxTextSize = 1 << 20;

class SettingsImpl : public ISettings {
public:
    explicit SettingsImpl(std::vector<std::pair<std::string, std::string>> values) : values_(std::move(values)) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<ISettings>(this, iid);
    }
    std::vector<std::string> GetValues(const std::string& name) const override {
        std::vector<std::string> found;
        // A linear scan keeps document order: with the pairs a=1, b=2, a=3, asking for a gives 1
        // then 3, and an unknown name gives an empty list.
        for (const auto& [n, v] : values_)
            if (n == name) found.push_back(v);
        return found;
    }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// One parse over expat: no document type (so no entities of its own), bounded depth.
class SettingsParser {
public:
    explicit SettingsParser(std::string root) : parser_(XML_ParserCreate("UTF-8")), root_(std::move(root)) {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Start, &End);
        XML_SetStartDoctypeDeclHandler(parser_, &Doctype);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~SettingsParser() { XML_ParserFree(parser_); }
    SettingsParser(const SettingsParser&) = delete;
    SettingsParser& operator=(const SettingsParser&) = delete;

    bool Parse(const std::string& text) {
        // The whole text goes in as one final chunk, so a parser object serves a single Parse
        // call.
        return text.size() <= kMaxTextSize &&
               XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK &&
               !failed_ && sawRoot_;
    }
    std::vector<std::pair<std::string, std::string>> TakeValues() { return std::move(values_); }

private:
    static void Fail(SettingsParser* self) {
        self->failed_ = true;
        // XML_FALSE makes the stop final, so XML_Parse reports an error. Expat may still deliver a
        // callback afterwards, such as the end of an empty element.
        XML_StopParser(self->parser_, XML_FALSE);
    }
    static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Fail(static_cast<SettingsParser*>(data));
    }
    static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<SettingsParser*>(data);
        // The root counts as depth 1, so a ninth level of nesting fails the parse.
        if (++self->depth_ > kMaxDepth) return Fail(self);
        const std::string element = name;
        if (self->depth_ == 1) {
            if (element != self->root_) return Fail(self);
            self->sawRoot_ = true;
            return;
        }
        if (self->depth_ != 2 || element != "Param") return;  // other content is not ours
        const XML_Char* paramName = nullptr;
        const XML_Char* value = nullptr;
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::string(attributes[i]) == "name") paramName = attributes[i + 1];
            if (std::string(attributes[i]) == "value") value = attributes[i + 1];
        }
        // One Param lacking either attribute rejects the whole text. An empty value passes,
        // because its pointer is not null.
        if (!paramName || !value) return Fail(self);
        self->values_.emplace_back(paramName, value);
    }
    static void End(void* data, const XML_Char*) { --static_cast<SettingsParser*>(data)->depth_; }

    XML_Parser parser_;
    std::string root_;
    std::vector<std::pair<std::string, std::string>> values_;
    int depth_ = 0;
    bool sawRoot_ = false;
    bool failed_ = false;
};

class XMLStringReaderImpl : public IXMLStringReader {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IXMLStringReader>(this, iid);
    }
    InterfaceRef<UnknownBase> Read(const std::string& xml, const IProperties::Key& key) override {
        SettingsParser parser{std::string(key.c_str())};
        if (!parser.Parse(xml)) return {};
        return InterfaceRef<UnknownBase>::FromObject(
            qelcore::classref::RefTo<ISettings>(qelcore::classref::MakeObject<SettingsImpl>(parser.TakeValues())));
    }
};

InterfaceRef<UnknownBase> CreateReader() {
    return InterfaceRef<UnknownBase>::FromObject(
        qelcore::classref::RefTo<IXMLStringReader>(qelcore::classref::MakeObject<XMLStringReaderImpl>()));
}

const qelcore::classref::ClassRegistration kReaderRegistration(kXMLStringReaderClassID, CreateReader);

}  // namespace

IProperties::Key CreateKey(const qelcore::UTF16String& name) {
    return IProperties::Key(qelcore::string::UTF16to8(name));
}

namespace testing {
// Works with the same id and factory as the static registration, so putting the class back
// restores the same kind of reader.
void SetXMLStringReaderRegistered(bool registered) {
    if (registered)
        qelcore::classref::RegisterClass(kXMLStringReaderClassID, CreateReader);
    else
        qelcore::classref::UnregisterClass(kXMLStringReaderClassID);
}
}  // namespace testing

}  // namespace BE
