#include "components/gui/BitmapComponents.h"

#include <memory>

#include "components/gui/AreaPointComponents.h"
#include "components/gui/DrawingArchive.h"
#include "components/gui/GuiPulls.h"
#include "core/InstCustom.h"
#include "editor/support/BitmapSaveMode.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Resources.h"
#include "plugin/BitmapStore.h"

using namespace guipulls;

namespace {

constexpr WORD kBitmapPanelResource = 4008;

} // namespace

Gdiplus::Bitmap* CopyWholeBitmap(const Gdiplus::Bitmap* pBitmap, Gdiplus::PixelFormat format)
{
    if (!pBitmap)
        return nullptr;
    return pBitmap->Clone(0, 0, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()),
                          format);
}

CString ImageFormatMimeType(const CString& format)
{
    static const char* const s_formats[] = {"bmp", "jpeg", "gif", "tiff", "png"};
    for (const char* pszFormat : s_formats) {
        if (format == pszFormat)
            return CString("image/") + format;
    }
    return CString("image/png");
}

bool EncodeBitmap(const Gdiplus::Bitmap& bitmap, const CString& mimeType, std::vector<BYTE>& out)
{
    out.clear();
    CLSID clsid{};
    if (GetEncoderClsid(mimeType, &clsid) < 0 || bitmap.Encode(clsid, out) != Gdiplus::Ok) {
        out.clear();
        return false;
    }
    return true;
}

CBitmapStore& BitmapStoreOf(const CInst& inst)
{
    CSynth* pSynth = inst.GetSynth();
    return pSynth && pSynth->m_pBitmapStore ? *pSynth->m_pBitmapStore : GetGlobalBitmapStore();
}

// ---- CInstBitmapFile ------------------------------------------------------------------------------

CInstBitmapFile::CInstBitmapFile(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition)
{
    AddToAttachList();
}

CInstBitmapFile::~CInstBitmapFile() { ReleaseBitmap(); }

CString CInstBitmapFile::GetName() { return LoadResString(20530); }

CString CInstBitmapFile::GetDescription() { return LoadResString(20531); }

void CInstBitmapFile::ReleaseBitmap()
{
    if (!m_pEntry)
        return;
    BitmapStoreOf(*this).ReleaseEntry(m_pEntry);
    m_pEntry = nullptr;
}

void CInstBitmapFile::FireBitmapOutputs() { FireOutputs(this, NewTriggerId(), 3); }

void CInstBitmapFile::LoadFile(const CString& path)
{
    ReleaseBitmap();
    m_pEntry = BitmapStoreOf(*this).AddFile(path);
    // A missing file leaves the outputs empty without telling the consumers.
    if (m_pEntry)
        FireBitmapOutputs();
}

void CInstBitmapFile::PasteBitmap(HBITMAP hBitmap)
{
    ReleaseBitmap();
    std::unique_ptr<Gdiplus::Bitmap> pBitmap(Gdiplus::Bitmap::FromHBITMAP(hBitmap, nullptr));
    if (!pBitmap || pBitmap->GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::Bitmap* pSaveCopy = CopyWholeBitmap(pBitmap.get());
    if (!pSaveCopy)
        return;
    m_pEntry = BitmapStoreOf(*this).AddEntry(new CSharedBitmap(pBitmap.release(), pSaveCopy));
    if (m_pEntry)
        FireBitmapOutputs();
}

void CInstBitmapFile::PasteFromClipboard()
{
    if (!m_pSynth || !m_pSynth->m_pWnd)
        return;
    IWindowSeam* pSeam = GetWindowSeam();
    if (!OpenClipboard(pSeam ? pSeam->GetWindowHandle(m_pSynth->m_pWnd) : nullptr))
        return;
    if (IsClipboardFormatAvailable(CF_BITMAP)) {
        if (HANDLE h = GetClipboardData(CF_BITMAP))
            PasteBitmap(static_cast<HBITMAP>(h));
    }
    CloseClipboard();
}

void CInstBitmapFile::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 1:
        LoadFile(PullString(this, 0, id));
        break;
    case 2:
        PasteFromClipboard();
        break;
    case 3:
        ReleaseBitmap();
        FireBitmapOutputs();
        break;
    default:
        break;
    }
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(NewTriggerId(), 1);
}

