/*
 * Keeps a tree of named values and sub-lists, with deep copies, comparison by content and
 * conversion to and from JSON objects. An entry's sub-list pointer decides what the name holds:
 * where it is set, the value beside it is left empty and not read. Copying, comparing and both
 * JSON directions recurse through the sub-lists.
 */
#include "qelcore/PropList.h"

namespace qelcore::proplist {

PropList::PropList(const PropList& other) : entries_(other.entries_) {
    // Copying the map copies only the pointers, so each sub-list is replaced by a new one;
    // make_shared runs this constructor again for the levels below.
    for (auto& [name, entry] : entries_)
        if (entry.subList) entry.subList = std::make_shared<PropList>(*entry.subList);
}

PropList& PropList::operator=(const PropList& other) {
    // The copy is complete before the move replaces the entries, so a throwing copy changes
    // nothing and a list can be assigned from its own sub-list.
    if (this != &other) *this = PropList(other);
    return *this;
}

PropList& PropList::AddSubList(const std::string& name) {
    Entry& entry = entries_[name];
    if (!entry.subList) entry = Entry{boost::any(), std::make_shared<PropList>()};
    return *entry.subList;
}

const PropList* PropList::GetSubList(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.subList.get();
}

bool PropList::IsEmpty() const {
    for (const auto& [name, entry] : entries_)
        if (!entry.subList || !entry.subList->IsEmpty()) return false;
    return true;
}

namespace {

template <typename T>
bool SameAs(const boost::any& a, const boost::any& b) {
    const T* x = boost::any_cast<T>(&a);
    const T* y = boost::any_cast<T>(&b);
    return x && y && *x == *y;
}

bool SameValue(const boost::any& a, const boost::any& b) {
    // Both sides must hold the same type: 5 as int64_t differs from 5 as uint64_t, and a NaN
    // equals nothing, not even itself.
    return SameAs<bool>(a, b) || SameAs<int64_t>(a, b) || SameAs<uint64_t>(a, b) || SameAs<double>(a, b) ||
           SameAs<std::string>(a, b);
}

}  // namespace

bool operator==(const PropList& a, const PropList& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    // Both maps are sorted by name and equally long, so one pass side by side compares them.
    for (auto x = a.entries_.begin(), y = b.entries_.begin(); x != a.entries_.end(); ++x, ++y) {
        if (x->first != y->first || bool(x->second.subList) != bool(y->second.subList)) return false;
        if (x->second.subList ? !(*x->second.subList == *y->second.subList) : !SameValue(x->second.value, y->second.value))
            return false;
    }
    return true;
}

}  // namespace qelcore::proplist

namespace qelcore::serialization {

JSONValue JSONConvert<proplist::PropList>::ToJSON(const proplist::PropList& list) {
    JSONObject object;
    for (const auto& [name, entry] : list.entries_)
        object[name] = entry.subList ? ToJSON(*entry.subList) : std::make_shared<boost::any>(entry.value);
    return std::make_shared<boost::any>(std::move(object));
}

bool JSONConvert<proplist::PropList>::FromJSON(const JSONValue& value, proplist::PropList& list) {
    const auto* object = value ? boost::any_cast<JSONObject>(value.get()) : nullptr;
    if (!object) return false;
    // Members gather here first, so a failure at any depth leaves the caller's list as it was.
    proplist::PropList read;
    for (const auto& [name, member] : *object) {
        if (!member) return false;
        const boost::any& v = *member;
        if (v.type() == typeid(JSONObject)) {
            if (!FromJSON(member, read.AddSubList(name))) return false;
        } else if (v.type() == typeid(bool) || v.type() == typeid(int64_t) || v.type() == typeid(uint64_t) ||
                   v.type() == typeid(double) || v.type() == typeid(std::string)) {
            read.entries_[name] = proplist::PropList::Entry{v, nullptr};
        } else {
            return false;
        }
    }
    list = std::move(read);
    return true;
}

}  // namespace qelcore::serialization
