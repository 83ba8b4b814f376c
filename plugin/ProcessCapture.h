#pragma once
// Child processes whose output the program reads (the executable packer of the export). The
// program and each argument are handed to the system as they are: no shell, no quoting, no
// length limit.

#include <functional>
#include <vector>

#include "platform/mfc/CString.h"

// What a run left behind.
struct CProcessOutput {
    bool bStarted = false;  // false: the program could not be run (missing, not executable, bad folder)
    int nExitCode = -1;     // the exit status; 128 + the signal when a signal ended it; -1 when not waited for
    CString text;           // standard output and error as they arrived, interleaved, byte for byte
};

// Runs program (a path, '\' or '/'; the search path is not consulted) with the arguments, standard
// input empty, standard output and error on one pipe, in workingFolder unless it is empty. With
// bWait the pipe is read in pieces of at most 100 bytes until it closes (the message pump runs
// after each piece when bPump is set) and then the program is waited for. Without bWait the call
// returns once the program has started; its output is discarded. Any thread; it blocks until the
// program has ended when bWait is set. With onStarted the program leads a process group of its
// own, so that a caller can end it together with what it started, and onStarted gets its process
// id as soon as it runs (on the calling thread, before any output is read).
CProcessOutput RunProcess(const CString& program, const std::vector<CString>& arguments, const CString& workingFolder,
                          bool bWait, bool bPump, const std::function<void(int pid)>& onStarted = {});
// The same, answering only the text (what the export's packer step reads).
CString RunProcessCapture(const CString& program, const std::vector<CString>& arguments,
                          const CString& workingFolder, bool bWait, bool bPump);

// The window layer installs its message pump here (an empty function removes it); RunProcess calls
// it on the thread that runs the program. Any thread.
void SetProcessCapturePump(std::function<void()> pump);
