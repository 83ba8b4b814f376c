#include "components/system/PluginInfo.h"

#include "core/Connector.h"
#include "editor/support/export/ExportModels.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int kVersionInput = 3;
constexpr int kClassIdInput = 5;
const char* const kBlanks = " \t";

// What the export dialogs read of a component; it lives as long as the component.
class CPluginInfoReader : public IPluginInfo {
public:
    explicit CPluginInfoReader(CInstVstPluginInfo* pInst) : m_pInst(pInst) {}

    CString GetTypeText() const override { return m_pInst->GetCategoryText(); }
    CString GetPluginName() const override { return m_pInst->GetPluginName(); }
    CString GetVendorName() const override { return m_pInst->GetVendorName(); }
    CString GetVersionText() const override { return m_pInst->GetVersionText(); }
    CString GetVst2UniqueId() const override { return m_pInst->GetVst2UniqueId(); }
    // The dialogs parse the text again; a zero id goes over as no text, which they ignore.
    CString GetClassIdText() const override
    {
        const GUID id = m_pInst->GetClassId();
        return IsZeroClassId(id) ? CString() : ClassIdToText(id);
    }
    CString GetEmail() const override { return m_pInst->GetEmail(); }
    CString GetUrl() const override { return m_pInst->GetUrl(); }
    bool GetHostEditorResizing() const override { return m_pInst->GetHostEditorResizing(); }
    bool GetCreateWavetableFiles() const override { return m_pInst->GetCreateWavetableFiles(); }
    bool GetEmbedAllDlls() const override { return m_pInst->GetEmbedAllDlls(); }
    CString GetExportFolder() const override { return m_pInst->GetExportFolder(); }

private:
    CInstVstPluginInfo* m_pInst;
};

const IPluginInfo* PluginInfoOf(CInst* pInst)
{
    auto* pInfo = dynamic_cast<CInstVstPluginInfo*>(pInst);
    return pInfo ? pInfo->GetReader() : nullptr;
}

// The export dialogs find the component through this seam.
struct SInstallReader {
    SInstallReader() { SetPluginInfoOfInst(&PluginInfoOf); }
} s_installReader;

// The text up to (not including) the first character of set; all of it when there is none.
CString CutAt(const CString& text, const char* pszSet)
{
    return text.SpanExcluding(pszSet);
}

} // namespace

CInstVstPluginInfo::CInstVstPluginInfo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_pReader(std::make_unique<CPluginInfoReader>(this))
{
}

CInstVstPluginInfo::~CInstVstPluginInfo() = default;

CString CInstVstPluginInfo::GetName() { return LoadResString(26006); }
CString CInstVstPluginInfo::GetDescription() { return LoadResString(26008); }

CString CInstVstPluginInfo::GetText(int input)
{
    return input < GetInputCount() ? GetInput(input)->GetString(NewTriggerId()) : CString();
}

bool CInstVstPluginInfo::GetFlag(int input)
{
    return input < GetInputCount() && GetInput(input)->GetBoolean(NewTriggerId());
}

int CInstVstPluginInfo::GetCategoryIndex() { return Vst3CategoryIndexOf(GetCategoryText()); }

bool CInstVstPluginInfo::IsEffect() { return IsEffectTypeText(GetCategoryText()); }

CString CInstVstPluginInfo::GetVersionText()
{
    if (kVersionInput >= GetInputCount() || GetInput(kVersionInput)->GetLinkCount() == 0)
        return CString();
    CString text;
    text.Format("%d", GetInput(kVersionInput)->GetInt(NewTriggerId()));
    return text;
}

GUID CInstVstPluginInfo::GetClassId()
{
    CString text = GetText(kClassIdInput);
    text.TrimLeft(kBlanks);
    text.TrimLeft('{');
    text.TrimLeft(kBlanks);
    text = CutAt(CutAt(CutAt(text, kBlanks), "}"), kBlanks);
    GUID id = GUID_NULL;
    if (!StringToGuid(("{" + text + "}").GetString(), id))
        id = GUID_NULL;
    return id;
}
