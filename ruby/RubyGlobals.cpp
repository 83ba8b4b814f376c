// The console that $stdout becomes, the global functions every script can call and the prelude
// that sets up the output and the library paths, all made when the interpreter thread starts.

#include <cstdlib>
#include <vector>

#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"
#include "platform/winmm/PlaySound.h"
#include "plugin/Paths.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

VALUE g_cConsoleOut = Qfalse;

CSynth* EngineOf(CInstRubyEdit* pComponent)
{
    return pComponent ? pComponent->GetSynth() : nullptr;
}

// ---- ConsoleOut ---------------------------------------------------------------------------------

VALUE ConsoleWrite(VALUE self, VALUE value)
{
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    if (!pComponent)
        return Qnil;
    pComponent->AppendConsoleText(RubyValueToText(value));
    pComponent->InvalidateOutputPane();
    return Qnil;
}

VALUE ConsoleClear(VALUE self)
{
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    if (!pComponent)
        return Qnil;
    pComponent->ClearConsole();
    pComponent->InvalidateOutputPane();
    return Qnil;
}

VALUE ConsoleSetMaxLines(VALUE self, VALUE value)
{
    if (CInstRubyEdit* pComponent = RubyGetComponent(self))
        pComponent->SetConsoleMaxLines(RubyValueToInt(value));
    return Qnil;
}

VALUE ConsoleMaxLines(VALUE self)
{
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    if (!pComponent)
        return INT2FIX(0);
    int maxLines = 0;
    CString text;
    pComponent->GetConsoleState(maxLines, text);
    return INT2NUM(maxLines);
}

VALUE ConsoleToS(VALUE self)
{
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    int maxLines = 0;
    CString text;
    if (pComponent)
        pComponent->GetConsoleState(maxLines, text);
    return RubyTextToString(text);
}

VALUE ConsoleFlush(VALUE self)
{
    return self;
}

VALUE ConsoleSysWrite(VALUE self, VALUE value)
{
    return rb_io_write(self, value);
}

VALUE ConsoleWriteNonblock(int argc, VALUE* argv, VALUE self)
{
    VALUE value = Qnil, options = Qnil;
    rb_scan_args(argc, argv, "10:", &value, &options);
    return rb_io_write(self, value);
}

VALUE ConsoleAddStr(VALUE self, VALUE value)
{
    return rb_io_addstr(self, value);
}

// ---- global functions ---------------------------------------------------------------------------

VALUE FunctionAlert(VALUE, VALUE value)
{
    AfxMessageBox(RubyValueToText(value).GetString(), MB_OK);
    return Qnil;
}

VALUE FunctionShowCursor(VALUE self, VALUE flag)
{
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    CSynth* pSynth = EngineOf(pComponent);
    if (!pSynth)
        return Qnil;
    auto* pEvent = new CTimedEventShowCursor(flag != Qfalse);
    pEvent->m_time = pSynth->GetEventTime();
    pEvent->m_pOwner = pComponent;
    pEvent->m_bMadeByRuby = 1;
    GetRubyInterpreter()->QueueMainThreadEvent(pEvent);
    return Qnil;
}

struct SStyleWord {
    const char* pszWord;
    int value;
};

// Each group takes its first word found in the text, in this order.
const std::vector<SStyleWord> kButtonWords = {
    {"okcancel", 1}, {"retrycancel", 5}, {"yesnocancel", 3}, {"yesno", 4}, {"abortretryignore", 2}};
const std::vector<SStyleWord> kIconWords = {{"exclaim", 0x30},     {"exclamation", 0x30}, {"warning", 0x30},
                                            {"information", 0x40}, {"question", 0x20},    {"stop", 0x10},
                                            {"error", 0x10},       {"hand", 0x10}};
const std::vector<SStyleWord> kDefaultButtonWords = {
    {"defbutton1", 0}, {"defbutton2", 0x100}, {"defbutton3", 0x200}, {"defbutton4", 0x300}};

int FirstWordFound(const CString& text, const std::vector<SStyleWord>& words)
{
    for (const SStyleWord& word : words) {
        if (text.Find(word.pszWord) >= 0)
            return word.value;
    }
    return 0;
}

