/*
 * Keeps, for one option, its type and a map from configuration number to a value record (a text or
 * nothing, plus an active flag), and moves such items and whole option maps to and from storage
 * streams. Records are shared through counted handles: copying, viewing or spreading a
 * configuration passes the handle on, and uniqueEntry clones a shared record before it is written.
 * Reads and edits of one configuration go through positionOf, which throws for an unknown number.
 * Storing and loading must keep the same field order. mergeOptionMap finally joins a
 * one-configuration map into a full one.
 */
#include "model/OptionItem.hpp"

#include "storage/Storage.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

using Entry = _eHndl<OptionItemData>;
using EntryPair = _ePair<int, Entry>;

// Callers pass their own __LINE__, so the exception points at the lookup that failed and not at
// this helper.
[[noreturn]] void noChoice(int line) { throw _xNoChoice(QZ_OPTION_SOURCE, line); }

_eSeq<wchar_t> lit(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

template <class X>
void writeEnumItem(_eStoreStream& stream, const wchar_t* typeName, typename X::_eEnum value) {
    _eLockGuard guard(&stream);
    stream.writeEnum(typeName, static_cast<int>(value));
}

// An ordinal outside the enumeration is a damaged stream; it never reaches a
// table.
template <class X>
typename X::_eEnum readEnumItem(_eFillStream& stream, const wchar_t* typeName, const wchar_t* rangeText) {
    _eLockGuard guard(&stream);
    const int ordinal = stream.readEnum(typeName);
    // Tested before the cast: with memberCount 5, ordinals 0 to 4 pass, while -1 and 5 raise.
    if (ordinal < 0 || ordinal >= X::memberCount) stream.raise(exOutOfRange, rangeText);
    return static_cast<typename X::_eEnum>(ordinal);
}

// Reads one object reference whose class must be exactly T (null allowed).
template <class T>
void loadExact(_eFillStream& stream, _eHndl<T>& target) {
    // The untyped handle keeps the object alive while its class is checked and until target holds
    // it.
    _eHndl<_eAnyBase> read = stream.readHandle();
    // typeid is compared for equality, so an object of a class derived from T is refused as well.
    if (read && read->typeId() != typeid(T))
        raiseUnexpectedHandleType(L"Unexpected handle-type found in storage stream (exact-type)", exUnexpectedType);
    // A null reference passes the check above and leaves target null; callers that need an object
    // must test for it themselves.
    target = _eHndl<T>(static_cast<T*>(read.get()));
}

const _eClassDescriptor* storableDescriptor() {
    return _eDescriptorOf<_eStorable>(&_eStorable::staticTypeInfo, nullptr);
}

}  // namespace

// ---- the option enumerations in storage streams ---------------------------------

void writeOptionId(_eStoreStream& stream, OptionId::_eEnum value) {
    writeEnumItem<OptionId>(stream, L"OptionId", value);
}
OptionId::_eEnum readOptionId(_eFillStream& stream) {
    return readEnumItem<OptionId>(stream, L"OptionId", L"OptionId ordinal out of range");
}
void writeControlId(_eStoreStream& stream, ControlId::_eEnum value) {
    writeEnumItem<ControlId>(stream, L"ControlId", value);
}
ControlId::_eEnum readControlId(_eFillStream& stream) {
    return readEnumItem<ControlId>(stream, L"ControlId", L"ControlId ordinal out of range");
}
void writeOptionType(_eStoreStream& stream, OptionType::_eEnum value) {
    writeEnumItem<OptionType>(stream, L"OptionType", value);
}
OptionType::_eEnum readOptionType(_eFillStream& stream) {
    return readEnumItem<OptionType>(stream, L"OptionType", L"OptionType ordinal out of range");
}

// ---- OptionItemData -------------------------------------------------------------

OptionItemData::OptionItemData() = default;

OptionItemData::OptionItemData(const _eUnion& v, bool a) : value(v), active(a) {}

// The class must match exactly before the cast; null compares unequal.
bool OptionItemData::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(OptionItemData)) return false;
    return equal(*this, static_cast<const OptionItemData&>(*other));
}

bool OptionItemData::equal(const OptionItemData& a, const OptionItemData& b) {
    if (&a == &b) return true;
    // Equal pointers cover both a shared value and two null ones, so inside this branch at most
    // one side can be null, and that means unequal.
    if (a.value.get() != b.value.get()) {
        if (!a.value || !b.value) return false;
        if (!a.value->equals(b.value.get())) return false;
    }
    return a.active == b.active;
}

void OptionItemData::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void OptionItemData::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    // Value first, then the flag: load reads them back in this order.
    storeValue(stream, value);
    storeValue(stream, active);
}

