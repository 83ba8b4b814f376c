#pragma once
// CSeqSharedWave: multichannel float audio in chunks of 65,536 frames, interleaved (a loaded or
// imported medium's last chunk has room for its own frames only, grown as frames are added).
// Recording appends chunks on the audio thread; the chunk list keeps room for 64 chunks, so the
// first ones come without moving the list.

#include <vector>

#include "sequencer/SeqMedia.h"

class CSeqSharedWave : public CSeqSharedMedia {
public:
    static constexpr DWORD kChunkFrames = 65536;

    explicit CSeqSharedWave(CSeqMediaPool* pPool);
    ~CSeqSharedWave() override;   // frees the chunks

    int GetType() override { return 0; }
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, WORD version) override;
    // Any audio file the readers know; the medium takes the file's frames when at least one was
    // read, and keeps what it had otherwise.
    bool ImportFile(const CString& sPath) override;
    // Asks for the channels and the sample format (CDlgSeqExportWave), then ExportChannels.
    bool ExportFile(const CString& sPath, double startBeats, double lengthBeats) override;
    // The range as a wave file of the given channels (ascending, each below the channel count) in
    // a sample format of the wave writer (0 8-bit, 1 16-bit, 2 24-bit, 3 32-bit, 4 float). Needs
    // the engine's sequencer for the beats; false when nothing of the range exists.
    bool ExportChannels(const CString& sPath, double startBeats, double lengthBeats, const std::vector<int>& channels,
                        int format);
    // The frames, in samples.
    CSeqLength GetLength() override;

    // Takes min(channels, stride) lanes of each group of stride floats.
    void AppendFrames(const float* pValues, DWORD frames, DWORD stride);
    void Clear();
    // Recording: keeps n chunks of the current channel count ready (and room in the chunk list for
    // them), so that appending takes chunks from the supply and allocates nothing. Once supplied,
    // frames beyond what the supply holds are counted as lost instead of allocating. Not on the
    // audio thread.
    void SupplyChunks(size_t n);
    // A take's supply: four lanes when it has no format yet, and chunks for a few seconds.
    void SupplyRecording() override;
    // Frees the supply's chunks; appending allocates again. Not on the audio thread.
    void ReleaseSupply() override;
    bool HasSupply() const override { return m_bSupplied; }
    DWORD GetLostFrameCount() const { return m_lostFrames; }
    void SetFormat(DWORD channels, DWORD sampleRate);

    DWORD GetFrameCount() const { return m_frames; }
    DWORD GetChannels() const { return m_channels; }
    DWORD GetSampleRate() const { return m_sampleRate; }
    size_t GetChunkCount() const { return m_chunks.size(); }
    // Frame i, lane c; the caller keeps i below the frame count and c below the channel count.
    float GetSample(DWORD frame, DWORD lane) const
    {
        return m_chunks[frame / kChunkFrames][(frame % kChunkFrames) * m_channels + lane];
    }

private:
    // A zeroed, 16-byte aligned chunk of frames of the current channel count; null when it cannot
    // be had.
    float* NewChunk(DWORD frames) const;
    // Appends a chunk with room for the frames; false when it cannot be had.
    bool AddChunk(DWORD frames);
    // Gives the last chunk room for more frames (up to a whole chunk's), before frames are added.
    bool GrowLastChunk();
    void FreeChunks();

    std::vector<float*> m_chunks;
    std::vector<float*> m_supply;
    bool m_bSupplied = false;
    DWORD m_lostFrames = 0;
    // The frames the last chunk has room for: a whole chunk's unless loaded or imported.
    DWORD m_lastChunkFrames = 0;
    DWORD m_frames = 0;
    DWORD m_channels = 0;
    DWORD m_sampleRate = 0;
};
