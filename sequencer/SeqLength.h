#pragma once
// CSeqLength: a length kept either in samples or in beats. Conversions take the samples per beat s;
// with s <= 0 a conversion that needs it gives 0 (callers pass the manager's value when they have one).

#include "platform/win32/Types.h"

struct CSeqLength {
    enum { kSamples = 0, kBeats = 1 };

    int m_unit = kBeats;
    double m_value = 0.0;

    double InBeats(double s) const
    {
        if (m_unit == kBeats)
            return m_value;
        return s > 0.0 ? m_value / s : 0.0;
    }
    double InSamples(double s) const
    {
        if (m_unit == kSamples)
            return m_value;
        return s > 0.0 ? m_value * s : 0.0;
    }
    // Both report whether the stored value changed.
    bool SetBeats(double beats, double s)
    {
        return Store(m_unit == kBeats ? beats : (s > 0.0 ? beats * s : 0.0));
    }
    bool SetSamples(double samples, double s)
    {
        return Store(m_unit == kSamples ? samples : (s > 0.0 ? samples / s : 0.0));
    }

private:
    bool Store(double value)
    {
        if (value == m_value)
            return false;
        m_value = value;
        return true;
    }
};
