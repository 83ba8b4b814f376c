#pragma once
// CSeqSharedFloat: automation points {time in beats, value}, at most one point per time.

#include <map>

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

    // Keeps an existing point's value when one stands at the time.
    void AddPoint(double time, float value);
    // The value of the last point at or before the time; false before the first point.
    bool GetValueAt(double time, float& value) const;
    // Points from the first at or after start (start <= 0: all) up to start + length (length <= 0:
    // the last), times written relative to start.
    void WritePoints(CArchive& ar, double startBeats, double lengthBeats) const;
    void ReadPoints(CArchive& ar);

    const std::map<double, float>& GetPoints() const { return m_points; }

private:
    std::map<double, float> m_points;
};
