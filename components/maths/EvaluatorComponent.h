#pragma once
// CInstMathEvaluator (663): a Float computed from the expression text of input 0. Every variable of
// the expression gets a Float input of its own, labelled with its name in ascending byte order;
// inputs follow positions, not names, and surplus unlinked inputs are kept aside to come back with
// the same identity. The result is computed when a trigger arrives and kept; requests never evaluate.
// The face can be widened; the variable labels are drawn inside it.
//
// Triggers and requests run on the thread that delivers them (holding the global engine mutex);
// drawing and resizing on the main thread.

#include <vector>

#include "components/maths/Evaluator.h"
#include "core/Inst.h"

class ITextMeasurer;

class CInstMathEvaluator : public CInst {
public:
    // The saved count of variable inputs is one byte, so no more inputs are made; further
    // variables of an expression keep the value 0.
    static constexpr int kMaxVariableInputs = 255;

    CInstMathEvaluator(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMathEvaluator() override;

    CString GetName() override;
    CString GetDescription() override;
    // Variable input count (uint8), inner width (float), last result (float).
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    bool IsResizable() override { return true; }
    bool Resize(const Gdiplus::SizeF& size) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    // Every input: a new link triggers it.
    bool IsInputLinked(int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    float GetResult() const { return m_result; }
    bool IsCompiledOk() const { return m_bCompiledOk; }
    float GetWidth() const { return m_width; }
    int GetSpareInputCount() const { return static_cast<int>(m_spareInputs.size()); }
    const CConnectorIn* GetSpareInput(int i) const;
    const MathEvaluator& GetEvaluator() const { return m_evaluator; }

    // The label text drawn for input i (1 on): shortened with "..." until its preferred width fits the
    // room (width - 2); empty when nothing fits or there is no room.
    CString GetFittedLabel(int i, ITextMeasurer* pMeasure) const;
    // The measurer DrawCustom fits the labels with; the drawing layer installs it. Main thread.
    static void SetLabelMeasurer(ITextMeasurer* pMeasure);

private:
    float GetMinimumWidth() const;
    int GetVariableInputTarget() const;
    void SetOutputPins();
    void AppendVariableInput(CConnectorIn* pIn);
    void CompileFromInput();
    void SyncVariableInputs();
    void TrimVariableInputs();
    void LabelVariableInputs();
    void ReadVariableInputs();

    MathEvaluator m_evaluator{true};
    float m_result = 0.0f;
    bool m_bCompiledOk = false;
    float m_width = 0.0f;
    std::vector<CConnectorIn*> m_spareInputs;
};
