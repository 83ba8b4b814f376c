#include "sequencer/SeqSharedFloat.h"

#include <iterator>
#include <utility>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

namespace {

constexpr char kAutomationMagic[4] = {'Q', 'n', 'A', 'm'};
constexpr WORD kAutomationFileVersion = 171;
// At most a point a block (a time holds one): 50 ms of 16-frame blocks at 96 kHz, between the
// manager's top-ups.
constexpr size_t kTakePoints = 512;

} // namespace

void CSeqSharedFloat::Save(CArchive& ar)
{
    CSeqSharedMedia::Save(ar);
    WritePoints(ar, 0.0, 0.0);
}

void CSeqSharedFloat::Load(CArchive& ar, WORD version)
{
    CSeqSharedMedia::Load(ar, version);
    ReadPoints(ar);
}

CSeqLength CSeqSharedFloat::GetLength()
{
    CSeqLength length;
    length.m_unit = CSeqLength::kBeats;
    length.m_value = m_points.empty() ? 0.0 : std::prev(m_points.end())->first;
    return length;
}

void CSeqSharedFloat::SupplyRecording()
{
    m_supply.Fill(kTakePoints, [] { return Points::value_type(0.0, 0.0f); });
}

void CSeqSharedFloat::ReleaseSupply()
{
    m_supply.Release([](Points::node_type&) {});
}

void CSeqSharedFloat::AddPoint(double time, float value)
{
    if (!m_supply.IsActive()) {
        m_points.emplace(time, value);
        return;
    }
    if (m_points.count(time))
        return;
    Points::node_type node = m_supply.Take();
    if (node.empty())
        return;
    node.key() = time;
    node.mapped() = value;
    m_points.insert(std::move(node));
}

bool CSeqSharedFloat::GetValueAt(double time, float& value) const
{
    auto it = m_points.upper_bound(time);
    if (it == m_points.begin())
        return false;
    value = std::prev(it)->second;
    return true;
}

void CSeqSharedFloat::WritePoints(CArchive& ar, double startBeats, double lengthBeats) const
{
    if (startBeats <= 0.0)
        startBeats = 0.0;
    auto first = startBeats > 0.0 ? m_points.lower_bound(startBeats) : m_points.begin();
    auto last = lengthBeats > 0.0 ? m_points.upper_bound(startBeats + lengthBeats) : m_points.end();
    if (std::distance(m_points.begin(), last) < std::distance(m_points.begin(), first))
        last = first;
    ar << static_cast<int>(std::distance(first, last));
    for (auto it = first; it != last; ++it) {
        ar << (it->first - startBeats);
        ar << it->second;
    }
}

void CSeqSharedFloat::ReadPoints(CArchive& ar)
{
    m_points.clear();
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(count), sizeof(double) + sizeof(float));
    for (int i = 0; i < count; ++i) {
        double time = 0.0;
        float value = 0.0f;
        ar >> time;
        ar >> value;
        AddPoint(time, value);
    }
}

bool CSeqSharedFloat::ExportFile(const CString& sPath, double startBeats, double lengthBeats)
{
    CFile file;
    if (!file.Open(sPath, CFile::modeCreate | CFile::modeWrite))
        return false;
    CArchive ar(&file, CArchive::store);
    ar.Write(kAutomationMagic, sizeof(kAutomationMagic));
    ar << kAutomationFileVersion;
    WritePoints(ar, startBeats, lengthBeats);
    ar.Close();
    return true;
}

bool CSeqSharedFloat::ImportFile(const CString& sPath)
{
    CFile file;
    if (!file.Open(sPath, CFile::modeRead))
        return false;
    CArchive ar(&file, CArchive::load);
    char magic[4] = {};
    if (ar.Read(magic, sizeof(magic)) != sizeof(magic))
        return false;
    for (size_t i = 0; i < sizeof(magic); ++i)
        if (magic[i] != kAutomationMagic[i])
            return false;
    WORD version = 0;
    ar >> version;
    // Read into a copy so that a short file leaves the points as they were.
    CSeqSharedFloat points(nullptr);
    points.ReadPoints(ar);
    m_points.swap(points.m_points);
    return true;
}
