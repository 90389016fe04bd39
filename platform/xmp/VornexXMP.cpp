/*
 * Parses XMP packets into a tree of nodes, lets callers read and edit the tree by path, and writes
 * it back as RDF/XML. The C entries go through Run, which turns exceptions into the caller's
 * result record. ParsePacket leads from expat events over Elements to Nodes, Resolve walks paths
 * through the Nodes, and Writer puts them out again. Handles, namespace prefixes and injected
 * failures are process-wide state behind one mutex, which does not guard the trees themselves. New
 * paths and values are checked on entry, because what is written has to parse again.
 */
#include "xmp/VornexXMP.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kRdfNS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kXmlNS = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kMetaNS = "urn:vornex:ns:meta/";

// A failure raised inside an entry; the message is a static text.
struct EntryError {
    uint32_t id;
    // Kept as a bare pointer and handed on in errMessage, so it has to outlive the call, as string
    // literals do.
    const char* message;
};

// Ids that a failed entry answers in int32Result next to the message. Run adds 15 for exhausted
// memory and 9 for any other exception.
constexpr uint32_t kErrBadParam = 4;
constexpr uint32_t kErrBadValue = 5;
constexpr uint32_t kErrBadXPath = 102;
constexpr uint32_t kErrBadIndex = 104;
constexpr uint32_t kErrBadXML = 201;
constexpr uint32_t kErrBadRDF = 202;
constexpr uint32_t kErrBadXMP = 203;

[[noreturn]] void Raise(uint32_t id, const char* message) { throw EntryError{id, message}; }

// ---- model -------------------------------------------------------------------------------

enum class Kind { Simple, Struct, Bag, Seq, Alt };

// What a description or container names: a blank node of its own, a URI (rdf:about) or a
// blank node label that other uses share (rdf:nodeID). Kept so the packet's graph stays.
struct Subject {
    enum class Form { Anonymous, About, NodeID };
    Form form = Form::Anonymous;
    std::string value;
    // ParsePacket uses this to see whether several descriptions are about the same subject.
    bool operator==(const Subject&) const = default;
    bool IsAnonymous() const { return form == Form::Anonymous; }
};

struct Node;

// The children of a node, in order, with an index by namespace and local name so that a
// packet of many properties or fields parses and resolves in linear time. Array items all
// share one name; the index only ever serves named lookups.
class NodeList {
public:
    // Defined after Node: clang instantiates the vector's members here, where Node is incomplete.
    size_t size() const;
    bool empty() const;
    Node& operator[](size_t i);
    Node& back();
    std::vector<Node>::iterator begin();
    std::vector<Node>::iterator end();
    std::vector<Node>::const_iterator begin() const;
    std::vector<Node>::const_iterator end() const;

    // Answers the first item of that name, or null. The pointer goes into the vector, so adding to
    // or erasing from this list can invalidate it.
    Node* Find(const std::string& ns, const std::string& name);
    void push_back(Node node);
    void EraseAt(size_t i);
    void EraseNamed(const std::string& ns, const std::string& name);
    bool operator==(const NodeList& other) const;

private:
    // The length in front keeps different splits apart: "ab" with "c" gives "2:abc", while "a"
    // with "bc" gives "1:abc".
    static std::string Key(const std::string& ns, const std::string& name) {
        return std::to_string(ns.size()) + ':' + ns + name;
    }

    std::vector<Node> items_;
    // Holds positions, so growth of items_ does not disturb it. Each change to items_ has to be
    // mirrored here, and the ns and name of a node must not change once it is in the list, or Find
    // misses it.
    std::unordered_map<std::string, size_t> index_;  // first item of each name
};

// One property, struct field, array item or qualifier. Which members count depends on kind: a
// simple node uses value, isURI, datatype and qualifiers, a composite one uses children and has an
// empty value. The language is kept apart from the qualifiers and can sit on any kind.
struct Node {
    std::string ns;
    std::string name;
    Kind kind = Kind::Simple;
    std::string value;
    bool isURI = false;     // a simple value that names a resource (rdf:resource)
    std::string datatype;   // a typed literal's datatype (rdf:datatype), empty for plain text
    Subject subject;        // structs, arrays and qualified values
    bool hasLang = false;
    std::string lang;
    NodeList children;    // struct fields or array items (rdf:li)
    NodeList qualifiers;  // simple qualifiers other than xml:lang
    bool operator==(const Node&) const = default;
    bool IsArray() const { return kind == Kind::Bag || kind == Kind::Seq || kind == Kind::Alt; }
};

size_t NodeList::size() const { return items_.size(); }
bool NodeList::empty() const { return items_.empty(); }
Node& NodeList::operator[](size_t i) { return items_[i]; }
Node& NodeList::back() { return items_.back(); }
std::vector<Node>::iterator NodeList::begin() { return items_.begin(); }
std::vector<Node>::iterator NodeList::end() { return items_.end(); }
std::vector<Node>::const_iterator NodeList::begin() const { return items_.begin(); }
std::vector<Node>::const_iterator NodeList::end() const { return items_.end(); }
bool NodeList::operator==(const NodeList& other) const { return items_ == other.items_; }

Node* NodeList::Find(const std::string& ns, const std::string& name) {
    auto it = index_.find(Key(ns, name));
    return it == index_.end() ? nullptr : &items_[it->second];
}

void NodeList::push_back(Node node) {
    // emplace keeps an entry that is already there, so a repeated name goes on pointing at its
    // first item: after three rdf:li the entry is still 0.
    index_.emplace(Key(node.ns, node.name), items_.size());
    items_.push_back(std::move(node));
}

// Fields a, b, c at 0, 1, 2 without b: the entry of a stays, that of b goes, and c moves from 2 to
// 1. In an array of three rdf:li without the first, the entry stays at 0, because the item now
// there has the same name.
void NodeList::EraseAt(size_t i) {
    // Built before the erase, since afterwards items_[i] is the next item or past the end.
    const std::string key = Key(items_[i].ns, items_[i].name);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    // Later items move down one place; a name whose first item went on at the same place
    // when the next item shares it (array items), else it is gone (names are unique).
    for (auto it = index_.begin(); it != index_.end();) {
        if (it->second > i) {
            --it->second;
        } else if (it->second == i &&
                   (i >= items_.size() || Key(items_[i].ns, items_[i].name) != key)) {
            it = index_.erase(it);
            continue;
        }
        ++it;
    }
}

void NodeList::EraseNamed(const std::string& ns, const std::string& name) {
    auto it = index_.find(Key(ns, name));
    if (it != index_.end()) EraseAt(it->second);
}

// A tree with what the packet around it held: the subject its properties describe and the
// xpacket wrapper's processing instructions.
struct Packet {
    NodeList properties;
    // A new object and a blank packet keep this default, which is written as rdf:about with an
    // empty value.
    Subject about{Subject::Form::About, ""};
    // No value means the packet had no such instruction; an empty string means one without data,
    // and it is written back that way.
    std::optional<std::string> wrapperBegin, wrapperEnd;
};

struct MetaObject {
    // Starts with the creator's reference. Changed only under the state's mutex.
    int refs = 1;
    Packet packet;
};

// ---- process-wide state ------------------------------------------------------------------

struct State {
    // Guards the other members, not the packets of live objects. It is not recursive, so code that
    // holds it must not call PrefixOf, UriOf or Lookup.
    std::mutex mutex;
    // A handle is looked up here before it is dereferenced, so a released or foreign pointer is
    // refused instead of followed.
    std::set<MetaObject*> live;
    // Keyed by the name of the entry function; the text pointer leads into messages.
    std::map<std::string, std::pair<uint32_t, const char*>> failures;
    std::deque<std::string> messages;  // failure texts; kept for the process so pointers stay valid
    std::map<std::string, std::string> prefixByUri;
    std::map<std::string, std::string> uriByPrefix;
    // Number of the last generated prefix, so the first one is ns1.
    int generated = 0;
};

// Puts the registry back to its four fixed bindings. The caller holds the mutex, or is the only
// one to see the state yet. Live trees store URIs and not prefixes, so they survive this: PrefixOf
// registers their namespaces anew when they are written.
void AddFixedNamespaces(State& s) {
    s.prefixByUri.clear();
    s.uriByPrefix.clear();
    s.generated = 0;
    for (auto [uri, prefix] : {std::pair{kRdfNS, "rdf"}, {kXmlNS, "xml"}, {kMetaNS, "x"},
                               {"http://purl.org/dc/elements/1.1/", "dc"}}) {
        s.prefixByUri[uri] = prefix;
        s.uriByPrefix[prefix] = uri;
    }
}

State& GetState() {
    // The static's initialiser runs once even when several threads arrive together.
    static State* state = [] {
        auto* s = new State;  // leaked: entries may run during static destruction
        AddFixedNamespaces(*s);
        return s;
    }();
    return *state;
}

