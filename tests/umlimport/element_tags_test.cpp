// Tag-name normalisation and the element class chosen for a tag.
#include <gtest/gtest.h>

#include <string>

#include "os/OsLib.hpp"
#include "umlimport/ElementTags.hpp"

namespace {

using qzrt::runtimeString;
using qzuml::ElementClassIndex;

std::wstring str(const qzrt::_eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

TEST(ElementTags, NormaliseTagName) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"Foundation.Core.Class", L"UML:Class"},
        {L"Model_Management.Package", L"UML:Package"},
        {L"Foundation.Data_Types.Multiplicity", L"UML:Multiplicity"},
        {L"Model_Management.", L"UML:"},
        {L"Model_Management", L"Model_Management"},
        {L"UML:Class", L"UML:Class"},
        {L"uml:Class", L"uml:Class"},
        {L"foundation.core.Class", L"foundation.core.Class"},
        {L"XMI.content", L"XMI.content"},
        {L"", L""},
        // Only one prefix is replaced; the result is not examined again.
        {L"Foundation.Core.Foundation.Core.X", L"UML:Foundation.Core.X"},
    };
    // The table of a document gives the same names.  A name that changes is
    // made once: met again, in a text of its own, it gives the text made the
    // first time; a name that does not change is given back as it is.
    qzuml::TagNameTable table;
    for (const Case& c : cases) {
        EXPECT_EQ(str(qzuml::normaliseTagName(runtimeString(c.in))), c.out) << c.in;
        const auto first = table.normalised(runtimeString(c.in));
        EXPECT_EQ(str(first), c.out) << c.in;
        const auto again = runtimeString(c.in);
        const bool changes = std::wstring(c.in) != c.out;
        EXPECT_TRUE(table.normalised(again).sameRoot(changes ? first : again)) << c.in;
    }
}

TEST(ElementTags, ClassChosenForTag) {
    struct Case {
        const wchar_t* tag;
        ElementClassIndex index;
    } cases[] = {
        {L"XMI", ElementClassIndex::xmiRootElement},
        {L"XMI.content", ElementClassIndex::xmiContentElement},
        {L"Model_Management.Model", ElementClassIndex::modelManagementModelElement},
        {L"UML:Model", ElementClassIndex::modelManagementModelElement},
        {L"UML:Package", ElementClassIndex::modelManagementPackageElement},
        {L"Foundation.Core.Namespace.ownedElement", ElementClassIndex::fcNamespaceOwnedElement},
        {L"Foundation.Core.Class", ElementClassIndex::fcClassElement},
        {L"UML:Classifier.feature", ElementClassIndex::fcClassifierFeatureElement},
        {L"UML:Attribute", ElementClassIndex::fcAttributeElement},
        {L"UML:Operation", ElementClassIndex::fcOperationElement},
        {L"UML:Association", ElementClassIndex::fcAssociationElement},
        {L"UML:Generalization", ElementClassIndex::fcGeneralizationElement},
        {L"uml:Class", ElementClassIndex::unrecognisedElement},
        {L"Foundation.Data_Types.Multiplicity", ElementClassIndex::unrecognisedElement},
        {L"UML:DataType", ElementClassIndex::unrecognisedElement},
        {L"xmi", ElementClassIndex::unrecognisedElement},
    };
    for (const Case& c : cases) {
        const auto name = qzuml::normaliseTagName(runtimeString(c.tag));
        EXPECT_EQ(qzuml::classForStartTag(name, false), c.index) << c.tag;
        // A start tag carrying "xmi.idref" is a reference whatever its name.
        EXPECT_EQ(qzuml::classForStartTag(name, true), ElementClassIndex::unrecognisedElement) << c.tag;
        // An empty tag defining an element is read like its start-tag form.
        EXPECT_EQ(qzuml::classForEmptyTag(name, true, false), c.index) << c.tag;
    }
}

TEST(ElementTags, EmptyTagReferencesStayUnrecognised) {
    const auto cls = runtimeString(L"UML:Class");
    struct Case {
        bool hasId;
        bool hasIdref;
        ElementClassIndex index;
    } cases[] = {
        {true, false, ElementClassIndex::fcClassElement},
        {true, true, ElementClassIndex::unrecognisedElement},
        {false, true, ElementClassIndex::unrecognisedElement},
        {false, false, ElementClassIndex::unrecognisedElement},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qzuml::classForEmptyTag(cls, c.hasId, c.hasIdref), c.index) << c.hasId << c.hasIdref;
}

}  // namespace
