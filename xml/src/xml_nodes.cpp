// The nodes of a parsed XML document.
#include "xml/XMLNodes.hpp"

#include "cpp/Module.hpp"

namespace qzrt {

namespace {

// Holds the pieces of a parsed document: names, numbers, character data, references, attribute
// values and tags. Nodes start from one or more terminals or from other nodes and grow through the
// add methods, which take the node's lock for each change. Values are sequences of parts, one per
// character or reference, and the parts of the first 256 characters are shared by all values.
// text() turns references into characters, asking a ReferenceContext where the name is not
// predefined. Equality runs from equals(), which demands the exact same class, to a typed
// comparison of the fields.
_eModuleRecord xmlTreeRecord;

// One past the largest code point: numbers stop growing there.
constexpr std::uint32_t beyondCodePoints = 0x110000u;

// Comparing typeId instead of using a dynamic cast makes a derived object unequal to its base, so
// equality stays symmetric. It is also what makes the static_cast valid.
template <class C>
const C* sameClass(const C* self, const _eAnyBase* other) {
    return other != nullptr && other->typeId() == self->typeId() ? static_cast<const C*>(other) : nullptr;
}

// Equality of one class: identity, or the exact class and `same` fields.
template <class C, class Same>
bool equalsAs(const C* self, const _eAnyBase* other, Same same) {
    if (other == self) return true;
    const C* that = sameClass(self, other);
    return that != nullptr && same(*that);
}

wchar_t charOf(const Terminal& t) { return static_cast<wchar_t>(t.character()); }

template <class H>
bool sameOrEqual(const H& a, const H& b) {
    // Two null handles are equal here, and one null handle is unequal on the next line, so the
    // comparison by value below sees two objects.
    if (a.get() == b.get()) return true;
    if (!a || !b) return false;
    return *a == *b;
}

// The part of an attribute or entity value that stands for one character.
// The parts of the Latin-1 characters are made once and shared by every
// value (a part is never changed), which keeps a value to one reference per
// character; a shared part is replaced by a fresh one long before its count
// could reach the lock bit.  The part of another character is made afresh.
// The shared part is returned uncounted: the table holds it.
struct SharedCharParts {
    _eFrom<XMLEntityValueElement> part[256];
    SharedCharParts() {
        for (int c = 0; c < 256; ++c) part[c] = _eFrom<XMLEntityValueElement>(new XMLCharValue(static_cast<wchar_t>(c)));
    }
    XMLEntityValueElement* of(wchar_t code) {
        // The caller must have checked that code is below 256. The reference is to the table's own
        // slot, so a replacement is seen by later calls.
        _eFrom<XMLEntityValueElement>& p = part[code];
        // At 2^30 references the slot gets a new part; the old one lives on in the values that
        // hold it. Two equal characters can therefore be different objects, and equalParts must
        // not rely on identity alone.
        if (p->count() >= (1 << 30)) p = _eFrom<XMLEntityValueElement>(new XMLCharValue(code));
        return p.get();
    }
};

SharedCharParts& sharedCharParts() {
    static SharedCharParts table;
    return table;
}

XMLEntityValueElement* sharedCharPart(wchar_t code) { return sharedCharParts().of(code); }

_eFrom<XMLEntityValueElement> charPart(wchar_t code) {
    // The cast to unsigned sends a negative wchar_t, possible where the type is signed, to the
    // fresh part and keeps it from being used as an index.
    if (static_cast<std::uint32_t>(code) >= 256u) return _eFrom<XMLEntityValueElement>(new XMLCharValue(code));
    // The result is counted at once, so it stays valid even if the table later replaces its part.
    return _eFrom<XMLEntityValueElement>(sharedCharPart(code));
}

// Below this many characters a run is appended one by one, in place.
constexpr int shortRun = 8;

// Appends n characters at once: a text that then fits one leaf becomes that
// leaf, made of its characters and the new ones; a longer one is joined with
// a text built from the new ones.  A few are appended in place.
void appendRun(_eSeq<wchar_t>& text, const wchar_t* chars, int n) {
    if (n <= 0) return;
    const int have = text.size();
    // With 10 characters held, 5 new ones are appended singly; with none held, even 3 are built as
    // one text by the next case.
    if (have > 0 && n < shortRun) {
        for (int i = 0; i < n; ++i) text.append(chars[i]);
    } else if (have == 0) {
        text = _eSeq<wchar_t>(n, chars);
    } else if (have + n <= _eLeafLimit) {
        // have + n was checked against the limit, so both loops stay inside this array.
        wchar_t all[_eLeafLimit];
        for (int i = 0; i < have; ++i) all[i] = text.at(i);
        for (int i = 0; i < n; ++i) all[have + i] = chars[i];
        text = _eSeq<wchar_t>(have + n, all);
    } else {
        text.appendSeq(_eSeq<wchar_t>(n, chars));
    }
}

// Appends the parts of n characters at once, the same way: a few in place,
// else a leaf of the parts held and the new ones while they fit one, else
// leaves of new parts joined on.
void appendCharParts(ValueParts& parts, const wchar_t* chars, int n) {
    // An empty sequence goes on to the leaf code even for a short run, as there is nothing yet to
    // append to.
    if (n < shortRun && parts.size() > 0) {
        for (int i = 0; i < n; ++i) parts.append(charPart(chars[i]));
        return;
    }
    using Leaf = _eLeafNode<_eFrom<XMLEntityValueElement>>;
    // The leaf made takes its own reference to each part; a fresh part is
    // held here until it has.
    _eCountedSlot slots[_eLeafLimit];
    // Were _eLeafLimit 32, then 5 parts held and 10 new ones would make a single leaf of 15. With
    // 20 held and 50 new, the held ones stay as they are and leaves of 32 and 18 are joined on.
    for (int done = 0; done < n;) {
        // The size is read again in each round, because a joined leaf has made the sequence
        // longer.
        const int have = parts.size();
        // The held parts are copied into the new leaf only if they and everything still to come
        // fit one leaf; otherwise first is 0 and the leaf has new parts alone.
        const int first = have + n - done <= _eLeafLimit ? have : 0;
        for (int i = 0; i < first; ++i) slots[i] = _eStoredAt(parts.rootNode(), i);
        const int k = n - done < _eLeafLimit - first ? n - done : _eLeafLimit - first;
        // A run of Latin-1 characters needs no owners of its own, since the shared table holds
        // those parts; this saves filling an array of counted handles.
        bool latin = true;
        for (int i = 0; i < k; ++i) latin = latin && static_cast<std::uint32_t>(chars[done + i]) < 256u;
        ValueParts leaf;
        if (latin) {
            SharedCharParts& shared = sharedCharParts();
            for (int i = 0; i < k; ++i) slots[first + i].ref = shared.of(chars[done + i]);
            leaf = ValueParts(ValueParts::Root(Leaf::ofRun(static_cast<std::uint32_t>(first + k), slots)));
        } else {
            // Must outlive the call of ofRun: the slots hold plain pointers, and a fresh part
            // would be freed before the leaf took its reference.
            _eFrom<XMLEntityValueElement> fresh[_eLeafLimit];
            for (int i = 0; i < k; ++i) {
                fresh[i] = charPart(chars[done + i]);
                slots[first + i].ref = fresh[i].get();
            }
            leaf = ValueParts(ValueParts::Root(Leaf::ofRun(static_cast<std::uint32_t>(first + k), slots)));
        }
        // With first > 0 the leaf already contains the held parts, so it replaces the sequence;
        // appending it would double them.
        if (first > 0 || have == 0)
            parts = leaf;
        else
            parts.appendSeq(leaf);
        done += k;
    }
}

// The closing text is the same for both kinds of reference, and the opening brings the first
// quote: for the name chap, entityReferenceText gives [[EntityRef'chap']].
_eSeq<wchar_t> marker(const wchar_t* opening, const _eSeq<wchar_t>& name) {
    _eSeq<wchar_t> text = _eLiteral(opening);
    text.appendSeq(name);
    text.appendSeq(_eLiteral(L"']]"));
    return text;
}

}  // namespace

// The registration is a function static, so it happens once, during the first call, and the type
// names are entered together.
_eModuleRecord* xmlTreeModuleRecord() {
    static const _eModuleRegistration registration(
        xmlTreeRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"XMLEntityValueElement"), _eTypeEntry(L"XMLCharValue"),
                       _eTypeEntry(L"XMLReferenceValue"), _eTypeEntry(L"XMLPEReferenceValue"),
                       _eTypeEntry(L"XMLContentItem"), _eTypeEntry(L"XMLString"), _eTypeEntry(L"XMLNumber"),
                       _eTypeEntry(L"XMLPEReference"), _eTypeEntry(L"XMLEmptyElemTag"), _eTypeEntry(L"XMLSTag"),
                       _eTypeEntry(L"XMLETag"), _eTypeEntry(L"XMLAttribute"), _eTypeEntry(L"XMLAttributeList"),
                       _eTypeEntry(L"XMLEntityValue"), _eTypeEntry(L"XMLReference"),
                       _eTypeEntry(L"XMLEntityReference"), _eTypeEntry(L"XMLCharReference"),
                       _eTypeEntry(L"XMLAttributeValue"), _eTypeEntry(L"XMLCharData"), _eTypeEntry(L"XMLCDSect")}),
        _eInstantiationTable());
    return &xmlTreeRecord;
}

