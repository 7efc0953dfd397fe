// The semantic actions of the XML grammar: what each reduction leaves as the
// value of its left-hand side.
//
// An action builds a node from the reduction's location and the right-hand
// values, extends in place the node its first symbol carries (names, texts,
// values, lists and content grow by one character or item per reduction),
// passes the second value up (action 37), or does nothing: the first value,
// or an empty rule's placeholder, stays.  Extending actions hold no copy of
// the first value, so making it unique never clones it.
#include <type_traits>
#include <typeinfo>

#include "cpp/Except.hpp"
#include "xml/XMLParser.hpp"

namespace qzrt {

namespace {

// The value as the class the grammar guarantees for it.  A final class and
// the token and reference bases are recognised by their exact classes.
template <class T>
T* exactly(StackValue* value) {
    if constexpr (std::is_final_v<T>) {
        return value != nullptr && typeid(*value) == typeid(T) ? static_cast<T*>(value) : nullptr;
    } else if constexpr (std::is_same_v<T, Terminal>) {
        if (value == nullptr) return nullptr;
        const std::type_info& t = typeid(*value);
        return t == typeid(SimpleTerminal) || t == typeid(ComplexTerminal) ? static_cast<T*>(value) : nullptr;
    } else if constexpr (std::is_same_v<T, XMLReference>) {
        if (value == nullptr) return nullptr;
        const std::type_info& t = typeid(*value);
        return t == typeid(XMLCharReference) || t == typeid(XMLEntityReference) ? static_cast<T*>(value) : nullptr;
    } else {
        // Content and elements come from the builder, of a class or two: a
        // value of the exact class last found to be a T is one.
        static const std::type_info* lastFound = nullptr;
        if (value == nullptr) return nullptr;
        const std::type_info* exact = &typeid(*value);
        if (exact == lastFound) return static_cast<T*>(value);
        T* found = dynamic_cast<T*>(value);
        if (found != nullptr) lastFound = exact;
        return found;
    }
}

template <class T>
T& as(StackValue* value) {
    T* typed = exactly<T>(value);
    if (typed == nullptr) throw _xCannotHappen(L"semantic_actions", __LINE__, L"unexpected value on the parse stack");
    return *typed;
}

template <class T>
_eHndl<T> handle(StackValue* value) {
    return _eHndl<T>(&as<T>(value));
}

}  // namespace

// A reference to a character XML does not allow (a control other than tab,
// line feed and carriage return, a surrogate, U+FFFE, U+FFFF, or beyond
// U+10FFFF) makes the document not well formed: an unexpectedToken error at
// the reference, which names it as written ("&#27;", "&#x1b;",
// "&#99999999999;"; a run of more digits than a message shows is cut, and
// "..." says so).  Its text stands in as U+FFFD.
void XMLParser::refuseCharReference(const XMLCharReference& reference, const XMLNumber& number, bool hex) {
    _eSeq<wchar_t> written = _eLiteral(hex ? L"&#x" : L"&#");
    if (number.written.size() > XMLNumber::writtenLimit) {
        written.appendSeq(number.written.take(XMLNumber::writtenLimit));
        written.appendSeq(_eLiteral(L"..."));
    } else {
        written.appendSeq(number.written);
    }
    written.append(L';');
    errors.insert(_eHndl<XMLError>(
        new XMLError(reference.location, XMLErrorType::unexpectedToken, _eSeq<_eSeq<wchar_t>>::single(written))));
}

StackValue* XMLParser::extend() {
    _eHndl<StackValue>& value = lhs();
    value.makeUnique();
    return value.get();
}

void XMLParser::semanticAction(std::int32_t n) {
    if (static_cast<std::uint32_t>(n) > static_cast<std::uint32_t>(lastAction))
        throw _xNoChoice(L"semantic_actions", 10299);
    _eLockGuard guard(this);
    const _eHndl<Location>& L = location;
    switch (n) {
        case 2:
            lhs() = builder->makeDocument(L, handle<XMLContentItem>(rhs(2)));
            break;
        case 3:
            lhs() = builder->makeDocument(L, handle<XMLContentItem>(rhs(3)));
            break;
        case 8:
        case 9:
            lhs() = _eHndl<StackValue>(new XMLString(as<Terminal>(rhs(1))));
            break;
        case 10:
        case 32:
            as<XMLString>(extend()).addChar(as<Terminal>(rhs(2)));
            break;
        case 11:
            lhs() = _eHndl<StackValue>(new XMLEntityValue(L));
            break;
        case 12:
            as<XMLEntityValue>(extend()).addChar(as<Terminal>(rhs(2)));
            break;
        case 13:
            as<XMLEntityValue>(extend()).addPEReference(handle<XMLPEReference>(rhs(2)));
            break;
        case 14:
            as<XMLEntityValue>(extend()).addReference(handle<XMLReference>(rhs(2)));
            break;
        case 15:
            lhs() = _eHndl<StackValue>(new XMLAttributeValue(L));
            break;
        case 16:
            as<XMLAttributeValue>(extend()).addChar(as<Terminal>(rhs(2)));
            break;
        case 17:
            as<XMLAttributeValue>(extend()).addReference(handle<XMLReference>(rhs(2)));
            break;
        case 20:
            lhs() = _eHndl<StackValue>(new XMLCharData(as<Terminal>(rhs(1))));
            break;
        case 21:
            as<XMLCharData>(extend()).addChar(as<Terminal>(rhs(2)));
            break;
        case 22:
        case 35:
            lhs() = _eHndl<StackValue>(new XMLCharData(L));
            break;
        case 27:
        case 29:
            lhs() = _eHndl<StackValue>(new XMLString(as<Terminal>(rhs(1)), as<Terminal>(rhs(2))));
            break;
        case 28:
            lhs() = _eHndl<StackValue>(new XMLString(as<Terminal>(rhs(1)), as<Terminal>(rhs(2)),
                                                     as<Terminal>(rhs(3)), as<Terminal>(rhs(4))));
            break;
        case 30:
        case 31:
            lhs() = _eHndl<StackValue>(
                new XMLString(as<Terminal>(rhs(1)), as<Terminal>(rhs(2)), as<Terminal>(rhs(3))));
            break;
        case 33:
            lhs() = _eHndl<StackValue>(new XMLCDSect(L, as<XMLCharData>(rhs(2))));
            break;
        case 37: {
            const _eHndl<StackValue> inner = stack.peek(1).value;
            lhs() = inner;
            break;
        }
        case 43:
            lhs() = builder->elementFromEmptyTag(handle<XMLEmptyElemTag>(rhs(1)));
            break;
        case 44:
            lhs() = builder->makeElement(handle<XMLSTag>(rhs(1)), handle<NonTerminal>(rhs(2)),
                                         handle<XMLETag>(rhs(3)));
            break;
        case 45:
        case 46: {
            _eHndl<XMLSTag> tag(new XMLSTag(L, as<XMLString>(rhs(2)), handle<XMLAttributeList>(rhs(3))));
            tag->name = sharedName(tag->name);
            lhs() = tag;
            break;
        }
        case 47:
            lhs() = _eHndl<StackValue>(new XMLAttributeList(L));
            break;
        case 48:
            as<XMLAttributeList>(extend()).addAttribute(as<XMLAttribute>(rhs(3)));
            break;
        case 49: {
            _eHndl<XMLAttribute> attribute(new XMLAttribute(as<XMLString>(rhs(1)), handle<XMLAttributeValue>(rhs(3))));
            attribute->name = sharedName(attribute->name);
            lhs() = attribute;
            break;
        }
        case 50: {
            _eHndl<XMLETag> tag(new XMLETag(L, as<XMLString>(rhs(3))));
            tag->name = sharedName(tag->name);
            lhs() = tag;
            break;
        }
        case 51:
            lhs() = builder->makeContent(L);
            break;
        case 52:
        case 53:
        case 54:
        case 55:
            builder->appendItem(as<NonTerminal>(extend()), handle<XMLContentItem>(rhs(2)));
            break;
        case 56:
        case 57: {
            _eHndl<XMLEmptyElemTag> tag(
                new XMLEmptyElemTag(L, as<XMLString>(rhs(2)), handle<XMLAttributeList>(rhs(3))));
            tag->name = sharedName(tag->name);
            lhs() = tag;
            break;
        }
        case 75:
        case 76: {
            const XMLNumber& number = as<XMLNumber>(rhs(n == 75 ? 3 : 4));
            _eHndl<XMLCharReference> reference(new XMLCharReference(L, number));
            if (!XMLCharReference::isXmlChar(reference->value)) refuseCharReference(*reference, number, n == 76);
            lhs() = reference;
            break;
        }
        case 77:
            lhs() = _eHndl<StackValue>(new XMLNumber(as<Terminal>(rhs(1))));
            break;
        case 78:
            as<XMLNumber>(extend()).addDigit(as<Terminal>(rhs(2)), false);
            break;
        case 79:
            as<XMLNumber>(extend()).addDigit(as<Terminal>(rhs(2)), true);
            break;
        case 80:
            lhs() = _eHndl<StackValue>(new XMLEntityReference(L, as<XMLString>(rhs(2))));
            break;
        case 81:
            lhs() = _eHndl<StackValue>(new XMLPEReference(L, as<XMLString>(rhs(2))));
            break;
        default:
            // The other numbers leave the first value (or the placeholder).
            break;
    }
}

// In step with the switch above.
XMLParser::ActionEffect XMLParser::effectOf(std::int32_t n) {
    switch (n) {
        case 10:
        case 32:
            return ActionEffect::appendsName;
        case 16:
            return ActionEffect::appendsValue;
        case 21:
            return ActionEffect::appendsText;
        case 37:
            return ActionEffect::passesSecond;
        case 2: case 3: case 8: case 9: case 11: case 12: case 13: case 14: case 15: case 17: case 20: case 22:
        case 27: case 28: case 29: case 30: case 31: case 33: case 35: case 43: case 44: case 45: case 46: case 47:
        case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 75: case 76:
        case 77: case 78: case 79: case 80: case 81:
            return ActionEffect::builds;
        default:
            return n >= 0 && n <= lastAction ? ActionEffect::keepsFirst : ActionEffect::builds;
    }
}

// In step with the switch above: the actions that use L.
bool XMLParser::readsLocation(std::int32_t n) {
    switch (n) {
        case 2: case 3: case 11: case 15: case 22: case 33: case 35: case 45: case 46: case 47: case 50: case 51:
        case 56: case 57: case 75: case 76: case 80: case 81:
            return true;
        default:
            return false;
    }
}

// What actions 10 and 32, 16 and 21 do for one token each, for n
// characters, to the top entry's value.
void XMLParser::appendAlike(Alike how, const wchar_t* chars, int n) {
    _eHndl<StackValue>& value = stack.entryAt(-1).value;
    value.makeUnique();
    switch (how) {
        case addsToName:
            as<XMLString>(value.get()).addChars(chars, n);
            break;
        case addsToValue:
            as<XMLAttributeValue>(value.get()).addChars(chars, n);
            break;
        case addsToText:
            as<XMLCharData>(value.get()).addChars(chars, n);
            break;
        default:
            break;
    }
}

}  // namespace qzrt
