#include "FuzzPresets.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "plugin/RunMode.h"

// One output answering the value put in.
class CFuzzSource : public CInst {
public:
    CFuzzSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(type);
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    float R2L_GetFloat(DWORD, int) override { return static_cast<float>(m_int); }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_int != 0; }

    CString m_text;
    int m_int = 0;
};

namespace {

template <class T> T* Own(T* p, CInstCustom* pModule)
{
    p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
    pModule->GetContents().push_back(p);
    return p;
}

} // namespace

CFuzzPresets::CFuzzPresets(WORD storageTypeId)
{
    SetRunMode(kRunModeEditor);
    m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, &m_synth);
    m_pStorage = dynamic_cast<CInstPresetStorage*>(CreateInstById(storageTypeId, m_pModule.get(), nullptr));
    if (!m_pStorage)
        return;
    Own(m_pStorage, m_pModule.get());
    const struct {
        WORD typeId;
        int nameInput;
        const char* pszName;
    } kinds[] = {{189, 2, "Volume"}, {462, 2, "Mute"}, {536, 2, "Title"}, {409, 4, "Gains"}};
    for (const auto& kind : kinds) {
        auto* pPreset = dynamic_cast<CInstPresetBase*>(CreateInstById(kind.typeId, m_pModule.get(), nullptr));
        if (!pPreset)
            continue;
        Own(pPreset, m_pModule.get());
        Source(pPreset, kind.nameInput, kConnectorString)->m_text = kind.pszName;
        Link(m_pStorage->GetOutput(0), pPreset->GetInput(0));
        pPreset->L2R_SetNProgs(3, false, 0);
        pPreset->SetFirstFlatIndex(0);
        m_presets.push_back(pPreset);
    }
}

CFuzzPresets::~CFuzzPresets() = default;

CFuzzSource* CFuzzPresets::Source(CInst* pInst, int index, int type)
{
    CFuzzSource* p = Own(new CFuzzSource(m_pModule.get(), type), m_pModule.get());
    Link(p->GetOutput(0), pInst->GetInput(index));
    return p;
}

void CFuzzPresets::Link(CConnectorOut* pFrom, CConnectorIn* pTo)
{
    if (!pFrom || !pTo)
        return;
    auto* pLink = new CLink(m_pModule.get());
    pLink->SetFrom(pFrom);
    pLink->SetTo(pTo);
    m_pModule->GetLinks().push_back(pLink);
}

void CFuzzPresets::FeedText(int index, const CString& text)
{
    if (m_pStorage)
        Source(m_pStorage, index, kConnectorString)->m_text = text;
}

void CFuzzPresets::FeedInt(int index, int value)
{
    if (m_pStorage)
        Source(m_pStorage, index, kConnectorInt)->m_int = value;
}

void CFuzzPresets::FeedBool(int index, bool value)
{
    if (m_pStorage)
        Source(m_pStorage, index, kConnectorBoolean)->m_int = value ? 1 : 0;
}