// ---- the reference context -------------------------------------------------------

_eSeq<wchar_t> ReferenceContext::entityReferenceText(const _eSeq<wchar_t>& name) const {
    return marker(L"[[EntityRef'", name);
}

_eSeq<wchar_t> ReferenceContext::peReferenceText(const _eSeq<wchar_t>& name) const {
    return marker(L"[[PERef'", name);
}

// ---- names, numbers, parameter-entity references -----------------------------------

XMLString::XMLString(const Terminal& t1) : NonTerminal(t1.location), text(_eSeq<wchar_t>::single(charOf(t1))) {}

// Each longer constructor builds on the one before, so the location remains that of the first
// terminal and the characters keep their order.
XMLString::XMLString(const Terminal& t1, const Terminal& t2) : XMLString(t1) { text.append(charOf(t2)); }

XMLString::XMLString(const Terminal& t1, const Terminal& t2, const Terminal& t3) : XMLString(t1, t2) {
    text.append(charOf(t3));
}

XMLString::XMLString(const Terminal& t1, const Terminal& t2, const Terminal& t3, const Terminal& t4)
    : XMLString(t1, t2, t3) {
    text.append(charOf(t4));
}

void XMLString::addChar(const Terminal& t) {
    _eLockGuard guard(this);
    text.append(charOf(t));
}

