#pragma once
// The selector (137; 444 builds one too): input 0 (Int) picks one of the data inputs, and output 0
// behaves as if it were linked straight to that input: values, triggers, voice, MIDI and mouse
// notices and the stream compile passes go through it only. The data inputs grow with the links and
// end with one free input. Triggers and requests on the thread that delivers them; stream passes on
// the compiling thread; the re-link after an index change takes the global engine mutex.

#include "components/logic/GrowingConnectors.h"
#include "core/Inst.h"

constexpr WORD kSelectorId = 137;

class CInstSelector : public CInst {
public:
    CInstSelector(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSelector() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    int R2L_BusGetOffset(const CString& channel, DWORD id, int index) override;
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;

    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    std::vector<Gdiplus::Bitmap*>* R2L_GetBitmapArray(DWORD id, int index) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    float R2L_BusGetFloat(const CString& channel, DWORD id, int index) override;
    int R2L_BusGetInt(const CString& channel, DWORD id, int index) override;
    CString R2L_BusGetString(const CString& channel, DWORD id, int index) override;
    Gdiplus::PointF R2L_BusGetPoint(const CString& channel, DWORD id, int index) override;
    Gdiplus::RectF* R2L_BusGetArea(const CString& channel, DWORD id, int index) override;
    Gdiplus::ARGB* R2L_BusGetColor(const CString& channel, DWORD id, int index) override;
    CPaintTool* R2L_BusGetPaintTool(const CString& channel, DWORD id, int index) override;
    std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id, int index) override;
    std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id, int index) override;
    std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_BusGetPointArray(const CString& channel, DWORD id, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    void R2L_PresetFloatAutomation(int flatIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index) override;

    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_BusTriggerId(DWORD id, const CString& channel, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;
    void L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    void R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index) override;
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index) override;
    Gdiplus::ColorMatrix* R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index) override;
    void L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                      int index) override;
    void L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void R2L_BusGetNames(DWORD id, std::vector<CString>& names, int index) override;
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;
    void T_Event(CTimedEventBase* pEvent, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                       int index) override;
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                       int index) override;

    // Reads input 0 with the id and clamps it to the data inputs before the free one; true when the
    // selection changed.
    bool UpdateIndex(DWORD id);
    int GetIndex() const { return m_index; }
    int GetDataType() const { return m_dataType; }
    const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spares.GetSpares(); }

private:
    bool IsSound() const;
    CConnectorIn* Selected() { return GetInput(m_index + 1); }
    bool IsSelected(int index) const { return index == m_index + 1; }
    void ApplyType();
    void ReturnToTemplateWhenUnlinked();
    CConnectorIn* MakeInput(int index);
    template <class Fn> void ForEachDataInput(Fn fn);
    // Once per id in the field: false when the id was served already.
    static bool Once(int& last, DWORD id);

    int m_index = 0;
    int m_dataType = 20;
    CSpareConnectors<CConnectorIn> m_spares{SSpareRule{true, 3}};
    BYTE m_bUntypedAtLoad = 0;
    int m_streamActiveId = -1;
    BYTE m_bStreamActive = 0;
    int m_lastAllocateId = -1;
    int m_lastInitSoundId = -1;
    int m_lastInitDataId = -1;
    int m_lastCompileIds[4] = {-1, -1, -1, -1};
    int m_lastPolyEndPointsId = -1;
    int m_lastBusPolyEndPointsId = -1;
    int m_lastReLinkId = -1;
    int m_lastOffsetChangeId = -1;
    int m_lastSetTypeId = -1;
};
