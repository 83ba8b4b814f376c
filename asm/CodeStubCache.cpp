#include "asm/CodeStubCache.h"

#include <map>
#include <memory>
#include <string>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "core/StreamTyping.h"
#include "engine/DataBlockLayout.h"

namespace {

using CModuleMap = std::map<std::string, std::unique_ptr<CCodeModule>>;

// Created on first use, so that a release at process exit leaves nothing behind.
CModuleMap*& CacheSlot()
{
    static CModuleMap* s_pCache = nullptr;
    return s_pCache;
}

CModuleMap& Cache()
{
    CModuleMap*& pCache = CacheSlot();
    if (!pCache)
        pCache = new CModuleMap;
    return *pCache;
}

CCodeModule* CachedOrAssembled(const CString& key, const CString& text, int nTarget = ARCH_X86_64)
{
    std::unique_ptr<CCodeModule>& pModule = Cache()[key.str()];
    if (!pModule)
        pModule.reset(AssembleCode(text, nTarget));
    return pModule.get();
}

CString Fmt(const char* pszFormat, int value)
{
    CString text;
    text.Format(pszFormat, value);
    return text;
}

CString EntryStubText()
{
    return "push rbp;mov rbp,rdx;" + Fmt("movaps [rbp+%d],xmm6;", DataBlock::kXmm6Save) +
           Fmt("movaps [rbp+%d],xmm7;", DataBlock::kXmm7Save);
}

CString ExitStubText()
{
    return Fmt("movaps xmm7,[rbp+%d];", DataBlock::kXmm7Save) + Fmt("movaps xmm6,[rbp+%d];", DataBlock::kXmm6Save) +
           "pop rbp;ret;";
}

CString CounterShiftStubText()
{
    return "push rcx;" + Fmt("mov eax,[rbp+%d];", DataBlock::kSamplePosition) + "sub ecx,eax;";
}

// Reads the value whose offset the read-out request holds, keeps the running minimum and maximum
// (restarted while the counter is negative) and stores the value in the next ring entry.
CString CaptureStubText()
{
    using namespace DataBlock;
    const int nMask = kCaptureRingEntries - 1;
    CString text;
    text += Fmt("cmp [rbp+%d],1;", kCaptureDoubleFlag) + "je doubleprecission;";
    text += Fmt("mov eax,[rbp+%d];", kCaptureDataOffset);
    text += "movaps xmm0,[rbp+rax];movaps xmm2,xmm0;movaps xmm4,xmm0;";
    text += Fmt("mov eax,[rbp+%d];", kCaptureCounter) + "cmp eax,0;jl bypassfirst1;";
    text += Fmt("minps xmm2,[rbp+%d];", kCaptureMinimum) + Fmt("maxps xmm4,[rbp+%d];", kCaptureMaximum);
    text += "bypassfirst1:";
    text += Fmt("movaps [rbp+%d],xmm2;", kCaptureMinimum) + Fmt("movaps [rbp+%d],xmm4;", kCaptureMaximum);
    text += "inc eax;" + Fmt("and eax,%d;", nMask) + Fmt("mov [rbp+%d],eax;", kCaptureCounter);
    text += "shl eax,4;" + Fmt("movaps [rbp+rax+%d],xmm0;", kCaptureRing) + "jmp done;doubleprecission:";
    text += Fmt("mov eax,[rbp+%d];", kCaptureDataOffset);
    text += "movapd xmm0,[rbp+rax];movapd xmm1,[rbp+rax+16];movapd xmm2,xmm0;movapd xmm3,xmm1;"
            "movapd xmm4,xmm0;movapd xmm5,xmm1;";
    text += Fmt("mov eax,[rbp+%d];", kCaptureCounter) + "cmp eax,0;jl bypassfirst2;";
    text += Fmt("minpd xmm2,[rbp+%d];", kCaptureMinimum) + Fmt("minpd xmm3,[rbp+%d];", kCaptureMinimum + 16);
    text += Fmt("maxpd xmm4,[rbp+%d];", kCaptureMaximum) + Fmt("maxpd xmm5,[rbp+%d];", kCaptureMaximum + 16);
    text += "bypassfirst2:";
    text += Fmt("movapd [rbp+%d],xmm2;", kCaptureMinimum) + Fmt("movapd [rbp+%d],xmm3;", kCaptureMinimum + 16);
    text += Fmt("movapd [rbp+%d],xmm4;", kCaptureMaximum) + Fmt("movapd [rbp+%d],xmm5;", kCaptureMaximum + 16);
    text += "inc eax;" + Fmt("and eax,%d;", nMask) + Fmt("mov [rbp+%d],eax;", kCaptureCounter);
    text += "shl eax,5;" + Fmt("movapd [rbp+rax+%d],xmm0;", kCaptureRing) +
            Fmt("movapd [rbp+rax+%d],xmm1;", kCaptureRing + 16);
    text += "done:";
    return text;
}

// Load, merge and store texts by code. A number becomes true when it is not zero (predicate 4); a
// bool becomes 1.0 where its mask is set ("fld1" fills tmp with ones). Doubles are lanes 0 and 1 in
// xmm0, lanes 2 and 3 in xmm1. Every text leaves the x87 stack as it found it.
const char* ConversionStubText(int nCode)
{
    switch (nCode) {
    case 10: return "movaps xmm0,io;";
    case 11:
        return "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];dfstp tmp[6];"
               "movapd xmm0,tmp[0];movapd xmm1,tmp[4];";
    case 12: return "xorps xmm0,xmm0; cmpps xmm0,io,4;";
    case 13:
        return "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];fstp tmp[3];"
               "movaps xmm0,tmp[0];";
    case 14: return "movapd xmm0,io[0];movapd xmm1,io[4];";
    case 15:
        return "xorpd xmm0,xmm0; xorpd xmm1,xmm1;cmppd xmm0,io[0],4; cmppd xmm1,io[4],4;shufps xmm0,xmm1,136;";
    case 16: return "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm0,xmm0;cmpps xmm0,io,4;andps xmm0,tmp;";
    // Each 32-bit mask is doubled into a 64-bit one (unpack with itself), then keeps a double 1.0.
    case 17:
        return "fld1;dfst tmp[0];dfstp tmp[2];xorps xmm0,xmm0;cmpps xmm0,io,4;movaps xmm1,xmm0;"
               "unpcklps xmm0,xmm0;unpckhps xmm1,xmm1;andpd xmm0,tmp;andpd xmm1,tmp;";
    case 18: return "movaps xmm0,io;";
    case 20: return "addps xmm0,io;";
    case 21:
        return "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];dfstp tmp[6];"
               "addpd xmm0,tmp[0];addpd xmm1,tmp[4];";
    case 22: return "xorps xmm1,xmm1; cmpps xmm1,io,4;orps xmm0,xmm1;";
    case 23:
        return "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];fstp tmp[3];"
               "addps xmm0,tmp[0];";
    case 24: return "addpd xmm0,io[0];addpd xmm1,io[4];";
    case 25:
        return "xorpd xmm1,xmm1; xorpd xmm2,xmm2;cmppd xmm1,io[0],4; cmppd xmm2,io[4],4;shufps xmm1,xmm2,136;"
               "orps xmm0,xmm1;";
    case 26:
        return "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm1,xmm1;cmpps xmm1,io,4;andps xmm1,tmp;"
               "addps xmm0,xmm1;";
    case 27:
        return "fld1;dfst tmp[0];dfstp tmp[2];xorps xmm2,xmm2;cmpps xmm2,io,4;movaps xmm3,xmm2;"
               "unpcklps xmm2,xmm2;unpckhps xmm3,xmm3;andpd xmm2,tmp;andpd xmm3,tmp;addpd xmm0,xmm2;addpd xmm1,xmm3;";
    case 28: return "orps xmm0,io;";
    case 30: return "movaps io,xmm0;";
    case 31: return "movapd io[0],xmm0;movapd io[4],xmm1;";
    case 32: return "movaps io,xmm0;";
    default: return nullptr;
    }
}

CCodeModule* PlacedClone(int nCode, const char* pszMissing, int ioOffset, int tmpOffset, bool bSameKind)
{
    CCodeModule* pClone = GetConversionStub(nCode, true);
    if (!pClone)
        throw CCodeStubError(Fmt(pszMissing, nCode));
    pClone->SetVariableOffset("io", ioOffset);
    if (bSameKind)
        return pClone;
    if (tmpOffset < 0) {
        delete pClone;
        throw CCodeStubError("Unexpected stream type difference");
    }
    pClone->SetVariableOffset("tmp", tmpOffset);
    return pClone;
}

}  // namespace