// Decodes one UTF-8 sequence at `i` as XML 1.0 accepts it (no overlong forms, surrogates or
// code points past U+10FFFF); answers the code point and moves `i` past it, or -1.
int32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // On failure `i` stays where it was, so a caller's loop has to stop at -1 or it would never
    // end.
    const unsigned char c = at(i);
    if (c < 0x80) return ++i, c;
    // Lead bytes 0xC0, 0xC1 and anything from 0xF5 up start no valid sequence, and neither does a
    // stray continuation byte; all of them get -1.
    const int extra = (c >= 0xC2 && c <= 0xDF) ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return -1;
    // Drops the length bits and leaves 5, 4 or 3 bits of payload. For C3 A9 that is 0xC3 & 0x1F =
    // 3, and then 3 << 6 | 0x29 = 0xE9.
    int32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = at(i + k);
        if ((cc & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the number of extra bytes. E0 80
    // 80 would decode to 0, which is below 0x800, and is refused as overlong.
    static constexpr int32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += 1 + static_cast<size_t>(extra);
    return cp;
}

// XML 1.0 cannot carry other controls or U+FFFE/U+FFFF, and the packet must stay valid UTF-8.
void CheckValue(const std::string& value) {
    size_t i = 0;
    while (i < value.size()) {
        const int32_t cp = NextCodePoint(value, i);
        if (cp < 0) Raise(kErrBadValue, "Value is not valid UTF-8");
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF)
            Raise(kErrBadValue, "Value holds a control character");
    }
}

// A digit, '-' or '.' is refused only in first place. A colon is refused everywhere, which keeps
// prefixes and local names apart.
bool IsAsciiNameChar(char c, bool first) {
    if (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// A name with characters past ASCII is put to the parser itself, so that nothing is written
// that the parser would refuse on the way back in.
bool ParserAcceptsName(const std::string& name) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) throw std::bad_alloc();
    // The name becomes a one-element document. IsXmlName has passed its ASCII characters by now,
    // so none of them can end the tag or start an attribute.
    const std::string doc = "<" + name + "/>";
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// An XML name without a colon (a local name or a prefix).
bool IsXmlName(const std::string& name) {
    if (name.empty()) return false;
    bool wide = false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
            wide = true;
            continue;
        }
        if (!IsAsciiNameChar(name[i], i == 0)) return false;
    }
    // Plain ASCII names are settled here; only the others pay for the decoding pass and a parser
    // of their own.
    if (!wide) return true;
    for (size_t i = 0; i < name.size();)
        if (NextCodePoint(name, i) < 0) return false;
    return ParserAcceptsName(name);
}

constexpr const char* kXmlnsNS = "http://www.w3.org/2000/xmlns/";

// A namespace a client may write into: text an attribute can carry, and none of the
// namespaces the RDF/XML form itself is made of.
void CheckWritableNamespace(const std::string& uri) {
    if (uri.empty()) Raise(kErrBadParam, "Empty namespace URI");
    // Elements in these namespaces would be read back as syntax or declarations and not as data.
    if (uri == kRdfNS || uri == kXmlnsNS) Raise(kErrBadParam, "Reserved namespace URI");
    size_t i = 0;
    while (i < uri.size()) {
        const int32_t cp = NextCodePoint(uri, i);
        // Malformed UTF-8 gives -1, which is below 0x20, so this test covers it too. Tabs and line
        // breaks are refused as well, unlike in values.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) Raise(kErrBadParam, "Invalid namespace URI");
    }
}

// Answers the prefix of a namespace, registering it (with the suggested prefix when free).
std::string PrefixOf(const std::string& uri, const std::string& suggested = {}) {
    if (uri.empty()) Raise(kErrBadParam, "Empty namespace URI");
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    // A known URI keeps its prefix and the suggestion is ignored, so a prefix stays the same until
    // the registry is reset.
    if (auto it = s.prefixByUri.find(uri); it != s.prefixByUri.end()) return it->second;
    std::string prefix = suggested;
    // An empty, malformed or taken suggestion falls back to a generated name: if a second URI
    // suggests "dc", it gets ns1 or the next number that is free.
    if (!IsXmlName(prefix) || prefix.find(':') != std::string::npos || s.uriByPrefix.count(prefix)) {
        do prefix = "ns" + std::to_string(++s.generated);
        while (s.uriByPrefix.count(prefix));
    }
    // Both maps change under the same lock, so each URI has one prefix and each prefix one URI.
    s.prefixByUri[uri] = prefix;
    s.uriByPrefix[prefix] = uri;
    return prefix;
}

// The inverse of PrefixOf, but it registers nothing: a path can use only prefixes that a parse, an
// edit, a write or a composed field path has made known.
std::string UriOf(const std::string& prefix) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    auto it = s.uriByPrefix.find(prefix);
    if (it == s.uriByPrefix.end()) Raise(kErrBadXPath, "Unknown namespace prefix in path");
    return it->second;
}

// The lock covers only the check, and the reference is used after it is released. The caller
// therefore has to keep its own reference to the object until the entry returns.
MetaObject& Lookup(XMPMetaRef ref) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    auto* obj = static_cast<MetaObject*>(ref);
    if (!s.live.count(obj)) Raise(kErrBadParam, "Invalid XMP object handle");
    return *obj;
}

// Runs one entry: injected failures first, then the body; every failure lands in the record.
template <typename Body>
void Run(const char* entry, XMPEntryResult* result, Body&& body) {
    // Without a record there is nowhere to report to, so the body does not run either.
    if (!result) return;
    *result = XMPEntryResult{};
    {
        // The lock sits in a scope of its own because the bodies take the mutex themselves and
        // would otherwise block on it.
        auto& s = GetState();
        std::lock_guard lock(s.mutex);
        if (auto it = s.failures.find(entry); it != s.failures.end()) {
            result->int32Result = it->second.first;
            result->errMessage = it->second.second;
            return;
        }
    }
    // No exception may cross the C boundary, so each handler turns one into a record. The record
    // is cleared first, because the body may already have put a result into it.
    try {
        body();
    } catch (const EntryError& e) {
        *result = XMPEntryResult{};
        result->int32Result = e.id;
        result->errMessage = e.message;
    } catch (const std::bad_alloc&) {
        *result = XMPEntryResult{};
        result->int32Result = 15;
        result->errMessage = "Out of memory";
    } catch (...) {
        *result = XMPEntryResult{};
        result->int32Result = 9;
        result->errMessage = "Internal toolkit failure";
    }
}

// Turns a C string argument into a std::string. `what` becomes the error message for a null
// pointer, so it has to be static text.
std::string Text(const char* text, const char* what) {
    if (!text) Raise(kErrBadParam, what);
    return text;
}

// ---- paths: name, name[i], name[i]/prefix:field ------------------------------------------

struct Step {
    // An index step uses the 1-based index, a named step uses ns and name; the members of the
    // other sort keep their defaults.
    bool isIndex = false;
    int32_t index = 0;
    std::string ns;
    std::string name;
};

// With the dc schema, "dc:creator[2]/x:role" gives three steps: creator in the schema's namespace,
// index 2, and role in the namespace of prefix x. The result always starts with a named step, so
// it is never empty, and the code that walks the steps relies on that.
std::vector<Step> ParsePath(const std::string& schemaNS, const std::string& path) {
    if (schemaNS.empty()) Raise(kErrBadParam, "Empty namespace URI");
    std::vector<Step> steps;
    size_t pos = path.find_first_of("[/");
    std::string first = path.substr(0, pos);
    // A prefix on the first name is dropped without a look at what it stands for: the schema
    // namespace decides. A second colon stays in the name and makes it invalid.
    if (auto colon = first.find(':'); colon != std::string::npos) first = first.substr(colon + 1);
    if (!IsXmlName(first)) Raise(kErrBadXPath, "Invalid property name");
    steps.push_back({false, 0, schemaNS, first});
    while (pos != std::string::npos && pos < path.size()) {
        if (path[pos] == '[') {
            const size_t close = path.find(']', pos);
            if (close == std::string::npos) Raise(kErrBadXPath, "Missing ']' in path");
            int32_t index = 0;
            const char* b = path.data() + pos + 1;
            const char* e = path.data() + close;
            auto [p, ec] = std::from_chars(b, e, index);
            // from_chars accepts no blanks and no plus sign, and it has to stop right at the
            // bracket. So [], [ 1], [1x] and numbers past int32 are refused, and so is anything
            // below 1.
            if (ec != std::errc() || p != e || b == e || index < 1) Raise(kErrBadXPath, "Invalid array index in path");
            steps.push_back({true, index, {}, {}});
            pos = close + 1;
        } else if (path[pos] == '/') {
            const size_t end = path.find_first_of("[/", pos + 1);
            const std::string qname = path.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
            const size_t colon = qname.find(':');
            if (colon == std::string::npos) Raise(kErrBadXPath, "Struct field needs a prefix");
            const std::string local = qname.substr(colon + 1);
            if (!IsXmlName(local)) Raise(kErrBadXPath, "Invalid field name");
            steps.push_back({false, 0, UriOf(qname.substr(0, colon)), local});
            // When no further step follows, this is npos and ends the loop.
            pos = end;
        } else {
            Raise(kErrBadXPath, "Invalid path");
        }
    }
    return steps;
}

