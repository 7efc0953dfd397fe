// XMI models for the generation tests: a model in the attribute form with
// the data types int, string, double and void, and a session that imports it
// from a fresh folder and generates files into a folder beside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.hpp"
#include "umlimport/XMLImporter.hpp"

namespace qztest {

using namespace qzrt;
using namespace qzuml;
using namespace qztest;

// The owned elements, wrapped in a model with the four data types.
inline std::string model(const std::string& owned) {
    return "<XMI xmi.version=\"1.2\">\n<XMI.content>\n<UML:Model xmi.id=\"m\" name=\"M\">\n"
           "<UML:Namespace.ownedElement>\n"
           "<UML:DataType xmi.id=\"int\" name=\"int\"/>\n"
           "<UML:DataType xmi.id=\"string\" name=\"string\"/>\n"
           "<UML:DataType xmi.id=\"double\" name=\"double\"/>\n"
           "<UML:DataType xmi.id=\"void\" name=\"void\"/>\n" +
           owned + "\n</UML:Namespace.ownedElement>\n</UML:Model>\n</XMI.content>\n</XMI>\n";
}

// A class with the id and name, holding one feature block.
inline std::string featureClass(const std::string& id, const std::string& name, const std::string& features,
                                const std::string& extra = "") {
    return "<UML:Class xmi.id=\"" + id + "\" name=\"" + name + "\"" + extra + ">\n<UML:Classifier.feature>\n" +
           features + "\n</UML:Classifier.feature>\n</UML:Class>\n";
}

// The multiplicity child of an attribute or an end.
inline std::string multiplicity(const std::string& tag, const std::string& lower, const std::string& upper) {
    return "<" + tag + "><UML:Multiplicity><UML:Multiplicity.range><UML:MultiplicityRange lower=\"" + lower +
           "\" upper=\"" + upper + "\"/></UML:Multiplicity.range></UML:Multiplicity></" + tag + ">";
}

// The body of a generated file: what stands between the banner's seven
// lines and the trailer; the whole text when it does not have that shape.
inline std::string bodyOf(const std::string& file) {
    std::size_t at = 0;
    for (int line = 0; line < 7 && at != std::string::npos; ++line) {
        at = file.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    const std::string trailer = "\n\n// End of file.\n";
    if (at == std::string::npos || file.size() < at + trailer.size() ||
        file.compare(file.size() - trailer.size(), trailer.size(), trailer) != 0)
        return file;
    return file.substr(at, file.size() - trailer.size() - at);
}

class Session {
public:
    explicit Session(const std::string& xmi, const std::string& file = "model.xmi")
        : session(environment()), out(dir.make("out") + "/") {
        xmiPath = dir.write(file, xmi);
        session.importFile(rt(xmiPath), rt(""), imported);
        if (!imported && session.errors.size() > 0) ADD_FAILURE() << narrow(session.worstErrorText());
    }

    // The generated file of one class ("" when the call failed).
    std::string classFile(const std::string& name) {
        bool ok = false;
        session.generateClassFile(rt(out), rt(name), ok);
        if (!ok) return "";
        return readFile(narrow(XMLImporter::generatedFilePath(rt(out), rt(name), *environment())));
    }
    std::string classBody(const std::string& name) { return bodyOf(classFile(name)); }

    std::string combinedFile(const std::string& name, const std::vector<std::string>& classes) {
        TagSet names;
        for (const std::string& c : classes) names.insert(rt(c));
        bool ok = false;
        session.generateCombinedFile(rt(out), rt(name), names, ok);
        if (!ok) return "";
        return readFile(narrow(XMLImporter::generatedFilePath(rt(out), rt(name), *environment())));
    }

    TempFolder dir;
    XMLImporter session;
    std::string out;
    std::string xmiPath;
    bool imported = false;
};

}  // namespace qztest