CCodeModule* FindCachedCodeModule(const CString& key, bool bClone)
{
    CModuleMap& cache = Cache();
    auto it = cache.find(key.str());
    if (it == cache.end() || !it->second)
        return nullptr;
    return bClone ? it->second->Clone() : it->second.get();
}

CCodeModule* AssembleCachedCodeModule(const CString& key, const CString& text, int nTarget)
{
    return CachedOrAssembled(key, text, nTarget);
}

int CopyCachedCodeSection(const CString& text, BYTE* pDest, int nSection)
{
    return CachedOrAssembled(text, text)->CopySection(pDest, nSection);
}

CString GetConversionStubText(int nCode)
{
    switch (nCode) {
    case kStubEntry: return EntryStubText();
    case kStubExit: return ExitStubText();
    case kStubCounterShift: return CounterShiftStubText();
    case kStubCapture: return CaptureStubText();
    default: {
        const char* pszText = ConversionStubText(nCode);
        return pszText ? CString(pszText) : CString();
    }
    }
}

CCodeModule* GetConversionStub(int nCode, bool bClone)
{
    CString text = GetConversionStubText(nCode);
    if (text.IsEmpty())
        return nullptr;
    CCodeModule* pModule = CachedOrAssembled(text, text);
    return bClone ? pModule->Clone() : pModule;
}

