#include "components/system/PresetFloatArray.h"

#include <algorithm>

#include "components/system/PresetText.h"
#include "core/Connector.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

namespace {

// A record with empty arrays proves nothing about its program count by its size.
constexpr int kMaxRecordPrograms = 1 << 20;
// Nor does an old record without programs prove its array length (the elements the array inputs take).
constexpr int kMaxRecordArrayLength = 1 << 22;

const char kNoCurrentProgram[] = "preset component has no valid current program";

int ReadChunkCount(CArchive& ar)
{
    int n = 0;
    ar >> n;
    if (n < 0)
        throw CPresetValueError("negative preset value count");
    return n;
}

void SkipFloats(CArchive& ar, int n)
{
    for (float skipped = 0.0f; n > 0; --n)
        ar >> skipped;
}

float ElementOr(const std::vector<float>& arr, size_t i, float def) { return i < arr.size() ? arr[i] : def; }

} // namespace

CInstPresetFloatArray::CInstPresetFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetBase(typeId, pParent, pPosition), m_programs(1)
{
    AddToSoundList();
}

CString CInstPresetFloatArray::GetName() { return LoadResString(20332); }
CString CInstPresetFloatArray::GetDescription() { return LoadResString(20331); }

// ---- record -------------------------------------------------------------------------------------

void CInstPresetFloatArray::SaveData(CArchive& ar)
{
    const float def = ReadDefault();
    const int length = GetLength();
    ar << static_cast<int>(m_programs.size()) << length;
    for (const std::vector<float>& arr : m_programs) {
        for (int i = 0; i < length; ++i)
            ar << ElementOr(arr, static_cast<size_t>(i), def);
    }
    ar << static_cast<BYTE>(m_bLocked ? 1 : 0);
    for (int i = 0; i < length; ++i)
        ar << ElementOr(m_live, static_cast<size_t>(i), def);
    ar << m_order;
}

void CInstPresetFloatArray::LoadData(CArchive& ar, short version)
{
    int programs = 0, length = 0;
    ar >> programs >> length;
    if (programs < 0 || length < 0 || programs > kMaxRecordPrograms)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The program arrays and, from version 72, the live array follow: each length's floats must be there.
    // Older records without programs hold no floats at all; their length is bounded on its own.
    const ULONGLONG rows = static_cast<ULONGLONG>(programs) + (version >= 72 ? 1 : 0);
    if (rows == 0 && length > kMaxRecordArrayLength)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(rows * static_cast<ULONGLONG>(length), 4);
    std::vector<std::vector<float>> arrays(static_cast<size_t>(programs));
    for (std::vector<float>& arr : arrays) {
        arr.resize(static_cast<size_t>(length));
        for (float& v : arr)
            ar >> v;
    }
    BYTE locked = 0;
    ar >> locked;
    m_bLocked = locked != 0;
    std::vector<float> live;
    if (!arrays.empty())
        live = arrays[0];
    live.resize(static_cast<size_t>(length), 0.0f);
    if (version >= 72) {
        for (float& v : live)
            ar >> v;
    }
    if (version >= 83) {
        if (version >= 147) {
            ar >> m_order;
        } else {
            int order = 0;
            ar >> order;
            m_order = static_cast<float>(order);
        }
    }
    if (arrays.empty())
        arrays.emplace_back(static_cast<size_t>(length), 0.0f);
    m_programs = std::move(arrays);
    m_live = std::move(live);
}

void CInstPresetFloatArray::Init()
{
    CInstPresetBase::Init();
    if (!m_pSynth)
        return;
    const DWORD id = NewTriggerId();
    m_bEditGesture = ReadBoolInput(12, id);
    m_selected = ClampSelection(ReadIntInput(2, id));
    if (!IsEngineQuiet())
        FireValueOutputs(NewTriggerId());
}

// ---- answers ------------------------------------------------------------------------------------

