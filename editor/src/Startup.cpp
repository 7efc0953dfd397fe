#include "editor/Startup.hpp"

#include "editor/ZorvaneLexer.hpp"

namespace qzgui {

void startEditor() {
    // The keyword sets of the Zorvane lexer are built here, before any editor
    // colours a file.
    (void)ZorvaneLanguageWords();
}

}  // namespace qzgui