void OptionItemData::load(_eFillStream& stream) {
    _eLockGuard self(this);
    _eLockGuard guard(&stream);
    loadValue(stream, value);
    // A value is a text or nothing.
    stream.checkUnionMember(!value || holdsText(value.get()));
    loadValue(stream, active);
}

// A record with text 0 that is active prints as {'0'[Active]}; one without a value that is
// inactive prints as {(no-data)[Inactive]}.
_eSeq<wchar_t> OptionItemData::toString() const {
    _eSeq<wchar_t> text = _eSeq<wchar_t>::single(L'{');
    if (value) {
        text.append(L'\'');
        text.appendSeq(unboxText(value.get()));
        text.append(L'\'');
    } else {
        text.appendSeq(lit(L"(no-data)"));
    }
    text.appendSeq(lit(active ? L"[Active]}" : L"[Inactive]}"));
    return text;
}

_eTypeInfoHndl OptionItemData::staticTypeInfo() {
    // The number is this class's index in the module record; OptionItem uses 1 in the same record,
    // so the two must stay distinct.
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(optionItemModuleRecord(), 0); });
}

const _eClassDescriptor* OptionItemData::classDescriptor() {
    return _eDescriptorOf<OptionItemData>(&OptionItemData::staticTypeInfo, &storableDescriptor);
}

// ---- OptionItem: construction, equality, text -------------------------------------

OptionItem::OptionItem() = default;

OptionItem::OptionItem(OptionType::_eEnum t, const OptionValueMap& v) : type(t), values(v) {}

OptionItem::OptionItem(OptionType::_eEnum t, const _eUnion& value)
    : type(t), values(OptionValueMap::single(0, Entry(new OptionItemData(value, true)))) {}

OptionItem::OptionItem(OptionType::_eEnum t, const _eUnion& value, bool active)
    : type(t), values(OptionValueMap::single(0, Entry(new OptionItemData(value, active)))) {}

OptionItem::OptionItem(OptionType::_eEnum t, const _eUnion& value, int n, bool active) : type(t) {
    _eSeq<EntryPair> pairs;
    // Every configuration gets a record of its own here, unlike spreadFirst, which lets them share
    // one.
    for (int i = 0; i < n; ++i) pairs.append(EntryPair(i, Entry(new OptionItemData(value, active))));
    values = OptionValueMap(pairs.rootHandle());
}

OptionItem::OptionItem(OptionType::_eEnum t, const _eSeq<_eUnion>& perConfig) : type(t) {
    _eSeq<EntryPair> pairs;
    const int n = perConfig.size();
    // The position in the list becomes the configuration number, so perConfig must be ordered by
    // configuration.
    for (int i = 0; i < n; ++i) pairs.append(EntryPair(i, Entry(new OptionItemData(perConfig.at(i), true))));
    values = OptionValueMap(pairs.rootHandle());
}

bool OptionItem::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(OptionItem)) return false;
    return equal(*this, static_cast<const OptionItem&>(*other));
}

// Compares by configuration number. With equal sizes and distinct keys, finding each key of a in b
// is enough: {0, 1} against {0, 2} fails when key 1 is looked up.
bool OptionItem::equal(const OptionItem& a, const OptionItem& b) {
    if (&a == &b) return true;
    if (a.type != b.type) return false;
    const int n = a.values.size();
    if (n != b.values.size()) return false;
    for (int i = 0; i < n; ++i) {
        const EntryPair p = a.values.pairAt(i);
        const auto r = b.values.findKey(p.first);
        // findKey gives a half-open range of positions; equal ends mean that the key is absent.
        if (r.first == r.second) return false;
        const Entry other = b.values.pairAt(r.first).second;
        // Passes a shared record and also two null ones, so a null met on the next line is
        // one-sided and makes the items differ.
        if (p.second.get() == other.get()) continue;
        if (!p.second || !other || !OptionItemData::equal(*p.second, *other)) return false;
    }
    return true;
}

_eSeq<wchar_t> OptionItem::toString() const {
    _eSeq<wchar_t> text = lit(L"(type '");
    text.appendSeq(_eEnumMemberText(_eEnumId::OptionType, static_cast<int>(type)));
    text.appendSeq(lit(L"')\n{\n"));
    const int n = values.size();
    for (int i = 0; i < n; ++i) {
        const EntryPair p = values.pairAt(i);
        text.appendSeq(lit(L"\tValue in configuration "));
        text.appendSeq(_eIntToString(p.first));
        text.appendSeq(lit(L" = "));
        text.appendSeq(p.second ? p.second->toString() : lit(L"(null)"));
        text.append(L'\n');
    }
    text.append(L'}');
    return text;
}

