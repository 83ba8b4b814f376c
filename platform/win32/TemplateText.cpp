#include "platform/win32/TemplateText_p.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/win32/Controls.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Window.h"

namespace wl {

CTemplateReader::CTemplateReader(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == ',') {
            m_tokens.push_back(SToken{SToken::Comma, ",", 0});
            ++i;
        } else if (c == '|') {
            m_tokens.push_back(SToken{SToken::Bar, "|", 0});
            ++i;
        } else if (c == '"') {
            std::string s;
            ++i;
            bool bClosed = false;
            while (i < n) {
                const char d = text[i++];
                if (d == '"') {
                    if (i < n && text[i] == '"') {
                        s += '"';
                        ++i;
                        continue;
                    }
                    bClosed = true;
                    break;
                }
                if (d == '\\' && i < n) {
                    const char e = text[i++];
                    s += e == 't' ? '\t' : e == 'n' ? '\n' : e;
                    continue;
                }
                s += d;
            }
            if (!bClosed)
                m_bOk = false;
            m_tokens.push_back(SToken{SToken::String, s, 0});
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
            char* pEnd = nullptr;
            const std::string rest(text.substr(i, 32));
            const long long v = std::strtoll(rest.c_str(), &pEnd, 0);
            const size_t len = static_cast<size_t>(pEnd - rest.c_str());
            if (len == 0) {
                m_bOk = false;
                break;
            }
            m_tokens.push_back(SToken{SToken::Number, rest.substr(0, len), v});
            i += len;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                ++j;
            m_tokens.push_back(SToken{SToken::Word, std::string(text.substr(i, j - i)), 0});
            i = j;
        } else {
            m_bOk = false;
            break;
        }
    }
    m_tokens.push_back(SToken{});
}

SToken CTemplateReader::Next()
{
    SToken t = m_tokens[m_pos];
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

bool CTemplateReader::IsWord(const char* pszWord) const
{
    return Peek().kind == SToken::Word && strcasecmp(Peek().text.c_str(), pszWord) == 0;
}

bool CTemplateReader::TakeWord(const char* pszWord)
{
    if (!IsWord(pszWord))
        return false;
    Next();
    return true;
}

bool CTemplateReader::TakeComma()
{
    if (Peek().kind != SToken::Comma)
        return false;
    Next();
    return true;
}

bool CTemplateReader::TakeString(std::string& out)
{
    if (Peek().kind != SToken::String)
        return m_bOk = false;
    out = Next().text;
    return true;
}

bool CTemplateReader::TakeValue(long long& out)
{
    out = 0;
    for (;;) {
        const SToken t = Next();
        long long v = 0;
        if (t.kind == SToken::Number)
            v = t.value;
        else if (t.kind != SToken::Word || !StyleWordValue(t.text, v))
            return m_bOk = false;
        out |= v;
        if (Peek().kind != SToken::Bar)
            return true;
        Next();
    }
}

bool StyleWordValue(const std::string& word, long long& value)
{
    static const std::map<std::string, long long> kWords = {
        {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
        {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SETFONT", DS_SETFONT}, {"DS_CENTER", DS_CENTER},
        {"DS_CONTROL", DS_CONTROL}, {"DS_3DLOOK", DS_3DLOOK}, {"DS_FIXEDSYS", DS_FIXEDSYS},
        {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
        {"ES_PASSWORD", ES_PASSWORD}, {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN}, {"ES_NUMBER", ES_NUMBER},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_GROUPBOX", BS_GROUPBOX},
        {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
        {"SS_BITMAP", SS_BITMAP}, {"SS_NOTIFY", SS_NOTIFY},
    };
    auto it = kWords.find(word);
    if (it == kWords.end())
        return false;
    value = it->second;
    return true;
}

}  // namespace wl
