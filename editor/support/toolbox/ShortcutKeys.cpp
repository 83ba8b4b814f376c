#include "editor/support/toolbox/ShortcutKeys.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/win32/Window.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "plugin/StringHelpers.h"

namespace {

struct SKeyName {
    int code;
    const char* name;
};

// Order matters: where a code has several names the first one is kept.
constexpr SKeyName kKeyNames[] = {
    {0x01, "LBUTTON"}, {0x02, "RBUTTON"}, {0x03, "CANCEL"}, {0x04, "MBUTTON"}, {0x05, "XBUTTON1"},
    {0x06, "XBUTTON2"}, {0x08, "BACK"}, {0x09, "TAB"}, {0x0C, "CLEAR"}, {0x0D, "RETURN"}, {0x10, "SHIFT"},
    {0x11, "CONTROL"}, {0x12, "MENU"}, {0x13, "PAUSE"}, {0x14, "CAPITAL"}, {0x15, "KANA"}, {0x15, "HANGEUL"},
    {0x15, "HANGUL"}, {0x17, "JUNJA"}, {0x18, "FINAL"}, {0x19, "HANJA"}, {0x19, "KANJI"}, {0x1B, "ESCAPE"},
    {0x1C, "CONVERT"}, {0x1D, "NONCONVERT"}, {0x1E, "ACCEPT"}, {0x1F, "MODECHANGE"}, {0x20, "SPACE"},
    {0x21, "PRIOR"}, {0x22, "NEXT"}, {0x23, "END"}, {0x24, "HOME"}, {0x25, "LEFT"}, {0x26, "UP"},
    {0x27, "RIGHT"}, {0x28, "DOWN"}, {0x29, "SELECT"}, {0x2A, "PRINT"}, {0x2B, "EXECUTE"}, {0x2C, "SNAPSHOT"},
    {0x2D, "INSERT"}, {0x2E, "DELETE"}, {0x2F, "HELP"}, {0x5B, "LWIN"}, {0x5C, "RWIN"}, {0x5D, "APPS"},
    {0x5F, "SLEEP"}, {0x60, "NUMPAD0"}, {0x61, "NUMPAD1"}, {0x62, "NUMPAD2"}, {0x63, "NUMPAD3"},
    {0x64, "NUMPAD4"}, {0x65, "NUMPAD5"}, {0x66, "NUMPAD6"}, {0x67, "NUMPAD7"}, {0x68, "NUMPAD8"},
    {0x69, "NUMPAD9"}, {0x6A, "MULTIPLY"}, {0x6B, "ADD"}, {0x6C, "SEPARATOR"}, {0x6D, "SUBTRACT"},
    {0x6E, "DECIMAL"}, {0x6F, "DIVIDE"}, {0x70, "F1"}, {0x71, "F2"}, {0x72, "F3"}, {0x73, "F4"}, {0x74, "F5"},
    {0x75, "F6"}, {0x76, "F7"}, {0x77, "F8"}, {0x78, "F9"}, {0x79, "F10"}, {0x7A, "F11"}, {0x7B, "F12"},
    {0x7C, "F13"}, {0x7D, "F14"}, {0x7E, "F15"}, {0x7F, "F16"}, {0x80, "F17"}, {0x81, "F18"}, {0x82, "F19"},
    {0x83, "F20"}, {0x84, "F21"}, {0x85, "F22"}, {0x86, "F23"}, {0x87, "F24"}, {0x90, "NUMLOCK"},
    {0x91, "SCROLL"}, {0x92, "OEM_NEC_EQUAL"}, {0x92, "OEM_FJ_JISHO"}, {0x93, "OEM_FJ_MASSHOU"},
    {0x94, "OEM_FJ_TOUROKU"}, {0x95, "OEM_FJ_LOYA"}, {0x96, "OEM_FJ_ROYA"}, {0xA0, "LSHIFT"}, {0xA1, "RSHIFT"},
    {0xA2, "LCONTROL"}, {0xA3, "RCONTROL"}, {0xA4, "LMENU"}, {0xA5, "RMENU"}, {0xA6, "BROWSER_BACK"},
    {0xA7, "BROWSER_FORWARD"}, {0xA8, "BROWSER_REFRESH"}, {0xA9, "BROWSER_STOP"}, {0xAA, "BROWSER_SEARCH"},
    {0xAB, "BROWSER_FAVORITES"}, {0xAC, "BROWSER_HOME"}, {0xAD, "VOLUME_MUTE"}, {0xAE, "VOLUME_DOWN"},
    {0xAF, "VOLUME_UP"}, {0xB0, "MEDIA_NEXT_TRACK"}, {0xB1, "MEDIA_PREV_TRACK"}, {0xB2, "MEDIA_STOP"},
    {0xB3, "MEDIA_PLAY_PAUSE"}, {0xB4, "LAUNCH_MAIL"}, {0xB5, "LAUNCH_MEDIA_SELECT"}, {0xB6, "LAUNCH_APP1"},
    {0xB7, "LAUNCH_APP2"}, {0xBA, "OEM_1"}, {0xBB, "OEM_PLUS"}, {0xBC, "OEM_COMMA"}, {0xBD, "OEM_MINUS"},
    {0xBE, "OEM_PERIOD"}, {0xBF, "OEM_2"}, {0xC0, "OEM_3"}, {0xDB, "OEM_4"}, {0xDC, "OEM_5"}, {0xDD, "OEM_6"},
    {0xDE, "OEM_7"}, {0xDF, "OEM_8"}, {0xE1, "OEM_AX"}, {0xE2, "OEM_102"}, {0xE3, "ICO_HELP"}, {0xE4, "ICO_00"},
    {0xE5, "PROCESSKEY"}, {0xE6, "ICO_CLEAR"}, {0xE7, "PACKET"}, {0xE9, "OEM_RESET"}, {0xEA, "OEM_JUMP"},
    {0xEB, "OEM_PA1"}, {0xEC, "OEM_PA2"}, {0xED, "OEM_PA3"}, {0xEE, "OEM_WSCTRL"}, {0xEF, "OEM_CUSEL"},
    {0xF0, "OEM_ATTN"}, {0xF1, "OEM_FINISH"}, {0xF2, "OEM_COPY"}, {0xF3, "OEM_AUTO"}, {0xF4, "OEM_ENLW"},
    {0xF5, "OEM_BACKTAB"}, {0xF6, "ATTN"}, {0xF7, "CRSEL"}, {0xF8, "EXSEL"}, {0xF9, "EREOF"}, {0xFA, "PLAY"},
    {0xFB, "ZOOM"}, {0xFC, "NONAME"}, {0xFD, "PA1"}, {0xFE, "OEM_CLEAR"},
};

struct SDefaultShortcut {
    const char* key;
    int typeId;
};

constexpr SDefaultShortcut kDefaults[] = {
    {"A", 236}, {"B", 406}, {"C", 154}, {"D", 29},  {"E", 1110}, {"F", 11},  {"G", 1191}, {"I", 138},
    {"M", 1},   {"O", 139}, {"P", 1192}, {"Q", 22}, {"R", 402},  {"S", 88}, {"T", 401},  {"Z", 17},
};

constexpr int kMaxTypeId = 1199;

const std::map<int, CString>& KeyNameMap()
{
    static const std::map<int, CString> names = [] {
        std::map<int, CString> m;
        for (const SKeyName& k : kKeyNames)
            m.emplace(k.code, k.name);   // emplace keeps the first name of a code
        return m;
    }();
    return names;
}

std::vector<SShortcutEntry> g_table;
bool g_bLoaded = false;

// The layout's code for a character; its failure value (all bits set) stays 255 here.
int LayoutCode(char ch) { return VkKeyScanA(ch) & 0xFF; }

void AppendParsed(int typeId, const CString& text)
{
    const CShortcutKey key = ParseShortcut(text);
    if (key.m_code >= 0)
        g_table.push_back({typeId, key});
}

}   // namespace

