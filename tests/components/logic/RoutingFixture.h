#pragma once
// A small schematic for the routing components: the array fixture's sources and recorders, a stream
// producer that logs the compile passes reaching it, a consumer that logs offset and re-link notices,
// modules with their inner inputs, and disassembly of written code through objdump.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "engine/PolyCodeSet.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/TempDir.h"

// One output of a stream type with its variable at m_offset; every pass that reaches it is logged.
class CStreamProbe : public CInst {
public:
    CStreamProbe(CInstCustom* pParent, int type, const char* pszName, std::string* pLog)
        : CInst(0, pParent, nullptr), m_name(pszName), m_pLog(pLog)
    {
        auto* pOut = new CConnectorOut(this, 0, 0, 0);
        pOut->SetType(type);
        m_outputs.push_back(pOut);
    }
    void R2L_AllocateOffsets(DWORD, int& offset, int) override
    {
        Log("alloc");
        m_offset = offset;
        offset += 32;
    }
    int R2L_GetOffset(DWORD, int) override { return m_offset; }
    void R2L_Compile(DWORD, int section, CCodeSink&, int) override { Log("compile" + std::to_string(section)); }
    void R2L_InitData(DWORD, CMonoSoundProcess*, int) override { Log("data"); }
    void R2L_InitSound(DWORD, CPolyCodeSet* pSet, int) override
    {
        Log(pSet && !pSet->m_bEnvelopes ? "sound-" : "sound+");
    }
    void R2L_GetPolyStreamEndPoints(DWORD, CPolyEndPointSet&, int) override { Log("ends"); }
    void R2L_SetInOutType(DWORD, int type, int) override { Log("type" + std::to_string(type)); }
    float R2L_GetFloat(DWORD, int) override { return m_f; }

    std::string m_name;
    std::string* m_pLog;
    int m_offset = 0;
    float m_f = 0;

private:
    void Log(const std::string& what) { *m_pLog += m_name + ":" + what + " "; }
};

// Inputs of the given types that log offset changes and re-links, by input index.
class CNoticeRecorder : public CArrayRecorder {
public:
    using CArrayRecorder::CArrayRecorder;
    void L2R_OffsetChange(DWORD, CInst*, int index) override { m_log += "offset" + std::to_string(index) + " "; }
    void L2R_ReLink(DWORD, int index) override { m_log += "relink" + std::to_string(index) + " "; }
    std::string m_log;
};

class RoutingFixture : public ArrayFixture {
protected:
    CStreamProbe* Probe(int type, const char* pszName)
    {
        return Adopt(std::make_unique<CStreamProbe>(&m_module, type, pszName, &m_log));
    }
    // A source of the text wired (untold) to input n.
    CArraySource* Text(CInst* p, int input, const char* pszText)
    {
        CArraySource* pSource = Feed(p, input, kConnectorString);
        pSource->m_s = pszText;
        return pSource;
    }
    CNoticeRecorder* Consumers(CInst* p, const std::vector<int>& types)
    {
        CNoticeRecorder* pRecorder = Adopt(std::make_unique<CNoticeRecorder>(&m_module, types));
        for (int n = 0; n < static_cast<int>(types.size()) && n < p->GetOutputCount(); ++n)
            Connect(p, n, pRecorder, n);
        return pRecorder;
    }
    // A module inside m_module, and components inside a module (owned by it).
    CInstCustom* Module()
    {
        auto p = std::make_unique<CInstCustom>(kModuleTypeId, &m_module, nullptr);
        return Adopt(std::move(p));
    }
    template <class T = CInst> T* Inside(CInstCustom* pModule, WORD typeId, float y = 0)
    {
        const float at[2] = {0, y};
        CInst* p = CreateInstById(typeId, pModule, at);
        pModule->GetModuleContents().AddInst(p);
        return dynamic_cast<T*>(p);
    }
    // p placed in the module, which owns it from then on.
    template <class T> static T* Own(CInstCustom* pModule, T* p)
    {
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    static CLink* LinkIn(CInstCustom* pModule, CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = pModule->AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }

    // objdump's Intel listing of the bytes, one instruction a line.
    std::string Disassemble(const BYTE* pBytes, int size)
    {
        const std::string bin = m_dir.file("code.bin");
        const std::string lst = m_dir.file("code.lst");
        std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(pBytes), size);
        const std::string command = "objdump -D -b binary -m i386:x86-64 -M intel '" + bin + "' >'" + lst + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            return "objdump failed";
        std::ifstream in(lst);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_log;
    TempDir m_dir;
};
