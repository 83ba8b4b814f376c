#include "components/gui/MouseCursors.h"

#include <map>
#include <string>

namespace {

struct SCursorNames {
    int type;
    const char* names[14];
};

// Type 15 lists "resizenesw" and "sizenesw" twice over; the map keeps each once.
const SCursorNames kCursorNames[] = {
    {1, {"ibeam", "beam"}},
    {2, {"pointer", "arrow"}},
    {3, {"handpointer"}},
    {4, {"move"}},
    {5, {"pointeradd"}},
    {6, {"pointerdel"}},
    {7, {"smallpointer"}},
    {8, {"resizeew", "sizeew", "resizewe", "sizewe"}},
    {9, {"resizens", "sizens", "resizesn", "sizesn"}},
    {10, {"handopen"}},
    {11, {"handclosed"}},
    {12, {"crosshair"}},
    {13, {"deny"}},
    {14, {"hidden", "none", "null"}},
    {15, {"resizenesw", "sizenesw", "resizeensw", "sizeensw", "resizenews", "sizenews", "resizeenws", "sizeenws",
          "resizeswen", "sizeswen", "resizewsne", "sizewsne", "resizewsen", "sizewsen"}},
    {15, {"resizenesw", "sizenesw"}},
    {16, {"resizenwse", "sizenwse", "resizewnse", "sizewnse", "resizenwes", "sizenwes", "resizewnes", "sizewnes"}},
    {16, {"resizesenw", "sizesenw", "resizesewn", "sizesewn", "resizeesnw", "sizeesnw", "resizeeswn", "sizeeswn"}},
    {17, {"resize", "size", "resizeall", "sizeall"}},
    {18, {"splitew", "splitwe"}},
    {19, {"splitns", "splitsn"}},
    {20, {"help"}},
    {21, {"wait"}},
    {22, {"cross"}},
    {23, {"hand"}},
};

const std::map<std::string, int>& CursorNames()
{
    static const std::map<std::string, int> s_names = [] {
        std::map<std::string, int> names;
        for (const SCursorNames& row : kCursorNames)
            for (const char* pszName : row.names)
                if (pszName)
                    names.emplace(pszName, row.type);
        return names;
    }();
    return s_names;
}

constexpr int kMaxCursorType = 23;
constexpr UINT kDefaultCursorId = 5011;

// Index = type.
const UINT kCursorIds[kMaxCursorType + 1] = {
    kDefaultCursorId, 32513, 32512, 5007, 5012, 5018, 5021, 5008, 32644, 32645, 5006, 5005,
    5003, 5004, 5019, 32643, 32642, 32646, 5022, 5023, 32651, 32514, 32515, 32649,
};

} // namespace

int CursorTypeFromName(const CString& name)
{
    CString key = name;
    key.Trim();
    key.MakeLower();
    if (key.IsEmpty())
        return 0;
    if (key[0] >= '0' && key[0] <= '9') {
        long value = 0;
        for (int i = 0; i < key.GetLength() && key[i] >= '0' && key[i] <= '9' && value <= kMaxCursorType; ++i)
            value = value * 10 + (key[i] - '0');
        return value <= kMaxCursorType ? static_cast<int>(value) : 0;
    }
    const auto& names = CursorNames();
    const auto it = names.find(key.str());
    return it == names.end() ? 0 : it->second;
}

UINT CursorResourceFromType(int type)
{
    return type >= 0 && type <= kMaxCursorType ? kCursorIds[type] : kDefaultCursorId;
}
