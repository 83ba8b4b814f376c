#include "components/system/PresetParams.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#include "components/system/PresetText.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"
#include "plugin/StringHelpers.h"
#include "sequencer/SeqTrack.h"

namespace {

// Per-type forms of a value in archives and in the text table.
void PutValue(CArchive& ar, float v) { ar << v; }
void PutValue(CArchive& ar, bool v) { ar << static_cast<BYTE>(v ? 1 : 0); }
void PutValue(CArchive& ar, const CString& v) { ar << v; }

void GetValue(CArchive& ar, float& v) { ar >> v; }
void GetValue(CArchive& ar, bool& v)
{
    BYTE b = 0;
    ar >> b;
    v = b != 0;
}
void GetValue(CArchive& ar, CString& v) { ar >> v; }

// Smallest number of bytes one stored value takes.
template <class T> constexpr ULONGLONG kValueBytes = 1;
template <> constexpr ULONGLONG kValueBytes<float> = 4;

CString FormatValue(float v)
{
    CString s;
    s.Format("%.6f", static_cast<double>(v));
    return s;
}
CString FormatValue(bool v) { return v ? "1" : "0"; }
CString FormatValue(const CString& v)
{
    CString s(v);
    EscapeControlChars(s);
    return s;
}

void ParseValue(CPresetTextReader& text, float def, float& v) { v = text.ParseFloat(def); }
void ParseValue(CPresetTextReader& text, bool def, bool& v) { v = text.ParseBool(def); }
void ParseValue(CPresetTextReader& text, const CString& def, CString& v) { v = text.ReadCell(def); }

float ToHostFloat(float v) { return v; }
float ToHostFloat(bool v) { return v ? 1.0f : 0.0f; }

float FromHost(float x, float) { return x; }
bool FromHost(float x, bool) { return x > 0.0f; }

// A stored count read from a chunk or record; negative counts are broken data.
int ReadCount(CArchive& ar)
{
    int n = 0;
    ar >> n;
    if (n < 0)
        throw CPresetValueError("negative preset value count");
    return n;
}

bool BitsDiffer(float a, float b) { return std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b); }
bool BitsDiffer(bool a, bool b) { return a != b; }

// Order field of a record: float32 from version 147, an int32 before.
float LoadOrder(CArchive& ar, short version)
{
    if (version >= 147) {
        float order = 0.0f;
        ar >> order;
        return order;
    }
    int order = 0;
    ar >> order;
    return static_cast<float>(order);
}

const char kNoCurrentProgram[] = "preset component has no valid current program";

} // namespace

// ---- CInstPresetValues ----------------------------------------------------------------------------

template <class T>
CInstPresetValues<T>::CInstPresetValues(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetBase(typeId, pParent, pPosition), m_values(1)
{
}

template <class T> int CInstPresetValues<T>::GetProgramCount() { return static_cast<int>(m_values.size()); }

template <class T> T CInstPresetValues<T>::GetValidLive() { return IsCurrentIndexValid() ? m_live : T(); }

template <class T> T CInstPresetValues<T>::ChunkValue(int program, bool bWithLive)
{
    return bWithLive && program == m_currentIndex ? m_live : m_values[static_cast<size_t>(program)];
}

template <class T> void CInstPresetValues<T>::SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive)
{
    if (bCurrentOnly) {
        // Without a valid current program only the live value is left to write.
        PutValue(ar, IsCurrentIndexValid() ? ChunkValue(m_currentIndex, bWithLive) : m_live);
        return;
    }
    ar << static_cast<int>(m_values.size());
    for (int p = 0; p < static_cast<int>(m_values.size()); ++p)
        PutValue(ar, ChunkValue(p, bWithLive));
}

template <class T> void CInstPresetValues<T>::LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion)
{
    (void)chunkVersion;
    if (bCurrentOnly) {
        if (!IsCurrentIndexValid())
            throw CPresetValueError(kNoCurrentProgram);
        T v{};
        GetValue(ar, v);
        m_values[static_cast<size_t>(m_currentIndex)] = v;
        return;
    }
    int n = ReadCount(ar);
    const T def = ReadDefault();
    for (size_t p = 0; p < m_values.size(); ++p) {
        T v = def;
        if (n > 0) {
            GetValue(ar, v);
            --n;
        }
        m_values[p] = v;
    }
    for (T surplus{}; n > 0; --n)
        GetValue(ar, surplus);
}

