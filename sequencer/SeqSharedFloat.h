#pragma once
// CSeqSharedFloat: automation points {time in beats, value}, at most one point per time.

#include <map>

#include "sequencer/NodeSupply.h"
#include "sequencer/SeqMedia.h"

class CSeqSharedFloat : public CSeqSharedMedia {
public:
    explicit CSeqSharedFloat(CSeqMediaPool* pPool) : CSeqSharedMedia(pPool) {}

    int GetType() override { return 2; }
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, WORD version) override;
    // Automation files: "QnAm", uint16 version, then the points.
    bool ImportFile(const CString& sPath) override;
    bool ExportFile(const CString& sPath, double startBeats, double lengthBeats) override;
    // The last point's time in beats (0 without points).
    CSeqLength GetLength() override;

    // Points ready for a take, so that adding them on the audio thread allocates nothing.
    void SupplyRecording() override;
    void ReleaseSupply() override;
    bool HasSupply() const override { return m_supply.IsActive(); }
    // Points a take lost to an empty supply.
    unsigned GetLostPointCount() const { return m_supply.GetLostCount(); }

    // Keeps an existing point's value when one stands at the time. With a supply, the point comes
    // from it (none ready: counted as lost).
    void AddPoint(double time, float value);
    // The value of the last point at or before the time; false before the first point.
    bool GetValueAt(double time, float& value) const;
    // Points from the first at or after start (start <= 0: all) up to start + length (length <= 0:
    // the last), times written relative to start.
    void WritePoints(CArchive& ar, double startBeats, double lengthBeats) const;
    void ReadPoints(CArchive& ar);

    const std::map<double, float>& GetPoints() const { return m_points; }

private:
    using Points = std::map<double, float>;
    Points m_points;
    CNodeSupply<Points> m_supply;
};
