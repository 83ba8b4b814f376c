// Blocks a peer sends to the network client or server, as the socket's watch thread hands them over
// and the main thread's sync-event drain delivers them. The first byte: bit 0 the server, bit 1 hex
// mode, bit 2 datagrams with the sender's address in front (the UDP server); then blocks, each behind
// a 16-bit little-endian length.
#include <algorithm>

#include "FuzzModule.h"
#include "FuzzSupport.h"
#include "components/io/NetworkComponents.h"
#include "core/ConnectorTypes.h"

namespace {

constexpr WORD kServerTypeId = 1115;
constexpr WORD kClientTypeId = 1116;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    if (nSize == 0)
        return 0;
    const bool bServer = pData[0] & 1, bHex = pData[0] & 2, bPrefixed = pData[0] & 4;
    CFuzzModule module;
    CInst* pInst = module.Add(bServer ? kServerTypeId : kClientTypeId);
    if (!pInst)
        return 0;
    // The hex and log-on inputs.
    module.Feed(pInst, bServer ? 6 : 7, kConnectorBoolean)->m_int = bHex;
    module.Feed(pInst, bServer ? 8 : 9, kConnectorBoolean)->m_int = 1;
    pInst->Init();
    CSyncSocket& socket = bServer ? static_cast<CInstNetworkServer*>(pInst)->GetSocket(0)
                                  : static_cast<CInstNetworkClient*>(pInst)->GetSocket();
    socket.SetAddressPrefixMode(bPrefixed);
    const uint8_t* p = pData + 1;
    size_t n = nSize - 1;
    while (n > 2) {
        const size_t length = std::min<size_t>(p[0] | p[1] << 8, n - 2);
        socket.OnReceived(p + 2, static_cast<int>(length));
        p += 2 + length;
        n -= 2 + length;
    }
    FuzzTry([] { DrainSyncEvents(); });
    return 0;
}
