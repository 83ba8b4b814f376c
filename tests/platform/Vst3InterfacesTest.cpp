// The binary interface as a VST 3 host on Linux sees it: every identifier's 16 bytes, every
// structure's size and field offsets, and the vtable slot of methods.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/vst3/Vst3Interfaces.h"

namespace {

// A number the interface fixes: a size, an offset or a slot.
struct SNumberCase {
    const char* pszWhat;
    size_t actual;
    size_t expected;
};

std::string Hex(const char* p)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

TEST(Vst3Interfaces, IdentifiersAreTheirFourWordsBigEndian)
{
    struct Case {
        const char* pszName;
        const qvst::SUid& iid;
        const char* pszBytes;
    };
    const Case cases[] = {
        {"FUnknown", qvst::FUnknown::iid, "0000000000000000C000000000000046"},
        {"IPluginFactory", qvst::IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
        {"IPluginFactory2", qvst::IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
        {"IPluginFactory3", qvst::IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
        {"IPluginBase", qvst::IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
        {"IComponent", qvst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
        {"IAudioProcessor", qvst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {"IEditController", qvst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
        {"IComponentHandler", qvst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
        {"IUnitInfo", qvst::IUnitInfo::iid, "3D4BD6B5913A4FD2A886E768A5EB92C1"},
        {"IProgramListData", qvst::IProgramListData::iid, "8683B01F7B354F70A2651DEC353AF4FF"},
        {"IMidiMapping", qvst::IMidiMapping::iid, "DF0FF9F749B74669B63AB7327ADBF5E5"},
        {"IConnectionPoint", qvst::IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
        {"IPlugView", qvst::IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
        {"IPlugFrame", qvst::IPlugFrame::iid, "367FAF01AFA946938D4DA2A0ED0882A3"},
        {"IBStream", qvst::IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
        {"IEventList", qvst::IEventList::iid, "3A2C4214346349FEB2C4F397B9695A44"},
        {"IParameterChanges", qvst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
        {"IParamValueQueue", qvst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
        {"IHostApplication", qvst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
        {"IRunLoop", qvst::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
        {"IEventHandler", qvst::IEventHandler::iid, "561E65C913A0496F813A2C35654D7983"},
        {"ITimerHandler", qvst::ITimerHandler::iid, "10BDD94F41424774821FAD8FECA72CA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.iid.bytes), c.pszBytes) << c.pszName;
    EXPECT_TRUE(qvst::SameUid(qvst::IComponent::iid.bytes, qvst::IComponent::iid));
    EXPECT_FALSE(qvst::SameUid(nullptr, qvst::IComponent::iid));
}

TEST(Vst3Interfaces, StructuresHaveTheirPlatformLayout)
{
    const SNumberCase cases[] = {
        {"PFactoryInfo", sizeof(qvst::PFactoryInfo), 452},
        {"PFactoryInfo.flags", offsetof(qvst::PFactoryInfo, flags), 448},
        {"PClassInfo", sizeof(qvst::PClassInfo), 116},
        {"PClassInfo.category", offsetof(qvst::PClassInfo, category), 20},
        {"PClassInfo2", sizeof(qvst::PClassInfo2), 440},
        {"PClassInfo2.classFlags", offsetof(qvst::PClassInfo2, classFlags), 116},
        {"PClassInfo2.sdkVersion", offsetof(qvst::PClassInfo2, sdkVersion), 376},
        {"PClassInfoW", sizeof(qvst::PClassInfoW), 696},
        {"PClassInfoW.classFlags", offsetof(qvst::PClassInfoW, classFlags), 180},
        {"PClassInfoW.vendor", offsetof(qvst::PClassInfoW, vendor), 312},
        {"BusInfo", sizeof(qvst::BusInfo), 276},
        {"BusInfo.busType", offsetof(qvst::BusInfo, busType), 268},
        {"RoutingInfo", sizeof(qvst::RoutingInfo), 12},
        {"ProcessSetup", sizeof(qvst::ProcessSetup), 24},
        {"ProcessSetup.sampleRate", offsetof(qvst::ProcessSetup, sampleRate), 16},
        {"AudioBusBuffers", sizeof(qvst::AudioBusBuffers), 24},
        {"AudioBusBuffers.silenceFlags", offsetof(qvst::AudioBusBuffers, silenceFlags), 8},
        {"AudioBusBuffers.channelBuffers32", offsetof(qvst::AudioBusBuffers, channelBuffers32), 16},
        {"ProcessContext", sizeof(qvst::ProcessContext), 112},
        {"ProcessContext.sampleRate", offsetof(qvst::ProcessContext, sampleRate), 8},
        {"ProcessContext.tempo", offsetof(qvst::ProcessContext, tempo), 72},
        {"ProcessContext.chord", offsetof(qvst::ProcessContext, chord), 88},
        {"ProcessContext.frameRate", offsetof(qvst::ProcessContext, frameRate), 96},
        {"ProcessContext.samplesToNextClock", offsetof(qvst::ProcessContext, samplesToNextClock), 104},
        {"Event", sizeof(qvst::Event), 48},
        {"Event.ppqPosition", offsetof(qvst::Event, ppqPosition), 8},
        {"Event.flags", offsetof(qvst::Event, flags), 16},
        {"Event.type", offsetof(qvst::Event, type), 18},
        {"Event.noteOn", offsetof(qvst::Event, noteOn), 24},
        {"NoteOnEvent", sizeof(qvst::NoteOnEvent), 20},
        {"NoteOffEvent", sizeof(qvst::NoteOffEvent), 16},
        {"DataEvent", sizeof(qvst::DataEvent), 16},
        {"NoteExpressionTextEvent", sizeof(qvst::NoteExpressionTextEvent), 24},
        {"ScaleEvent", sizeof(qvst::ScaleEvent), 16},
        {"ProcessData", sizeof(qvst::ProcessData), 80},
        {"ProcessData.inputs", offsetof(qvst::ProcessData, inputs), 24},
        {"ProcessData.inputEvents", offsetof(qvst::ProcessData, inputEvents), 56},
        {"ProcessData.processContext", offsetof(qvst::ProcessData, processContext), 72},
        {"ParameterInfo", sizeof(qvst::ParameterInfo), 792},
        {"ParameterInfo.units", offsetof(qvst::ParameterInfo, units), 516},
        {"ParameterInfo.stepCount", offsetof(qvst::ParameterInfo, stepCount), 772},
        {"ParameterInfo.defaultNormalizedValue", offsetof(qvst::ParameterInfo, defaultNormalizedValue), 776},
        {"ParameterInfo.flags", offsetof(qvst::ParameterInfo, flags), 788},
        {"UnitInfo", sizeof(qvst::UnitInfo), 268},
        {"ProgramListInfo", sizeof(qvst::ProgramListInfo), 264},
        {"ViewRect", sizeof(qvst::ViewRect), 16},
        {"String128", sizeof(qvst::String128), 256},
    };
    for (const SNumberCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.pszWhat;
}

// The vtable slot a virtual method takes (the Itanium ABI keeps slot * pointer size + 1 in a
// pointer to a virtual member function).
template <class C, class F>
size_t Slot(F C::*pmf)
{
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof raw == sizeof pmf);
    std::memcpy(&raw, &pmf, sizeof raw);
    return (raw.ptr - 1) / sizeof(void*);
}

TEST(Vst3Interfaces, MethodsTakeTheirSlots)
{
    const SNumberCase cases[] = {
        {"FUnknown::release", Slot(&qvst::FUnknown::release), 2},
        {"IPluginFactory::createInstance", Slot(&qvst::IPluginFactory::createInstance), 6},
        {"IPluginFactory2::getClassInfo2", Slot(&qvst::IPluginFactory2::getClassInfo2), 7},
        {"IPluginFactory3::setHostContext", Slot(&qvst::IPluginFactory3::setHostContext), 9},
        {"IComponent::getControllerClassId", Slot(&qvst::IComponent::getControllerClassId), 5},
        {"IComponent::getState", Slot(&qvst::IComponent::getState), 13},
        {"IAudioProcessor::process", Slot(&qvst::IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", Slot(&qvst::IAudioProcessor::getTailSamples), 10},
        {"IEditController::setComponentState", Slot(&qvst::IEditController::setComponentState), 5},
        {"IEditController::createView", Slot(&qvst::IEditController::createView), 17},
        {"IUnitInfo::setUnitProgramData", Slot(&qvst::IUnitInfo::setUnitProgramData), 14},
        {"IMidiMapping::getMidiControllerAssignment", Slot(&qvst::IMidiMapping::getMidiControllerAssignment), 3},
        {"IPlugView::checkSizeConstraint", Slot(&qvst::IPlugView::checkSizeConstraint), 14},
        {"IBStream::tell", Slot(&qvst::IBStream::tell), 6},
        {"IEventList::addEvent", Slot(&qvst::IEventList::addEvent), 5},
        {"IParameterChanges::addParameterData", Slot(&qvst::IParameterChanges::addParameterData), 5},
        {"IParamValueQueue::addPoint", Slot(&qvst::IParamValueQueue::addPoint), 6},
        {"IComponentHandler::restartComponent", Slot(&qvst::IComponentHandler::restartComponent), 6},
        {"IRunLoop::unregisterTimer", Slot(&qvst::IRunLoop::unregisterTimer), 6},
    };
    for (const SNumberCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.pszWhat;
}

TEST(Vst3Interfaces, ResultCodesAndConstants)
{
    EXPECT_EQ(qvst::kNoInterface, -1);
    EXPECT_EQ(qvst::kResultOk, 0);
    EXPECT_EQ(qvst::kResultFalse, 1);
    EXPECT_EQ(qvst::kInvalidArgument, 2);
    EXPECT_EQ(qvst::kNotImplemented, 3);
    EXPECT_EQ(qvst::kStereo, 3u);
    EXPECT_EQ(qvst::kMono, 1ull << 19);
    EXPECT_EQ(qvst::IComponentHandler::kParamValuesChanged, 4);
    EXPECT_EQ(qvst::ParameterInfo::kIsBypass, 1 << 16);
}

} // namespace
