// Start-up of the XML layer.
#include "xml/Startup.hpp"

#include "xml/Error.hpp"
#include "xml/Location.hpp"
#include "xml/ParseStack.hpp"
#include "xml/Parser.hpp"
#include "xml/ParseValues.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLNodes.hpp"
#include "xml/XMLParser.hpp"
#include "xml/Builder.hpp"
#include "xml/XMLError.hpp"

namespace qzrt {

void startXml() {
    // Each module registers on the first call of its record getter.
    fileNameModuleRecord();
    locationModuleRecord();
    Error::moduleRecord();
    XMLError::moduleRecord();
    stackValueModuleRecord();
    nonTerminalModuleRecord();
    xmlNodeModuleRecord();
    terminalModuleRecord();
    xmlLexModuleRecord();
    parserEngineModuleRecord();
    parseStackModuleRecord();
    xmlTreeModuleRecord();
    xmlParserModuleRecord();
    plainBuilderModuleRecord();
}

}  // namespace qzrt