int CopyConversionStubSection(int nCode, BYTE* pDest, int nSection)
{
    CCodeModule* pModule = GetConversionStub(nCode, false);
    return pModule ? pModule->CopySection(pDest, nSection) : 0;
}

int GetStubValueKind(int connectorType)
{
    switch (GetStreamValueKind(connectorType)) {
    case EStreamValueKind::Double: return 1;
    case EStreamValueKind::Boolean: return 2;
    default: return 0;
    }
}

CCodeModule* GetLoadConversionStub(int sourceType, int targetType, int ioOffset, int tmpOffset)
{
    int s = GetStubValueKind(sourceType);
    int t = GetStubValueKind(targetType);
    return PlacedClone(kStubLoadBase + 3 * s + t, "Missing type conversion load code %d", ioOffset, tmpOffset,
                       s == t);
}

CCodeModule* GetMergeConversionStub(int sourceType, int targetType, int ioOffset, int tmpOffset)
{
    int s = GetStubValueKind(sourceType);
    int t = GetStubValueKind(targetType);
    return PlacedClone(kStubMergeBase + 3 * s + t, "Missing type conversion merge code %d", ioOffset, tmpOffset,
                       s == t);
}

CCodeModule* GetStoreConversionStub(int connectorType, int ioOffset)
{
    return PlacedClone(kStubStoreBase + GetStubValueKind(connectorType), "Missing type conversion store code %d",
                       ioOffset, -1, true);
}

void ReleaseCodeModuleCache()
{
    CModuleMap*& pCache = CacheSlot();
    if (!pCache)
        return;
    for (auto& entry : *pCache)
        entry.second.reset();
    delete pCache;
    pCache = nullptr;
}
