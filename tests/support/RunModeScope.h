#pragma once
// Puts the run mode back after a case that changes it; the plug-in's mode unless told.

#include "plugin/RunMode.h"

class CRunModeScope {
public:
    explicit CRunModeScope(int mode = kRunModeVst3) : m_before(GetRunMode()) { SetRunMode(mode); }
    ~CRunModeScope() { SetRunMode(m_before); }
    CRunModeScope(const CRunModeScope&) = delete;
    CRunModeScope& operator=(const CRunModeScope&) = delete;

private:
    int m_before;
};