template <class T> void CInstPresetValues<T>::WriteText(CString& text, bool bCurrentOnly)
{
    if (bCurrentOnly) {
        text += FormatValue(m_live);
        return;
    }
    for (size_t p = 0; p < m_values.size(); ++p) {
        if (p > 0)
            text += '\t';
        text += FormatValue(static_cast<T>(m_values[p]));
    }
}

template <class T> void CInstPresetValues<T>::ReadText(CPresetTextReader& text, bool bCurrentOnly)
{
    const T def = ReadDefault();
    if (bCurrentOnly) {
        if (!IsCurrentIndexValid())
            throw CPresetValueError(kNoCurrentProgram);
        T v{};
        ParseValue(text, def, v);
        m_values[static_cast<size_t>(m_currentIndex)] = v;
    } else {
        for (size_t p = 0; p < m_values.size(); ++p) {
            T v{};
            ParseValue(text, def, v);
            m_values[p] = v;
        }
    }
    text.SkipRestOfLine();
}

template <class T> void CInstPresetValues<T>::StoreInputValue(bool bCurrentOnly)
{
    const T def = ReadDefault();
    if (bCurrentOnly) {
        if (!IsCurrentIndexValid())
            throw CPresetValueError(kNoCurrentProgram);
        m_values[static_cast<size_t>(m_currentIndex)] = def;
        return;
    }
    m_values.assign(m_values.size(), def);
}

template <class T> void CInstPresetValues<T>::L2R_SetNProgs(int count, bool clear, int index)
{
    (void)index;
    if (clear)
        m_values.clear();
    const size_t wanted = static_cast<size_t>(count < 1 ? 1 : count);
    if (wanted > m_values.size())
        m_values.resize(wanted, ReadDefault());
    else
        m_values.resize(wanted);
}

template <class T> void CInstPresetValues<T>::L2R_SetCurrentProg(int program, bool force, int index)
{
    (void)index;
    program = ProgramToSelect(program, force);
    if (program < 0)
        return;
    m_currentIndex = program;
    m_live = m_values[static_cast<size_t>(program)];
    if (!IsEngineQuiet())
        FireOutput(0, NewTriggerId());
}

template <class T> void CInstPresetValues<T>::L2R_ClearCurrentProg(bool notify, int index)
{
    (void)index;
    if (!IsCurrentIndexValid())
        return;
    m_values[static_cast<size_t>(m_currentIndex)] = ReadDefault();
    m_live = m_values[static_cast<size_t>(m_currentIndex)];
    if (notify && !IsEngineQuiet())
        FireOutput(0, NewTriggerId());
}

template <class T> void CInstPresetValues<T>::L2R_SaveCurrentProg(int index)
{
    (void)index;
    if (IsCurrentIndexValid())
        m_values[static_cast<size_t>(m_currentIndex)] = m_live;
}

template <class T> void CInstPresetValues<T>::SaveStored(CArchive& ar)
{
    ar << static_cast<int>(m_values.size());
    for (size_t p = 0; p < m_values.size(); ++p)
        PutValue(ar, static_cast<T>(m_values[p]));
}

template <class T> void CInstPresetValues<T>::LoadStored(CArchive& ar)
{
    int n = 0;
    ar >> n;
    if (n < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(n), kValueBytes<T>);
    std::vector<T> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        T v{};
        GetValue(ar, v);
        values.push_back(v);
    }
    if (values.empty())
        values.resize(1);
    m_values = std::move(values);
}

template class CInstPresetValues<float>;
template class CInstPresetValues<bool>;
template class CInstPresetValues<CString>;

// ---- CInstPresetTracked ---------------------------------------------------------------------------

