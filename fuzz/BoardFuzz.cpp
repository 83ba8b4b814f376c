// What the boards send back, in chunks of at most 64 bytes (a length byte before each): the first
// byte picks the Gantrio board (each chunk as the hex text of a report, as its HID and serial links
// hand it over), the Emacsys board (each chunk a reply report) or the energy monitor's query answer
// (the whole rest as text).
#include <algorithm>
#include <vector>

#include "FuzzModule.h"
#include "FuzzSupport.h"
#include "components/io/Emacsys.h"
#include "components/io/Gantrio.h"
#include "components/io/Owl.h"
#include "components/maths/HexComponents.h"

namespace {

constexpr WORD kGantrioTypeId = 1074;

// The chunks of the input, each behind its length byte (taken modulo 64, plus one).
template <class F> void ForEachChunk(const uint8_t* p, size_t n, F f)
{
    while (n > 1) {
        const size_t length = std::min<size_t>(p[0] % 64u + 1, n - 1);
        f(p + 1, length);
        p += 1 + length;
        n -= 1 + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    if (nSize == 0)
        return 0;
    const uint8_t* p = pData + 1;
    const size_t n = nSize - 1;
    switch (pData[0] % 3) {
    case 0: {
        CFuzzModule module;
        auto* pBoard = dynamic_cast<CInstGantrio*>(module.Add(kGantrioTypeId));
        if (!pBoard)
            break;
        ForEachChunk(p, n, [&](const uint8_t* pChunk, size_t length) {
            const CString hex = BytesToHexText(CString(reinterpret_cast<const char*>(pChunk), static_cast<int>(length)));
            pBoard->AppendSerialData(hex);
            FuzzTry([&] { pBoard->OnDataChanged(hex); });
        });
        break;
    }
    case 1: {
        CEmacsysDevice device;
        ForEachChunk(p, n, [&](const uint8_t* pChunk, size_t length) {
            std::vector<BYTE> report(1 + length);
            std::copy(pChunk, pChunk + length, report.begin() + 1);
            device.ApplyReply(report.data(), report.size());
        });
        break;
    }
    default: {
        std::vector<int> ids;
        std::vector<float> values;
        ParseOwlSensors(FuzzText(p, n), ids, values);
        break;
    }
    }
    FuzzEndRun();
    return 0;
}