// Finds the node at a path; with create set, missing struct fields on the way are made
// (intermediate ones as structs, the last as a simple value).
// The element depth the serialiser gives the node at the end of `steps`: x:xmpmeta, rdf:RDF
// and rdf:Description hold the properties; a field is one level below its struct, an array
// item two (rdf:Seq, rdf:li).
int ElementDepth(const std::vector<Step>& steps) {
    // For name[2]/x:f this gives 3 + 1 + 2 + 1 = 7: three outer elements, the property, rdf:Seq
    // and rdf:li, then the field.
    int depth = 3;
    for (const Step& s : steps) depth += s.isIndex ? 2 : 1;
    return depth;
}

// What a client writes must parse again: namespaces a packet can declare, and no element
// deeper than the parser takes. `below` counts the levels the node adds under itself (an
// array's rdf:Seq and items, a qualified value's rdf:value).
void CheckWritable(const std::vector<Step>& steps, int below) {
    // The number of steps is tested first, so a very long path cannot overflow the int sum in
    // ElementDepth.
    if (steps.size() > static_cast<size_t>(xmp::kMaxElementDepth) ||
        ElementDepth(steps) + below > xmp::kMaxElementDepth)
        Raise(kErrBadXPath, "Path nested deeper than a packet may hold");
    for (const Step& s : steps)
        if (!s.isIndex) CheckWritableNamespace(s.ns);
}

// Each turn looks in `level`, then makes the found node the parent and its children the next
// level. Without create an absent node gives null, but a step that does not fit the node's form
// raises, so reading calls can fail too. The pointer goes into the tree's vectors and holds only
// until the list around the node changes. `below` is passed on to CheckWritable and has no effect
// without create.
Node* Resolve(MetaObject& meta, const std::string& schemaNS, const std::string& path, bool create, int below = 0) {
    const auto steps = ParsePath(schemaNS, path);
    // Depth and namespaces of the whole path are checked before the first node is made.
    if (create) CheckWritable(steps, below);
    NodeList* level = &meta.packet.properties;
    Node* parent = nullptr;
    Node* node = nullptr;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const bool last = i + 1 == steps.size();
        if (step.isIndex) {
            if (!parent || !parent->IsArray()) {
                if (!parent) return nullptr;
                Raise(kErrBadXPath, "Indexed step on a non-array");
            }
            if (static_cast<size_t>(step.index) > parent->children.size()) {
                // A path cannot make array items; arrays grow only through
                // XMPMeta_AppendArrayItem.
                if (create) Raise(kErrBadIndex, "Array index out of range");
                return nullptr;
            }
            node = &parent->children[step.index - 1];
        } else {
            if (parent && parent->kind != Kind::Struct) {
                if (create && parent->kind == Kind::Simple && parent->value.empty() && parent->children.empty())
                    parent->kind = Kind::Struct;  // an empty array item or field becomes a struct
                else
                    Raise(kErrBadXPath, "Field step on a non-struct");
            }
            node = level->Find(step.ns, step.name);
            if (!node) {
                if (!create) return nullptr;
                // Registers the namespace at once, so later paths can use its prefix even if the
                // packet has not been written yet.
                PrefixOf(step.ns);
                Node made;
                made.ns = step.ns;
                made.name = step.name;
                if (!last) made.kind = Kind::Struct;
                level->push_back(std::move(made));
                // `made` has been moved from, so the walk goes on with the node inside the list.
                node = &level->back();
            }
        }
        parent = node;
        level = &node->children;
    }
    return node;
}

// The array flags build on each other: Bag sets one, Seq two and Alt all three. ArrayKind goes the
// other way.
uint32_t OptionsOf(const Node& n) {
    uint32_t o = 0;
    switch (n.kind) {
        case Kind::Simple: break;
        case Kind::Struct: o = xmp::kPropValueIsStruct; break;
        case Kind::Bag: o = xmp::kPropValueIsArray; break;
        case Kind::Seq: o = xmp::kPropValueIsArray | xmp::kPropArrayIsOrdered; break;
        case Kind::Alt: o = xmp::kPropValueIsArray | xmp::kPropArrayIsOrdered | xmp::kPropArrayIsAlternate; break;
    }
    if (n.isURI) o |= xmp::kPropValueIsURI;
    // The language is not in the qualifiers list, so it has to raise the general qualifier flag
    // itself.
    if (n.hasLang) o |= xmp::kPropHasLang | xmp::kPropHasQualifiers;
    if (!n.qualifiers.empty()) o |= xmp::kPropHasQualifiers;
    return o;
}

Kind ArrayKind(uint32_t options) {
    // Tested from the most specific flag down: array, ordered and alternate together mean Alt, and
    // testing the general array flag first would make each of them a Bag.
    if (options & xmp::kPropArrayIsAlternate) return Kind::Alt;
    if (options & xmp::kPropArrayIsOrdered) return Kind::Seq;
    if (options & xmp::kPropValueIsArray) return Kind::Bag;
    Raise(kErrBadParam, "Array options expected");
}

// A client's value is plain text: a resource or datatype the node had is gone with the old value.
void SetSimple(Node& node, const std::string& value) {
    if (node.kind != Kind::Simple) Raise(kErrBadXPath, "Composite nodes have no value");
    // Checked before the node changes, so a refused value leaves the old one. Language and
    // qualifiers stay with the node when its value is replaced.
    CheckValue(value);
    node.value = value;
    node.isURI = false;
    node.datatype.clear();
}

// A composite node answers an empty text, so a caller learns its form from the options. Either
// output can be left out.
void Answer(const Node& node, void* clientValue, uint32_t* options, XMP_StringProc proc) {
    if (clientValue && proc) proc(clientValue, node.value.data(), static_cast<uint32_t>(node.value.size()));
    if (options) *options = OptionsOf(node);
}

// ---- parsing -----------------------------------------------------------------------------

struct Element {
    std::string ns, local, prefix;
    struct Attr {
        std::string ns, local, prefix, value;
    };
    std::vector<Attr> attrs;
    std::vector<Element> children;
    // All character data directly inside the element, including white space between child
    // elements; it is used only for elements without children.
    std::string text;
    const Attr* Find(const char* ns, const char* local) const {
        for (auto& a : attrs)
            if (a.ns == ns && a.local == local) return &a;
        return nullptr;
    }
    bool Is(const char* ns, const char* local) const { return this->ns == ns && this->local == local; }
};

// Separates the parts of the names expat reports. U+0001 is not allowed in XML 1.0, so it cannot
// occur inside a namespace, a name or a prefix.
constexpr char kSep = '\x01';

// Takes apart namespace, local name and prefix. A name in a default namespace comes without the
// prefix part, and a name in no namespace comes as the bare local name.
void SplitName(const char* raw, std::string& ns, std::string& local, std::string& prefix) {
    const std::string all = raw;
    const size_t a = all.find(kSep);
    if (a == std::string::npos) {
        ns.clear();
        local = all;
        prefix.clear();
        return;
    }
    const size_t b = all.find(kSep, a + 1);
    ns = all.substr(0, a);
    local = all.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    prefix = b == std::string::npos ? std::string() : all.substr(b + 1);
}

