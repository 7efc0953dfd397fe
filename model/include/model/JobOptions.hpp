// What one compiler/verifier run is started with: the argument of each
// option (one rule giving both the element of the argument vector the runner
// starts and the text shown to the user), the user's extra options filtered
// for the job, and the groups of source files that share one option text.
#pragma once

#include "cpp/Btree_2"
#include "model/OptionItem.hpp"

namespace qzrt {

class ProjectData;
struct InvocationInfo;

// One option's command-line argument: `head` is "-switch", "-switch=" or
// empty (the bare value of the NoOptIntro form), `value` the value without
// display quotes.  Absent when the option gives no argument.
struct OptionArgument {
    bool present = false;
    _eSeq<wchar_t> head;
    _eSeq<wchar_t> value;
    // The value is put in double quotes for display when it holds a blank.
    bool quotedForDisplay = false;

    // The element of the argument vector: head and value as they are.
    _eSeq<wchar_t> element() const;
    // The command-line text: the value quoted where the form asks for it.
    _eSeq<wchar_t> display() const;
};

// The argument of the option's value in the configuration by its switch
// table entry.  An option missing from the table, or an unknown form, raises
// _xNoChoice.
OptionArgument optionArgumentOf(const OptionItem& item, OptionId::_eEnum option, bool classInvariantFlag,
                                const _eSeq<wchar_t>& prefix, int config);

// The word without any of its double quotes: the argument the tool receives
// for a word of a command-line text.
_eSeq<wchar_t> unquoteArgument(const _eSeq<wchar_t>& word);

// The words of one extra-options value that a job of the kind keeps: a word
// beginning "-g" only for Build, "-v" only for Prover, "-x" only for Xref.
// Null gives no words.
_eSeq<_eSeq<wchar_t>> userExtraWords(const _eSeq<wchar_t>* value, OptionType::_eEnum jobKind);
// The item with every configuration's value reduced to the words the job
// keeps, joined with one blank; every configuration active.
_eHndl<OptionItem> filterUserExtraOptions(const OptionItem& item, OptionType::_eEnum jobKind);

// The option text of one run and the same arguments as the vector the
// runner starts (without the tool and the response-file argument).
struct JobOptionArguments {
    _eSeq<wchar_t> text;
    _eSeq<_eSeq<wchar_t>> arguments;
};

// (set of file names, option text): one run of the tool.
using JobOptionGroup = _ePair<_eSet<_eSeq<wchar_t>>, _eSeq<wchar_t>>;

// The runs of one job; arguments[i] is the vector form of groups[i]'s text.
struct JobOptionGroups {
    _eSeq<JobOptionGroup> groups;
    _eSeq<_eSeq<_eSeq<wchar_t>>> arguments;
};

// The option's value in the active configuration when it is active there and
// not empty; otherwise null.
_eUnion optionValueIfActive(const ProjectData& project, OptionId::_eEnum option);
// The text with a '/' appended unless it ends with one.
_eSeq<wchar_t> withTrailingSeparator(const _eSeq<wchar_t>& text);
// A folder option's value as a folder ending with '/': an absolute value as
// it is, a relative one taken in the project folder (where the tool runs).
_eSeq<wchar_t> resolveJobFolder(const _eSeq<wchar_t>& value, const _eSeq<wchar_t>& projectDirectory,
                                Environment& environment);

}  // namespace qzrt
