#pragma once
// The factory of a plug-in file: one audio-module class described by the plug-in header. The
// application holds one reference; hosts take more through GetPluginFactory and queryInterface.

#include <atomic>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Ref.h"
#include "plugin/PluginHeader.h"

class CVst3Factory : public qvst::IPluginFactory3 {
public:
    explicit CVst3Factory(const CPluginHeader& header);
    virtual ~CVst3Factory() = default;
    CVst3Factory(const CVst3Factory&) = delete;
    CVst3Factory& operator=(const CVst3Factory&) = delete;

    // FUnknown and the three factory interfaces. When only the application's reference is left,
    // the host context goes. Any thread.
    qvst::tresult queryInterface(const qvst::TUID iid, void** obj) override;
    qvst::uint32 addRef() override { return ++m_refs; }
    qvst::uint32 release() override;

    qvst::tresult getFactoryInfo(qvst::PFactoryInfo* info) override;
    qvst::int32 countClasses() override { return 1; }
    qvst::tresult getClassInfo(qvst::int32 index, qvst::PClassInfo* info) override;
    // A CVst3Plugin over the application's schematic, answering iid; any other class id is
    // refused. A schematic that does not load is reported to the message sink and answers
    // kResultFalse.
    qvst::tresult createInstance(qvst::FIDString cid, qvst::FIDString iid, void** obj) override;
    qvst::tresult getClassInfo2(qvst::int32 index, qvst::PClassInfo2* info) override;
    qvst::tresult getClassInfoUnicode(qvst::int32 index, qvst::PClassInfoW* info) override;
    // Kept, with a reference, until the next call or until the hosts have released the factory.
    qvst::tresult setHostContext(qvst::FUnknown* context) override;
    qvst::FUnknown* GetHostContext() const { return m_hostContext.Get(); }

private:
    std::atomic<qvst::uint32> m_refs{1};
    qvst::PFactoryInfo m_info{};
    qvst::PClassInfo2 m_class{};
    qvst::PClassInfoW m_classW{};
    qvst::CRef<qvst::FUnknown> m_hostContext;
};
