#pragma once
// The bus creator (134) gathers named members on its inputs into one Bus output; the bus extractor
// (200) splits a Bus back into one output per member name. Both read the member names from the text
// on input 0 (comma separated) and keep one member connector per name, reused from a spare list.
// Every operation that crosses the bus carries the member name: values, triggers, the stream compile
// passes, type settings and link notices. Triggers and requests on the thread that delivers them;
// the stream passes on the compiling thread; a names change recompiles under the global engine mutex.

#include <memory>
#include <vector>

#include "components/logic/GrowingConnectors.h"
#include "core/Inst.h"

constexpr WORD kBusCreateId = 134;
constexpr WORD kBusExtractId = 200;
// The one-byte count of the record holds no more member connectors.
constexpr int kMaxBusMembers = 255;

class CGOStdPrimitiveLabel;
class ITextMeasurer;

// What the two share: the names, the width and the face.
class CInstBusBase : public CInst {
public:
    CInstBusBase(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void SaveData(CArchive& ar) override;
    bool Resize(const Gdiplus::SizeF& size) override;
    bool IsResizable() override { return true; }
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;

    const std::vector<CString>& GetNames();
    float GetWidth() const { return m_width; }
    // The member labels as drawn: the name shortened with "..." to fit width - 2, "*n/a" beyond the
    // names; none when the width is 2 or less or nothing fits.
    std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> LayOutMemberLabels(ITextMeasurer* pMeasure);

protected:
    // Reads input 0 with a new trigger id into the names.
    virtual void ParseNames();
    void EnsureNames()
    {
        if (!m_bNamesParsed)
            ParseNames();
    }
    // Connector n of the member side, its count and where the member side starts.
    virtual std::vector<CConnectorBase*> Members() = 0;
    // How many member connectors the names want (no more than the record holds).
    int WantedMembers() const;
    // The count and width of the record; the member connectors are made by the class.
    int LoadCountAndWidth(CArchive& ar, short version);
    // Recompiles the engine's sound code under the global engine mutex, unless a bulk change runs.
    void Recompile();

    std::vector<CString> m_names;
    float m_width = 0.0f;
    BYTE m_bNamesParsed = 0;
};

class CInstBusCreate : public CInstBusBase {
public:
    CInstBusCreate(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstBusCreate() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void Init() override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;

    void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int index) override;
    void R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    int R2L_BusGetOffset(const CString& channel, DWORD id, int index) override;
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
    Gdiplus::ColorMatrix* R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index) override;
    void R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index) override;
    void R2L_BusGetNames(DWORD id, std::vector<CString>& names, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                       int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spares.GetSpares(); }
    // The marks of the last selective sound pass, one per input.
    const std::vector<bool>& GetInitSoundMarks() const { return m_initSoundMarks; }

private:
    std::vector<CConnectorBase*> Members() override;
    void AddConnectorsForNames();
    void RemoveSurplusConnectors();
    void LabelConnectors();
    void Sync();
    // The member inputs whose name is channel (all of them for the empty name when bWildcard).
    template <class Fn> void ForEachMember(const CString& channel, bool bWildcard, Fn fn);
    CConnectorIn* FirstMember(const CString& channel);

    std::vector<bool> m_initSoundMarks;
    int m_initSoundMarksId = -1;
    int m_lastReLinkId = -1;
    CSpareConnectors<CConnectorIn> m_spares{SSpareRule{false, 2}};
};

class CInstBusExtract : public CInstBusBase {
public:
    CInstBusExtract(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstBusExtract() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void Init() override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    void OnOutputLinkChanged(int outputIndex) override;

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_BusTriggerId(DWORD id, const CString& channel, int index) override;
    void L2R_BusReLink(const CString& channel, DWORD id, int index) override;
    void L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    int L2R_BusGetInputType(const CString& channel, DWORD id, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                       int index) override;
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    const std::vector<CConnectorOut*>& GetSpareOutputs() const { return m_spares.GetSpares(); }
    int GetDataOffset() const { return m_dataOffset; }

protected:
    void ParseNames() override;

private:
    std::vector<CConnectorBase*> Members() override;
    void AddConnectorsForNames();
    void RemoveSurplusConnectors();
    void LabelConnectors();
    void Sync();
    // The name of output n, or null beyond the names.
    const CString* NameOf(int n);
    // The Bus input's named getter of output n's name; empty beyond the names.
    template <class T, class Get> T Named(int index, T empty, Get get);
    // The output takes the type its consumers ask for; an unlinked float stream output first tells
    // the producer to go back to Stream.
    void TypeFromLinks(int n, DWORD id);
    void FireMembers(DWORD id);

    int m_streamActiveId = -1;
    BYTE m_bStreamActive = 0;
    std::vector<int> m_lastTriggerIds;
    int m_lastAllocateId = -1;
    int m_lastSetTypeId = -1;
    int m_dataOffset = 0;
    CSpareConnectors<CConnectorOut> m_spares{SSpareRule{false, 2}};
};
