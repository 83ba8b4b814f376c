#pragma once
// What the SDK component's tests share: a saved component record, a schematic with an engine, and
// one of the fixture modules opened beside the registry, so that a test reaches the module's own
// exports (the registry loads the same file, which the loader maps once).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/system/Sdk.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/Synth.h"
#include "platform/win32/Library.h"
#include "tests/support/ArchiveBytes.h"

struct SSdkRecord {
    CString module = "FixtureSdk";
    CString title = "Saved";
    std::vector<int> inputs{kConnectorFloat, kConnectorString, kConnectorMono};
    std::vector<int> outputs{kConnectorFloat, kConnectorString, kConnectorInt, kConnectorMono};
    Bytes state;
    float savedFloat = 0.0f;   // saved as output 0's value when not 0

    Bytes Make() const
    {
        return Write([&](CArchive& ar) {
            ar << module << title;
            ar << static_cast<unsigned>(inputs.size());
            for (int t : inputs)
                ar << t;
            ar << static_cast<unsigned>(outputs.size());
            for (int t : outputs)
                ar << t;
            ar << static_cast<unsigned>(state.size());
            if (!state.empty())
                ar.Write(state.data(), static_cast<UINT>(state.size()));
            if (savedFloat != 0.0f) {
                ar << 1u << 2 << savedFloat;
            } else {
                ar << 0u;
            }
        });
    }
};

class CSdkTestFixture : public ::testing::Test {
protected:
    // The module file and the export that resets its test state.
    CSdkTestFixture(const char* pszLibrary, const char* pszReset) : m_pszLibrary(pszLibrary), m_pszReset(pszReset) {}

    void SetUp() override
    {
        m_hFixture = LoadLibrary(m_pszLibrary);
        ASSERT_NE(m_hFixture, nullptr);
        Proc<void (*)()>(m_pszReset)();
        GetSdkModuleRegistry().Clear();
        GetSdkModuleRegistry().SetSearchFolders({CString(QUARNEL_SDK_FIXTURE_DIR)});
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
    }
    void TearDown() override
    {
        m_pModule.reset();
        m_pSynth.reset();
        GetSdkModuleRegistry().Clear();
        GetSdkModuleRegistry().SetSearchFolders({});
        if (m_hFixture) {
            Proc<void (*)()>(m_pszReset)();
            FreeLibrary(m_hFixture);
        }
    }

    template <class F>
    F Proc(const char* pszName) const
    {
        auto pfn = reinterpret_cast<F>(GetProcAddress(m_hFixture, pszName));
        EXPECT_NE(pfn, nullptr) << pszName;
        return pfn;
    }
    CInstSdk* NewSdk()
    {
        CInst* p = CreateInstById(kSdkModuleTypeId, m_pModule.get(), nullptr);
        auto* pSdk = dynamic_cast<CInstSdk*>(p);
        EXPECT_NE(pSdk, nullptr);
        p->SetContentsIndex(static_cast<short>(m_pModule->GetContents().size()));
        m_pModule->GetContents().push_back(p);
        return pSdk;
    }
    CInstSdk* Loaded(const Bytes& record)
    {
        CInstSdk* p = NewSdk();
        EXPECT_EQ(Read(record, [&](CArchive& ar) { p->LoadData(ar, 200); }), 0u);
        return p;
    }
    // A component of the schematic whose output 0 is linked to the input of the SDK component.
    template <class T>
    T* Source(CInstSdk* pSdk, int input, int type)
    {
        auto* p = new T(m_pModule.get(), type);
        m_pModule->GetContents().push_back(p);
        auto* pLink = new CLink(m_pModule.get());
        pLink->SetFrom(p->GetOutput(0));
        pLink->SetTo(pSdk->GetInput(input));
        m_pModule->GetLinks().push_back(pLink);
        return p;
    }

    HMODULE m_hFixture = nullptr;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;

private:
    const char* m_pszLibrary;
    const char* m_pszReset;
};
