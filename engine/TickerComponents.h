#pragma once
// Components ticked by a central ticker on the user-interface thread: the ticker base and its
// 10, 25 and 40 ms components, the deferred-redraw base, the is-playing component, and the base of
// list selectors.

#include <atomic>
#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "core/ViewPassThrough.h"
#include "engine/Timers.h"

class CArchive;

// Fires output n of the component with a new trigger id, under the global engine mutex. Nothing
// when there is no such output. User-interface thread.
void FireOutputWithNewId(CInst* pInst, int n);

// A component registered with the central ticker of period N while it is attached to an engine,
// and with the engine's close listeners. The default tick fires output 0 with a new trigger id.
template <int N>
class CInstTickerBase : public CInst, public IWindowsTicker<N>, public IAboutToCloseListener {
public:
    using Central = typename IWindowsTicker<N>::CentralTicker;

    // Main thread. With an engine: registered with the ticker, the close listeners and the parent's
    // attach list.
    CInstTickerBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstTickerBase() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Deactivate() { Detach(nullptr); }
    // User-interface thread.
    void OnTick() override;
    void OnAboutToClose() override;

    bool IsTicking() const { return Central::IsRegistered(this); }
};

// The ticker components of fixed period.
class CInstTicker10 : public CInstTickerBase<10> {
public:
    CInstTicker10(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

class CInstTicker25 : public CInstTickerBase<25> {
public:
    CInstTicker25(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

class CInstTicker40 : public CInstTickerBase<40> {
public:
    CInstTicker40(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// Redraws asked for while an outside change travels (from the audio or MIDI side) wait for the
// next 10 ms tick on the user-interface thread. View requests pass between input 0 and output 0.
class CInstDrawRedraw : public TViewPassThrough<CInstTicker10> {
public:
    CInstDrawRedraw(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Any thread that holds the global engine mutex.
    void RequestRedraw();
    // User-interface thread.
    void OnTick() override;
    // What the subclass redraws.
    virtual void RedrawAction() {}

    // Any thread: the trigger side sets it, the tick reads and clears it.
    bool IsPending() const { return m_bPending.load() != 0; }

protected:
    std::atomic<BYTE> m_bPending{0};
};

// Type id 475: outputs 0 Boolean (the engine's play state), 1 Value (the play-state events),
// 2 Trigger (the engine resets its sound).
class CInstIsPlayingBool : public CInstTickerBase<10> {
public:
    CInstIsPlayingBool(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstIsPlayingBool() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    // User-interface thread.
    void OnTick() override;

    // From the engine's broadcaster, under the global engine mutex.
    void OnPlayStateChanged(bool bPlaying);
    void OnSoundReset();

    BYTE m_bChanged = 0;
    // GetTickCount of the latest stop the tick saw.
    DWORD m_stopTick = 0;
    bool m_bStopRecorded = false;
};

// The base of list selectors: options, one selected index (-1 for none) or a selected set, and
// the cell size of the list on the face (12 by 8). Main thread.
class CInstOptionSelector : public CInst {
public:
    // bMultiple: a set of options is selected instead of one.
    CInstOptionSelector(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bMultiple = false);

    // Selects the option at position (out of range: none); subclasses notify when asked.
    virtual void Select(int position, bool bNotify);
    virtual void Deselect();
    // max(2 x options + 3, 5).
    virtual int GetRowCount();
    // Selects without notice.
    void SetSelected(int index);
    void RedrawList();

    bool IsMultipleSelection() const { return m_bMultiple; }
    bool IsSelected(int index) const;
    int GetSelected() const { return m_selected; }
    const std::vector<int>& GetSelectedSet() const { return m_selectedSet; }
    // New options; a selection outside them is dropped.
    void SetOptions(const std::vector<CString>& options);
    const std::vector<CString>& GetOptions() const { return m_options; }
    // What the list shows when there are no options.
    virtual CString GetEmptyListText() { return "<no devices>"; }

    // Cell width and height, then the selection; files before version 13 hold none of it.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    // Option i's row on the face, in grid units from the component's position: two units high
    // (the row count gives each option two), as wide as the cell, below a header of 1.5.
    Gdiplus::RectF GetOptionRect(int i) const;
    // A left press on a row selects its option, with notice.
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;

    std::vector<CString> m_options;
    int m_selected = -1;
    std::vector<int> m_selectedSet;
    bool m_bMultiple;
    float m_cellWidth = 12.0f;
    float m_cellHeight = 8.0f;
    float m_textIndent = 0.0f;
    // Where the list lies on the face, in pixels at the module's zoom; a subclass sets it at Init.
    Gdiplus::RectF m_listRect;
};

// ---- CInstTickerBase ---------------------------------------------------------------------------

template <int N>
CInstTickerBase<N>::CInstTickerBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAboutToCloseListener(CInst::GetSynth())
{
    if (CInst::GetSynth())
        Central::AddTicker(this);
    IAboutToCloseListener::Register();
    AddToAttachList();
}

template <int N>
CInstTickerBase<N>::~CInstTickerBase()
{
    Central::RemoveTicker(this);
    IAboutToCloseListener::Unregister();
    RemoveFromAttachList();
}

template <int N>
void CInstTickerBase<N>::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    Central::RemoveTicker(this);
    IAboutToCloseListener::Unregister();
}

template <int N>
void CInstTickerBase<N>::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    IAboutToCloseListener::m_pSynth = CInst::GetSynth();
    if (CInst::GetSynth())
        Central::AddTicker(this);
    IAboutToCloseListener::Register();
}

template <int N>
void CInstTickerBase<N>::OnTick()
{
    FireOutputWithNewId(this, 0);
}

template <int N>
void CInstTickerBase<N>::OnAboutToClose()
{
    Central::RemoveTicker(this);
}