// Feeds one buffer to expat and builds the Element tree from its callbacks. An object serves a
// single Read, because the tree is moved out and the parser has seen its final chunk.
class PacketReader {
public:
    PacketReader() : parser_(XML_ParserCreateNS("UTF-8", kSep)) {
        if (!parser_) throw std::bad_alloc();
        // Makes expat add the prefix to each name. Without it PrefixOf would get no suggestions,
        // and unknown namespaces would come back with generated prefixes.
        XML_SetReturnNSTriplet(parser_, XML_TRUE);
        // The callbacks get this pointer, so the reader has to stay at one address. Copying is
        // deleted for that reason and because the destructor frees the parser.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Start, &End);
        XML_SetCharacterDataHandler(parser_, &Chars);
        XML_SetProcessingInstructionHandler(parser_, &Instruction);
        XML_SetStartDoctypeDeclHandler(parser_, &Doctype);
        XML_SetEntityDeclHandler(parser_, &EntityDecl);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~PacketReader() { XML_ParserFree(parser_); }
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // The xpacket instructions before and after the root element, when there are any.
    const std::optional<std::string>& WrapperBegin() const { return begin_; }
    const std::optional<std::string>& WrapperEnd() const { return end_; }

    Element Read(const char* data, uint32_t length) {
        // XML_TRUE marks the one chunk as the last. ParsePacket has limited the length before it
        // is narrowed to int here.
        const auto status = XML_Parse(parser_, data, static_cast<int>(length), XML_TRUE);
        // Tested before the status, because a stop by Refuse also makes XML_Parse fail and would
        // otherwise be reported as a plain parsing failure.
        if (refusal_) Raise(kErrBadXML, refusal_);
        if (status != XML_STATUS_OK) Raise(kErrBadXML, "XML parsing failure");
        return std::move(root_);
    }

private:
    void Refuse(const char* why) {
        // The first reason is kept. Expat can still deliver some callbacks after a stop, which is
        // why Start and Instruction look at refusal_ as well.
        if (!refusal_) refusal_ = why;
        XML_StopParser(parser_, XML_FALSE);
    }
    static void Doctype(void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<PacketReader*>(d)->Refuse("DTDs and entity declarations are not allowed");
    }
    static void EntityDecl(void* d, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                           const XML_Char*, const XML_Char*) {
        static_cast<PacketReader*>(d)->Refuse("DTDs and entity declarations are not allowed");
    }
    static void Start(void* d, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<PacketReader*>(d);
        if (self->refusal_) return;
        // open_ holds the ancestors, so an element exactly at the limit is taken and one below it
        // is refused. This also bounds the recursion of the functions that later read the tree.
        if (static_cast<int>(self->open_.size()) >= xmp::kMaxElementDepth)
            return self->Refuse("XML elements nested too deeply");
        Element e;
        SplitName(name, e.ns, e.local, e.prefix);
        // Expat passes names and values in turn, ended by a null pointer.
        for (int i = 0; attrs[i] && attrs[i + 1]; i += 2) {
            Element::Attr a;
            SplitName(attrs[i], a.ns, a.local, a.prefix);
            a.value = attrs[i + 1];
            e.attrs.push_back(std::move(a));
        }
        if (self->open_.empty()) {
            self->root_ = std::move(e);
            self->open_.push_back(&self->root_);
        } else {
            auto& kids = self->open_.back()->children;
            // Growing `kids` can move the closed siblings, but open_ points only at the ancestors,
            // which live in other lists, and at the new last child. Its pointers therefore stay
            // valid.
            kids.push_back(std::move(e));
            self->open_.push_back(&kids.back());
        }
    }
    static void End(void* d, const XML_Char*) {
        auto* self = static_cast<PacketReader*>(d);
        if (!self->open_.empty()) self->open_.pop_back();
        // Becomes true only when the root itself closes; from then on an xpacket instruction
        // counts as the wrapper's end.
        self->rootDone_ = self->open_.empty();
    }
    // Instructions inside the tree carry nothing of the graph; the wrapper's are kept.
    static void Instruction(void* d, const XML_Char* target, const XML_Char* data) {
        auto* self = static_cast<PacketReader*>(d);
        // If there are several such instructions on one side of the root, the last one is kept.
        if (self->refusal_ || !self->open_.empty() || std::string(target) != "xpacket") return;
        (self->rootDone_ ? self->end_ : self->begin_) = data;
    }
    static void Chars(void* d, const XML_Char* s, int len) {
        auto* self = static_cast<PacketReader*>(d);
        // Expat may deliver one text in several pieces, so they are appended.
        if (!self->open_.empty()) self->open_.back()->text.append(s, static_cast<size_t>(len));
    }

    XML_Parser parser_;
    Element root_;
    std::vector<Element*> open_;
    bool rootDone_ = false;
    std::optional<std::string> begin_, end_;
    const char* refusal_ = nullptr;
};

void AddUnique(NodeList& nodes, Node node) {
    // Find and the index expect unique names outside arrays. A repeat is refused even when one is
    // written as an attribute and the other as an element, or when the two stand in different
    // descriptions.
    if (nodes.Find(node.ns, node.name)) Raise(kErrBadRDF, "Duplicate property or field");
    nodes.push_back(std::move(node));
}

bool IsRdfSyntaxAttr(const Element::Attr& a) { return a.ns == kRdfNS; }

// An RDF attribute the tree has no place for would be dropped on the next write, so a packet
// holding one is refused.
void AllowRdfAttrs(const Element& e, std::initializer_list<const char*> allowed) {
    // Only attributes in the RDF namespace are judged here, so xml:lang and fields written as
    // attributes pass.
    for (auto& a : e.attrs)
        if (IsRdfSyntaxAttr(a) && std::none_of(allowed.begin(), allowed.end(), [&](const char* n) { return a.local == n; }))
            Raise(kErrBadRDF, "Unsupported RDF attribute");
}

// A non-RDF attribute with a namespace: a field or qualifier written as an attribute.
bool IsValueAttr(const Element::Attr& a) { return !IsRdfSyntaxAttr(a) && !a.ns.empty() && a.ns != kXmlNS; }

// rdf:about is taken as it stands, the empty value included. With neither attribute the subject is
// anonymous.
Subject SubjectOf(const Element& e) {
    const auto* about = e.Find(kRdfNS, "about");
    const auto* nodeID = e.Find(kRdfNS, "nodeID");
    if (about && nodeID) Raise(kErrBadRDF, "rdf:about and rdf:nodeID together");
    if (about) return {Subject::Form::About, about->value};
    if (!nodeID) return {};
    if (!IsXmlName(nodeID->value) || nodeID->value.find(':') != std::string::npos) Raise(kErrBadRDF, "Invalid rdf:nodeID");
    return {Subject::Form::NodeID, nodeID->value};
}

// The namespaces a parse meets, registered only once the whole packet is taken, so that a
// refused packet leaves the registry as it was.
class Namespaces {
public:
    void Note(const std::string& uri, const std::string& prefix) {
        // The first prefix met for a URI is the one suggested later. The vector keeps the order of
        // the document, which decides who gets a prefix that two namespaces ask for.
        if (seen_.insert(uri).second) met_.emplace_back(uri, prefix);
    }
    void Register() const {
        for (const auto& [uri, prefix] : met_) PrefixOf(uri, prefix);
    }

private:
    std::set<std::string> seen_;
    std::vector<std::pair<std::string, std::string>> met_;
};

// Declared ahead because ReadProperty and ReadValues call each other on the way down the tree.
Node ReadProperty(const Element& e, Namespaces& namespaces);

// Attribute values of `holder` into `nodes` (fields or qualifiers), then its child elements.
void ReadValues(const Element& holder, NodeList& nodes, Namespaces& namespaces, const Element* skip = nullptr) {
    // A value attribute becomes an ordinary simple node, so it is written back as an element.
    for (auto& a : holder.attrs) {
        if (!IsValueAttr(a)) continue;
        namespaces.Note(a.ns, a.prefix);
        Node f;
        f.ns = a.ns;
        f.name = a.local;
        f.value = a.value;
        AddUnique(nodes, std::move(f));
    }
    // `skip` is compared by address and leaves out just the one rdf:value element that
    // ReadResource has already used.
    for (auto& child : holder.children)
        if (&child != skip) AddUnique(nodes, ReadProperty(child, namespaces));
}

// The value of a literal or resource element without element content.
void ReadLeafValue(const Element& e, Node& node) {
    // With rdf:resource the value is the URI. Otherwise it is the element's text as it stands,
    // with blanks and line breaks kept.
    const auto* resource = e.Find(kRdfNS, "resource");
    const auto* datatype = e.Find(kRdfNS, "datatype");
    if (resource && datatype) Raise(kErrBadRDF, "rdf:datatype on a resource");
    if (resource) {
        node.isURI = true;
        node.value = resource->value;
    } else {
        node.value = e.text;
        if (datatype) node.datatype = datatype->value;
    }
}

// A struct-form element holding rdf:value is a qualified simple value.
void ReadResource(const Element& holder, Node& node, Namespaces& namespaces) {
    // For example, a holder with an rdf:value of 5 and a field unit of cm becomes the simple value
    // 5 with the qualifier unit. The same holder without rdf:value becomes a struct with the field
    // unit.
    const Element* valueElem = nullptr;
    for (auto& c : holder.children) {
        if (!c.Is(kRdfNS, "value")) continue;
        // A second one would come back as a qualifier, and the two would swap on every save.
        if (valueElem) Raise(kErrBadRDF, "More than one rdf:value");
        valueElem = &c;
    }
    if (!valueElem) {
        node.kind = Kind::Struct;
        ReadValues(holder, node.children, namespaces);
        return;
    }
    if (!valueElem->children.empty()) Raise(kErrBadRDF, "rdf:value must be simple");
    AllowRdfAttrs(*valueElem, {"resource", "datatype"});
    ReadLeafValue(*valueElem, node);
    // A language on rdf:value replaces the one ReadProperty took from the property element.
    if (auto* lang = valueElem->Find(kXmlNS, "lang")) node.hasLang = true, node.lang = lang->value;
    ReadValues(holder, node.qualifiers, namespaces, valueElem);
    // WrittenDepth counts a qualifier as a single level, so structs and arrays are refused in that
    // place.
    for (auto& q : node.qualifiers)
        if (q.kind != Kind::Simple) Raise(kErrBadRDF, "Qualifiers must be simple");
}

// Sorts a property element into one of the RDF/XML forms: parseType Resource, no child elements (a
// leaf value or a struct written as attributes), or one child that is a container or a
// description. Array items come through here too, with the name rdf:li. An element that fits none
// of the forms raises, which refuses the whole packet.
Node ReadProperty(const Element& e, Namespaces& namespaces) {
    if (e.ns.empty()) Raise(kErrBadRDF, "Property element without a namespace");
    // The rdf prefix is bound from the start, so only other namespaces are noted.
    if (e.ns != kRdfNS) namespaces.Note(e.ns, e.prefix);
    Node node;
    node.ns = e.ns;
    node.name = e.local;
    if (auto* lang = e.Find(kXmlNS, "lang")) node.hasLang = true, node.lang = lang->value;
    const auto* parseType = e.Find(kRdfNS, "parseType");
    if (parseType) {
        AllowRdfAttrs(e, {"parseType"});
        if (parseType->value != "Resource") Raise(kErrBadRDF, "Unsupported rdf:parseType");
        ReadResource(e, node, namespaces);
        return node;
    }
    if (e.children.empty()) {
        AllowRdfAttrs(e, {"resource", "nodeID", "datatype"});
        // A lone rdf:resource is a URI value. The resource u together with an attribute field a of
        // 1 is a struct about u that holds a. A lone rdf:nodeID is a struct without fields.
        const bool valueAttrs = std::any_of(e.attrs.begin(), e.attrs.end(), IsValueAttr);
        if (!valueAttrs && !e.Find(kRdfNS, "nodeID")) {
            ReadLeafValue(e, node);
            return node;
        }
        // Fields as attributes, of a blank node or of the resource the element names.
        if (e.Find(kRdfNS, "datatype")) Raise(kErrBadRDF, "rdf:datatype on a resource");
        if (e.Find(kRdfNS, "resource") && e.Find(kRdfNS, "nodeID")) Raise(kErrBadRDF, "rdf:resource and rdf:nodeID together");
        node.kind = Kind::Struct;
        // AllowRdfAttrs has already refused rdf:about on this element, so SubjectOf can find only
        // a nodeID or nothing.
        if (auto* resource = e.Find(kRdfNS, "resource"))
            node.subject = {Subject::Form::About, resource->value};
        else
            node.subject = SubjectOf(e);
        ReadValues(e, node.children, namespaces);
        return node;
    }
    // Once there is a child element, the subject is named on that child and the property element
    // may carry no RDF attribute.
    AllowRdfAttrs(e, {});
    if (std::any_of(e.attrs.begin(), e.attrs.end(), IsValueAttr)) Raise(kErrBadRDF, "Invalid RDF property element");
    // The value of a property is a single node element; several values need a container around
    // them.
    if (e.children.size() != 1) Raise(kErrBadRDF, "Invalid RDF property element");
    const Element& inner = e.children.front();
    AllowRdfAttrs(inner, {"about", "nodeID"});
    if (inner.Is(kRdfNS, "Seq") || inner.Is(kRdfNS, "Bag") || inner.Is(kRdfNS, "Alt")) {
        node.kind = inner.local == "Seq" ? Kind::Seq : inner.local == "Bag" ? Kind::Bag : Kind::Alt;
        node.subject = SubjectOf(inner);
        for (auto& li : inner.children) {
            if (!li.Is(kRdfNS, "li")) Raise(kErrBadRDF, "Array items must be rdf:li");
            // Items all share the name rdf:li, so AddUnique would refuse the second one.
            node.children.push_back(ReadProperty(li, namespaces));
        }
    } else if (inner.Is(kRdfNS, "Description")) {
        node.subject = SubjectOf(inner);
        ReadResource(inner, node, namespaces);
    } else {
        Raise(kErrBadRDF, "Invalid RDF property element");
    }
    return node;
}

bool IsBlank(const char* data, uint32_t length) {
    return std::all_of(data, data + length, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The deepest element the serialiser gives a node at element depth `depth` and below it.
int WrittenDepth(const Node& n, int depth) {
    // Has to follow WriteNode step by step: a change to the written form there needs the same
    // change here. Properties are counted from 4, below x:xmpmeta, rdf:RDF and rdf:Description.
    const bool described = !n.subject.IsAnonymous();  // written inside an rdf:Description of its own
    int deepest = depth;
    if (n.IsArray()) {
        for (auto& item : n.children) deepest = std::max(deepest, WrittenDepth(item, depth + 2));
        // The container element is written even for an empty array, so it always counts.
        return std::max(deepest, depth + 1);
    }
    // A struct at depth 4 has its fields at 5, or at 6 when it names a subject, because an
    // rdf:Description then stands between them.
    const int inner = depth + (described ? 2 : 1);
    if (n.kind == Kind::Struct) {
        for (auto& f : n.children) deepest = std::max(deepest, WrittenDepth(f, inner));
        return std::max(deepest, described ? depth + 1 : depth);
    }
    return n.qualifiers.empty() ? depth : inner;  // rdf:value and qualifiers are simple
}

// Builds a new packet and raises at the first problem, so a caller that assigns the result keeps
// its old tree on failure. Empty or blank input is not an error and gives an empty packet.
Packet ParsePacket(const char* data, uint32_t length) {
    Packet packet;
    if (length == 0 || IsBlank(data, length)) return packet;
    if (length > xmp::kMaxPacketSize) Raise(kErrBadXML, "XMP packet too large");
    PacketReader reader;
    const Element root = reader.Read(data, length);
    const Element* rdf = nullptr;
    // Accepts a bare rdf:RDF or one directly inside an element named xmpmeta, whatever namespace
    // that element has.
    if (root.Is(kRdfNS, "RDF")) {
        rdf = &root;
    } else if (root.local == "xmpmeta") {
        for (auto& c : root.children)
            if (c.Is(kRdfNS, "RDF")) rdf = &c;
    }
    if (!rdf) Raise(kErrBadXMP, "No rdf:RDF element in the packet");
    Namespaces namespaces;
    for (size_t i = 0; i < rdf->children.size(); ++i) {
        const Element& desc = rdf->children[i];
        if (!desc.Is(kRdfNS, "Description")) Raise(kErrBadRDF, "Top-level RDF content must be rdf:Description");
        AllowRdfAttrs(desc, {"about", "nodeID"});
        // One tree describes one subject; two blank descriptions are two subjects.
        const Subject subject = SubjectOf(desc);
        // Descriptions that name the same subject are merged into one list of properties, so two
        // with an empty rdf:about work together while two without any subject are refused.
        if (i == 0)
            packet.about = subject;
        else if (subject != packet.about || subject.IsAnonymous())
            Raise(kErrBadRDF, "Top-level descriptions name different subjects");
        ReadValues(desc, packet.properties, namespaces);
    }
    // The serialiser's form may be deeper than the packet's (attribute fields become elements):
    // what parses must also parse once written.
    for (auto& p : packet.properties)
        if (WrittenDepth(p, 4) > xmp::kMaxElementDepth) Raise(kErrBadXML, "XML elements nested too deeply");
    packet.wrapperBegin = reader.WrapperBegin();
    packet.wrapperEnd = reader.WrapperEnd();
    namespaces.Register();
    return packet;
}

// ---- serialising -------------------------------------------------------------------------

std::string Escape(const std::string& text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            // Text may not contain the sequence "]]>", so the closing bracket is written as an
            // entity too.
            case '>': out += "&gt;"; break;
            // A parser would turn a raw carriage return into a line feed, so it is written as a
            // character reference in text and attributes alike.
            case '\r': out += "&#xD;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            // Line breaks and tabs inside attribute values are read back as blanks unless they are
            // references; in element text they survive as they are.
            case '\n': out += attribute ? "&#xA;" : "\n"; break;
            case '\t': out += attribute ? "&#x9;" : "\t"; break;
            default: out += c;
        }
    }
    return out;
}

// Walks fields, items and qualifiers so that the outer rdf:Description can declare each prefix
// once. PrefixOf may register a namespace here, and Tag then gets the same prefix for it. The map
// is keyed by prefix, which gives the declarations a fixed order. The rdf prefix is left out
// because rdf:RDF declares it.
void CollectNamespaces(const NodeList& nodes, std::map<std::string, std::string>& found) {
    for (auto& n : nodes) {
        if (n.ns != kRdfNS) found[PrefixOf(n.ns)] = n.ns;
        CollectNamespaces(n.children, found);
        CollectNamespaces(n.qualifiers, found);
    }
}

// Builds the text of one packet in out_ and moves it out at the end of Write, so an object serves
// a single call.
class Writer {
public:
    // An empty newline means a line feed, an empty indent means one blank, and a negative base
    // indent counts as 0.
    Writer(std::string newline, std::string indent, int32_t base)
        : newline_(newline.empty() ? "\n" : std::move(newline)),
          indent_(indent.empty() ? " " : std::move(indent)),
          base_(std::max(base, 0)) {}