_eTypeInfoHndl OptionItem::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(optionItemModuleRecord(), 1); });
}

const _eClassDescriptor* OptionItem::classDescriptor() {
    return _eDescriptorOf<OptionItem>(&OptionItem::staticTypeInfo, &storableDescriptor);
}

// ---- OptionItem: storage ------------------------------------------------------------

void OptionItem::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void OptionItem::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    writeOptionType(stream, type);
    const int n = values.size();
    // The count goes ahead of the pairs because load uses it to know how many to read.
    stream.writeCollectionCount(n);
    for (int i = 0; i < n; ++i) {
        const EntryPair p = values.pairAt(i);
        stream.writeInt(p.first);
        storeHandle(stream, p.second.get());
    }
}

void OptionItem::load(_eFillStream& stream) {
    _eLockGuard self(this);
    _eLockGuard guard(&stream);
    type = readOptionType(stream);
    int n = stream.readCollectionHeader();
    // Reading adds to the pairs the item already has. If it holds 0 and 1, last starts at 1 and
    // the first key read must be 2 or more; for an empty item last is -1, so 0 is accepted.
    _eSeq<EntryPair> pairs = values.asSeq();
    int last = pairs.size() == 0 ? -1 : pairs.last().first;
    // A count of zero or less reads no pairs.
    while (n-- > 0) {
        const int key = stream.readInt();
        Entry entry;
        loadExact(stream, entry);
        // Configurations are 0, 1, ... in ascending order, each with a record.
        if (key < 0 || key <= last) raiseCorruptProject(stream, L"option configurations out of order");
        if (!entry) raiseCorruptProject(stream, L"option configuration without a value record");
        pairs.append(EntryPair(key, entry));
        // Keys 0, 0 fail the order test, but a gap such as 0, 2 passes here.
        // ProjectData::checkLoaded rejects gaps later, when the number of configurations is known.
        last = key;
    }
    // Replaced in one step after the loop, so values never holds a half-read list.
    values = OptionValueMap(pairs.rootHandle());
}

// ---- OptionItem: one configuration ----------------------------------------------------

int OptionItem::positionOf(int config) const {
    // Turns a configuration number into a position for pairAt. The two can differ: with keys 0 and
    // 2, configuration 2 is at position 1.
    const auto r = values.findKey(config);
    if (r.first == r.second) noChoice(__LINE__);
    return r.first;
}

// Throws for an unknown configuration or a null record, but a record without a value is valid and
// yields a null result, which the caller must expect.
_eUnion OptionItem::valueIn(int config) const {
    const Entry e = values.pairAt(positionOf(config)).second;
    if (!e) noChoice(__LINE__);
    return e->value;
}

bool OptionItem::isActiveIn(int config) const {
    const Entry e = values.pairAt(positionOf(config)).second;
    if (!e) noChoice(__LINE__);
    return e->active;
}

// Inactive wins over any type match. An active item of type All applies to every t; an unknown
// configuration throws through isActiveIn instead of giving false.
bool OptionItem::appliesIn(int config, OptionType::_eEnum t) const {
    if (!isActiveIn(config)) return false;
    return type == t || type == OptionType::All;
}

_eSeq<wchar_t> OptionItem::argumentValue(OptionId::_eEnum option, bool classInvariantFlag, int config) const {
    const _eUnion value = valueIn(config);
    // An argument needs a text, so a missing value is an error here although valueIn accepts it.
    if (!value) noChoice(__LINE__);
    return argumentText(option, classInvariantFlag, unboxText(value.get()));
}

_eSeq<wchar_t> OptionItem::argumentText(OptionId::_eEnum option, bool classInvariantFlag,
                                        const _eSeq<wchar_t>& stored) {
    // Just the exact text "0" of this one option is turned into "1", and only with the flag set;
    // "00", an empty text or any other option comes back as stored. The size test comes first so
    // that at(0) is not reached for an empty text.
    if (option == OptionId::SetGenClassInvarChks && classInvariantFlag && stored.size() == 1 && stored.at(0) == L'0')
        return _eSeq<wchar_t>::single(L'1');
    return stored;
}