int CInstPresetFloatArray::GetProgramCount() { return static_cast<int>(m_programs.size()); }
int CInstPresetFloatArray::GetParameterCount() { return GetLength(); }
CString CInstPresetFloatArray::GetParameterName() { return ReadStringInput(4, NewTriggerId()); }
bool CInstPresetFloatArray::IsInPresets() { return ReadBoolInputOrTrue(8); }
bool CInstPresetFloatArray::IsAutomatable() { return ReadBoolInputOrTrue(7); }
CString CInstPresetFloatArray::GetExtraText() { return ReadStringInput(5, NewTriggerId()); }

CString CInstPresetFloatArray::GetHostUnits(int flatIndex)
{
    (void)flatIndex;
    return ReadStringInput(6, NewTriggerId());
}

float CInstPresetFloatArray::GetHostValue(int flatIndex)
{
    const int e = FlatIndexToElement(flatIndex);
    if (e >= 0 && e < static_cast<int>(m_live.size()))
        return m_live[static_cast<size_t>(e)];
    return ReadDefault();
}

CString CInstPresetFloatArray::GetHostTitle(int flatIndex)
{
    const CString name = GetParameterName();
    const int e = FlatIndexToElement(flatIndex);
    if (e < 0)
        return name;
    CString title;
    title.Format("%s-%d", name.GetString(), e + 1);
    return title;
}

float CInstPresetFloatArray::ReadDefault() { return ReadFloatInput(9, NewTriggerId()); }

bool CInstPresetFloatArray::IsWritable() { return IsCurrentIndexValid() && GetLength() > 0; }

int CInstPresetFloatArray::ClampSelection(int index) const
{
    return std::max(std::min(index, GetLength() - 1), 0);
}

void CInstPresetFloatArray::FireValueOutputs(DWORD id)
{
    if (IsEngineQuiet())
        return;
    FireOutput(0, id);
    FireOutput(1, id);
}

void CInstPresetFloatArray::SendAllAutomation()
{
    if (m_bBusy || !IsAutomatable())
        return;
    m_bBusy = true;
    for (size_t i = 0; i < m_live.size(); ++i)
        SendAutomation(ElementToFlatIndex(static_cast<int>(i)), m_live[i]);
    m_bBusy = false;
}

// ---- inputs and outputs -------------------------------------------------------------------------

void CInstPresetFloatArray::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 1: {
        // Only the editor may change the length: elsewhere the host's parameter list is fixed.
        if (GetRunMode() != kRunModeEditor)
            return;
        FireOutput(3, id);
        const size_t length = static_cast<size_t>(std::max(ReadIntInput(1, id), 0));
        const float def = ReadDefault();
        for (std::vector<float>& arr : m_programs)
            arr.resize(length, def);
        m_live.resize(length, def);
        FireValueOutputs(id);
        FireOutput(4, id);
        return;
    }
    case 2:
        m_selected = ClampSelection(ReadIntInput(2, id));
        FireOutput(2, id);
        return;
    case 3: {
        const size_t sel = static_cast<size_t>(m_selected);
        if (!IsWritable() || m_selected < 0 || sel >= m_live.size())
            return;
        FireOutput(3, id);
        const float v = ReadFloatInput(3, id);
        m_live[sel] = v;
        if (!m_bLocked && sel < CurrentArray().size())
            CurrentArray()[sel] = v;
        if (!m_bBusy) {
            m_bBusy = true;
            FireValueOutputs(id);
            m_bBusy = false;
        }
        FireOutput(4, id);
        if (!m_bBusy && IsAutomatable()) {
            m_bBusy = true;
            SendAutomation(ElementToFlatIndex(m_selected), v);
            m_bBusy = false;
        }
        return;
    }
    case 10: {
        if (!IsWritable())
            return;
        FireOutput(3, id);
        CConnectorIn* pIn = GetInput(10);
        const std::vector<float>* pArray = pIn ? pIn->GetFloatArray(id) : nullptr;
        if (!pArray || pArray->empty())
            return;
        std::vector<float> a(*pArray);
        a.resize(static_cast<size_t>(GetLength()), ReadDefault());
        m_live = std::move(a);
        if (!m_bLocked)
            CurrentArray() = m_live;
        FireValueOutputs(id);
        FireOutput(4, id);
        SendAllAutomation();
        return;
    }
    case 11:
        if (!IsWritable())
            return;
        FireOutput(3, id);
        std::fill(m_live.begin(), m_live.end(), ReadDefault());
        if (!m_bLocked)
            CurrentArray() = m_live;
        FireValueOutputs(id);
        FireOutput(4, id);
        SendAllAutomation();
        return;
    case 12:
        m_bEditGesture = ReadBoolInput(12, id);
        if (IsAutomatable())
            SendAutomationRecording(ElementToFlatIndex(m_selected), m_bEditGesture);
        return;
    case 13:
        NotifyOrderChanged(ReadFloatInput(13, id));
        return;
    default:
        return;
    }
}

