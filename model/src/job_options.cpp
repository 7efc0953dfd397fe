// Option arguments, the option text of a job and the job's groups of files.
#include "model/JobOptions.hpp"

#include "cpp/Except.hpp"
#include "model/InvocationInfo.hpp"
#include "model/ProjectData.hpp"

namespace qzrt {

namespace {

using Words = _eSeq<_eSeq<wchar_t>>;

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

// The size is tested first, so that a word of one character is not read past its end.
bool startsWith(const _eSeq<wchar_t>& word, wchar_t a, wchar_t b) {
    return word.size() >= 2 && word.at(0) == a && word.at(1) == b;
}

bool isOneOf(OptionId::_eEnum id, std::initializer_list<OptionId::_eEnum> ids) {
    for (const OptionId::_eEnum i : ids)
        if (i == id) return true;
    return false;
}

// The file with the substitute extension in a C-verifier project.
_eSeq<wchar_t> outputName(const _eSeq<wchar_t>& file, bool jqx, const _eSeq<wchar_t>& substitute) {
    return jqx ? ProjectData::replaceExtension(file, substitute) : file;
}

}  // namespace

// ---- one option's argument ----------------------------------------------------------

_eSeq<wchar_t> OptionArgument::element() const { return head.concat(value); }

// Differs from element only in the quoting: the tool gets the value bare as one argument, while
// the shown text passes it through quoteForCommandLine.
_eSeq<wchar_t> OptionArgument::display() const {
    return head.concat(quotedForDisplay ? quoteForCommandLine(value) : value);
}

// The table gives the switch and the control id of the option, and the control id decides the
// form. A result whose present is false means that nothing is to be passed, even if its head is
// already filled. The prefix is used only for PrependReqd and classInvariantFlag only for
// Standard.
OptionArgument optionArgumentOf(const OptionItem& item, OptionId::_eEnum option, bool classInvariantFlag,
                                const _eSeq<wchar_t>& prefix, int config) {
    _ePair<_eUnion, ControlId::_eEnum> entry;
    {
        const OptionSwitchTable table = getOptionSwitchTable();
        const auto r = table.findKey(option);
        // Equal ends of the range mean that the option is not in the table; this raises instead of
        // reading a pair that is not there.
        if (r.first == r.second) throw _xNoChoice(QZ_OPTION_SOURCE, __LINE__);
        entry = table.pairAt(r.first).second;
    }
    OptionArgument argument;
    const _eSeq<wchar_t> switchText = unboxText(entry.first.get());
    switch (entry.second) {
        case ControlId::Standard: {
            // An option without a switch has no argument of this form.
            if (!entry.first) return argument;
            const _eUnion value = item.valueIn(config);
            argument.head = _eSeq<wchar_t>::single(L'-').concat(switchText);
            // Null and empty text differ here. With the switch x, a null value gives the plain
            // flag -x, an empty text gives no argument at all, and other text gives -x= followed
            // by what argumentText makes of it.
            if (!value) {
                argument.present = true;
                return argument;
            }
            const _eSeq<wchar_t> stored = unboxText(value.get());
            if (stored.size() == 0) return argument;
            argument.head.append(L'=');
            argument.value = OptionItem::argumentText(option, classInvariantFlag, stored);
            argument.quotedForDisplay = true;
            argument.present = true;
            return argument;
        }
        case ControlId::Internal:
            return argument;
        // The value stands alone, with neither dash nor switch, and is shown unquoted.
        case ControlId::NoOptIntro: {
            const _eUnion value = item.valueIn(config);
            argument.value = unboxText(value.get());
            argument.present = argument.value.size() > 0;
            return argument;
        }
        // The prefix is joined directly to the value, so it must bring its own separator: prefix
        // /lib/ and value a with the switch x give -x=/lib/a. A null value drops the option, but
        // an empty text still passes the prefix alone.
        case ControlId::PrependReqd: {
            const _eUnion value = item.valueIn(config);
            if (!value) return argument;
            argument.head = _eSeq<wchar_t>::single(L'-').concat(switchText);
            argument.head.append(L'=');
            argument.value = prefix.concat(unboxText(value.get()));
            argument.quotedForDisplay = true;
            argument.present = true;
            return argument;
        }
    }
    // Reached only with a control id outside the cases above.
    throw _xNoChoice(QZ_OPTION_SOURCE, __LINE__);
}

// Takes out every double quote, also those inside the word: -D"a b" becomes -Da b, still one
// argument. An unchanged length means there was no quote, and the word itself is returned.
_eSeq<wchar_t> unquoteArgument(const _eSeq<wchar_t>& word) {
    _eSeq<wchar_t> result;
    const int n = word.size();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = word.at(i);
        if (c != L'"') result.append(c);
    }
    return result.size() == n ? word : result;
}

