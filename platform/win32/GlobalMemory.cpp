#include "platform/win32/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr SIZE_T kMaxBlock = SIZE_T(1) << 30;

struct SBlock {
    SIZE_T size = 0;
    int locks = 0;
};

struct SGlobals {
    std::mutex mutex;
    std::map<void*, SBlock> blocks;
};

SGlobals& Globals()
{
    static auto* s_p = new SGlobals;
    return *s_p;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if (dwBytes > kMaxBlock)
        return nullptr;
    // A zero-sized block still gets an address of its own.
    void* p = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    if (!p)
        return nullptr;
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    g.blocks[p] = SBlock{dwBytes, 0};
    return p;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end())
        return nullptr;
    ++it->second.locks;
    return hMem;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end() || it->second.locks == 0)
        return FALSE;
    return --it->second.locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.blocks.find(hMem);
    return it == g.blocks.end() ? 0 : it->second.size;
}

bool IsGlobalHandle(HGLOBAL hMem)
{
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    return g.blocks.count(hMem) != 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end())
        return hMem;
    g.blocks.erase(it);
    std::free(hMem);
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    if (dwBytes > kMaxBlock)
        return nullptr;
    SGlobals& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end())
        return nullptr;
    const SBlock old = it->second;
    void* p = std::realloc(hMem, dwBytes ? dwBytes : 1);
    if (!p)
        return nullptr;
    g.blocks.erase(it);
    if ((uFlags & GMEM_ZEROINIT) && dwBytes > old.size)
        std::memset(static_cast<BYTE*>(p) + old.size, 0, dwBytes - old.size);
    g.blocks[p] = SBlock{dwBytes, old.locks};
    return p;
}

HGLOBAL GlobalFromBytes(const void* p, SIZE_T n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (h && n)
        std::memcpy(h, p, n);
    return h;
}