template <class T>
CInstPresetTracked<T>::CInstPresetTracked(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetValues<T>(typeId, pParent, pPosition), ISeqIO(this->GetSynth(), nullptr)
{
    m_pTrack = new CSeqTrackPresetFloat(this);
    CSeqTrackFlags flags = m_pTrack->GetFlags();
    flags.flag0 = 0;
    m_pTrack->SetFlags(flags);
    AddToSequencer();
    this->AddToAttachList();
    this->AddToSoundList();
}

template <class T> CInstPresetTracked<T>::~CInstPresetTracked() { RemoveFromSequencer(); }

template <class T> CString CInstPresetTracked<T>::GetParameterName()
{
    CString name = this->ReadStringInput(2, this->NewTriggerId());
    if (!name.IsEmpty())
        return name;
    const int flat = this->ElementToFlatIndex(0);
    if (flat >= 0)
        name.Format("Param%d", flat);
    else
        name = "Param";
    return name;
}

template <class T> bool CInstPresetTracked<T>::IsInPresets() { return this->ReadBoolInputOrTrue(6); }
template <class T> bool CInstPresetTracked<T>::IsAutomatable() { return this->ReadBoolInputOrTrue(5); }

template <class T> CString CInstPresetTracked<T>::GetExtraText()
{
    return this->ReadStringInput(3, this->NewTriggerId());
}

template <class T> CString CInstPresetTracked<T>::GetHostUnits(int flatIndex)
{
    (void)flatIndex;
    return this->ReadStringInput(4, this->NewTriggerId());
}

template <class T> T CInstPresetTracked<T>::ReadDefault()
{
    const DWORD id = this->NewTriggerId();
    if constexpr (std::is_same_v<T, bool>)
        return this->ReadBoolInput(7, id);
    else
        return this->ReadFloatInput(7, id);
}

template <class T> void CInstPresetTracked<T>::SetHostValue(int flatIndex, float value)
{
    (void)flatIndex;
    const T v = FromHost(value, T());
    if (this->m_bBusy || m_bEditGesture || v == this->m_live)
        return;
    this->m_bBusy = true;
    ExternalChangeActive = 1;
    const DWORD id = this->NewTriggerId();
    this->FireOutput(1, id);
    this->m_live = v;
    if (!this->m_bLocked && this->IsCurrentIndexValid())
        this->m_values[static_cast<size_t>(this->m_currentIndex)] = v;
    this->FireOutput(0, id);
    this->FireOutput(2, id);
    ExternalChangeActive = 0;
    this->m_bBusy = false;
}

template <class T> float CInstPresetTracked<T>::GetHostValue(int flatIndex)
{
    (void)flatIndex;
    return ToHostFloat(this->m_live);
}

template <class T> void CInstPresetTracked<T>::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    RemoveFromSequencer();
}

template <class T> void CInstPresetTracked<T>::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    AddToSequencer();
}

template <class T> void CInstPresetTracked<T>::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 1: {
        if (!this->IsCurrentIndexValid())
            return;
        this->FireOutput(1, id);
        T v;
        if constexpr (std::is_same_v<T, bool>)
            v = this->ReadBoolInput(1, id);
        else
            v = this->ReadFloatInput(1, id);
        this->m_live = v;
        if (!this->m_bLocked)
            this->m_values[static_cast<size_t>(this->m_currentIndex)] = v;
        if (!this->m_bBusy) {
            this->m_bBusy = true;
            this->FireOutput(0, id);
            if (GetRunMode() == kRunModeEditor && m_pTrack)
                m_pTrack->RecordValue(ToHostFloat(v));
            this->m_bBusy = false;
        }
        this->FireOutput(2, id);
        if (this->m_bBusy || !IsAutomatable())
            return;
        this->m_bBusy = true;
        this->SendAutomation(this->ElementToFlatIndex(0), ToHostFloat(v));
        this->m_bBusy = false;
        return;
    }
    case 2:
        RefreshTrackViews();
        return;
    case 8:
        m_bEditGesture = this->ReadBoolInput(8, id);
        if (IsAutomatable())
            this->SendAutomationRecording(this->ElementToFlatIndex(0), m_bEditGesture);
        return;
    case 9:
        this->NotifyOrderChanged(this->ReadFloatInput(9, id));
        return;
    default:
        return;
    }
}

template <class T> CString CInstPresetTracked<T>::GetTrackName() { return GetParameterName(); }
template <class T> void CInstPresetTracked<T>::SetTrackName(const CString& name) { (void)name; }
template <class T> float CInstPresetTracked<T>::GetMeterLevel() { return ToHostFloat(this->m_live); }

template <class T> bool CInstPresetTracked<T>::SetAutomationValue(float value)
{
    const T before = this->m_live;
    SetHostValue(this->ElementToFlatIndex(0), value);
    return BitsDiffer(before, this->m_live);
}

template <class T> void CInstPresetTracked<T>::SaveTail(CArchive& ar)
{
    PutValue(ar, m_bEditGesture);
    SaveTrack(ar, this->GetSynth());
}

template <class T> void CInstPresetTracked<T>::LoadTail(CArchive& ar, short version)
{
    // Exported archives are written without track data (see SaveTrack) and read with the flag set.
    CSynth* pSynth = this->GetSynth();
    if (!pSynth || !pSynth->m_export)
        LoadTrack(ar, version);
}