CString GetKeyName(int code)
{
    const auto& names = KeyNameMap();
    const auto it = names.find(code);
    return it == names.end() ? CString() : it->second;
}

CShortcutKey ParseShortcut(const CString& text)
{
    CShortcutKey key;
    std::vector<CString> tokens;
    SplitString(text, tokens, "+", true, false);
    auto takeModifier = [&tokens](const char* pszName) {
        for (auto it = tokens.begin(); it != tokens.end(); ++it)
            if (*it == pszName) {
                tokens.erase(it);
                return BYTE(1);
            }
        return BYTE(0);
    };
    key.m_bShift = takeModifier("SHIFT");
    key.m_bControl = takeModifier("CTRL");
    key.m_bAlt = takeModifier("ALT");

    bool bHaveKey = false;
    for (const CString& token : tokens) {
        if (token.IsEmpty()) {
            if (!bHaveKey)
                key.m_code = LayoutCode('+');
            continue;
        }
        if (bHaveKey) {
            key.m_code = -1;
            break;
        }
        bHaveKey = true;
        key.m_code = -1;
        for (const auto& [code, name] : KeyNameMap())
            if (name == token) {
                key.m_code = code;
                break;
            }
        if (key.m_code < 0)
            key.m_code = LayoutCode(token.GetString()[0]);
    }
    // 255 is what the layout answers for a character it cannot type: no key at all.
    if (key.m_code == 0xFF)
        key.m_code = -1;
    return key;
}

