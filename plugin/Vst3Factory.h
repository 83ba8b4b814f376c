#pragma once
// The factory of a plug-in file: one audio-module class described by the plug-in header.

#include "platform/vst3/Vst3Interfaces.h"
#include "plugin/PluginHeader.h"

class CVst3Factory : public qvst::IPluginFactory {
public:
    explicit CVst3Factory(const CPluginHeader& header);
    virtual ~CVst3Factory() = default;

    qvst::tresult getFactoryInfo(qvst::SFactoryInfo* pInfo) override;
    int32_t countClasses() override { return 1; }
    qvst::tresult getClassInfo(int32_t index, qvst::SClassInfo* pInfo) override;
    // A CVst3Plugin over the application's schematic; any other class id is refused. A schematic
    // that does not load is reported to the message sink and answers kResultFalse.
    qvst::tresult createInstance(const uint8_t cid[16], qvst::IPlugin** ppOut) override;

private:
    qvst::SFactoryInfo m_info{};
    qvst::SClassInfo m_class{};
};
