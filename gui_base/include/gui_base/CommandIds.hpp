// Command and window ids of the main window.  Tool-bar tools use the id of the
// menu command they stand for.
#pragma once

// Gives each menu command, popup command, picture and main child window a fixed number, so that
// menu rows, tool rows and event handlers can refer to the same thing by id. Values are written
// out, so inserting an entry shifts no other. Commands run from 10212 to 10297 and pictures follow
// directly, while window ids lie apart at 6001 and up. Zero stays unused because the menu and tool
// tables read it as a separator.
enum CommandId {
    // "File"
    IdNewProject = 10212,
    IdOpenProject = 10213,
    IdSaveProject = 10214,
    IdSaveProjectAs = 10215,
    IdOpenFile = 10217,
    IdSaveFile = 10218,
    IdSaveFileAs = 10219,
    IdSaveCopyAs = 10220,
    IdCloseFile = 10221,
    IdSaveAll = 10222,
    IdExit = 10223,
    // "Edit"
    IdUndo = 10225,
    IdRedo = 10226,
    IdCut = 10227,
    IdCopy = 10228,
    IdPaste = 10229,
    IdDelete = 10230,
    IdSelectAll = 10231,
    IdFind = 10232,
    IdReplace = 10233,
    IdFindInFiles = 10234,
    IdReplaceInFiles = 10235,
    IdFindAgain = 10236,
    IdGoToLine = 10237,
    IdToggleBookmark = 10238,
    IdNextBookmark = 10239,
    IdPreviousBookmark = 10240,
    IdClearBookmarks = 10241,
    // "Project"
    IdAddFile = 10243,
    IdCreateFile = 10244,
    IdRemoveFiles = 10245,
    IdImportUml = 10246,
    IdExportUml = 10247,
    IdConfigurations = 10248,
    IdSettings = 10249,
    // "Build"
    IdBuild = 10251,
    IdReBuildAll = 10252,
    IdBatchBuild = 10253,
    IdCheck = 10254,
    IdVerify = 10255,
    IdCrossReference = 10256,
    IdStop = 10257,
    // "Options"
    IdOptionsEditor = 10259,
    IdOptionsJobPriority = 10260,
    IdOptionsBuildManagement = 10261,
    IdOptionsCompilers = 10262,
    IdOptionsMiscellaneous = 10263,
    // "View"
    IdViewReport = 10265,
    IdClearResults = 10266,
    IdClearAnnotations = 10267,
    IdLargerFont = 10268,
    IdSmallerFont = 10269,
    // "Help"
    IdHelpUserGuide = 10271,
    IdHelpLanguageReference = 10272,
    IdHelpJqxReference = 10273,
    IdAbout = 10274,
    // Results-window popup "ErrorMessageJumps"
    IdGoToErrorLocation = 10276,
    IdClearAnnotation = 10277,
    IdGoToDeclaration = 10278,
    IdGoToErrorContext = 10279,
    IdGoToProofInformation = 10280,
    // Project-tree popup "SourceFileOperations"
    IdFilesPopupEdit = 10282,
    // Distinct from IdBuild, so a handler bound to one id does not receive the other's events.
    IdFilesPopupBuild = 10283,
    IdFilesPopupCheck = 10284,
    IdFilesPopupVerify = 10285,
    IdFilesPopupRemove = 10286,
    IdFilesPopupOpenProof = 10287,
    IdFilesPopupOpenUnproven = 10288,
    IdFilesPopupCopyPath = 10289,
    IdFilesPopupProperties = 10290,
    // Editor-tab popup "EditorTabOperations"
    IdTabSaveFile = 10292,
    IdTabClose = 10293,
    IdTabCloseAllButThis = 10294,
    IdTabSetReadOnly = 10295,
    IdTabMakeWritable = 10296,
    // Takes the last number before kFirstPictureId; a further command numbered 10298 would share
    // its value with picture 0.
    IdTabSortTabs = 10297,
};

// Pictures: tool picture index + kFirstPictureId, and the bookmark marker.
constexpr int kFirstPictureId = 10298;
// Valid indexes are 0 to 29, giving ids 10298 to 10327. Test for -1 (no picture) before adding,
// since the sum would be 10297, a command id.
constexpr int kToolPictureCount = 30;
// Equals kFirstPictureId + kToolPictureCount, but is written as a number, so it must move when a
// tool picture is added.
constexpr int kMarkerPictureId = 10328;

// Window ids.
enum WindowId {
    // Starts above wxID_HIGHEST (5999), clear of the toolkit's own stock ids.
    IdProjectTree = 6001,
    IdResultsWindow = 6002,
    IdEditorNotebook = 6003,
    // Also appears as a ToolRow id, so it must differ from every command id.
    IdConfigurationChoice = 6008,
};
