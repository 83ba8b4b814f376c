#include "core/TypeIdTable.h"

#include <type_traits>

#include "components/gui/AreaPointComponents.h"
#include "components/gui/BitmapArrayComponents.h"
#include "components/gui/BitmapComponents.h"
#include "components/gui/BitmapProcessing.h"
#include "components/gui/BrushComponents.h"
#include "components/gui/ButtonColor.h"
#include "components/gui/ColorComponents.h"
#include "components/gui/DialogComponents.h"
#include "components/gui/FontComponents.h"
#include "components/gui/DrawComponents.h"
#include "components/gui/DropList.h"
#include "components/gui/EditValue.h"
#include "components/gui/GuiEdit.h"
#include "components/gui/KeyboardComponents.h"
#include "components/gui/MouseComponents.h"
#include "components/gui/MultiLineEdit.h"
#include "components/gui/PixelComponents.h"
#include "components/gui/PopupList.h"
#include "components/gui/RedrawComponents.h"
#include "components/gui/SvgComponent.h"
#include "components/gui/ViewPrimitives.h"
#include "components/gui/ViewWindow.h"
#include "components/gui/WindowRequestComponents.h"
#include "components/gui/ViewTransforms.h"
#include "components/maths/Arithmetic.h"
#include "components/maths/Bitwise.h"
#include "components/maths/Conversion.h"
#include "components/maths/NoteName.h"
#include "components/maths/Functions.h"
#include "components/maths/CharCodeComponents.h"
#include "components/maths/FormatStringComponent.h"
#include "components/maths/HexComponents.h"
#include "components/maths/StringArrayComponents.h"
#include "components/maths/StringSearchComponents.h"
#include "components/maths/TextFile.h"
#include "components/maths/RuleComponents.h"
#include "components/maths/StringFormatComponents.h"
#include "components/logic/ChangeComponents.h"
#include "components/logic/CompareComponents.h"
#include "components/logic/CounterComponents.h"
#include "components/logic/FlowComponents.h"
#include "components/logic/VoiceFilterLayer.h"
#include "components/logic/ArrayGeneric.h"
#include "components/logic/ArrayAppend.h"
#include "components/logic/ArrayBuilderSplit.h"
#include "components/logic/BusComponents.h"
#include "components/logic/IndexSelector.h"
#include "components/logic/ModMatrix.h"
#include "components/logic/Multiplexer.h"
#include "components/logic/Selector.h"
#include "components/logic/ArrayFixedSize.h"
#include "components/logic/ArrayGet.h"
#include "components/logic/ArrayHistory.h"
#include "components/logic/ArrayQueueStack.h"
#include "components/logic/ArrayRotateSection.h"
#include "components/logic/SelectComponents.h"
#include "components/logic/StateMachine.h"
#include "components/logic/TeachingGoal.h"
#include "components/logic/SortComponent.h"
#include "components/logic/SwitchComponents.h"
#include "components/maths/EvaluatorComponent.h"
#include "components/stream/BiquadResponse.h"
#include "components/stream/FloatArrayTools.h"
#include "components/stream/MemArrays.h"
#include "components/stream/MemBlocks.h"
#include "components/stream/FloatArrayFourier.h"
#include "components/stream/StreamBiquad.h"
#include "components/stream/StreamCode.h"
#include "components/stream/StreamCounter.h"
#include "components/stream/StreamDelay.h"
#include "components/stream/StreamHostValues.h"
#include "components/stream/StreamMaths.h"
#include "components/stream/StreamMidiValues.h"
#include "components/stream/StreamOscillators.h"
#include "components/stream/StreamPacking.h"
#include "components/stream/StreamPitch.h"
#include "components/stream/StreamShaping.h"
#include "components/stream/StreamWaveMemory.h"
#include "components/stream/WaveTables.h"
#include "components/stream/SignalAnalyser.h"
#include "components/stream/StreamMonoToPoly.h"
#include "components/stream/StreamPolyToMono.h"
#include "components/stream/StreamRubyBridge.h"
#include "components/stream/StreamToValues.h"
#include "components/system/FindFiles.h"
#include "components/system/HostInfo.h"
#include "components/system/HttpRequests.h"
#include "components/system/Joystick.h"
#include "components/system/Lifecycle.h"
#include "components/system/PresetFileComponents.h"
#include "components/system/PresetFloatArray.h"
#include "components/system/PresetManager.h"
#include "components/system/MachineIdentity.h"
#include "components/system/ModuleGuiSupersed.h"
#include "components/system/PluginInfo.h"
#include "components/system/PresetParams.h"
#include "components/system/RetiredModule.h"
#include "components/system/Sdk.h"
#include "components/system/ShellExecute.h"
#include "components/system/SystemInfo.h"
#include "components/io/ComPort.h"
#include "components/io/Dmx.h"
#include "components/io/Emacsys.h"
#include "components/io/Gantrio.h"
#include "components/io/GantrioClaws.h"
#include "components/io/Hid.h"
#include "components/io/LabJack.h"
#include "components/io/NetworkComponents.h"
#include "components/io/Owl.h"
#include "components/io/Phidgets.h"
#include "components/io/PhidgetsCodesAndDisplays.h"
#include "components/io/PhidgetsMotion.h"
#include "components/io/PhidgetsSensors.h"
#include "components/io/Racing.h"
#include "components/io/Wiimote.h"
#include "components/io/XBox360.h"
#include "components/io/Ximea.h"
#include "core/GenericInsts.h"
#include "core/InstCustomFwd.h"
#include "core/ModuleIO.h"
#include "core/PlaceholderInsts.h"
#include "engine/AudioDevicesComponents.h"
#include "engine/DeviceStreams.h"
#include "engine/MidiDevicesComponents.h"
#include "engine/MidiProcessing.h"
#include "engine/StreamEnvelope.h"
#include "engine/TickerComponents.h"
#include "engine/VoicesComponents.h"
#include "plugin/HostComponents.h"
#include "ruby/RubyEdit.h"
#include "sequencer/SeqTrackComponents.h"
#include "sequencer/SfzLoader.h"
#include "sequencer/WaveFileComponents.h"

namespace {

template <class T>
CInst* CreateTableInst(WORD typeId, CInstCustom* pParent, const float* pPosition)
{
    if constexpr (std::is_same_v<T, CInstModuleGui>)
        return new CInstModuleGui(typeId, pParent, pPosition, true);
    else
        return new T(typeId, pParent, pPosition);
}

constexpr STypeIdRow kRows[] = {
#define QN_TYPE_IDS(first, last, cls, folder) {first, last, #cls, folder, &CreateTableInst<cls>},
#include "core/TypeIdTable.inc"
#undef QN_TYPE_IDS
};

} // namespace

std::span<const STypeIdRow> GetTypeIdRows()
{
    return kRows;
}

const STypeIdRow* FindTypeIdRow(DWORD typeId)
{
    size_t lo = 0;
    size_t hi = std::size(kRows);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (kRows[mid].lastId < typeId)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < std::size(kRows) && kRows[lo].firstId <= typeId && typeId <= kRows[lo].lastId)
        return &kRows[lo];
    return nullptr;
}

const char* GetInstClassName(DWORD typeId)
{
    const STypeIdRow* pRow = FindTypeIdRow(typeId);
    return pRow ? pRow->pszClass : nullptr;
}
