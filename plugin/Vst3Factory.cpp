#include "plugin/Vst3Factory.h"

#include <cstring>
#include <exception>

#include "platform/mfc/CString.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/Vst3TimerThread.h"

CVst3Factory::CVst3Factory(const CPluginHeader& header)
{
    qvst::AnsiToChar8(m_info.vendor, header.m_info.m_vendor.GetString());
    qvst::AnsiToChar8(m_info.url, header.m_info.m_url.GetString());
    qvst::AnsiToChar8(m_info.email, header.m_info.m_email.GetString());
    m_info.flags = qvst::PFactoryInfo::kUnicode;

    CString version;
    version.Format("1.%d.0.0", header.m_nPluginVersion);
    const CString subCategories = GetVstCategoryName(header.m_info.m_exportType);
    std::memcpy(m_class.cid, &header.m_classId, sizeof m_class.cid);
    m_class.cardinality = qvst::kManyInstances;
    qvst::AnsiToChar8(m_class.category, qvst::kVstAudioEffectClass);
    qvst::AnsiToChar8(m_class.name, header.m_info.m_name.GetString());
    m_class.classFlags = 0;
    qvst::AnsiToChar8(m_class.subCategories, subCategories.GetString());
    qvst::AnsiToChar8(m_class.vendor, header.m_info.m_vendor.GetString());
    qvst::AnsiToChar8(m_class.version, version.GetString());
    qvst::AnsiToChar8(m_class.sdkVersion, qvst::kVstVersionString);

    std::memcpy(m_classW.cid, m_class.cid, sizeof m_classW.cid);
    m_classW.cardinality = m_class.cardinality;
    std::memcpy(m_classW.category, m_class.category, sizeof m_classW.category);
    qvst::AnsiToString(m_classW.name, header.m_info.m_name.GetString());
    m_classW.classFlags = m_class.classFlags;
    std::memcpy(m_classW.subCategories, m_class.subCategories, sizeof m_classW.subCategories);
    qvst::AnsiToString(m_classW.vendor, header.m_info.m_vendor.GetString());
    qvst::AnsiToString(m_classW.version, version.GetString());
    qvst::AnsiToString(m_classW.sdkVersion, qvst::kVstVersionString);
}

qvst::tresult CVst3Factory::queryInterface(const qvst::TUID iid, void** obj)
{
    if (!obj)
        return qvst::kInvalidArgument;
    *obj = nullptr;
    if (qvst::SameUid(iid, qvst::FUnknown::iid) || qvst::SameUid(iid, qvst::IPluginFactory::iid) ||
        qvst::SameUid(iid, qvst::IPluginFactory2::iid) || qvst::SameUid(iid, qvst::IPluginFactory3::iid)) {
        addRef();
        *obj = static_cast<qvst::IPluginFactory3*>(this);
        return qvst::kResultOk;
    }
    return qvst::kNoInterface;
}

qvst::uint32 CVst3Factory::release()
{
    const qvst::uint32 n = --m_refs;
    if (n == 1)
        m_hostContext.Reset();
    if (n == 0)
        delete this;
    return n;
}

qvst::tresult CVst3Factory::getFactoryInfo(qvst::PFactoryInfo* info)
{
    if (!info)
        return qvst::kInvalidArgument;
    *info = m_info;
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::getClassInfo(qvst::int32 index, qvst::PClassInfo* info)
{
    if (!info || index != 0)
        return qvst::kInvalidArgument;
    std::memcpy(info->cid, m_class.cid, sizeof info->cid);
    info->cardinality = m_class.cardinality;
    std::memcpy(info->category, m_class.category, sizeof info->category);
    std::memcpy(info->name, m_class.name, sizeof info->name);
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::getClassInfo2(qvst::int32 index, qvst::PClassInfo2* info)
{
    if (!info || index != 0)
        return qvst::kInvalidArgument;
    *info = m_class;
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::getClassInfoUnicode(qvst::int32 index, qvst::PClassInfoW* info)
{
    if (!info || index != 0)
        return qvst::kInvalidArgument;
    *info = m_classW;
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::setHostContext(qvst::FUnknown* context)
{
    m_hostContext.Set(context);
    return qvst::kResultOk;
}

qvst::tresult CVst3Factory::createInstance(qvst::FIDString cid, qvst::FIDString iid, void** obj)
{
    if (!obj)
        return qvst::kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid || std::memcmp(cid, m_class.cid, sizeof m_class.cid) != 0)
        return qvst::kResultFalse;
    CVst3Plugin* pPlugin = nullptr;
    try {
        // Another instance's timer thread may be pumping.
        CVst3TimerThread::CHold hold;
        pPlugin = new CVst3Plugin(GetVst3App().GetSchematic());
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_ICONERROR);
        return qvst::kResultFalse;
    }
    // The creation's reference goes; an interface the object lacks leaves nothing behind.
    const qvst::tresult result = pPlugin->queryInterface(iid, obj);
    pPlugin->release();
    return result;
}
