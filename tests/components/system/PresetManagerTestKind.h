#pragma once
// A small preset kind for the collecting, chunk and state tests: one float per program, stored like
// the Float kind, with every answer the storage asks for held in a field the test sets.
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Archive.h"

namespace preset_test {

class CFakeKind : public CInstPresetBase {
public:
    CFakeKind(CInstCustom* pParent, float order, int programs = 1) : CInstPresetBase(0, pParent, nullptr)
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 1);
        m_inputs.push_back(pIn);
        pIn->SetType(kConnectorPreset);
        m_order = order;
        m_values.assign(static_cast<size_t>(programs), 0.0f);
    }

    int GetPresetKind() override { return m_kind; }
    CString GetTypeName() override { return "Fake"; }
    int GetProgramCount() override { return static_cast<int>(m_values.size()); }
    int GetParameterCount() override { return m_parameterCount; }
    CString GetParameterName() override { return m_name; }
    bool IsInPresets() override { return m_inPresets; }
    bool IsAutomatable() override { return m_automatable; }
    float GetHostValue(int) override { return m_live; }
    CString GetHostTitle(int flatIndex) override
    {
        CString s;
        s.Format("%s:%d", static_cast<const char*>(m_name), flatIndex);
        return s;
    }
    CString GetHostUnits(int) override { return m_units; }
    void SetHostValue(int flatIndex, float value) override
    {
        m_hostCalls.push_back(flatIndex);
        m_live = value;
    }

    void SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive) override
    {
        if (bCurrentOnly) {
            ar << (bWithLive ? m_live : m_values.at(static_cast<size_t>(m_currentIndex)));
            return;
        }
        ar << static_cast<int>(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i)
            ar << (bWithLive && static_cast<int>(i) == m_currentIndex ? m_live : m_values[i]);
    }
    void LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion) override
    {
        m_loadedVersions.push_back(chunkVersion);
        // Whether another thread (the audio thread) is kept out meanwhile.
        std::thread probe([this] {
            m_engineMutexHeld = !g_engineMutex.try_lock();
            if (!m_engineMutexHeld)
                g_engineMutex.unlock();
        });
        probe.join();
        if (bCurrentOnly) {
            if (!IsCurrentIndexValid())
                throw CPresetValueError("no current program");
            ar >> m_values[static_cast<size_t>(m_currentIndex)];
            return;
        }
        int n = 0;
        ar >> n;
        ar.CheckAvailable(n < 0 ? 0 : static_cast<ULONGLONG>(n), 4);
        for (size_t i = 0; i < m_values.size(); ++i) {
            if (n > 0) {
                ar >> m_values[i];
                --n;
            } else {
                m_values[i] = m_default;
            }
        }
        for (float surplus = 0.0f; n > 0; --n)
            ar >> surplus;
    }
    void StoreInputValue(bool bCurrentOnly) override
    {
        m_stores.push_back(bCurrentOnly);
        if (!bCurrentOnly) {
            m_values.assign(m_values.size(), m_default);
            return;
        }
        if (!IsCurrentIndexValid())
            throw CPresetValueError("no current program");
        m_values[static_cast<size_t>(m_currentIndex)] = m_default;
    }

    void L2R_SetNProgs(int count, bool clear, int) override
    {
        if (clear)
            m_values.clear();
        m_values.resize(static_cast<size_t>(count < 1 ? 1 : count), m_default);
    }
    void L2R_SetCurrentProg(int program, bool, int) override
    {
        if (program < 0)
            program = m_currentIndex;
        if (program >= 0 && program < GetProgramCount()) {
            m_currentIndex = program;
            m_live = m_values[static_cast<size_t>(program)];
        }
        m_selections.push_back(program);
    }

    void SetCurrent(int index) { m_currentIndex = index; }
    void SetOrder(float order) { m_order = order; }

    int m_kind = kPresetKindFloat;
    int m_parameterCount = 1;
    bool m_inPresets = true;
    bool m_automatable = true;
    CString m_name = "Fake";
    CString m_units;
    float m_live = 0.0f;
    float m_default = -1.0f;
    std::vector<float> m_values;
    std::vector<int> m_hostCalls;
    std::vector<int> m_loadedVersions;
    std::vector<bool> m_stores;
    std::vector<int> m_selections;
    bool m_engineMutexHeld = false;
};

} // namespace preset_test