// Takes the lock once for the whole run, so no other holder of the lock sees half of it, and
// leaves the way of appending to appendRun.
void XMLString::addChars(const wchar_t* chars, int n) {
    _eLockGuard guard(this);
    appendRun(text, chars, n);
}

// Callers pass an object of this class; the check of the exact class is made in equals(), which
// ends here.
bool XMLString::equalFields(const XMLString& other) const {
    return this == &other || (NonTerminal::equalFields(other) && text == other.text);
}

bool XMLString::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLString& o) { return equalFields(o); });
}

XMLNumber::XMLNumber(const Terminal& digit)
    : NonTerminal(digit.location),
      value(digitValue(digit.character())),
      written(_eSeq<wchar_t>::single(static_cast<wchar_t>(digit.character()))) {}

// Serves decimal and hexadecimal digits alike: 'a' is 97 - 87 = 10, 'f' is 102 - 87 = 15 and 'A'
// is 65 - 55 = 10. It does not check its input, so the caller must pass a digit.
int XMLNumber::digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 87;
    return c - 55;
}

// The caller says with each digit which base applies; the constructor needs no base, as a single
// digit has the same value in both.
void XMLNumber::addDigit(const Terminal& digit, bool hex) {
    _eLockGuard guard(this);
    const std::uint32_t base = hex ? 16u : 10u;
    const std::uint32_t d = static_cast<std::uint32_t>(digitValue(digit.character())) & 0xFFu;
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    // v is at most 0x10FFFF when multiplied, so v * 16 plus a digit stays far below the limit of
    // 32 bits. After hexadecimal 10FFFF another 0 gives 0x10FFFF0, which the next line cuts to
    // 0x110000. However long the number, it stays there, and isXmlChar refuses that value.
    const std::uint32_t next = v >= beyondCodePoints ? beyondCodePoints : v * base + d;
    value = static_cast<std::int32_t>(next > beyondCodePoints ? beyondCodePoints : next);
    // The size is tested before the append, so up to writtenLimit + 1 characters are kept. Digits
    // past that still count for the value.
    if (written.size() <= writtenLimit) written.append(static_cast<wchar_t>(digit.character()));
}

