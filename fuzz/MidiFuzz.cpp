// The MIDI input's byte stream parser, fed in reads whose sizes the first byte chooses.
#include <algorithm>

#include "FuzzSupport.h"
#include "platform/winmm/MidiStreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    if (nSize == 0)
        return 0;
    const size_t nRead = 1 + pData[0] % 16;
    size_t nSeen = 0;
    CMidiStreamParser parser({[&](DWORD) { ++nSeen; }, [&](const BYTE*, int n) { nSeen += static_cast<size_t>(n); },
                              [&](DWORD) { ++nSeen; }});
    for (size_t i = 1; i < nSize; i += nRead)
        parser.Feed(pData + i, static_cast<int>(std::min(nRead, nSize - i)));
    parser.Reset();
    return 0;
}