    std::string Write(const Packet& packet) {
        const NodeList& properties = packet.properties;
        std::map<std::string, std::string> namespaces;
        CollectNamespaces(properties, namespaces);
        if (packet.wrapperBegin) out_ += Instruction(*packet.wrapperBegin) + newline_;
        Line(0, std::string("<x:xmpmeta xmlns:x=\"") + kMetaNS + "\">");
        Line(1, std::string("<rdf:RDF xmlns:rdf=\"") + kRdfNS + "\">");
        std::string open = "<rdf:Description" + SubjectAttr(packet.about);
        // XML itself binds the prefix xml, so it needs no declaration.
        for (auto& [prefix, uri] : namespaces)
            if (prefix != "xml") open += " xmlns:" + prefix + "=\"" + Escape(uri, true) + "\"";
        if (properties.empty()) {
            Line(2, open + "/>");
        } else {
            Line(2, open + ">");
            // Line depths start at 0, so 3 here is the element depth 4 that WrittenDepth starts
            // from.
            for (auto& p : properties) WriteNode(p, 3);
            Line(2, "</rdf:Description>");
        }
        Line(1, "</rdf:RDF>");
        Line(0, "</x:xmpmeta>");
        // No newline follows the closing instruction, so the text can end without one;
        // XMPMeta_DumpObject has to cope with that.
        if (packet.wrapperEnd) out_ += Instruction(*packet.wrapperEnd);
        return std::move(out_);
    }

private:
    // The parser took the data from an instruction, so it holds no "?>".
    static std::string Instruction(const std::string& data) {
        return data.empty() ? "<?xpacket?>" : "<?xpacket " + data + "?>";
    }
    static std::string SubjectAttr(const Subject& s) {
        switch (s.form) {
            case Subject::Form::About: return " rdf:about=\"" + Escape(s.value, true) + "\"";
            case Subject::Form::NodeID: return " rdf:nodeID=\"" + Escape(s.value, true) + "\"";
            case Subject::Form::Anonymous: break;
        }
        return "";
    }
    // The value of a simple node as the content of element `tag` (with `attrs` on it).
    static std::string Leaf(const std::string& tag, const std::string& attrs, const Node& n) {
        // A resource has no text content: its URI goes into the attribute and the element closes
        // at once.
        if (n.isURI) return "<" + tag + attrs + " rdf:resource=\"" + Escape(n.value, true) + "\"/>";
        const std::string datatype = n.datatype.empty() ? "" : " rdf:datatype=\"" + Escape(n.datatype, true) + "\"";
        return "<" + tag + attrs + datatype + ">" + Escape(n.value, false) + "</" + tag + ">";
    }

