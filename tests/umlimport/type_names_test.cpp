// Element and type names as the class list and the writers give them.
#include <gtest/gtest.h>

#include <string>

#include "umlimport/TypeNames.hpp"
#include "xmi_fixture.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using qztest::readXmi;
using qztest::str;

// Three rules meet in this table. The safe form adds an underscore to names such as float and
// class, but leaves double and boolean alone. The type name maps double and float to real and
// boolean to bool, matching case exactly, so Double stays. An empty or blank name gives a question
// mark, and a missing one a message with underscores for its blanks.
TEST(TypeNames, ElementAndTypeNames) {
    struct Case {
        const char* xml;
        const wchar_t* element;      // elementName, not safe
        const wchar_t* safeElement;  // elementName, safe
        const wchar_t* type;
    } cases[] = {
        {"<UML:Class xmi.id='c' name='double'/>", L"double", L"double", L"real"},
        {"<UML:Class xmi.id='c' name='float'/>", L"float", L"float_", L"real"},
        {"<UML:Class xmi.id='c' name='boolean'/>", L"boolean", L"boolean", L"bool"},
        {"<UML:Class xmi.id='c' name='Double'/>", L"Double", L"Double", L"Double"},
        {"<UML:Class xmi.id='c' name='Boolean'/>", L"Boolean", L"Boolean", L"Boolean"},
        {"<UML:Class xmi.id='c' name=''/>", L"?", L"?", L"?"},
        {"<UML:Class xmi.id='c' name='   '/>", L"?", L"?", L"?"},
        {"<UML:Class xmi.id='c' name='class'/>", L"class", L"class_", L"class"},
        {"<UML:Class xmi.id='c'><UML:ModelElement.name>double</UML:ModelElement.name></UML:Class>", L"double",
         L"double", L"real"},
        {"<UML:Class xmi.id='c'/>", L"?[[Missing_Element_'UML:ModelElement.name']]",
         L"?[[Missing_Element_'UML:ModelElement.name']]", L"?[[Missing_Element_'UML:ModelElement.name']]"},
    };
    for (const Case& c : cases) {
        const auto doc = readXmi(std::string("<XMI>") + c.xml + "</XMI>");
        ASSERT_TRUE(doc) << c.xml;
        // The element under test is the first item in the content of the XMI root that was wrapped
        // around it.
        const auto& e =
            dynamic_cast<const XMLElement&>(*dynamic_cast<const XMLElement&>(*doc->root).content->items.at(0));
        EXPECT_EQ(str(elementName(e, false)), c.element) << c.xml;
        EXPECT_EQ(str(elementName(e, true)), c.safeElement) << c.xml;
        EXPECT_EQ(str(typeName(e)), c.type) << c.xml;
    }
    // The three entries agree with the names the table shows being mapped: double, float and
    // boolean.
    EXPECT_EQ(primitiveTypeMap().size(), 3);
}

}  // namespace
