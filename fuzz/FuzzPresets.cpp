#include "FuzzPresets.h"

#include "core/ConnectorTypes.h"

CFuzzPresets::CFuzzPresets(WORD storageTypeId)
{
    m_pStorage = dynamic_cast<CInstPresetStorage*>(m_module.Add(storageTypeId));
    if (!m_pStorage)
        return;
    const struct {
        WORD typeId;
        int nameInput;
        const char* pszName;
    } kinds[] = {{189, 2, "Volume"}, {462, 2, "Mute"}, {536, 2, "Title"}, {409, 4, "Gains"}};
    for (const auto& kind : kinds) {
        auto* pPreset = dynamic_cast<CInstPresetBase*>(m_module.Add(kind.typeId));
        if (!pPreset)
            continue;
        m_module.Feed(pPreset, kind.nameInput, kConnectorString)->m_text = kind.pszName;
        m_module.Link(m_pStorage->GetOutput(0), pPreset->GetInput(0));
        pPreset->L2R_SetNProgs(3, false, 0);
        pPreset->SetFirstFlatIndex(0);
        m_presets.push_back(pPreset);
    }
}

CFuzzPresets::~CFuzzPresets() = default;

void CFuzzPresets::FeedText(int index, const CString& text)
{
    if (m_pStorage)
        m_module.Feed(m_pStorage, index, kConnectorString)->m_text = text;
}

void CFuzzPresets::FeedInt(int index, int value)
{
    if (m_pStorage)
        m_module.Feed(m_pStorage, index, kConnectorInt)->m_int = value;
}

void CFuzzPresets::FeedBool(int index, bool value)
{
    if (m_pStorage)
        m_module.Feed(m_pStorage, index, kConnectorBoolean)->m_int = value ? 1 : 0;
}
