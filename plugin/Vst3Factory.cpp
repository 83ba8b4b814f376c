#include "plugin/Vst3Factory.h"

#include <cstring>

#include "platform/mfc/CString.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Plugin.h"

#include <exception>

namespace {

template <size_t N>
void CopyText(char (&to)[N], const CString& from)
{
    std::strncpy(to, from.GetString(), N - 1);
    to[N - 1] = '\0';
}

} // namespace

CVst3Factory::CVst3Factory(const CPluginHeader& header)
{
    CopyText(m_info.vendor, header.m_info.m_vendor);
    CopyText(m_info.url, header.m_info.m_url);
    CopyText(m_info.email, header.m_info.m_email);
    std::memcpy(m_class.cid, &header.m_classId, sizeof m_class.cid);
    CopyText(m_class.category, qvst::kAudioModuleClass);
    CopyText(m_class.name, header.m_info.m_name);
    CopyText(m_class.subCategories, GetVstCategoryName(header.m_info.m_exportType));
    CopyText(m_class.vendor, header.m_info.m_vendor);
    CString version;
    version.Format("1.%d.0.0", header.m_nPluginVersion);
    CopyText(m_class.version, version);
}

qvst::tresult CVst3Factory::getFactoryInfo(qvst::SFactoryInfo* pInfo)
{
    if (!pInfo)
        return qvst::kInvalidArgument;
    *pInfo = m_info;
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::getClassInfo(int32_t index, qvst::SClassInfo* pInfo)
{
    if (!pInfo || index != 0)
        return qvst::kInvalidArgument;
    *pInfo = m_class;
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::createInstance(const uint8_t cid[16], qvst::IPlugin** ppOut)
{
    if (!ppOut)
        return qvst::kInvalidArgument;
    *ppOut = nullptr;
    if (!cid || std::memcmp(cid, m_class.cid, sizeof m_class.cid) != 0)
        return qvst::kResultFalse;
    try {
        *ppOut = new CVst3Plugin(GetVst3App().GetSchematic());
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_ICONERROR);
        return qvst::kResultFalse;
    }
    return qvst::kResultOk;
}