// The written digits are left out: with equal base fields, 041 and 41 compare equal because their
// values do.
bool XMLNumber::equalFields(const XMLNumber& other) const {
    return this == &other || (NonTerminal::equalFields(other) && value == other.value);
}

bool XMLNumber::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLNumber& o) { return equalFields(o); });
}

// The name decides together with the base class's fields; equals() has already made sure of the
// class.
bool XMLPEReference::equalFields(const XMLPEReference& other) const {
    return this == &other || (NonTerminal::equalFields(other) && name == other.name);
}

bool XMLPEReference::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLPEReference& o) { return equalFields(o); });
}

// ---- content items ------------------------------------------------------------------

bool XMLContentItem::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLContentItem& o) { return *this == o; });
}

XMLCharData::XMLCharData(const Terminal& t) : XMLContentItem(t.location), text(_eSeq<wchar_t>::single(charOf(t))) {}

void XMLCharData::addChar(const Terminal& t) {
    _eLockGuard guard(this);
    text.append(charOf(t));
}

// Same way as for names: one lock for the run, and appendRun picks between single appends, a new
// leaf and a join.
void XMLCharData::addChars(const wchar_t* chars, int n) {
    _eLockGuard guard(this);
    appendRun(text, chars, n);
}

bool XMLCharData::equalFields(const XMLCharData& other) const {
    return this == &other || (XMLNode::equalFields(other) && text == other.text);
}

bool XMLCharData::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLCharData& o) { return equalFields(o); });
}

// The last two characters of the content are cut off: "abc]]" has 5 characters, so take(3) leaves
// "abc". Content shorter than two characters gives an empty text and not a negative length.
XMLCDSect::XMLCDSect(const _eHndl<Location>& location, const XMLCharData& content)
    : XMLContentItem(location), text(content.text.take(content.text.size() >= 2 ? content.text.size() - 2 : 0)) {}

bool XMLCDSect::equalFields(const XMLCDSect& other) const {
    return this == &other || (XMLNode::equalFields(other) && text == other.text);
}

bool XMLCDSect::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLCDSect& o) { return equalFields(o); });
}

// Compares just the fields of the node base, as a plain reference adds none here; the character
// and entity references below compare their value or name in their own versions.
bool XMLReference::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLReference& o) { return XMLNode::equalFields(o); });
}

// These are the characters XML 1.0 allows. Below 0x20 only tab, line feed and carriage return
// pass, and they must be tested first; negative codes fail with the rest of that range.
bool XMLCharReference::isXmlChar(std::int32_t code) {
    if (code == 0x9 || code == 0xA || code == 0xD) return true;
    if (code < 0x20) return false;
    // Surrogates are halves of a UTF-16 pair and not characters in themselves.
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code == 0xFFFE || code == 0xFFFF) return false;
    return code <= 0x10FFFF;
}

// A code that is no XML character becomes U+FFFD, the replacement character, so the result is one
// character in either case: 65 gives "A", 0 gives U+FFFD. The context plays no part.
_eSeq<wchar_t> XMLCharReference::text(const ReferenceContext&) const {
    return _eSeq<wchar_t>::single(isXmlChar(value) ? static_cast<wchar_t>(value) : static_cast<wchar_t>(0xFFFD));
}

bool XMLCharReference::equalFields(const XMLCharReference& other) const {
    return this == &other || (XMLNode::equalFields(other) && value == other.value);
}

bool XMLCharReference::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLCharReference& o) { return equalFields(o); });
}

