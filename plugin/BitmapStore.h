#pragma once
// The bitmap store: reference-counted shared images, so that equal images exist once in memory and
// once in a saved schematic. One store per engine and one process-wide store. Every operation
// takes the store's lock, so the user-interface thread and the Ruby thread may both call.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

// One stored image. The store owns its entries; holders count themselves in m_nRefCount through
// the store, never directly.
class CSharedBitmap {
public:
    // Takes ownership of both bitmaps (either may be null); width and height are taken from the
    // bitmap, else from the save copy.
    CSharedBitmap(Gdiplus::Bitmap* pBitmap, Gdiplus::Bitmap* pSaveCopy, const CString& path = CString());
    ~CSharedBitmap();
    CSharedBitmap(const CSharedBitmap&) = delete;
    CSharedBitmap& operator=(const CSharedBitmap&) = delete;

    CString m_strPath;                    // "" unless made from a file
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRefCount = 0;
    Gdiplus::Bitmap* m_pSaveCopy = nullptr;   // what a saved schematic holds (PNG)
    Gdiplus::Bitmap* m_pBitmap = nullptr;     // what components hand out, 32bpp premultiplied

private:
    friend class CBitmapStore;
    // FNV-1a of the bitmap's premultiplied pixels, valid while the bitmap's change stamp is m_nHashStamp.
    unsigned long long m_nPixelHash = 0;
    UINT m_nHashStamp = 0;
    bool m_bHashed = false;
};

class CBitmapStore {
public:
    CBitmapStore();
    ~CBitmapStore();
    CBitmapStore(const CBitmapStore&) = delete;
    CBitmapStore& operator=(const CBitmapStore&) = delete;

    // Null when no file is at the path or it does not decode. Else the entry of the file's image,
    // merged into an equal entry, with one reference added.
    CSharedBitmap* AddFile(const CString& path);
    // The image is copied: an equal entry gets a reference, else a new entry holds the copy.
    CSharedBitmap* AddBitmap(const Gdiplus::Bitmap* pBitmap);
    // Takes ownership of pEntry: an equal entry replaces it (pEntry is deleted), else it is appended.
    // Either way the returned entry has one reference more.
    CSharedBitmap* AddEntry(CSharedBitmap* pEntry);
    // With a reference added; null when out of range.
    CSharedBitmap* GetEntryAt(int index);
    // -1 when the entry is not in the live list.
    int IndexOfEntry(const CSharedBitmap* pEntry) const;
    // One reference less. At zero the entry is deleted, except in the editor (run mode 0), which keeps it.
    void ReleaseEntry(CSharedBitmap* pEntry);

    // The first entry whose bitmap has the same size and pixels, or -1.
    int IndexOfBitmap(const Gdiplus::Bitmap* pBitmap) const;
    // The entry's bitmap, null when out of range. It may go once the entry's last reference does;
    // callers on another thread than the owner's take CloneBitmapAt.
    Gdiplus::Bitmap* GetBitmapAt(int index) const;
    // A copy of the entry's bitmap in its own pixel format, owned by the caller; null when out of range.
    Gdiplus::Bitmap* CloneBitmapAt(int index) const;
    int GetCount() const;

    // Saving: PrepareSave backs up the live list and drops unreferenced entries from it, so that
    // indices written meanwhile name the pruned list; RestoreAfterSave brings the backup back.
    void PrepareSave();
    void Save(CArchive& ar) const;
    void RestoreAfterSave();

    // Replaces the live list with the block's entries, all at zero references. A malformed block
    // raises CArchiveException and leaves the store as it was.
    void Load(CArchive& ar, int version);
    // After the components have loaded: outside the editor, entries still unreferenced are dropped.
    void FinishLoad();

private:
    struct Candidate;
    CSharedBitmap* FindEqualLocked(const Candidate& c) const;
    CSharedBitmap* AdoptLocked(CSharedBitmap* pEntry, const Candidate& c);
    void DeleteLocked(CSharedBitmap* pEntry);
    void ClearLiveLocked();

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CSharedBitmap>> m_owned;   // every entry the store holds
    std::vector<CSharedBitmap*> m_live;                    // the indexed list
    std::vector<CSharedBitmap*> m_backup;                  // the live list while a save runs
    bool m_bSaving = false;
};

// The store of components without an engine.
CBitmapStore& GetGlobalBitmapStore();

// Whether a script bitmap equal to a stored one is written as its store index; off while the
// toolbox loads or writes a module file of its own, whose bitmaps no store holds. Main thread sets it.
extern bool UseBitmapStoreReferences;
