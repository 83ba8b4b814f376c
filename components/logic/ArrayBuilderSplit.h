#pragma once
// The array builder (1059; 1007 String, 1008 Int and 1009 Float build one with that type fixed)
// gathers its linked inputs into the array on output 0; the array split (1063) hands element n of the
// array on input 0 to output n. The variable side grows with the links and always ends with one free
// connector. The element kind follows the links unless the user fixed it. Link and type changes on
// the main thread; triggers and requests on the thread that delivers them, without a lock.

#include <memory>

#include "components/logic/ArrayElements.h"
#include "components/logic/GrowingConnectors.h"
#include "core/Inst.h"

constexpr WORD kArrayBuilderId = 1059;
constexpr WORD kArraySplitId = 1063;

class CInstAllArrayBuilder : public CInst {
public:
    CInstAllArrayBuilder(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArrayBuilder() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int GetElementKind() const { return m_elementKind; }
    bool IsFixed() const { return m_fixed != 0; }
    const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spares.GetSpares(); }

private:
    template <class T> std::vector<T>* Build(DWORD id, int index);
    void Grow();
    void ResolveElementKind();
    void ApplyKind(int kind);
    CConnectorIn* MakeInput(int index);

    std::unique_ptr<CElementArray> m_pArray;
    int m_elementKind = kElementUntyped;
    BYTE m_fixed = 0;
    int m_lastTriggerId = -1;
    CSpareConnectors<CConnectorIn> m_spares;
};

class CInstAllArraySplit : public CInst {
public:
    CInstAllArraySplit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllArraySplit() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int GetElementKind() const { return m_elementKind; }
    bool IsFixed() const { return m_fixed != 0; }
    const std::vector<CConnectorOut*>& GetSpareOutputs() const { return m_spares.GetSpares(); }

private:
    template <class T> T Element(DWORD id, int index);
    void Grow();
    void ResolveElementKind();
    void ApplyKind(int kind);
    CConnectorOut* MakeOutput(int index);

    BYTE m_fixed = 0;
    int m_elementKind = kElementUntyped;
    CSpareConnectors<CConnectorOut> m_spares;
};