template class CInstPresetTracked<float>;
template class CInstPresetTracked<bool>;

// ---- CInstPresetFloat -----------------------------------------------------------------------------

CInstPresetFloat::CInstPresetFloat(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetTracked<float>(typeId, pParent, pPosition)
{
}

CString CInstPresetFloat::GetName() { return LoadResString(20306); }
CString CInstPresetFloat::GetDescription() { return LoadResString(20307); }

void CInstPresetFloat::SaveData(CArchive& ar)
{
    SaveStored(ar);
    PutValue(ar, m_bLocked);
    ar << m_live << m_order;
    SaveTail(ar);
}

void CInstPresetFloat::LoadData(CArchive& ar, short version)
{
    LoadStored(ar);
    if (version >= 23)
        GetValue(ar, m_bLocked);
    if (version >= 72)
        ar >> m_live;
    else
        m_live = m_values[0];
    if (version >= 83)
        m_order = LoadOrder(ar, version);
    if (version >= 101) {
        GetValue(ar, m_bEditGesture);
    } else {
        m_bInitMark = true;
    }
    if (version >= 162)
        LoadTail(ar, version);
}

void CInstPresetFloat::Init()
{
    CInstPresetTracked<float>::Init();
    if (m_bInitMark)
        m_bEditGesture = ReadBoolInput(8, NewTriggerId());
}

float CInstPresetFloat::R2L_GetFloat(DWORD id, int index)
{
    (void)id, (void)index;
    return GetValidLive();
}

// ---- CInstPresetBool and CInstPresetBypass ----------------------------------------------------------

CInstPresetBool::CInstPresetBool(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetTracked<bool>(typeId, pParent, pPosition)
{
}

CString CInstPresetBool::GetName() { return LoadResString(21339); }
CString CInstPresetBool::GetDescription() { return LoadResString(21340); }

void CInstPresetBool::SaveData(CArchive& ar)
{
    SaveStored(ar);
    PutValue(ar, m_bLocked);
    PutValue(ar, m_live);
    ar << m_order;
    SaveTail(ar);
}

void CInstPresetBool::LoadData(CArchive& ar, short version)
{
    LoadStored(ar);
    GetValue(ar, m_bLocked);
    GetValue(ar, m_live);
    ar >> m_order;
    GetValue(ar, m_bEditGesture);
    LoadTail(ar, version);
}

bool CInstPresetBool::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    return GetValidLive();
}

CInstPresetBypass::CInstPresetBypass(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetBool(typeId, pParent, pPosition)
{
}

CString CInstPresetBypass::GetName() { return LoadResString(21364); }
CString CInstPresetBypass::GetDescription() { return LoadResString(21365); }

bool CInstPresetBypass::IsInPresets()
{
    return GetRunMode() == kRunModeVst3 || CInstPresetBool::IsInPresets();
}

bool CInstPresetBypass::IsAutomatable()
{
    return GetRunMode() == kRunModeVst3 || CInstPresetBool::IsAutomatable();
}

// ---- CInstPresetString ----------------------------------------------------------------------------

CInstPresetString::CInstPresetString(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstPresetValues<CString>(typeId, pParent, pPosition)
{
}

CString CInstPresetString::GetName() { return LoadResString(24798); }
CString CInstPresetString::GetDescription() { return LoadResString(24797); }

void CInstPresetString::SaveData(CArchive& ar)
{
    SaveStored(ar);
    PutValue(ar, m_bLocked);
    ar << m_live << m_order;
}

void CInstPresetString::LoadData(CArchive& ar, short version)
{
    LoadStored(ar);
    GetValue(ar, m_bLocked);
    ar >> m_live;
    m_order = LoadOrder(ar, version);
}

void CInstPresetString::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1) {
        if (!IsCurrentIndexValid())
            return;
        FireOutput(1, id);
        m_live = ReadStringInput(1, id);
        if (!m_bLocked)
            m_values[static_cast<size_t>(m_currentIndex)] = m_live;
        FireOutput(0, id);
        FireOutput(2, id);
    } else if (index == 4) {
        NotifyOrderChanged(ReadFloatInput(4, id));
    }
}

CString CInstPresetString::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    return GetValidLive();
}

CString CInstPresetString::GetParameterName() { return ReadStringInput(2, NewTriggerId()); }
bool CInstPresetString::IsInPresets() { return ReadBoolInputOrTrue(5); }
CString CInstPresetString::ReadDefault() { return ReadStringInput(3, NewTriggerId()); }
