#pragma once
// The SFZ loader (489): reads an SFZ instrument's <group> and <region> opcodes into parallel arrays,
// one element per region, and answers them on its bus output by array name. Sample paths resolve
// against the SFZ file's folder; a sample's first "smpl" loop stands in for loop points the text
// leaves at 0. Loads inside the trigger, on the thread that delivers it; no SFZ data is stored.

#include <deque>
#include <vector>

#include "core/Inst.h"

// One region's settings, or the group settings regions start from.
struct SfzRegion {
    BYTE bFirstUse = 1; // 1 until any opcode of the table applies
    float ampeg_attack = 0, ampeg_decay = 0, ampeg_delay = 0, ampeg_hold = 0, ampeg_release = 0;
    float ampeg_sustain = 100;
    float amplfo_delay = 0, amplfo_depth = 0, amplfo_freq = 0;
    float cutoff = 0, effect1 = 0, effect2 = 0;
    float fileg_attack = 0, fileg_decay = 0, fileg_delay = 0, fileg_depth = 0, fileg_hold = 0, fileg_release = 0;
    float fileg_sustain = 100;
    float fillfo_delay = 0, fillfo_depth = 0, fillfo_freq = 0;
    int hichan = 16;
    int hikey = 127;
    float hirand = 1.0f;
    int hivel = 127;
    int pitch_keycenter = 60;
    int pitch_keytrack = 100;
    int lochan = 1;
    int lokey = 0;
    int loopCount = 0;
    int loopEnd = 0;
    int loopMode = 0; // 0 not given, 1 one shot, 2 continuous, 3 sustain
    int loopStart = 0;
    float lorand = 0;
    int lovel = 0;
    float pan = 0, resonance = 0;
    CString samplePath;
    int transpose = 0, tune = 0;
    float volume = 0;
};

// A MIDI note from a number ("61") or a name ("c#4" 61, "eb3" 51, "c0" 12); 0 when neither.
int ParseNoteNumber(const CString& text);

// The first loop of the last "smpl" chunk of a RIFF/WAVE file that has one; false when none or the
// file is no RIFF/WAVE file. End is one past the loop's last frame.
bool ReadSmplLoop(const CString& path, int& type, int& start, int& endPlusOne);

class CInstSFZ : public CInst {
public:
    enum Status { kLoaded = 0, kNotOpened = 1, kNotParsed = 2 };

    CInstSFZ(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id, int index) override;
    std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id, int index) override;
    std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id, int index) override;
    // One fixed integer; the arrays stay empty until the next load.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

    using CInst::Load;
    // Loads the SFZ path set with SetPath into the arrays and sets the status.
    void Load();
    void SetPath(const CString& path);
    int GetStatus() const { return m_nStatus; }
    // The resolved path of a sample text as written in the SFZ file.
    CString ResolveSamplePath(const CString& text) const;

private:
    void Reset();
    bool ParseSections();
    bool ParseOpcodes(SfzRegion& region);
    bool ParseOpcode(const CString& token, SfzRegion& region);
    void ApplyOpcode(const CString& opcode, const CString& value, SfzRegion& region);
    // True when the token was taken by the comment state: it was inside a comment or began one.
    bool TakeComment(const CString& token);
    void BuildArrays();

    CString m_path;
    int m_nStatus = kLoaded;
    CString m_folder;
    SfzRegion m_group;
    std::vector<SfzRegion> m_regions;
    std::vector<std::vector<float>> m_floatArrays;
    std::vector<std::vector<int>> m_intArrays;
    std::vector<CString> m_samples;

    std::deque<CString> m_tokens;
    bool m_bInComment = false;
};