VALUE FunctionMessageBox(int argc, VALUE* argv, VALUE self)
{
    if (argc < 1)
        return Qnil;
    CInstRubyEdit* pComponent = RubyGetComponent(self);
    CSynth* pSynth = EngineOf(pComponent);
    if (!pSynth || !pSynth->m_pWnd)
        return Qnil;
    auto* pEvent = new CTimedEventMessageBox;
    pEvent->m_caption = "Alert";
    pEvent->m_style = 0;
    if (argc == 1) {
        pEvent->m_text = RubyValueToText(argv[0]);
    } else {
        pEvent->m_id = RubyValueToInt(argv[0]);
        pEvent->m_text = RubyValueToText(argv[1]);
        if (argc >= 3)
            pEvent->m_caption = RubyValueToText(argv[2]);
        if (argc >= 4) {
            CString style = RubyValueToText(argv[3]);
            style.MakeLower();
            pEvent->m_style = FirstWordFound(style, kButtonWords) + FirstWordFound(style, kIconWords) +
                              FirstWordFound(style, kDefaultButtonWords);
        }
    }
    pEvent->m_pComponent = pComponent;
    pEvent->m_pOwner = pComponent;
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_time = pSynth->GetEventTime();
    GetRubyInterpreter()->QueueMainThreadEvent(pEvent);
    return Qtrue;
}

VALUE FunctionPlaySound(int argc, VALUE* argv, VALUE self)
{
    const CString file = argc >= 1 ? RubyValueToText(argv[0]) : CString();
    if (file.IsEmpty()) {
        PlaySound(nullptr, nullptr, SND_SYNC);
        return Qtrue;
    }
    DWORD flags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    if (argc >= 2) {
        CString option = RubyValueToText(argv[1]);
        option.MakeUpper();
        if (option == "SYNC")
            flags = SND_FILENAME | SND_NODEFAULT;
        else if (option == "LOOP")
            flags = SND_FILENAME | SND_LOOP | SND_NODEFAULT | SND_ASYNC;
    }
    if (FileExists(file)) {
        PlaySound(file.GetString(), nullptr, flags);
        return Qtrue;
    }
    CSynth* pSynth = EngineOf(RubyGetComponent(self));
    const CString folder = pSynth ? GetFolderPart(pSynth->GetSchematicPath()) : CString();
    if (!folder.IsEmpty())
        PlaySound((folder + "/" + file).GetString(), nullptr, flags);
    return Qtrue;
}

// The goals of one schematic file: name => value (-1 without one).
VALUE GoalHash(const CString& path)
{
    VALUE goals = rb_hash_new();
    for (const CString& entry : ReadSchematicGoals(path)) {
        const int comma = entry.Find(',');
        if (comma < 0)
            continue;
        long value = -1;
        if (entry[comma + 1] == '1')
            value = std::strtol(entry.Mid(comma + 3).GetString(), nullptr, 10);
        rb_hash_aset(goals, RubyTextToString(entry.Left(comma)), LONG2NUM(value));
    }
    return goals;
}

// The schematic files of a folder (not folders), or false when there is none.
bool CollectSchematicFiles(const CString& folder, std::vector<CString>& files)
{
    WIN32_FIND_DATA data;
    HANDLE hFind = FindFirstFile((folder + "\\*.qnm").GetString(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.emplace_back(data.cFileName);
    } while (FindNextFile(hFind, &data));
    FindClose(hFind);
    return true;
}

VALUE FunctionExtractGoalData(VALUE, VALUE folderValue)
{
    const CString base = RubyValueToText(folderValue);
    std::vector<CString> folders{base};
    std::vector<int> depths{0};
    CollectSubfolders(base, folders, depths, 0);

    VALUE result = rb_hash_new();
    std::vector<VALUE> stack{result};
    int depth = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (depths[i] < depth) {
            for (int n = depth - depths[i]; n > 0 && stack.size() > 1; --n)
                stack.pop_back();
        }
        const VALUE parent = stack.back();
        depth = depths[i];
        const VALUE key = RubyTextToString(GetFileNamePart(folders[i]));
        if (i + 1 < folders.size() && depths[i + 1] > depths[i]) {
            const VALUE hash = rb_hash_new();
            rb_hash_aset(parent, key, hash);
            stack.push_back(hash);
            continue;
        }
        const VALUE hash = rb_hash_new();
        rb_hash_aset(parent, key, hash);
        std::vector<CString> files;
        if (!CollectSchematicFiles(folders[i], files))
            continue;
        for (CString name : files) {
            const CString path = folders[i] + "/" + name;
            StripFileExtension(name);
            rb_hash_aset(hash, RubyTextToString(name), GoalHash(path));
        }
    }
    return result;
}

VALUE FunctionSchematicLocation(VALUE self)
{
    CSynth* pSynth = EngineOf(RubyGetComponent(self));
    const CString path = pSynth ? pSynth->GetSchematicPath() : CString();
    VALUE hash = rb_hash_new();
    rb_hash_aset(hash, ID2SYM(rb_intern("folder")), RubyTextToString(pSynth ? GetFolderPart(path) : CString()));
    rb_hash_aset(hash, ID2SYM(rb_intern("filename")), RubyTextToString(pSynth ? GetFileNamePart(path) : CString()));
    return hash;
}

VALUE FunctionConsole(VALUE)
{
    return rb_gv_get("$stdout");
}