    void Line(int depth, const std::string& text) {
        // A base indent of 2 and depth 1 give three copies of the indent text.
        for (int i = 0; i < base_ + depth; ++i) out_ += indent_;
        out_ += text;
        out_ += newline_;
    }
    static std::string Tag(const Node& n) { return (n.ns == kRdfNS ? std::string("rdf") : PrefixOf(n.ns)) + ":" + n.name; }

    // Opens the resource form of a struct or qualified value: rdf:parseType="Resource" for a
    // blank node of its own, else an rdf:Description naming the subject. Answers the depth of
    // the content.
    int OpenResource(const std::string& tag, const std::string& lang, const Node& n, int depth) {
        if (n.subject.IsAnonymous()) {
            Line(depth, "<" + tag + lang + " rdf:parseType=\"Resource\">");
            return depth + 1;
        }
        Line(depth, "<" + tag + lang + ">");
        Line(depth + 1, "<rdf:Description" + SubjectAttr(n.subject) + ">");
        return depth + 2;
    }
    // Needs the same node and depth as the OpenResource call before it, so that the extra
    // rdf:Description is closed exactly when it was opened.
    void CloseResource(const std::string& tag, const Node& n, int depth) {
        if (!n.subject.IsAnonymous()) Line(depth + 1, "</rdf:Description>");
        Line(depth, "</" + tag + ">");
    }

    // Picks for each kind a form that ReadProperty reads back as that kind. The depth grows by the
    // same amounts as in WrittenDepth, which is what lets the parser's limit be checked in
    // advance.
    void WriteNode(const Node& n, int depth) {
        const std::string tag = Tag(n);
        const std::string lang = n.hasLang ? " xml:lang=\"" + Escape(n.lang, true) + "\"" : "";
        switch (n.kind) {
            case Kind::Simple:
                if (n.qualifiers.empty()) {
                    Line(depth, Leaf(tag, lang, n));
                } else {
                    // The language goes on the property element and not on rdf:value; the reader
                    // accepts it in either place.
                    const int inner = OpenResource(tag, lang, n, depth);
                    Line(inner, Leaf("rdf:value", "", n));
                    for (auto& q : n.qualifiers) WriteNode(q, inner);
                    CloseResource(tag, n, depth);
                }
                break;
            case Kind::Struct:
                // The explicit parseType keeps an empty struct a struct; a plain empty element
                // would be read back as a simple value with no text.
                if (n.children.empty() && n.subject.IsAnonymous()) {
                    Line(depth, "<" + tag + lang + " rdf:parseType=\"Resource\"/>");
                } else if (n.children.empty()) {
                    Line(depth, "<" + tag + lang + ">");
                    Line(depth + 1, "<rdf:Description" + SubjectAttr(n.subject) + "/>");
                    Line(depth, "</" + tag + ">");
                } else {
                    const int inner = OpenResource(tag, lang, n, depth);
                    for (auto& f : n.children) WriteNode(f, inner);
                    CloseResource(tag, n, depth);
                }
                break;
            default: {
                const char* kind = n.kind == Kind::Seq ? "rdf:Seq" : n.kind == Kind::Bag ? "rdf:Bag" : "rdf:Alt";
                const std::string container = kind + SubjectAttr(n.subject);
                Line(depth, "<" + tag + lang + ">");
                // The empty container is still written, because its name is the only record of the
                // array's kind.
                if (n.children.empty()) {
                    Line(depth + 1, "<" + container + "/>");
                } else {
                    Line(depth + 1, "<" + container + ">");
                    for (auto& item : n.children) WriteNode(item, depth + 2);
                    Line(depth + 1, std::string("</") + kind + ">");
                }
                Line(depth, "</" + tag + ">");
            }
        }
    }

    std::string newline_, indent_;
    int base_;
    std::string out_;
};

// For callers to whom a missing array is an error. Counting and deleting items resolve the path
// themselves, because absence is an ordinary answer there.
Node& RequireArray(MetaObject& meta, const char* schemaNS, const char* arrayName) {
    Node* array = Resolve(meta, Text(schemaNS, "Null namespace URI"), Text(arrayName, "Null array name"), false);
    if (!array) Raise(kErrBadXPath, "The array does not exist");
    if (!array->IsArray()) Raise(kErrBadXPath, "The named property is not an array");
    return *array;
}

// Struct "a[1]" with the field title in the dc namespace gives "a[1]/dc:title". The prefix is
// registered on the way, for reading calls too, so that ParsePath can turn it back into the same
// namespace.
std::string FieldPath(const char* structName, const char* fieldNS, const char* fieldName) {
    const std::string field = Text(fieldName, "Null field name");
    if (!IsXmlName(field) || field.find(':') != std::string::npos) Raise(kErrBadXPath, "Invalid field name");
    const std::string ns = Text(fieldNS, "Null field namespace");
    // Checked before PrefixOf, so a refused namespace is not registered.
    CheckWritableNamespace(ns);
    return Text(structName, "Null struct name") + "/" + PrefixOf(ns) + ":" + field;
}

// The option bits choose between two jobs: a bit for a composite form makes an empty struct or
// array and takes no value, and no bits at all set a text. Other bits are refused.
void SetValueAt(MetaObject& obj, const char* schemaNS, const std::string& path, const char* value, uint32_t options) {
    const std::string ns = Text(schemaNS, "Null namespace URI");
    if (options & (xmp::kPropValueIsStruct | xmp::kPropValueIsArray | xmp::kPropArrayIsOrdered |
                   xmp::kPropArrayIsAlternate)) {
        if (value) Raise(kErrBadParam, "Composite properties take no value");
        // The struct bit wins if array bits are set as well.
        const Kind kind = (options & xmp::kPropValueIsStruct) ? Kind::Struct : ArrayKind(options);
        // Asking for the form the property already has changes nothing, so its fields or items
        // stay.
        if (Node* existing = Resolve(obj, ns, path, false)) {
            if (existing->kind != kind) Raise(kErrBadXPath, "The property has another form");
            return;
        }
        // An array brings a container element one level below itself, which has to fit the depth
        // limit too; an empty struct adds no level.
        Resolve(obj, ns, path, true, kind == Kind::Struct ? 0 : 1)->kind = kind;
        return;
    }
    if (options != 0) Raise(kErrBadParam, "Unsupported property options");
    const std::string text = Text(value, "Null property value");
    // Runs before the creating Resolve, so a refused value leaves no empty property behind.
    CheckValue(text);
    // This first look-up makes nothing. Only when the node is absent does the second call create
    // it, with the checks on path depth and namespaces.
    Node* existing = Resolve(obj, ns, path, false);
    if (existing && existing->kind != Kind::Simple) Raise(kErrBadXPath, "Composite nodes have no value");
    SetSimple(existing ? *existing : *Resolve(obj, ns, path, true), text);
}

}  // namespace