// ---- the user's extra options -------------------------------------------------------

Words userExtraWords(const _eSeq<wchar_t>* value, OptionType::_eEnum jobKind) {
    const Words words = ProjectData::splitArguments(value);
    Words kept;
    const int n = words.size();
    for (int i = 0; i < n; ++i) {
        const _eSeq<wchar_t> word = words.at(i);
        // Words starting with -g are kept only for Build, those with -v only for Prover and those
        // with -x only for Xref; other words go to each kind of job. Just the first two characters
        // count, so -verbose is dropped outside Prover as well.
        if (startsWith(word, L'-', L'g') && jobKind != OptionType::Build) continue;
        if (startsWith(word, L'-', L'v') && jobKind != OptionType::Prover) continue;
        if (startsWith(word, L'-', L'x') && jobKind != OptionType::Xref) continue;
        kept.append(word);
    }
    return kept;
}

// Builds a new item and leaves the given one as it is. The values of all configurations are
// filtered, not just the active one, and the kept words are joined by single blanks, so the user's
// own spacing between words is lost.
_eHndl<OptionItem> filterUserExtraOptions(const OptionItem& item, OptionType::_eEnum jobKind) {
    OptionValueMap values;
    const int n = item.values.size();
    for (int i = 0; i < n; ++i) {
        const auto entry = item.values.pairAt(i);
        const _eUnion value = entry.second ? entry.second->value : _eUnion();
        _eSeq<wchar_t> valueText;
        const bool hasText = holdsText(value.get());
        if (hasText) valueText = unboxText(value.get());
        const Words kept = userExtraWords(hasText ? &valueText : nullptr, jobKind);
        values.put(entry.first, _eHndl<OptionItemData>(new OptionItemData(boxText(kept.join(text(L" "))), true)));
    }
    return _eHndl<OptionItem>(new OptionItem(item.type, values));
}

// ---- option text --------------------------------------------------------------------

_ePair<OptionId::_eEnum, _eHndl<OptionItem>> ProjectData::latexGeometryEntry(const _eSeq<wchar_t>& geometry, int n) {
    // The last argument, which runPriorityEntry fills with its active flag, is false here for an
    // empty geometry.
    return _ePair<OptionId::_eEnum, _eHndl<OptionItem>>(
        OptionId::SetLatexGeometry,
        _eHndl<OptionItem>(new OptionItem(OptionType::All, boxText(geometry), n, geometry.size() > 0)));
}

_ePair<OptionId::_eEnum, _eHndl<OptionItem>> ProjectData::runPriorityEntry(bool active, int n) {
    return _ePair<OptionId::_eEnum, _eHndl<OptionItem>>(
        OptionId::QZrunPriority, _eHndl<OptionItem>(new OptionItem(OptionType::All, _eUnion(), n, active)));
}