Gdiplus::Bitmap* CInstBitmapFile::R2L_GetBitmap(DWORD id, int index)
{
    (void)id;
    return index == 0 && m_pEntry ? m_pEntry->m_pBitmap : nullptr;
}

int CInstBitmapFile::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (!m_pEntry)
        return 0;
    return index == 1 ? m_pEntry->m_nWidth : index == 2 ? m_pEntry->m_nHeight : 0;
}

bool CInstBitmapFile::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstBitmapFile::Detach(CInst* pArg)
{
    CInstProperty::Detach(pArg);
    if (m_pSynth && m_pEntry) {
        m_detachedIndex = BitmapStoreOf(*this).IndexOfEntry(m_pEntry);
        ReleaseBitmap();
    }
}

void CInstBitmapFile::Attach(CInst* pArg)
{
    CInstProperty::Attach(pArg);
    if (m_pSynth && m_detachedIndex >= 0) {
        ReleaseBitmap();
        m_pEntry = BitmapStoreOf(*this).GetEntryAt(m_detachedIndex);
        m_detachedIndex = -1;
    }
}

// The component stays in the attach list whatever the mode, for Detach and Attach.
void CInstBitmapFile::OnPropertyEdit()
{
    CInstProperty::OnPropertyEdit();
    AddToAttachList();
}

void CInstBitmapFile::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    ReleaseBitmap();
    if (const Gdiplus::Bitmap* pPanel = m_propertyLink->GetBitmap(id, 0))
        m_pEntry = BitmapStoreOf(*this).AddBitmap(pPanel);
    FireBitmapOutputs();
}

void CInstBitmapFile::CreatePropertyModule() { CreatePanelModuleFromResource(*this, m_propertyLink, kBitmapPanelResource); }

void CInstBitmapFile::LoadData(CArchive& ar, short version)
{
    if (version >= 160)
        CInstProperty::LoadData(ar, version);
    BYTE byIndex = 0;
    if (version > 78)
        ar >> byIndex;
    ReleaseBitmap();
    m_detachedIndex = -1;
    CBitmapStore& store = BitmapStoreOf(*this);
    if (byIndex) {
        int index = -1;
        ar >> index;
        m_pEntry = index >= 0 ? store.GetEntryAt(index) : nullptr;
        return;
    }
    std::unique_ptr<Gdiplus::Bitmap> pDecoded(ReadBitmap(ar));
    if (!pDecoded || pDecoded->GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::Bitmap* pCopy = CopyWholeBitmap(pDecoded.get());
    if (pCopy)
        m_pEntry = store.AddEntry(new CSharedBitmap(pCopy, pDecoded.release()));
}

void CInstBitmapFile::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    const bool byIndex = m_pSynth && SaveBitmapsByStoreIndex();
    ar << static_cast<BYTE>(byIndex ? 1 : 0);
    if (byIndex) {
        int index = m_detachedIndex;
        if (index < 0)
            index = m_pEntry ? BitmapStoreOf(*this).IndexOfEntry(m_pEntry) : -1;
        ar << index;
        return;
    }
    WriteBitmap(ar, m_pEntry ? m_pEntry->m_pSaveCopy : nullptr, "image/png");
}

// ---- CInstBitmapSize, CInstBitmapArea ---------------------------------------------------------------

CString CInstBitmapSize::GetName() { return LoadResString(25350); }

CString CInstBitmapSize::GetDescription() { return LoadResString(25351); }

int CInstBitmapSize::R2L_GetInt(DWORD id, int index)
{
    const Gdiplus::Bitmap* pBitmap = PullBitmap(this, 0, id);
    if (!pBitmap)
        return 0;
    return index == 0 ? static_cast<int>(pBitmap->GetWidth()) : index == 1 ? static_cast<int>(pBitmap->GetHeight()) : 0;
}

void CInstBitmapSize::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 2);
}

CString CInstBitmapArea::GetName() { return LoadResString(25953); }

CString CInstBitmapArea::GetDescription() { return LoadResString(25954); }

Gdiplus::RectF* CInstBitmapArea::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    const Gdiplus::Bitmap* pBitmap = PullBitmap(this, 0, id);
    if (!pBitmap)
        return nullptr;
    m_area = Gdiplus::RectF(0, 0, static_cast<float>(pBitmap->GetWidth()), static_cast<float>(pBitmap->GetHeight()));
    return &m_area;
}

void CInstBitmapArea::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}