// XML predefines these five names, so they are resolved without asking the context: lt gives "<".
// The comparison respects case, and a name such as LT goes to the context like any other.
_eSeq<wchar_t> XMLEntityReference::text(const ReferenceContext& context) const {
    static const struct {
        const wchar_t* name;
        wchar_t character;
    } predefined[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};
    for (const auto& p : predefined)
        if (name == _eLiteral(p.name)) return _eSeq<wchar_t>::single(p.character);
    return context.entityReferenceText(name);
}

bool XMLEntityReference::equalFields(const XMLEntityReference& other) const {
    return this == &other || (XMLNode::equalFields(other) && name == other.name);
}

bool XMLEntityReference::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLEntityReference& o) { return equalFields(o); });
}

// ---- value parts and values ---------------------------------------------------------

bool XMLCharValue::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLCharValue& o) { return code == o.code; });
}

bool XMLReferenceValue::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLReferenceValue& o) { return reference == o.reference; });
}

// Two parts without a reference are equal through the identity test; if just one has none, the
// result is false before anything is dereferenced.
bool XMLPEReferenceValue::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLPEReferenceValue& o) {
        if (reference.get() == o.reference.get()) return true;
        return reference && o.reference && reference->equalFields(*o.reference);
    });
}

bool equalParts(const ValueParts& a, const ValueParts& b) {
    // Sequences that share their root have the same content, which settles copies of one value
    // without a walk.
    if (a.sameRoot(b)) return true;
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const _eFrom<XMLEntityValueElement> x = a.at(i);
        const _eFrom<XMLEntityValueElement> y = b.at(i);
        // Mostly decides for the first 256 characters, whose parts are shared; other characters
        // and references need the comparison below.
        if (x.get() == y.get()) continue;
        // The order matters: null parts and different classes are ruled out before the virtual
        // equals is called on y.
        if (!x || !y || x->typeId() != y->typeId() || !y->equals(x.get())) return false;
    }
    return true;
}

// Characters and references go into the same sequence, so the parts keep the order in which they
// were added.
void XMLEntityValue::addChar(const Terminal& t) {
    _eLockGuard guard(this);
    parts.append(charPart(charOf(t)));
}

void XMLEntityValue::addPEReference(const _eHndl<XMLPEReference>& reference) {
    _eLockGuard guard(this);
    parts.append(_eFrom<XMLEntityValueElement>(new XMLPEReferenceValue(reference)));
}

void XMLEntityValue::addReference(const _eHndl<XMLReference>& reference) {
    _eLockGuard guard(this);
    parts.append(_eFrom<XMLEntityValueElement>(new XMLReferenceValue(reference)));
}

bool XMLEntityValue::operator==(const XMLEntityValue& other) const {
    return this == &other || (NonTerminal::equalFields(other) && equalParts(parts, other.parts));
}

bool XMLEntityValue::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLEntityValue& o) { return *this == o; });
}

_eSeq<wchar_t> XMLAttributeValue::text(const ReferenceContext& context) const {
    _eSeq<wchar_t> result;
    // Joins the texts of the parts in order, passing the same context to each. A part is
    // dereferenced without a test, so the sequence must not contain null.
    for (int i = 0; i < parts.size(); ++i) result.appendSeq(parts.at(i)->text(context));
    return result;
}

void XMLAttributeValue::addChar(const Terminal& t) {
    _eLockGuard guard(this);
    parts.append(charPart(charOf(t)));
}

// The lock covers the whole run, while appendCharParts may replace the sequence by a new leaf or
// join several leaves to it.
void XMLAttributeValue::addChars(const wchar_t* chars, int n) {
    _eLockGuard guard(this);
    appendCharParts(parts, chars, n);
}

void XMLAttributeValue::addReference(const _eHndl<XMLReference>& reference) {
    _eLockGuard guard(this);
    parts.append(_eFrom<XMLEntityValueElement>(new XMLReferenceValue(reference)));
}

// The virtual equals ends here after its class check; two values built separately are equal if
// their parts match one by one.
bool XMLAttributeValue::operator==(const XMLAttributeValue& other) const {
    return this == &other || (NonTerminal::equalFields(other) && equalParts(parts, other.parts));
}