OptionMap ProjectData::selectJobOptions(const OptionMap& options, OptionType::_eEnum jobKind) const {
    // Read from the full map before any filtering, since it decides below which proof and unproven
    // options stay.
    const int detail = getValidationOutputDetail(options);
    OptionMap selected;
    const int n = options.size();
    for (int i = 0; i < n; ++i) {
        const auto entry = options.pairAt(i);
        const OptionId::_eEnum id = entry.first;
        if (!entry.second || !entry.second->appliesIn(activeConfig, jobKind)) continue;
        // The extra options are held back here and added after the loop in filtered form, whether
        // or not appliesIn accepts them. SetOptionsFromFile is left out altogether.
        if (id == OptionId::QZuserXtraOpts || id == OptionId::SetOptionsFromFile) continue;
        // The detail works like two switches: 0 drops both groups, 1 keeps only the unproven
        // options, 2 only the proof options and 3 both.
        if (isOneOf(id, {OptionId::SetProofStyle, OptionId::SetValidnProofMultiFileDir,
                         OptionId::SetValidnProofDetail}) &&
            detail < 2)
            continue;
        if (isOneOf(id, {OptionId::SetValidnUnprvMultiFileDir, OptionId::SetUnprovenStyle,
                         OptionId::SetValidnUnprovenDetail}) &&
            detail % 2 == 0)
            continue;
        selected.put(id, entry.second);
    }
    // A map without the extra options (a damaged or hand-made project) has
    // no extra words rather than failing the job.
    if (options.containsKey(OptionId::QZuserXtraOpts))
        selected.put(OptionId::QZuserXtraOpts,
                     filterUserExtraOptions(*optionAt(options, OptionId::QZuserXtraOpts), jobKind));
    return selected;
}

// Builds two forms side by side: the text to show, and the list with one element for each argument
// the tool receives. Whatever adds to one has to add to the other, or the shown options no longer
// tell what is run.
JobOptionArguments ProjectData::buildOptionArguments(const OptionMap& options, bool raiseInvariantLevel,
                                                     OptionType::_eEnum jobKind,
                                                     const _eSeq<wchar_t>& libraryPrefix, bool lowPriority,
                                                     const _eSeq<wchar_t>& latexGeometry) const {
    const int n = registeredConfigs.size();
    // The entries of this job go into a copy, so the caller's options stay unchanged.
    OptionMap withJobEntries = options;
    const auto priority = runPriorityEntry(lowPriority, n);
    withJobEntries.put(priority.first, priority.second);
    const auto geometry = latexGeometryEntry(latexGeometry, n);
    withJobEntries.put(geometry.first, geometry.second);
    const OptionMap selected = selectJobOptions(withJobEntries, jobKind);

    JobOptionArguments result;
    // Both forms begin with this switch, which is why each later addition to the text can start
    // with a blank.
    result.text = extraSwitchZ1();
    result.arguments.append(extraSwitchZ1());
    const int count = selected.size();
    for (int i = 0; i < count; ++i) {
        const auto entry = selected.pairAt(i);
        // Unlike the other options, which give one element each, this one gives an element per
        // word.
        if (entry.first == OptionId::QZuserXtraOpts) {
            // The words the tool receives, each without its quotes, taken
            // from the user's own text; the option text shows them as written.
            const _eUnion value = optionAt(withJobEntries, OptionId::QZuserXtraOpts)->valueIn(activeConfig);
            _eSeq<wchar_t> written;
            const bool hasText = holdsText(value.get());
            if (hasText) written = unboxText(value.get());
            // The words are filtered again because they come from the unfiltered map. The lookup
            // above finds its entry, since selectJobOptions adds this key only when the map has
            // it.
            const Words words = userExtraWords(hasText ? &written : nullptr, jobKind);
            const int w = words.size();
            for (int k = 0; k < w; ++k) {
                result.text.append(L' ');
                result.text.appendSeq(words.at(k));
                result.arguments.append(unquoteArgument(words.at(k)));
            }
            continue;
        }
        // Only these two paths are completed with the library folder; the others get an empty
        // prefix.
        const bool library = entry.first == OptionId::SetBuiltinPathname || entry.first == OptionId::SetRubricPathname;
        const OptionArgument argument = optionArgumentOf(*entry.second, entry.first, raiseInvariantLevel,
                                                         library ? libraryPrefix : _eSeq<wchar_t>(), activeConfig);
        // Skipped before the blank is added, so an absent option leaves neither a double blank in
        // the text nor an empty element in the list.
        if (!argument.present) continue;
        result.text.append(L' ');
        result.text.appendSeq(argument.display());
        result.arguments.append(argument.element());
    }
    return result;
}

