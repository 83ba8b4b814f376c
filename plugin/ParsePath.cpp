#include "plugin/ParsePath.h"

#include <string>
#include <vector>

void CParsePath::SetPath(const CString& path)
{
    std::string s = path.str();
    for (char& c : s)
        if (c == '\\')
            c = '/';
    size_t slash = s.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = s.size();
    m_folder = CString(s.substr(0, nameStart));
    m_name = CString(s.substr(nameStart, dot - nameStart));
    m_ext = CString(s.substr(dot));
}

bool CParsePath::IsRelative() const { return !m_folder.IsEmpty() && m_folder[0] != '/'; }

CString CParsePath::Canonicalize(const CString& folder)
{
    std::string path = GetPath().str();
    std::string combined;
    if (!path.empty() && path[0] == '/') {
        combined = path;
    } else {
        combined = folder.str();
        for (char& c : combined)
            if (c == '\\')
                c = '/';
        if (!combined.empty() && combined.back() != '/')
            combined += '/';
        combined += path;
    }
    bool bRooted = !combined.empty() && combined[0] == '/';
    bool bTrailing = !combined.empty() && combined.back() == '/';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= combined.size()) {
        size_t next = combined.find('/', pos);
        if (next == std::string::npos)
            next = combined.size();
        std::string part = combined.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!bRooted)
                parts.push_back(part);   // above a relative start: keep it, the caller's folder decides
            continue;
        }
        parts.push_back(part);
    }
    std::string out = bRooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    if (bTrailing && !parts.empty())
        out += '/';
    SetPath(CString(out));
    return GetPath();
}
