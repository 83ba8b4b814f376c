#include "components/gui/BitmapArrayComponents.h"

#include "components/gui/AreaPointComponents.h"
#include "components/gui/BitmapComponents.h"
#include "components/gui/DrawingArchive.h"
#include "components/gui/GuiPulls.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"

using namespace guipulls;

// ---- CInstBitmapListBase --------------------------------------------------------------------------

CInstBitmapListBase::~CInstBitmapListBase() { Clear(); }

void CInstBitmapListBase::Clear()
{
    for (Gdiplus::Bitmap* p : m_list)
        delete p;
    m_list.clear();
}

Gdiplus::Bitmap** CInstBitmapListBase::EmptySlot(int index)
{
    if (index < 0 || index > kMaxBitmapArrayIndex)
        return nullptr;
    if (m_list.size() < static_cast<size_t>(index) + 1)
        m_list.resize(static_cast<size_t>(index) + 1, nullptr);
    Gdiplus::Bitmap*& slot = m_list[static_cast<size_t>(index)];
    delete slot;
    slot = nullptr;
    return &slot;
}

void CInstBitmapListBase::FireList()
{
    Fire(this, 0, NewTriggerId());
    Fire(this, 1, NewTriggerId());
}

std::vector<Gdiplus::Bitmap*>* CInstBitmapListBase::R2L_GetBitmapArray(DWORD id, int index)
{
    (void)id;
    (void)index;
    return &m_list;
}

void CInstBitmapListBase::SaveData(CArchive& ar)
{
    ar << static_cast<int>(m_list.size());
    std::vector<BYTE> bytes;
    for (const Gdiplus::Bitmap* pBitmap : m_list) {
        const CString format = pBitmap ? PullString(this, 3, NewTriggerId()) : CString("none");
        if (format == "none") {
            ar << BYTE(0);
            continue;
        }
        EncodeBitmap(*pBitmap, ImageFormatMimeType(format), bytes);
        ar << BYTE(1) << static_cast<DWORD>(bytes.size());
        if (!bytes.empty())
            ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
}

void CInstBitmapListBase::LoadData(CArchive& ar, short version)
{
    (void)version;
    Clear();
    int count = 0;
    ar >> count;
    // Every slot takes at least its present byte.
    if (count > 0)
        ar.CheckAvailable(static_cast<ULONGLONG>(count));
    for (int i = 0; i < count; ++i) {
        BYTE present = 0;
        ar >> present;
        if (!present)
            continue;
        if (Gdiplus::Bitmap* pBitmap = ReadBitmap(ar))
            m_list.push_back(pBitmap);
    }
}

// ---- CInstBitmapArrayFromFile ---------------------------------------------------------------------

CString CInstBitmapArrayFromFile::GetName() { return LoadResString(20189); }

CString CInstBitmapArrayFromFile::GetDescription() { return LoadResString(20190); }

void CInstBitmapArrayFromFile::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 2) {
        const CString path = PullString(this, 0, NewTriggerId());
        LoadAt(PullInt(this, 1, NewTriggerId()), path);
        FireList();
    } else if (index == 4) {
        Clear();
    }
}

void CInstBitmapArrayFromFile::LoadAt(int index, const CString& path)
{
    if (index < 0 || index > kMaxBitmapArrayIndex || !FileExists(path))
        return;
    Gdiplus::Bitmap** pSlot = EmptySlot(index);
    // Through a PNG copy in memory, so that no file stays open behind the slot.
    std::unique_ptr<Gdiplus::Bitmap> pFile(Gdiplus::Bitmap::FromFile(AnsiToUtf16(path.str()).c_str()));
    std::vector<BYTE> png;
    if (pFile->GetLastStatus() != Gdiplus::Ok || pFile->SaveAsPng(png) != Gdiplus::Ok)
        png.clear();
    *pSlot = Gdiplus::Bitmap::FromMemory(png.data(), png.size());
}

// ---- CInstBitmapArrayFromBitmap -------------------------------------------------------------------

CString CInstBitmapArrayFromBitmap::GetName() { return LoadResString(20204); }

CString CInstBitmapArrayFromBitmap::GetDescription() { return LoadResString(20205); }

void CInstBitmapArrayFromBitmap::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 2) {
        SetAt(PullInt(this, 1, NewTriggerId()));
        FireList();
    } else if (index == 4) {
        Clear();
    }
}

void CInstBitmapArrayFromBitmap::SetAt(int index)
{
    const Gdiplus::Bitmap* pBitmap = PullBitmap(this, 0, NewTriggerId());
    if (Gdiplus::Bitmap** pSlot = EmptySlot(index))
        *pSlot = CopyWholeBitmap(pBitmap);
}

// ---- CInstBitmapArrayGetAt ------------------------------------------------------------------------

CInstBitmapArrayGetAt::CInstBitmapArrayGetAt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstBitmapArrayGetAt::GetName() { return LoadResString(22215); }

CString CInstBitmapArrayGetAt::GetDescription() { return LoadResString(22216); }

void CInstBitmapArrayGetAt::Update()
{
    m_pBitmap.reset();
    CConnectorIn* pIn = GetInput(0);
    const std::vector<Gdiplus::Bitmap*>* pList = pIn ? pIn->GetBitmapArray(NewTriggerId()) : nullptr;
    if (!pList)
        return;
    const int index = PullInt(this, 1, NewTriggerId());
    if (index < 0 || static_cast<size_t>(index) >= pList->size())
        return;
    if (const Gdiplus::Bitmap* pEntry = (*pList)[static_cast<size_t>(index)])
        m_pBitmap.reset(CopyWholeBitmap(pEntry, pEntry->GetPixelFormat()));
}

void CInstBitmapArrayGetAt::Init() { Update(); }

Gdiplus::Bitmap* CInstBitmapArrayGetAt::R2L_GetBitmap(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_pBitmap.get();
}

void CInstBitmapArrayGetAt::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 2)
        return;
    Update();
    FireOutputs(this, NewTriggerId(), 2);
}
