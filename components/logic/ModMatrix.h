#pragma once
// The modulation matrix (541) mixes stream sources: each output carries the sum of the sources the
// routing text on input 0 sends to it ("source, output" number pairs). It writes the machine code of
// the sums itself, four float lanes per instruction. Sources and outputs grow with the links and end
// with one free connector each. Triggers and drawing on the thread that delivers them; stream passes
// on the compiling thread; the re-link after a routing change takes the global engine mutex.

#include <vector>

#include "components/logic/GrowingConnectors.h"
#include "core/Inst.h"

constexpr WORD kModMatrixId = 541;

class CInstModMatrix : public CInst {
public:
    CInstModMatrix(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstModMatrix() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    // Empties both route tables, sizes them to the non-spare sources and outputs and fills them from
    // the pairs of the text.
    void ParseRoutes(const CString& text);
    // Input 0's text with the id through ParseRoutes; true when it differs from the last one read.
    bool ReadRoutes(DWORD id);

    const std::vector<std::vector<int>>& GetSourceRoutes() const { return m_sourceRoutes; }
    const std::vector<std::vector<int>>& GetOutputSources() const { return m_outputSources; }
    const std::vector<int>& GetOutputOffsets() const { return m_outputOffsets; }
    const CString& GetText() const { return m_text; }
    int GetInputType() const { return m_inputType; }
    int GetOutputType() const { return m_outputType; }

private:
    bool IsSound() const;
    void GrowConnectors();
    void TrimConnectors();
    void ApplyTypes();
    void ReturnToTemplateWhenUnlinked();
    void EmptyRoutes();
    CConnectorIn* MakeInput(int index);
    CConnectorOut* MakeOutput(int index);

    int m_streamActiveId = -1;
    BYTE m_bStreamActive = 0;
    BYTE m_bRoutesDirty = 1;
    CString m_text;
    std::vector<std::vector<int>> m_sourceRoutes;
    std::vector<std::vector<int>> m_outputSources;
    std::vector<int> m_outputOffsets;
    BYTE m_bOffsetsAllocated = 0;
    int m_lastReLinkId = -1;
    int m_outputType = 20;
    int m_inputType = 20;
    int m_lastAllocateId = -1;
    int m_lastInitDataId = -1;
    int m_lastCompileIds[4] = {-1, -1, -1, -1};
    int m_lastPolyEndPointsId = -1;
    int m_lastSetTypeId = -1;
    int m_loadedType = 20;
    CSpareConnectors<CConnectorIn> m_spareInputs{SSpareRule{false, 3}};
    CSpareConnectors<CConnectorOut> m_spareOutputs{SSpareRule{false, 2}};
};
