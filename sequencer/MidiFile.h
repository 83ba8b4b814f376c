#pragma once
// Standard MIDI files (and RIFF RMID files around one) read into tracks of timed messages in beats,
// and written back. A CMidiFile lives only for one import or export.

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"
#include "sequencer/MidiBuffer.h"

class CArchive;

class CMidiFile {
public:
    CMidiFile() = default;
    ~CMidiFile();   // deletes the tracks
    CMidiFile(const CMidiFile&) = delete;
    CMidiFile& operator=(const CMidiFile&) = delete;

    // The chunks of a Standard MIDI File image; null when it is not one. Throws
    // std::invalid_argument for a null image.
    static std::unique_ptr<CMidiFile> Parse(const BYTE* pData, size_t nSize);
    // The "MThd" and "MTrk" chunk data.
    bool ReadHeader(const BYTE* pData, size_t nSize);
    bool ReadTrack(const BYTE* pData, size_t nSize);

    bool m_bHeaderRead = false;
    WORD m_format = 0;
    WORD m_trackCount = 0;
    WORD m_division = 0;   // the header's raw field
    double m_beatsPerTick = 0.0;
    std::vector<CString> m_trackNames;
    std::vector<CMidiBuffer*> m_tracks;
};

// Null when the file cannot be read or holds no Standard MIDI File.
std::unique_ptr<CMidiFile> LoadMidiFile(const CString& sPath);
// False when the file cannot be created or the file's beats per tick is not positive; archive
// errors propagate as CArchiveException/CFileException.
bool SaveMidiFile(const CString& sPath, const CMidiFile& file);
// One variable-length quantity of a value below 2^28, most significant group first.
void WriteVarLen(CArchive& ar, DWORD value);
