// Documents with the tree each gives through the lexer, XMLParser and the
// plain builder, or the one error of a refused one: the table the document
// tests check and the shortcut tests parse every way.
#pragma once

#include <string>
#include <vector>

#include "xml/XMLError.hpp"

namespace xmldocs {

// Exactly one of tree and error is filled in each row. Duplicate attributes and mismatched tags do
// not refuse a document, so their marks stand inside tree and error stays empty.
struct Row {
    // Raw bytes, not always UTF-8: one accepted row holds a lone \xE9, which the tree shows as the
    // two bytes \xC3\xA9.
    std::string input;
    std::string tree;    // empty: refused
    std::string error;   // the one parser error of a refused document
};

// The numbers are taken from the enum, so renumbering XMLErrorType does not break the table.
// Unlike the two below, U has no leading "!", and the rows of refused() add it.
inline const std::string U = std::to_string(qzrt::XMLErrorType::unexpectedToken);
inline const std::string W_DUP = "!" + std::to_string(qzrt::XMLErrorType::duplicateAttribute);
inline const std::string W_TAG = "!" + std::to_string(qzrt::XMLErrorType::tagMismatch);

// Trees as summary() in xmlparser_documents_test.cpp writes them.
inline std::vector<Row> accepted() {
    const std::string prolog =
        "<?xml version='1.0' encoding=\"UTF-8\" standalone='no'?>\n"
        "<!DOCTYPE a [\n"
        "<!ELEMENT a (b|c)+>\n"
        "<!ATTLIST a x CDATA #IMPLIED>\n"
        "<!ENTITY e \"%p; and &f;\">\n"
        "<!NOTATION n SYSTEM 'n.txt'>\n"
        "]>\n"
        "<a/><!-- end -->\n";
    // Positions are line and column, from 1. An element's second pair is where its content starts,
    // or its own start again for <a/>: in <a x='1' y="2"></a> the start tag fills columns 1 to 15,
    // giving (1,16). Columns count characters, not bytes, and a leading byte order mark takes
    // none; the tab in the last row moves column 1 to 5. Attributes come out in byte order, B
    // before a, and a repeated one keeps its first value.
    return {
        {"<a/>", "doc(1,1)<a(1,1)(1,1)></>", ""},
        {"<a x='1' y=\"2\"></a>", "doc(1,1)<a(1,1)(1,16) x=1 y=2></>", ""},
        {"<a>t<b/> <c/>u</a>", "doc(1,1)<a(1,1)(1,4)>\"t\"<b(1,5)(1,5)></>\" \"<c(1,10)(1,10)></>\"u\"</>", ""},
        {"<a>&#65;&#x41;&amp;&foo;</a>",
         "doc(1,1)<a(1,1)(1,4)>&#65=A;&#65=A;&amp=&;&foo=[[EntityRef'foo']];</>", ""},
        {"<a b='x&amp;y&#38;&e;\"'/>", "doc(1,1)<a(1,1)(1,1) b=x&y&[[EntityRef'e']]\"></>", ""},
        {"<a><![CDATA[<a>&b;]]><![CDATA[x]]y]]><![CDATA[]]]><![CDATA[]]></a>",
         "doc(1,1)<a(1,1)(1,4)>[<a>&b;][x]]y][]][]</>", ""},
        {"<a>x<!-- c -->y<?p d?>z</a>", "doc(1,1)<a(1,1)(1,4)>\"x\"\"y\"\"z\"</>", ""},
        {"<a>x]y</a>", "doc(1,1)<a(1,1)(1,4)>\"x]y\"</>", ""},
        // Text may hold "]]" and longer runs of ']'; only "]]>" is not text.
        {"<a>]]</a>", "doc(1,1)<a(1,1)(1,4)>\"]]\"</>", ""},
        {"<a>]]]</a>", "doc(1,1)<a(1,1)(1,4)>\"]]]\"</>", ""},
        {"<a>a]]b</a>", "doc(1,1)<a(1,1)(1,4)>\"a]]b\"</>", ""},
        {"<a>a[b[0]]</a>", "doc(1,1)<a(1,1)(1,4)>\"a[b[0]]\"</>", ""},
        {"<a>Sim]]ple ]]]] x]>y</a>", "doc(1,1)<a(1,1)(1,4)>\"Sim]]ple ]]]] x]>y\"</>", ""},
        {"<a>x]]<b/>]]&amp;]]</a>", "doc(1,1)<a(1,1)(1,4)>\"x]]\"<b(1,7)(1,7)></>\"]]\"&amp=&;\"]]\"</>", ""},
        {"<a b='1' a='2' B='3'/>", "doc(1,1)<a(1,1)(1,1) B=3 a=2 b=1></>", ""},
        {"<a x='1' x='2' y='3' y='4'/>", "doc(1,1)<a(1,1)(1,1) x=1 y=3" + W_DUP + "(1,1):x" + W_DUP + "(1,1):y></>", ""},
        {"<a>x</b>", "doc(1,1)<a(1,1)(1,4)" + W_TAG + "(1,5):b,a,(1,1)>\"x\"</>", ""},
        {prolog, "doc(1,1)<a(8,1)(8,1)></>", ""},
        {"<!DOCTYPE a PUBLIC \"-//A+B//EN\" 'a.dtd'><a/>", "doc(1,1)<a(1,41)(1,41)></>", ""},
        {"<caf\xC3\xA9>\xC3\xA9</caf\xC3\xA9>", "doc(1,1)<caf\xC3\xA9(1,1)(1,7)>\"\xC3\xA9\"</>", ""},
        {"<caf\xE9>\xE9</caf\xE9>", "doc(1,1)<caf\xC3\xA9(1,1)(1,7)>\"\xC3\xA9\"</>", ""},
        {"\xEF\xBB\xBF<a/>", "doc(1,1)<a(1,1)(1,1)></>", ""},
        {"<a>\r\n\t<b/></a>", "doc(1,1)<a(1,1)(1,4)>\"\r\n\t\"<b(2,5)(2,5)></></>", ""},
    };
}

// The position is that of the token that could not be accepted, not of the construct it is in: in
// <a>]]]]]></a> the brackets fill columns 4 to 8, so the error is at the '>' in column 9.
// character(256), one above the largest byte value, stands for the end of input, as in the empty
// document.
inline std::vector<Row> refused() {
    return {
        {"", "", "!" + U + "(1,1):character(256)"},
        {"<a/><b/>", "", "!" + U + "(1,6):'b'"},
        {"<a>]]>x</a>", "", "!" + U + "(1,6):'>'"},
        {"<a>x]]]>y</a>", "", "!" + U + "(1,8):'>'"},
        {"<a>]]]]]></a>", "", "!" + U + "(1,9):'>'"},
        {"<a><!-- a -- b --></a>", "", "!" + U + "(1,13): "},
        {"<a><?xml x?></a>", "", "!" + U + "(1,9): "},
        {"<a>&#;</a>", "", "!" + U + "(1,6):';'"},
        {"<a b=1/>", "", "!" + U + "(1,6):'1'"},
        {"<a b='<'/>", "", "!" + U + "(1,7):'<'"},
        {"<a>\n<b>\n</a", "", "!" + U + "(3,4):character(256)"},
        {"<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", "", "!" + U + "(1,38):'e'"},
        {std::string("<a>\x01</a>"), "", "!" + U + "(1,4):character(1)"},
        {"<!DOCTYPE a PUBLIC 'p'><a/>", "", "!" + U + "(1,23):'>'"},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", "", "!" + U + "(1,37):'>'"},
        {"<!DOCTYPE a [<![IGNORE[x]]>]><a/>", "", "!" + U + "(1,16):'['"},
        {"<a+/>", "", "!" + U + "(1,3):+"},
    };
}

}  // namespace xmldocs