bool XMLAttributeValue::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLAttributeValue& o) { return *this == o; });
}

// ---- attributes and tags -----------------------------------------------------------

bool equalAttributeMaps(const AttributeMap& a, const AttributeMap& b) {
    if (a.sameRoot(b)) return true;
    if (a.size() != b.size()) return false;
    // Going through the keys of a is enough: the sizes are equal and keys are unique, so if each
    // key of a is in b, then b has no others. Values are fetched by key, so the order of the pairs
    // does not matter.
    for (int i = 0; i < a.size(); ++i) {
        const auto pair = a.pairAt(i);
        // The test comes before b.at, so at() is called just for keys that exist.
        if (!b.containsKey(pair.first)) return false;
        if (!sameOrEqual(pair.second, b.at(pair.first))) return false;
    }
    return true;
}

// Gives back a map with the same pairs but without spare room in its leaf; the map passed in is
// not changed.
AttributeMap fittedAttributeMap(const AttributeMap& map) {
    using Leaf = _eLeafNode<AttributeMap::Pair>;
    const auto* root = map.rootNode();
    // The cast to a leaf below is valid only at level 0, so a larger map with inner nodes is
    // returned as it is.
    if (root->level() != 0) return map;
    const auto& held = static_cast<const Leaf*>(root)->items;
    // An empty map, or a leaf that is already full, has nothing to gain from a copy. A leaf with
    // room for 8 and 3 pairs goes on and is made anew from those 3.
    if (held.count == 0 || held.capacity == held.count) return map;
    return AttributeMap(AttributeMap::Root(Leaf::ofRun(static_cast<std::uint32_t>(held.count), held.items)));
}

bool XMLAttribute::operator==(const XMLAttribute& other) const {
    // The value is a handle and may be null on either side, which sameOrEqual takes care of.
    return this == &other ||
           (NonTerminal::equalFields(other) && name == other.name && sameOrEqual(value, other.value));
}

bool XMLAttribute::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLAttribute& o) { return *this == o; });
}

void XMLAttributeList::addAttribute(const XMLAttribute& attribute) {
    _eLockGuard guard(this);
    // The first value of a name wins. After a="1" and then a="2" the list holds "1" and
    // repeatedNames holds a, so the repetition can still be found later.
    if (!attributes.containsKey(attribute.name))
        attributes.put(attribute.name, attribute.value);
    else
        repeatedNames.insert(attribute.name);
}

// The repeated names count as well: a list that met a name twice differs from one that met it
// once, even though their attributes are the same.
bool XMLAttributeList::operator==(const XMLAttributeList& other) const {
    return this == &other || (NonTerminal::equalFields(other) && equalAttributeMaps(attributes, other.attributes) &&
                              repeatedNames == other.repeatedNames);
}

bool XMLAttributeList::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLAttributeList& o) { return *this == o; });
}

// The attribute list is a handle that may be null; two tags without a list are equal there, while
// a tag without one differs from a tag with an empty one.
bool XMLSTag::operator==(const XMLSTag& other) const {
    return this == &other || (NonTerminal::equalFields(other) && name == other.name &&
                              sameOrEqual(attributeList, other.attributeList));
}

bool XMLSTag::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLSTag& o) { return *this == o; });
}

// An end tag has no attributes to compare, so the name and the base fields decide.
bool XMLETag::operator==(const XMLETag& other) const {
    return this == &other || (NonTerminal::equalFields(other) && name == other.name);
}

bool XMLETag::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLETag& o) { return *this == o; });
}

// Compares the same fields as a start tag does, but the class check in equals() keeps an
// empty-element tag from being equal to a start tag of the same name.
bool XMLEmptyElemTag::operator==(const XMLEmptyElemTag& other) const {
    return this == &other || (NonTerminal::equalFields(other) && name == other.name &&
                              sameOrEqual(attributeList, other.attributeList));
}

bool XMLEmptyElemTag::equals(const _eAnyBase* other) const {
    return equalsAs(this, other, [this](const XMLEmptyElemTag& o) { return *this == o; });
}

}  // namespace qzrt