// Copy on write: gives a record that no other holder shares, so that writing to it does not alter
// other configurations or items that were given the same handle.
OptionItemData& OptionItem::uniqueEntry(int config) {
    // Called for its throw alone: an unknown configuration must fail before valueRef is asked for
    // its slot.
    positionOf(config);
    _eCountedSlot* slot = values.valueRef(config);
    if (slot->ref == nullptr) noChoice(__LINE__);
    // With a count of 2, the clone goes into this slot with count 1 and the old record drops to 1,
    // staying with its other holder.
    if (slot->ref->count() > 1) {
        _eAnyBase* fresh = slot->ref->clone();
        // The slot is a plain pointer whose assignment counts nothing, so the clone's single
        // holder is entered by hand.
        fresh->setCount(1);
        slot->ref->dropRef();
        slot->ref = fresh;
    }
    return static_cast<OptionItemData&>(*slot->ref);
}

// Write through the reference before the configuration or item is copied again: sharing is checked
// when the reference is taken, not when it is written.
bool& OptionItem::activeRefIn(int config) { return uniqueEntry(config).active; }

_eUnion& OptionItem::valueRefIn(int config) { return uniqueEntry(config).value; }

void OptionItem::setActiveIn(bool active, int config) {
    _eLockGuard self(this);
    activeRefIn(config) = active;
}

// ---- OptionItem: reshaping --------------------------------------------------------------

void OptionItem::dropConfig(int config) {
    // Higher configurations move down to close the gap: dropping 1 from 0, 1, 2 keeps 0, skips 1
    // and renumbers 2 as 1. The records themselves are passed on unchanged.
    _eLockGuard self(this);
    _eSeq<EntryPair> pairs;
    const int n = values.size();
    for (int i = 0; i < n; ++i) {
        const EntryPair p = values.pairAt(i);
        if (p.first == config) continue;
        pairs.append(p.first > config ? EntryPair(p.first - 1, p.second) : p);
    }
    values = OptionValueMap(pairs.rootHandle());
}

void OptionItem::copyConfig(int source, int target) {
    _eLockGuard self(this);
    // An unknown source throws here, before the map is touched.
    const Entry e = values.pairAt(positionOf(source)).second;
    // Source and target now share one record; a later edit of either separates them in
    // uniqueEntry.
    values.put(target, e);
}

template <class Convert>
void OptionItem::convertValues(Convert convert) {
    _eLockGuard self(this);
    const int n = values.size();
    for (int i = 0; i < n; ++i) {
        const EntryPair p = values.pairAt(i);
        // Configurations without a record or a value have no text to convert and stay as they are.
        if (!p.second || !p.second->value) continue;
        const _eSeq<wchar_t> converted = convert(unboxText(p.second->value.get()));
        // Writing through uniqueEntry replaces the text in this item alone. Keys do not change, so
        // the positions used by the loop stay valid.
        uniqueEntry(p.first).value = boxText(converted);
    }
}

void OptionItem::convertPaths(const _eSeq<wchar_t>& projectFolder, bool makeAbsolute, Environment& environment) {
    // The whole text is taken as one path; use convertPathLists for a text with several.
    convertValues([&](const _eSeq<wchar_t>& text) {
        return convertProjectPath(text, projectFolder, makeAbsolute, environment);
    });
}

void OptionItem::convertPathLists(const _eSeq<wchar_t>& projectFolder, wchar_t separator, bool makeAbsolute,
                                  Environment& environment) {
    convertValues([&](const _eSeq<wchar_t>& text) {
        // Each piece is converted by itself and the results are joined with the same separator, so
        // with ';' the text "a;b" remains a list of two.
        const _eSeq<_eSeq<wchar_t>> pieces = text.split(separator);
        _eSeq<_eSeq<wchar_t>> converted;
        const int n = pieces.size();
        for (int i = 0; i < n; ++i)
            converted.append(convertProjectPath(pieces.at(i), projectFolder, makeAbsolute, environment));
        return converted.join(_eSeq<wchar_t>::single(separator));
    });
}

// ---- OptionItem: new items ----------------------------------------------------------------

_eHndl<OptionItem> OptionItem::configView(int config) const {
    // The chosen record appears as configuration 0 of a new item, the place where withConfigFrom
    // looks for it. It is shared, but edits made through the view clone it first.
    const Entry e = values.pairAt(positionOf(config)).second;
    return _eHndl<OptionItem>(new OptionItem(type, OptionValueMap::single(0, e)));
}

// The counterpart of configView: a copy of this item with configuration config taken from the
// view's configuration 0. The type also comes from the view and so applies to the other
// configurations of the result too.
_eHndl<OptionItem> OptionItem::withConfigFrom(const OptionItem& view, int config) const {
    // Refuses an unknown configuration, which put below would otherwise be asked to add.
    positionOf(config);
    const Entry e = view.values.pairAt(view.positionOf(0)).second;
    _eHndl<OptionItem> result(new OptionItem(view.type, values));
    result->values.put(config, e);
    return result;
}