std::vector<float>* CInstPresetFloatArray::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_live;
}

float CInstPresetFloatArray::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (index != 1 || m_selected < 0 || m_selected >= static_cast<int>(m_live.size()))
        return 0.0f;
    return m_live[static_cast<size_t>(m_selected)];
}

int CInstPresetFloatArray::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 2 ? m_selected : 0;
}

// ---- program operations -------------------------------------------------------------------------

void CInstPresetFloatArray::L2R_SetNProgs(int count, bool clear, int index)
{
    (void)index;
    const size_t wanted = static_cast<size_t>(std::max(count, 1));
    if (!clear && m_programs.size() >= wanted) {
        m_programs.resize(wanted);
        return;
    }
    const int lengthBefore = GetLength();
    if (clear)
        m_programs.clear();
    const size_t first = m_programs.size();
    m_programs.resize(wanted);
    if (lengthBefore > 0) {
        const float def = ReadDefault();
        for (size_t p = first; p < wanted; ++p)
            m_programs[p].assign(static_cast<size_t>(lengthBefore), def);
    }
}

void CInstPresetFloatArray::L2R_SetCurrentProg(int program, bool force, int index)
{
    (void)index;
    program = ProgramToSelect(program, force);
    if (program < 0)
        return;
    m_currentIndex = program;
    m_live = m_programs[static_cast<size_t>(program)];
    FireValueOutputs(NewTriggerId());
}

void CInstPresetFloatArray::L2R_ClearCurrentProg(bool notify, int index)
{
    (void)index;
    if (!IsCurrentIndexValid())
        return;
    StoreInputValue(true);
    m_live = CurrentArray();
    if (notify && !IsEngineQuiet())
        FireOutput(0, NewTriggerId());
}

void CInstPresetFloatArray::L2R_SaveCurrentProg(int index)
{
    (void)index;
    if (IsCurrentIndexValid())
        CurrentArray() = m_live;
}

void CInstPresetFloatArray::StoreInputValue(bool bCurrentOnly)
{
    const float def = ReadDefault();
    if (bCurrentOnly) {
        if (!IsCurrentIndexValid())
            throw CPresetValueError(kNoCurrentProgram);
        std::fill(CurrentArray().begin(), CurrentArray().end(), def);
        return;
    }
    for (std::vector<float>& arr : m_programs)
        std::fill(arr.begin(), arr.end(), def);
}

// ---- host side ----------------------------------------------------------------------------------

void CInstPresetFloatArray::SetHostValue(int flatIndex, float value)
{
    if (m_bBusy || m_bEditGesture)
        return;
    const int e = FlatIndexToElement(flatIndex);
    if (e < 0 || e >= static_cast<int>(m_live.size()) || m_live[static_cast<size_t>(e)] == value)
        return;
    m_bBusy = true;
    ExternalChangeActive = 1;
    const DWORD id = NewTriggerId();
    FireOutput(3, id);
    m_live[static_cast<size_t>(e)] = value;
    if (!m_bLocked && IsCurrentIndexValid() && static_cast<size_t>(e) < CurrentArray().size())
        CurrentArray()[static_cast<size_t>(e)] = value;
    FireValueOutputs(id);
    FireOutput(4, id);
    ExternalChangeActive = 0;
    m_bBusy = false;
}

