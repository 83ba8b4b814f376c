#pragma once
// An engine's embedded fonts: the font files' bytes, as a schematic carries them, and the private
// font collection made of them. Every operation takes the store's lock, so the user-interface
// thread and the Ruby thread may both call.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdiplus/Fonts.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

// AppendFamilyNames flags.
constexpr int kFontNamesInstalled = 1;
constexpr int kFontNamesEmbedded = 2;

class CFontStore {
public:
    CFontStore();
    ~CFontStore();
    CFontStore(const CFontStore&) = delete;
    CFontStore& operator=(const CFontStore&) = delete;

    // False when the bytes (or the file) hold no font the collection can use; nothing is kept then.
    bool AddFontData(const BYTE* pData, size_t nBytes);
    bool AddFontFile(const CString& path);
    void RemoveAll();
    int GetFontCount() const;

    // Appends the embedded families (flag 2), then the installed ones (flag 1), each in collection order.
    void AppendFamilyNames(std::vector<CString>& list, int flags) const;
    // A font of an embedded family, owned by the caller; null when no embedded font has that family.
    Gdiplus::Font* NewFont(const CString& family, float emSize, int style, Gdiplus::Unit unit) const;

    // The fonts block: u32 count, then per font a u32 length and the file's bytes. Load replaces
    // the fonts; a malformed block raises CArchiveException and leaves them as they were. Bytes that
    // hold no usable font are still kept, so a save writes back what was read.
    void Save(CArchive& ar) const;
    void Load(CArchive& ar, int version);

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<BYTE>> m_fonts;
    std::unique_ptr<Gdiplus::PrivateFontCollection> m_pCollection;
};
