#include "components/system/ShellExecute.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/Connector.h"
#include "editor/support/controls/ShellOpen.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"
#include "plugin/ProcessCapture.h"

namespace {

constexpr int kCommandInput = 0;
constexpr int kParametersInput = 1;
constexpr int kExecuteInput = 2;
constexpr int kOpenVerbInput = 3;
constexpr int kWebTextInput = 0;
constexpr int kWebOpenInput = 1;
// A hidden run's command line, terminating zero included, must fit this.
constexpr int kCommandLineBytes = 1024;
const char* const kDefaultElevationProgram = "/usr/bin/pkexec";

CString g_elevationProgram;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// "scheme:" of two or more letters: an address, not a path (a drive letter has one).
bool IsAddress(const CString& text)
{
    int n = 0;
    while (n < text.GetLength() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '+' ||
                                    text[n] == '-' || text[n] == '.'))
        ++n;
    return n >= 2 && n < text.GetLength() && text[n] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// The existing entry that file names: a path (relative ones in folder), or a bare name in folder
// and then on the search path. Empty when there is none.
std::string Locate(const CString& file, const CString& folder)
{
    const std::string native = ToNativePath(file.GetString());
    if (native.empty())
        return std::string();
    const std::string base = folder.IsEmpty() ? std::string() : ToNativePath(folder.GetString());
    if (native[0] != '/' && !base.empty() && Exists(base + "/" + native))
        return base + "/" + native;
    if (native.find('/') != std::string::npos)
        return Exists(native) ? native : std::string();
    if (Exists(native))
        return native;
    const char* pszPath = std::getenv("PATH");
    std::string paths = pszPath ? pszPath : "";
    for (size_t start = 0; start <= paths.size();) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        const std::string dir = paths.substr(start, end - start);
        if (!dir.empty() && IsExecutableFile(dir + "/" + native))
            return dir + "/" + native;
        start = end + 1;
    }
    return std::string();
}

CString Unquoted(CString text)
{
    text.Trim();
    if (text.GetLength() >= 2 && text[0] == '"' && text[text.GetLength() - 1] == '"')
        text = text.Mid(1, text.GetLength() - 2);
    return text;
}

void Complain(const char* pszFormat, const CString& what)
{
    CString message;
    message.Format(pszFormat, what.GetString());
    OutputDebugStringA(message + "\n");
}

} // namespace

std::vector<CString> SplitCommandLine(const CString& text)
{
    std::vector<CString> args;
    const int n = text.GetLength();
    int i = 0;
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            return args;
        CString arg;
        bool bQuoted = false;
        while (i < n && (bQuoted || !IsBlank(text[i]))) {
            int slashes = 0;
            while (i < n && text[i] == '\\')
                ++slashes, ++i;
            if (i < n && text[i] == '"') {
                for (int k = 0; k < slashes / 2; ++k)
                    arg.AppendChar('\\');
                if (slashes % 2) {
                    arg.AppendChar('"');
                } else if (bQuoted && i + 1 < n && text[i + 1] == '"') {
                    arg.AppendChar('"');   // "" inside quotes is one quote
                    ++i;
                } else {
                    bQuoted = !bQuoted;
                }
                ++i;
            } else {
                for (int k = 0; k < slashes; ++k)
                    arg.AppendChar('\\');
                if (i < n && (bQuoted || !IsBlank(text[i])))
                    arg.AppendChar(text[i++]);
            }
        }
        args.push_back(arg);
    }
}

bool ShellOpenVerb(const CString& file, const CString& parameters, const CString& folder)
{
    if (file.IsEmpty())
        return false;
    // An address has no folder: the part before its last slash is not one.
    if (IsAddress(file))
        return ShellOpen(file, CString());
    const std::string path = Locate(file, folder);
    if (path.empty()) {
        Complain("Cannot open %s: there is no such file", file);
        return false;
    }
    if (IsExecutableFile(path))
        return RunProcess(FromNativePath(path), SplitCommandLine(parameters), folder, false, false).bStarted;
    return ShellOpen(FromNativePath(path), folder);
}

bool ShellRunElevated(const CString& file, const CString& parameters, const CString& folder)
{
    const CString elevator = g_elevationProgram.IsEmpty() ? CString(kDefaultElevationProgram) : g_elevationProgram;
    if (!IsExecutableFile(ToNativePath(elevator.GetString()))) {
        Complain("Cannot run %s elevated: pkexec is not installed", file);
        return false;
    }
    const std::string path = Locate(file, folder);
    if (path.empty() || !IsExecutableFile(path)) {
        Complain("Cannot run %s elevated: it is not a program", file);
        return false;
    }
    std::vector<CString> arguments{FromNativePath(path)};
    for (CString& argument : SplitCommandLine(parameters))
        arguments.push_back(std::move(argument));
    return RunProcess(elevator, arguments, folder, false, false).bStarted;
}

void SetElevationProgram(const CString& path) { g_elevationProgram = path; }

// ---- CShellProcessWorker ----------------------------------------------------------------------

CShellProcessWorker::CShellProcessWorker(const CString& command, const CString& parameters, const CString& folder)
    : m_command(command), m_parameters(parameters), m_folder(folder)
{
    m_thread = std::thread([this] { RunHiddenProcess(); });
}