extern "C" {

void XMPMeta_Create(XMPEntryResult* result) {
    Run(__func__, result, [&] {
        // The unique_ptr frees the object if the insert throws, and gives it up only once the
        // handle is in the live set.
        auto obj = std::make_unique<MetaObject>();
        auto& s = GetState();
        std::lock_guard lock(s.mutex);
        s.live.insert(obj.get());
        result->ptrResult = obj.release();
    });
}

void XMPMeta_AddRef(XMPMetaRef meta, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        auto& s = GetState();
        // Check and increment happen under one lock, so the last Release cannot come between them.
        // Lookup would give the lock back after the check.
        std::lock_guard lock(s.mutex);
        auto* obj = static_cast<MetaObject*>(meta);
        if (!s.live.count(obj)) Raise(kErrBadParam, "Invalid XMP object handle");
        ++obj->refs;
    });
}

void XMPMeta_Release(XMPMetaRef meta, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        auto& s = GetState();
        std::unique_lock lock(s.mutex);
        auto* obj = static_cast<MetaObject*>(meta);
        if (!s.live.count(obj)) Raise(kErrBadParam, "Invalid XMP object handle");
        if (--obj->refs > 0) return;
        // The handle leaves the live set before the object is deleted, so it is refused from then
        // on. The lock is given back first, so other threads need not wait while a large tree is
        // destroyed.
        s.live.erase(obj);
        lock.unlock();
        delete obj;
    });
}

void XMPMeta_ParseFromBuffer(XMPMetaRef meta, const char* buffer, uint32_t length, uint32_t options,
                             XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        if (options != 0) Raise(kErrBadParam, "Unsupported parse options");
        if (!buffer && length != 0) Raise(kErrBadParam, "Null buffer");
        // ParsePacket raises before the assignment, so a refused buffer leaves the old packet in
        // place. A null buffer of length 0 is accepted and replaces it with an empty one.
        obj.packet = ParsePacket(buffer ? buffer : "", length);
    });
}

void XMPMeta_SerializeToBuffer(XMPMetaRef meta, void* clientString, uint32_t options, uint32_t padding,
                               const char* newline, const char* indent, int32_t baseIndent, XMP_StringProc proc,
                               XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        if (options != 0 || padding != 0) Raise(kErrBadParam, "Unsupported serialisation options");
        if (!clientString || !proc) Raise(kErrBadParam, "Null output string");
        const std::string text =
            Writer(newline ? newline : "", indent ? indent : "", baseIndent).Write(obj.packet);
        // The whole text goes over in one call, and its memory is gone once the entry returns, so
        // the callback has to copy what it wants to keep.
        proc(clientString, text.data(), static_cast<uint32_t>(text.size()));
    });
}

void XMPMeta_DeleteProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const std::string path = Text(propName, "Null property name");
        const auto steps = ParsePath(Text(schemaNS, "Null namespace URI"), path);
        // Find the holder of the last step, then erase from it.
        NodeList* level = &obj.packet.properties;
        Node* holder = nullptr;
        // Walks by hand because erasing needs the list that holds the node, which Resolve does not
        // answer. An index step on something other than an array counts as absent here, where
        // Resolve would raise.
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            const Step& s = steps[i];
            Node* next = nullptr;
            if (s.isIndex) {
                if (holder && holder->IsArray() && static_cast<size_t>(s.index) <= holder->children.size())
                    next = &holder->children[s.index - 1];
            } else {
                next = level->Find(s.ns, s.name);
            }
            if (!next) return;  // absent: nothing to delete
            holder = next;
            level = &next->children;
        }
        const Step& last = steps.back();
        if (last.isIndex) {
            // An index past the end deletes nothing. Later items move up: without item 1 of three,
            // the old item 2 is the new item 1.
            if (holder && holder->IsArray() && static_cast<size_t>(last.index) <= holder->children.size())
                holder->children.EraseAt(static_cast<size_t>(last.index - 1));
            return;
        }
        // For a path of one step, `level` is still the packet's list of properties.
        level->EraseNamed(last.ns, last.name);
    });
}

void XMPMeta_SetProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* value,
                         uint32_t options, XMPEntryResult* result) {
    Run(__func__, result, [&] { SetValueAt(Lookup(meta), schemaNS, Text(propName, "Null property name"), value, options); });
}

void XMPMeta_GetProperty(XMPMetaRef meta, const char* schemaNS, const char* propName, void* clientValue,
                         uint32_t* options, XMP_StringProc proc, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const Node* node = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(propName, "Null property name"), false);
        // Absence is not an error: the answer stays 0 and the outputs are not touched.
        if (!node) return;
        Answer(*node, clientValue, options, proc);
        result->int32Result = 1;
    });
}

void XMPMeta_GetProperty_Int(XMPMetaRef meta, const char* schemaNS, const char* propName, int32_t* value,
                             uint32_t* options, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const Node* node = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(propName, "Null property name"), false);
        if (!node) return;
        if (node->kind != Kind::Simple) Raise(kErrBadXPath, "Composite nodes have no value");
        const std::string& text = node->value;
        const size_t b = text.find_first_not_of(" \t\n\r");
        const size_t e = text.find_last_not_of(" \t\n\r");
        // A text of nothing but white space has no first character to look at, so it is refused
        // before the sign is tested.
        if (b == std::string::npos) Raise(kErrBadValue, "Empty convert-from string");
        // from_chars accepts a minus but no plus, so a plus is skipped by hand: " +42 " gives 42,
        // while "12x" and a lone "+" are refused.
        const char* first = text.data() + b + (text[b] == '+' ? 1 : 0);
        const char* end = text.data() + e + 1;
        int32_t parsed = 0;
        auto [p, ec] = std::from_chars(first, end, parsed);
        if (ec == std::errc::result_out_of_range) Raise(kErrBadValue, "Integer value out of range");
        if (ec != std::errc() || p != end) Raise(kErrBadValue, "Invalid integer string");
        // The outputs are written only after the whole text has parsed, so a failure leaves them
        // as they were.
        if (value) *value = parsed;
        if (options) *options = OptionsOf(*node);
        result->int32Result = 1;
    });
}

void XMPMeta_DoesPropertyExist(XMPMetaRef meta, const char* schemaNS, const char* propName,
                               XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        // An absent property answers 0, but a malformed path, or a step that does not fit the
        // tree, still fails the entry.
        result->int32Result =
            Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(propName, "Null property name"), false) ? 1 : 0;
    });
}

void XMPMeta_AppendArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, uint32_t arrayOptions,
                             const char* itemValue, uint32_t itemOptions, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const std::string ns = Text(schemaNS, "Null namespace URI");
        const std::string path = Text(arrayName, "Null array name");
        Node item;
        // The name the parser gives to array items too, so parsed and appended items are written
        // alike.
        item.ns = kRdfNS;
        item.name = "li";
        if (itemOptions & xmp::kPropValueIsStruct) {
            if (itemValue) Raise(kErrBadParam, "Struct items take no value");
            item.kind = Kind::Struct;
        } else if (itemOptions != 0) {
            Raise(kErrBadParam, "Unsupported item options");
        } else {
            // A null value is accepted here and gives an empty item, unlike in
            // XMPMeta_SetProperty.
            item.value = itemValue ? itemValue : "";
            CheckValue(item.value);
        }
        // Applies to existing arrays as well: the new item lies two levels below the array's
        // element, counting the container and the rdf:li.
        CheckWritable(ParsePath(ns, path), 2);
        Node* array = Resolve(obj, ns, path, false);
        if (!array) {
            // The added array flag makes Bag the default when the caller gives no form. For an
            // existing array the options are not looked at and its kind stays.
            const Kind kind = ArrayKind(arrayOptions | xmp::kPropValueIsArray);
            array = Resolve(obj, ns, path, true, 2);
            array->kind = kind;
        } else if (!array->IsArray()) {
            Raise(kErrBadXPath, "The named property is not an array");
        }
        array->children.push_back(std::move(item));
    });
}