CString FormatShortcut(const CShortcutKey& key)
{
    if (key.m_code < 0)
        return CString();
    CString text = GetKeyName(key.m_code);
    if (text.IsEmpty()) {
        const UINT scan = MapVirtualKeyA(static_cast<UINT>(key.m_code), MAPVK_VK_TO_VSC);
        BYTE state[256] = {};
        WORD ch = 0;
        if (ToAscii(static_cast<UINT>(key.m_code), scan, state, &ch, 0) == 1) {
            text = CString(static_cast<char>(ch & 0xFF));
            text.MakeUpper();
        }
    }
    if (key.m_bShift && key.m_code != 16 && key.m_code != 160 && key.m_code != 161)
        text = "SHIFT+" + text;
    if (key.m_bControl && key.m_code != 17 && key.m_code != 162 && key.m_code != 163)
        text = "CTRL+" + text;
    if (key.m_bAlt && key.m_code != 18 && key.m_code != 164 && key.m_code != 165)
        text = "ALT+" + text;
    return text;
}

void LoadShortcutTable()
{
    if (g_bLoaded)
        return;
    g_bLoaded = true;
    g_table.clear();
    if (GetRunMode() != kRunModeEditor)
        return;
    for (const SDefaultShortcut& d : kDefaults)
        AppendParsed(d.typeId, d.key);

    CString text;
    if (!HasUserDataFolder() || !ReadTextFile(GetUserDataFolder() + "/Settings/quick.setting", text))
        return;
    g_table.clear();
    std::vector<CString> lines;
    SplitString(text, lines, "\n", true, true);
    for (CString line : lines) {
        line.MakeUpper();
        CString left, right;
        SplitAtFirst(line, "=", left, right);
        left.Trim();
        right.Trim();
        if (left.IsEmpty() || right.IsEmpty())
            continue;
        const long typeId = std::atol(left);
        if (typeId >= 0 && typeId <= kMaxTypeId)
            AppendParsed(static_cast<int>(typeId), right);
    }
}

void ResetShortcutTableForTest()
{
    g_table.clear();
    g_bLoaded = false;
}

CShortcutKey GetShortcutForType(int typeId)
{
    LoadShortcutTable();
    for (const SShortcutEntry& e : g_table)
        if (e.m_typeId == typeId)
            return e.m_key;
    return CShortcutKey();
}

const SShortcutEntry* FindShortcutEntry(const CShortcutKey& key)
{
    LoadShortcutTable();
    for (const SShortcutEntry& e : g_table)
        if (e.m_key == key)
            return &e;
    return nullptr;
}

int GetTypeForShortcut(const CShortcutKey& key)
{
    const SShortcutEntry* e = FindShortcutEntry(key);
    return e ? e->m_typeId : -1;
}
