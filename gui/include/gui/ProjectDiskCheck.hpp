// The main window and the project file on disk: another program (a second
// window of this one, a version control checkout, a co-worker) may change it
// while the window holds the project.  Nothing overwrites such a change
// unseen: the window asks before it writes the file, and looks at the file
// when the application is activated and after every job.
#pragma once

class QzGuiFrame;

// What a write of the project file may do, asked just before it.
enum class ProjectWriteDecision {
    write,     // the file is as the window last saw it, or the user chose
               // to overwrite it
    reloaded,  // the user chose the file's content: nothing is to be written
    cancelled, // nothing is to be written, and the command stops
};

// Checks the open project's file before the window writes it; when another
// program changed it, asks whether to reload it (this window's unsaved
// project changes are lost), overwrite it or cancel.  With `reloadIntoWindow`
// false (the project is being closed) a reload only gives up this window's
// changes.  A deleted file is written again without a question.
ProjectWriteDecision ConfirmProjectFileWrite(QzGuiFrame& frame, bool reloadIntoWindow = true);

// On activation and after a job: a project without unsaved changes whose file
// changed is reloaded (without a question when `reloadUnchangedSilently`),
// one with unsaved changes gets the question of ConfirmProjectFileWrite; a
// deleted file is named in a message, and the project's next save writes it
// again.  Nothing is done while a job runs or while such a check is asking.
void CheckProjectFileOnDisk(QzGuiFrame& frame, bool reloadUnchangedSilently);