// ---- chunk and text values ----------------------------------------------------------------------

void CInstPresetFloatArray::SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive)
{
    auto put = [&ar](const std::vector<float>& arr) {
        ar << static_cast<int>(arr.size());
        for (float v : arr)
            ar << v;
    };
    if (bCurrentOnly) {
        put(bWithLive || !IsCurrentIndexValid() ? m_live : CurrentArray());
        return;
    }
    ar << static_cast<int>(m_programs.size());
    for (size_t p = 0; p < m_programs.size(); ++p)
        put(bWithLive && static_cast<int>(p) == m_currentIndex ? m_live : m_programs[p]);
}

void CInstPresetFloatArray::LoadArrayValues(CArchive& ar, std::vector<float>& arr, float def)
{
    int n = ReadChunkCount(ar);
    for (float& v : arr) {
        if (n > 0) {
            ar >> v;
            --n;
        } else {
            v = def;
        }
    }
    SkipFloats(ar, n);
}

void CInstPresetFloatArray::LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion)
{
    (void)chunkVersion;
    const float def = ReadDefault();
    if (bCurrentOnly) {
        if (!IsCurrentIndexValid())
            throw CPresetValueError(kNoCurrentProgram);
        LoadArrayValues(ar, CurrentArray(), def);
        return;
    }
    int stored = ReadChunkCount(ar);
    for (std::vector<float>& arr : m_programs) {
        if (stored > 0) {
            LoadArrayValues(ar, arr, def);
            --stored;
        } else {
            std::fill(arr.begin(), arr.end(), def);
        }
    }
    for (; stored > 0; --stored)
        SkipFloats(ar, ReadChunkCount(ar));
}

void CInstPresetFloatArray::WriteText(CString& text, bool bCurrentOnly)
{
    if (bCurrentOnly) {
        text.AppendFormat("(%d)", static_cast<int>(m_live.size()));
        for (size_t k = 0; k < m_live.size(); ++k)
            text.AppendFormat("\r\n%d\t\t%.6f", static_cast<int>(k + 1), static_cast<double>(m_live[k]));
        return;
    }
    const float def = ReadDefault();
    const int length = GetLength();
    text.AppendFormat("(%d)", length);
    for (int i = 0; i < length; ++i) {
        text.AppendFormat("\r\n%d\t", i + 1);
        for (const std::vector<float>& arr : m_programs)
            text.AppendFormat("\t%.6f", static_cast<double>(ElementOr(arr, static_cast<size_t>(i), def)));
    }
}

void CInstPresetFloatArray::ReadText(CPresetTextReader& text, bool bCurrentOnly)
{
    if (bCurrentOnly && !IsCurrentIndexValid())
        throw CPresetValueError(kNoCurrentProgram);
    text.SkipBlanks();
    if (text.Peek() != '(')
        throw CPresetValueError("float array row without \"(\"");
    text.Skip(1);
    const int lines = text.ParseInt(0);
    if (text.Peek() != ')')
        throw CPresetValueError("float array row without \")\"");
    text.Skip(1);

    const float def = ReadDefault();
    // Elements without a line keep the default.
    if (bCurrentOnly) {
        std::fill(CurrentArray().begin(), CurrentArray().end(), def);
    } else {
        for (std::vector<float>& arr : m_programs)
            std::fill(arr.begin(), arr.end(), def);
    }
    // A count larger than the lines that follow reads only the lines there are.
    for (int j = 0; j < lines && !text.AtEnd(); ++j) {
        text.TrimStart();
        text.ParseInt(0);
        const size_t e = static_cast<size_t>(j);
        if (bCurrentOnly) {
            const float v = text.ParseFloat(def);
            if (e < CurrentArray().size())
                CurrentArray()[e] = v;
        } else {
            for (std::vector<float>& arr : m_programs) {
                const float v = text.ParseFloat(def);
                if (e < arr.size())
                    arr[e] = v;
            }
        }
        text.SkipRestOfLine();
    }
}