VALUE FunctionPlaybackInfo(VALUE)
{
    return RubyNewPlaybackInfo();
}

// A folder inside a double-quoted Ruby literal: slashes for backslashes, and quotes and #{ escaped
// so that no folder name can end the literal or run code.
CString ForwardSlashes(CString path)
{
    path.Replace('\\', '/');
    path.Replace("\"", "\\\"");
    path.Replace("#", "\\#");
    return path;
}

}  // namespace

CString RubyPreludeText(CString pluginFolder, CString workingFolder, CString appFolder)
{
    const CString p = ForwardSlashes(pluginFolder);
    const CString w = ForwardSlashes(workingFolder);
    const CString a = ForwardSlashes(appFolder);
    // No Dir.chdir: the working folder is the whole process's, and the programs read the files named
    // on their command lines against it. Scripts reach their folders through $EXE_PATH and the load path.
    CString text = "module Kernel\nalias exec system\nend\n$stdout = ConsoleOut.new\n$EXE_PATH = \"" + p +
                   "\"\n$LOAD_PATH.replace([])\n$LOAD_PATH << $EXE_PATH + \"/RubyInc\"\n"
                   "$LOAD_PATH << $EXE_PATH + \"/RubyBin64\"\n$INSTALL_PATH = \"";
    if (a.IsEmpty())
        text += p + "\"\n";
    else
        text += a + "\"\n$LOAD_PATH << $INSTALL_PATH + \"/RubyInc\"\n$LOAD_PATH << $INSTALL_PATH + \"/RubyBin64\"\n";
    if (!w.IsEmpty())
        text += "$LOAD_PATH << \"" + w + "\"\n$LOAD_PATH << \"" + w + "/RubyInc\"\n$LOAD_PATH << \"" + w + "/" +
                "RubyBin64" + "\"\n";
    return text;
}

void DefineRubyConsoleOut()
{
    g_cConsoleOut = rb_define_class("ConsoleOut", rb_cObject);
    rb_gc_register_address(&g_cConsoleOut);
    rb_define_method(g_cConsoleOut, "write", ConsoleWrite, 1);
    rb_define_method(g_cConsoleOut, "clear", ConsoleClear, 0);
    rb_define_method(g_cConsoleOut, "maxLines=", ConsoleSetMaxLines, 1);
    rb_define_method(g_cConsoleOut, "maxLines", ConsoleMaxLines, 0);
    rb_define_method(g_cConsoleOut, "to_s", ConsoleToS, 0);
    rb_define_method(g_cConsoleOut, "flush", ConsoleFlush, 0);
    rb_define_method(g_cConsoleOut, "puts", rb_io_puts, -1);
    rb_define_method(g_cConsoleOut, "print", rb_io_print, -1);
    rb_define_method(g_cConsoleOut, "printf", rb_io_printf, -1);
    rb_define_method(g_cConsoleOut, "syswrite", ConsoleSysWrite, 1);
    rb_define_method(g_cConsoleOut, "write_nonblock", ConsoleWriteNonblock, -1);
    rb_define_method(g_cConsoleOut, "<<", ConsoleAddStr, 1);
}

void DefineRubyKernelFunctions()
{
    rb_define_global_function("alert", FunctionAlert, 1);
    rb_define_global_function("showCursor", FunctionShowCursor, 1);
    rb_define_global_function("messageBox", FunctionMessageBox, -1);
    rb_define_global_function("playSound", FunctionPlaySound, -1);
    rb_define_global_function("extractGoalData", FunctionExtractGoalData, 1);
    rb_define_global_function("schematicLocation", FunctionSchematicLocation, 0);
    rb_define_global_function("console", FunctionConsole, 0);
    rb_define_global_function("playbackInfo", FunctionPlaybackInfo, 0);

    const CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    const CString working = pInterpreter ? pInterpreter->m_workingFolder : CString();
    // Ruby's own library folders (its encodings and transcoders among them) live outside the
    // program's folders here, so they go back on the path after the prelude has set it.
    const VALUE ownLibraries = rb_ary_dup(rb_gv_get("$LOAD_PATH"));
    int state = 0;
    RubyEvalProtected(RubyPreludeText(GetPluginFolder(), working, GetAppFolder()), state);
    // A prelude that fails leaves what it managed; the interpreter runs on.
    if (state != 0)
        RubyTakeErrorText();
    const VALUE loadPath = rb_gv_get("$LOAD_PATH");
    if (RB_TYPE_P(loadPath, T_ARRAY))
        rb_ary_concat(loadPath, ownLibraries);
}

void DefineRubyGlobalClasses()
{
    DefineRubyConsoleOut();
    DefineRubyKernelFunctions();
    DefineRubyMidi();
    DefineRubyPlaybackInfo();
    DefineRubyFrame();
    DefineRubyRegistry();
    DefineRubyDropListItems();
}
