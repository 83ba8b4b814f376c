#pragma once
// Handing work to the desktop: opening documents and addresses, running programs (elevated, or
// hidden with their end awaited on a worker thread). No shell reads the texts: programs get an
// argument vector, documents and addresses go to the desktop's opener as one argument.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/TickerComponents.h"
#include "platform/mfc/Sync.h"

// The parameters text split as a Windows program splits its command line: blanks separate,
// double quotes group, backslashes escape a quote only. No variable, wildcard or operator means
// anything.
std::vector<CString> SplitCommandLine(const CString& text);

// What the shell's "open" verb does with file: a program is started with the parameters, a
// document, folder or address goes to the desktop's opener; relative names are taken in folder.
// False when nothing could be started (the file is missing, no opener is installed). Any thread.
bool ShellOpenVerb(const CString& file, const CString& parameters, const CString& folder);
// The program run elevated through the elevation program (pkexec), with the parameters.
bool ShellRunElevated(const CString& file, const CString& parameters, const CString& folder);
// Tests put a program of their own in place of pkexec; empty restores it.
void SetElevationProgram(const CString& path);

// One hidden run: a thread starts the command line with its output on a pipe that it drains, then
// waits for the program's end. Made by the trigger, released by the tick or the component's end.
class CShellProcessWorker {
public:
    CShellProcessWorker(const CString& command, const CString& parameters, const CString& folder);
    // Ends a program that still runs (with what it started), then waits for the thread.
    ~CShellProcessWorker();
    CShellProcessWorker(const CShellProcessWorker&) = delete;
    CShellProcessWorker& operator=(const CShellProcessWorker&) = delete;

    // Any thread.
    bool IsFinished();
    // Whether the program could be started.
    bool GetResult();

private:
    void RunHiddenProcess();

    const CString m_command;
    const CString m_parameters;
    const CString m_folder;
    bool m_bFinished = false;
    bool m_bStarted = false;
    int m_pid = 0;   // of the running program, 0 before it started and after it ended
    bool m_bReleased = false;   // the owner has gone: a program that starts now is ended
    CMutex m_lock;   // guards the three above
    std::thread m_thread;
};

// Input 0 the command (a file, program, document or address; "open"; or "runas" and a file),
// 1 the parameters, 2 executes, 3 true: through the "open" verb, else hidden. Output 0: whether the
// last execution succeeded, fired when that is known (for a hidden run: once it has ended).
class CInstShellExecute : public CInstTickerBase<100> {
public:
    CInstShellExecute(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstShellExecute() override;

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // User-interface thread: collects a finished hidden run.
    void OnTick() override;

    bool IsRunning();

private:
    void Execute(DWORD id);

    bool m_bResult = false;
    std::unique_ptr<CShellProcessWorker> m_pWorker;
    std::mutex m_workerLock;   // the trigger and the tick may come from different threads
};

// Input 0 a text (an address, file or folder), input 1 opens it. No outputs.
class CInstWebURL : public CInst {
public:
    CInstWebURL(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};
