#include "components/gui/EditNotifications.h"

#include "components/stream/MultiLineStateData.h"
#include "core/Inst.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"

HWND GetSchematicWindowOf(const CInst* pInst)
{
    CSynth* pSynth = pInst ? pInst->GetSynth() : nullptr;
    IWindowSeam* pSeam = GetWindowSeam();
    if (!pSynth || !pSynth->m_pWnd || !pSeam)
        return nullptr;
    return pSeam->GetWindowHandle(pSynth->m_pWnd);
}

namespace {

// Fills the record's header and sends it; without a window the snapshots are deleted.
template <class TRecord>
bool SendRecord(CInst* pInst, UINT code, HWND hFrom, TRecord& record)
{
    const HWND hWnd = GetSchematicWindowOf(pInst);
    if (!hWnd) {
        delete record.pBefore;
        delete record.pAfter;
        return false;
    }
    record.hdr.hwndFrom = hFrom ? hFrom : hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hWnd));
    record.hdr.code = 0;
    record.pInst = pInst;
    SendMessage(hWnd, WM_NOTIFY, code, reinterpret_cast<LPARAM>(&record));
    return true;
}

} // namespace

bool SendEditFinished(CInst* pInst, BYTE bTab, BYTE bClick, CStateData* pBefore, CStateData* pAfter)
{
    SEditFinishedNotification n{};
    n.bTab = bTab;
    n.bClick = bClick;
    n.pBefore = pBefore;
    n.pAfter = pAfter;
    return SendRecord(pInst, kEditFinishedNotification, nullptr, n);
}

bool SendStateEditFinished(CInst* pInst, HWND hEditor, CStateData* pBefore, CStateData* pAfter, bool bRecompile)
{
    SStateEditFinishedNotification n{};
    n.flag = 1;
    n.flag2 = bRecompile ? 1 : 0;
    n.pBefore = pBefore;
    n.pAfter = pAfter;
    return SendRecord(pInst, kStateEditFinishedNotification, hEditor, n);
}
