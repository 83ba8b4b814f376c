#pragma once
// A small schematic for code-component tests: an engine, a module, code components, a probe that
// feeds and reads streams, and links made as the editor makes them.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/InstFactory.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"

namespace streamcode_test {

constexpr WORD kProbeId = 893;

// Probe connectors: input 0 String (counts triggers), input 1 Stream; output 0 Stream, output 1 Float
// array.
inline void RegisterProbe()
{
    if (GetInstSymbol(kProbeId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kProbeId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    p->AddInput(1, kConnectorString, "", "");
    p->AddInput(3, kConnectorStream, "", "");
    p->AddOutput(1, kConnectorStream, "", "");
    p->AddOutput(3, kConnectorFloatArray, "", "");
}

class CProbe : public CInst {
public:
    explicit CProbe(CInstCustom* pParent) : CInst(kProbeId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override
    {
        (void)id;
        if (index == 0)
            ++m_textTriggers;
    }
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override
    {
        (void)id, (void)index;
        m_typesReceived.push_back(connectorType);
    }
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override
    {
        (void)id, (void)index;
        return &m_array;
    }
    int m_textTriggers = 0;
    std::vector<int> m_typesReceived;
    std::vector<float> m_array;
};

// "label:type" of each connector, blank separated.
template <class C> std::string Describe(const std::vector<C*>& list)
{
    std::string s;
    for (C* p : list)
        s += std::string(s.empty() ? "" : " ") + p->GetLabel().GetString() + ":" + std::to_string(p->GetType());
    return s;
}

// Whether another thread could take the global engine mutex now.
inline bool EngineMutexIsFree()
{
    bool bFree = false;
    std::thread t([&] {
        bFree = g_engineMutex.try_lock();
        if (bFree)
            g_engineMutex.unlock();
    });
    t.join();
    return bFree;
}

class StreamCodeFixture : public ::testing::Test {
protected:
    void SetUp() override { RegisterProbe(); }
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }

    template <class T, class... A> T* Add(A... args)
    {
        auto p = std::make_unique<T>(args..., &m_module);
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    // Through the factory, as a schematic load makes it; the test fails unless it is a T.
    template <class T> T* Make(WORD typeId)
    {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &m_module, nullptr));
        T* pT = dynamic_cast<T*>(p.get());
        EXPECT_NE(nullptr, pT) << typeId;
        if (!pT)
            return nullptr;
        pT->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(pT);
        m_parts.push_back(std::move(p));
        return pT;
    }
    CInstStreamCode* AddCode(WORD typeId, const char* pszText)
    {
        CInstStreamCode* p = Add<CInstStreamCodeMaker>(typeId);
        Edit(p, pszText);
        return p;
    }
    // Undo and redo hand a state record; that path compiles whatever the preference says.
    static void Edit(CInstStreamCode* p, const char* pszText)
    {
        CMultiLineStateData state;
        state.m_text = pszText;
        p->SetData(&state);
    }
    CLink* Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = m_module.AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }

    // Lets Add pass the type id first and the parent last.
    class CInstStreamCodeMaker : public CInstStreamCode {
    public:
        CInstStreamCodeMaker(WORD typeId, CInstCustom* pParent) : CInstStreamCode(typeId, pParent, nullptr) {}
    };

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;
};

} // namespace streamcode_test