namespace {
// The program leads a group of its own: what it started goes with it, so the pipe closes.
void EndGroup(int pid)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}
}  // namespace

CShellProcessWorker::~CShellProcessWorker()
{
    {
        CSingleLock lock(&m_lock, TRUE);
        // A program whose start is not yet known here is ended as soon as it is.
        m_bReleased = true;
        if (!m_bFinished && m_pid > 0)
            EndGroup(m_pid);
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool CShellProcessWorker::IsFinished()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_bFinished;
}

bool CShellProcessWorker::GetResult()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_bStarted;
}

void CShellProcessWorker::RunHiddenProcess()
{
    const CString line = m_command + " " + m_parameters;
    CProcessOutput output;
    if (line.GetLength() < kCommandLineBytes) {
        // The command names the program whole when it is one, blanks and all; else the command
        // line's first word does, as the system's own start of a command line reads it.
        CString program = Unquoted(m_command);
        std::vector<CString> arguments = SplitCommandLine(m_parameters);
        std::string path = Locate(program, CString());
        if (path.empty() || !IsExecutableFile(path)) {
            arguments = SplitCommandLine(line);
            program = arguments.empty() ? CString() : arguments.front();
            if (!arguments.empty())
                arguments.erase(arguments.begin());
            path = Locate(program, CString());
        }
        if (!path.empty())
            program = FromNativePath(path);
        // The output is read and dropped: the pipe only tells when the program and its heirs end.
        output = RunProcess(program, arguments, m_folder, true, false, [this](int pid) {
            CSingleLock lock(&m_lock, TRUE);
            m_pid = pid;
            m_bStarted = true;
            if (m_bReleased)
                EndGroup(pid);
        });
    } else {
        Complain("Cannot run %s: the command line is longer than 1023 characters", m_command);
    }
    CSingleLock lock(&m_lock, TRUE);
    m_bStarted = output.bStarted;
    m_pid = 0;
    m_bFinished = true;
}

// ---- CInstShellExecute ------------------------------------------------------------------------

CInstShellExecute::CInstShellExecute(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTickerBase<100>(typeId, pParent, pPosition)
{
}

CInstShellExecute::~CInstShellExecute()
{
    std::lock_guard lock(m_workerLock);
    m_pWorker.reset();
}

CString CInstShellExecute::GetName() { return LoadResString(25349); }
CString CInstShellExecute::GetDescription() { return LoadResString(25348); }

bool CInstShellExecute::IsInputLinked(int index)
{
    return index != kExecuteInput && CInst::IsInputLinked(index);
}

bool CInstShellExecute::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    return m_bResult;
}

void CInstShellExecute::L2R_TriggerId(DWORD id, int index)
{
    if (index == kExecuteInput)
        Execute(id);
}

bool CInstShellExecute::IsRunning()
{
    std::lock_guard lock(m_workerLock);
    return m_pWorker != nullptr;
}

void CInstShellExecute::Execute(DWORD id)
{
    if (IsRunning())
        return;
    auto text = [&](int n) { return n < GetInputCount() ? GetInput(n)->GetString(id) : CString(); };
    const CString command = text(kCommandInput);
    const CString parameters = text(kParametersInput);
    const bool bOpenVerb = CInst::IsInputLinked(kOpenVerbInput) && GetInput(kOpenVerbInput)->GetBoolean(id);
    const CString folder = GetFolderPart(command);
    bool bResult = false;
    if (command == "open") {
        bResult = ShellOpenVerb(parameters, CString(), folder);
    } else if (command.Left(5) == "runas") {
        CString file = command.Mid(5);
        file.TrimLeft(" \t\r\n");
        bResult = ShellRunElevated(file, parameters, GetFolderPart(file));
    } else if (bOpenVerb) {
        bResult = ShellOpenVerb(command, parameters, folder);
    } else {
        std::lock_guard lock(m_workerLock);
        if (!m_pWorker)
            m_pWorker = std::make_unique<CShellProcessWorker>(command, parameters, folder);
        return;
    }
    m_bResult = bResult;
    if (GetOutputCount() > 0)
        GetOutput(0)->Trigger(NewTriggerId());
}

void CInstShellExecute::OnTick()
{
    std::unique_ptr<CShellProcessWorker> pDone;
    {
        std::lock_guard lock(m_workerLock);
        if (!m_pWorker || !m_pWorker->IsFinished())
            return;
        m_bResult = m_pWorker->GetResult();
        pDone = std::move(m_pWorker);
    }
    pDone.reset();
    FireOutputWithNewId(this, 0);
}

// ---- CInstWebURL ------------------------------------------------------------------------------

CInstWebURL::CInstWebURL(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

CString CInstWebURL::GetName() { return LoadResString(25726); }
CString CInstWebURL::GetDescription() { return LoadResString(25725); }

bool CInstWebURL::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstWebURL::L2R_TriggerId(DWORD id, int index)
{
    if (index != kWebOpenInput || kWebTextInput >= GetInputCount())
        return;
    const CString text = GetInput(kWebTextInput)->GetString(id);
    if (!text.IsEmpty())
        ShellOpenVerb(text, CString(), CString());
}