_eSeq<wchar_t> ProjectData::buildOptionText(const OptionMap& options, bool raiseInvariantLevel,
                                            OptionType::_eEnum jobKind, const _eSeq<wchar_t>& libraryPrefix,
                                            bool lowPriority, const _eSeq<wchar_t>& latexGeometry) const {
    return buildOptionArguments(options, raiseInvariantLevel, jobKind, libraryPrefix, lowPriority, latexGeometry)
        .text;
}

// ---- groups -------------------------------------------------------------------------

JobOptionGroups ProjectData::buildJobOptionGroups(const InvocationInfo& request, bool exactDates, bool lowPriority,
                                                  const _eSeq<wchar_t>& libraryDirectory,
                                                  const _eSeq<wchar_t>& substituteExtension,
                                                  const _eSeq<wchar_t>& latexGeometry,
                                                  const _eSeq<wchar_t>& projectDirectory,
                                                  Environment& environment) const {
    const bool jqx = isOptionActive(OptionId::IsJqxProject);
    // The request decides between all files of the project and the selected ones; the set may
    // shrink again below.
    _eHndl<ProjectFileSet> files = request.allFiles ? projectFiles : projectFiles->restrictTo(request.selectedFiles);
    // Only Build and Check outside a jqx project are narrowed to files that are out of date. Other
    // jobs take all the chosen files.
    if (!jqx && (request.kind == OptionType::Build || request.kind == OptionType::Check))
        files = outOfDateFiles(files, exactDates, request.force, projectDirectory, environment);
    // Ends in a separator because optionArgumentOf joins it directly to the value.
    const _eSeq<wchar_t> prefix = withTrailingSeparator(libraryDirectory);
    const Words names = files->names();
    const int n = names.size();

    JobOptionGroups result;
    // Appends to both lists at once, so that entry i of arguments belongs to entry i of groups.
    // New groups should go through here to keep the two in step.
    const auto add = [&result](const _eSet<_eSeq<wchar_t>>& set, const JobOptionArguments& arguments) {
        result.groups.append(JobOptionGroup(set, arguments.text));
        result.arguments.append(arguments.arguments);
    };
    // One file with local options is enough to give each file a group of its own: three files, one
    // of them with local options, make three groups.
    if (files->hasAnyLocalOptions()) {
        const bool globalRaise = globalOptions.containsKey(OptionId::SetGenClassInvarChks);
        const bool localRaise = files->hasLocalClassInvariantChecks();
        for (int i = 0; i < n; ++i) {
            const _eSeq<wchar_t> name = names.at(i);
            const bool local = files->hasLocalOptions(name);
            // The raise flag comes from the other side: a file with local options looks at the
            // global ones, and a file with global options looks at whether some file sets the
            // checks locally.
            const JobOptionArguments arguments =
                buildOptionArguments(local ? files->localOptions(name) : globalOptions, local ? globalRaise : localRaise,
                                     request.kind, prefix, lowPriority, latexGeometry);
            _eSet<_eSeq<wchar_t>> set;
            set.insert(outputName(name, jqx, substituteExtension));
            add(set, arguments);
        }
        return result;
    }
    if (n == 0) return result;
    _eSet<_eSeq<wchar_t>> set;
    for (int i = 0; i < n; ++i) set.insert(outputName(names.at(i), jqx, substituteExtension));
    JobOptionArguments arguments;
    // Without global options the single group keeps a default JobOptionArguments, so not even the
    // switch that buildOptionArguments starts with is added. The raise flag is false because no
    // file here has local options that could call for it.
    if (hasGlobalOptions())
        arguments = buildOptionArguments(globalOptions, false, request.kind, prefix, lowPriority, latexGeometry);
    add(set, arguments);
    return result;
}

}  // namespace qzrt