// Gives configurations 0 to n-1 the record at the first position, all sharing it until one is
// edited; an item without configurations throws.
_eHndl<OptionItem> OptionItem::spreadFirst(int n) const {
    if (values.size() == 0) noChoice(__LINE__);
    const Entry first = values.pairAt(0).second;
    _eSeq<EntryPair> pairs;
    for (int i = 0; i < n; ++i) pairs.append(EntryPair(i, first));
    return _eHndl<OptionItem>(new OptionItem(type, OptionValueMap(pairs.rootHandle())));
}

// ---- option maps -------------------------------------------------------------------------

_eHndl<OptionItem> optionAt(const OptionMap& map, OptionId::_eEnum option) {
    const auto r = map.findKey(option);
    // Asking for an option the map lacks throws, so callers unsure of it must test containsKey
    // first.
    if (r.first == r.second) noChoice(__LINE__);
    return map.pairAt(r.first).second;
}

void putOption(OptionMap& map, OptionId::_eEnum option, const _eHndl<OptionItem>& item) { map.put(option, item); }

void raiseCorruptProject(_eFillStream& stream, const wchar_t* what) { stream.raise(exOutOfRange, what); }

void loadOptionMap(_eFillStream& stream, OptionMap& map) {
    using Pair = OptionMap::Pair;
    _eLockGuard guard(&stream);
    int n = stream.readCollectionHeader();
    // Like OptionItem::load, this adds to what the map already holds; pass an empty map to get
    // just the stream's content.
    _eSeq<Pair> pairs = map.asSeq();
    int last = pairs.size() == 0 ? -1 : static_cast<int>(pairs.last().first);
    while (n-- > 0) {
        const OptionId::_eEnum key = readOptionId(stream);
        _eHndl<OptionItem> item;
        loadExact(stream, item);
        // A key may repeat (older projects hold SetJavaPkgName twice) but
        // never descend.
        if (static_cast<int>(key) < last) raiseCorruptProject(stream, L"options out of order");
        if (!item) raiseCorruptProject(stream, L"option without an item");
        pairs.append(Pair(key, item));
        // Keys 3, 3, 5 are accepted, while 5, 3 raises at the second pair.
        last = key;
    }
    // Built from the list of pairs as read, so a repeated key keeps both its pairs;
    // ProjectData::normalise reduces SetJavaPkgName to one.
    map = OptionMap(pairs.rootHandle());
}

// Compares pair by pair in position, not by lookup, so a repeated key is matched with its own
// counterpart and not twice with the same pair.
bool sameOptionMaps(const OptionMap& a, const OptionMap& b) {
    const int n = a.size();
    if (n != b.size()) return false;
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = a.pairAt(i);
        const OptionMap::Pair q = b.pairAt(i);
        if (p.first != q.first) return false;
        if (p.second.get() == q.second.get()) continue;
        if (!p.second || !q.second || !OptionItem::equal(*p.second, *q.second)) return false;
    }
    return true;
}

void storeOptionMap(_eStoreStream& stream, const OptionMap& map) {
    _eLockGuard guard(&stream);
    const int n = map.size();
    // Count, then key and item for each pair, as loadOptionMap reads them; repeated keys are
    // written out again.
    stream.writeCollectionCount(n);
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = map.pairAt(i);
        writeOptionId(stream, p.first);
        storeHandle(stream, p.second.get());
    }
}

}  // namespace qzrt

namespace qzrt {

// Source describes a single configuration, held as number 0 in its items. With n = 3 and config =
// 1, an item a, b, c that meets x becomes a, x, c; an option found just in source becomes x, x, x;
// one found just in target stays as it is. Items present in both maps must not be null.
void mergeOptionMap(OptionMap& target, const OptionMap& source, int config, int n) {
    OptionMap merged;
    const int m = target.size();
    for (int i = 0; i < m; ++i) {
        const OptionMap::Pair p = target.pairAt(i);
        const auto r = source.findKey(p.first);
        if (r.first == r.second) {
            merged.put(p.first, p.second);
            continue;
        }
        const _eHndl<OptionItem> fresh = source.pairAt(r.first).second;
        merged.put(p.first, p.second->withConfigFrom(*fresh, config));
    }
    const int k = source.size();
    for (int i = 0; i < k; ++i) {
        const OptionMap::Pair p = source.pairAt(i);
        // Target is still unchanged here, so this picks exactly the options that the first loop
        // did not handle.
        if (!target.containsKey(p.first)) merged.put(p.first, p.second->spreadFirst(n));
    }
    // Assigned last, so a throw from withConfigFrom or spreadFirst leaves target as it was.
    target = merged;
}

}  // namespace qzrt