void XMPMeta_CountArrayItems(XMPMetaRef meta, const char* schemaNS, const char* arrayName, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const Node* array = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(arrayName, "Null array name"), false);
        // An absent array counts as 0 items, while a property of another form is an error.
        if (!array) return;
        if (!array->IsArray()) Raise(kErrBadXPath, "The named property is not an array");
        result->int32Result = static_cast<uint32_t>(array->children.size());
    });
}

void XMPMeta_GetArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, int32_t index,
                          void* clientValue, uint32_t* options, XMP_StringProc proc, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        Node& array = RequireArray(Lookup(meta), schemaNS, arrayName);
        // Below 1 is an error, but past the end is merely not found, so a caller can count up from
        // 1 until the answer is 0.
        if (index < 1) Raise(kErrBadIndex, "Array index out of range");
        if (static_cast<size_t>(index) > array.children.size()) return;
        Answer(array.children[index - 1], clientValue, options, proc);
        result->int32Result = 1;
    });
}

void XMPMeta_DeleteArrayItem(XMPMetaRef meta, const char* schemaNS, const char* arrayName, int32_t index,
                             XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        Node* array = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(arrayName, "Null array name"), false);
        if (!array) return;
        if (!array->IsArray()) Raise(kErrBadXPath, "The named property is not an array");
        // An index outside the array is ignored on both sides, so deleting twice does not fail.
        if (index >= 1 && static_cast<size_t>(index) <= array->children.size())
            array->children.EraseAt(static_cast<size_t>(index - 1));
    });
}

void XMPMeta_SetStructField(XMPMetaRef meta, const char* schemaNS, const char* structName, const char* fieldNS,
                            const char* fieldName, const char* value, uint32_t options, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        // A struct that does not exist yet is made on the way: Resolve gives every named node
        // before the last step the struct form.
        SetValueAt(obj, schemaNS, FieldPath(structName, fieldNS, fieldName), value, options);
    });
}

void XMPMeta_GetStructField(XMPMetaRef meta, const char* schemaNS, const char* structName, const char* fieldNS,
                            const char* fieldName, void* clientValue, uint32_t* options, XMP_StringProc proc,
                            XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        const Node* node = Resolve(obj, Text(schemaNS, "Null namespace URI"),
                                   FieldPath(structName, fieldNS, fieldName), false);
        if (!node) return;
        Answer(*node, clientValue, options, proc);
        result->int32Result = 1;
    });
}

void XMPMeta_SetQualifier(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* qualNS,
                          const char* qualName, const char* value, uint32_t options, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        Node* node = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(propName, "Null property name"), false);
        // A qualifier needs a value to sit on, so nothing is created here, unlike in
        // XMPMeta_SetProperty.
        if (!node) Raise(kErrBadXPath, "The property does not exist");
        const std::string ns = Text(qualNS, "Null qualifier namespace");
        const std::string name = Text(qualName, "Null qualifier name");
        const std::string text = Text(value, "Null qualifier value");
        if (options != 0) Raise(kErrBadParam, "Unsupported qualifier options");
        if (!IsXmlName(name) || name.find(':') != std::string::npos) Raise(kErrBadXPath, "Invalid qualifier name");
        // Applies to the language as well, since both end up in the written packet.
        CheckValue(text);
        // The language is written as an attribute, adds no element level and may sit on structs
        // and arrays, so it returns before the checks for those.
        if (ns == kXmlNS && name == "lang") {
            node->hasLang = true;
            node->lang = text;
            return;
        }
        if (node->kind != Kind::Simple) Raise(kErrBadXPath, "Only simple values carry qualifiers here");
        CheckWritableNamespace(ns);
        // The first qualifier moves the value into an rdf:value one level further down, and that
        // level has to fit the limit.
        CheckWritable(ParsePath(schemaNS, propName), 1);
        PrefixOf(ns);
        if (Node* q = node->qualifiers.Find(ns, name)) {
            // Replaced in place, so a qualifier name stays unique within its list.
            q->value = text;
            return;
        }
        Node q;
        q.ns = ns;
        q.name = name;
        q.value = text;
        node->qualifiers.push_back(std::move(q));
    });
}

void XMPMeta_GetQualifier(XMPMetaRef meta, const char* schemaNS, const char* propName, const char* qualNS,
                          const char* qualName, void* clientValue, uint32_t* options, XMP_StringProc proc,
                          XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        Node* node = Resolve(obj, Text(schemaNS, "Null namespace URI"), Text(propName, "Null property name"), false);
        if (!node) return;
        const std::string ns = Text(qualNS, "Null qualifier namespace");
        const std::string name = Text(qualName, "Null qualifier name");
        // A temporary node that lets the language go through Answer like a stored qualifier. It
        // lives until the end of the body, so `q` can point at it.
        Node lang;
        const Node* q = nullptr;
        if (ns == kXmlNS && name == "lang") {
            if (!node->hasLang) return;
            lang.value = node->lang;
            q = &lang;
        } else {
            q = node->qualifiers.Find(ns, name);
        }
        if (!q) return;
        Answer(*q, clientValue, options, proc);
        result->int32Result = 1;
    });
}

void XMPMeta_DumpObject(XMPMetaRef meta, XMP_TextOutputProc proc, void* refCon, XMP_TextOutputWrapper wrapper,
                        XMPEntryResult* result) {
    Run(__func__, result, [&] {
        MetaObject& obj = Lookup(meta);
        if (!proc) Raise(kErrBadParam, "Null text output function");
        const std::string text = Writer("", "", 0).Write(obj.packet);
        uint32_t status = 0;
        size_t start = 0;
        while (start < text.size() && status == 0) {
            // Each piece includes its line feed. For "ab", a line feed and "cd" the first end is
            // 3; the second search finds nothing, and the smaller value, 4, gives 5, the size of
            // the text.
            const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
            const char* line = text.data() + start;
            const auto length = static_cast<uint32_t>(end - start);
            // The first nonzero status stops the dump and becomes the entry's answer.
            status = wrapper ? wrapper(proc, refCon, line, length) : proc(refCon, line, length);
            start = end;
        }
        result->int32Result = status;
    });
}

void XMPUtils_ComposeArrayItemPath(const char* schemaNS, const char* arrayName, int32_t index, void* clientPath,
                                   XMP_StringProc proc, XMPEntryResult* result) {
    Run(__func__, result, [&] {
        const std::string name = Text(arrayName, "Null array name");
        // Parsed only to refuse a malformed name; the steps are dropped. No object is involved, so
        // the array need not exist. With "creator" and 2 the answer is "creator[2]".
        ParsePath(Text(schemaNS, "Null namespace URI"), name);
        if (index < 1) Raise(kErrBadIndex, "Array index out of range");
        if (!clientPath || !proc) Raise(kErrBadParam, "Null output string");
        const std::string path = name + "[" + std::to_string(index) + "]";
        proc(clientPath, path.data(), static_cast<uint32_t>(path.size()));
    });
}

void XMPUtils_ComposeStructFieldPath(const char* schemaNS, const char* structName, const char* fieldNS,
                                     const char* fieldName, void* clientPath, XMP_StringProc proc,
                                     XMPEntryResult* result) {
    Run(__func__, result, [&] {
        ParsePath(Text(schemaNS, "Null namespace URI"), Text(structName, "Null struct name"));
        // Tested before FieldPath, so a call without an output does not register a namespace.
        if (!clientPath || !proc) Raise(kErrBadParam, "Null output string");
        const std::string path = FieldPath(structName, fieldNS, fieldName);
        proc(clientPath, path.data(), static_cast<uint32_t>(path.size()));
    });
}

}  // extern "C"

namespace xmp::testing {

void FailEntry(const std::string& entry, uint32_t id, const std::string& message) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    // push_back on a deque does not move the strings already in it, so pointers handed out earlier
    // stay valid.
    s.messages.push_back(message);
    // Replaces an earlier failure of the same entry, and applies to each later call of that entry
    // until ResetXMP.
    s.failures[entry] = {id, s.messages.back().c_str()};
}

bool InjectedFailure(const std::string& entry, uint32_t& id, const char*& message) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    const auto it = s.failures.find(entry);
    // On false the two outputs are left as they were.
    if (it == s.failures.end()) return false;
    id = it->second.first;
    message = it->second.second;
    return true;
}

// Counts the fixed namespaces too, so it answers 4 right after a reset.
size_t NamespaceCount() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.prefixByUri.size();
}

// Counts objects and not references: one with three references counts once, until the last is
// released.
size_t LiveMetaCount() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.live.size();
}

void ResetXMP() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    // Live objects and message texts are kept, so handles stay usable and the text pointers in
    // earlier results stay valid.
    s.failures.clear();
    AddFixedNamespaces(s);
}

}  // namespace xmp::testing
