// MIDI files (plain or inside RIFF RMID) read from disk into tracks, and what was read written
// back out and read again.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "plugin/TempFolder.h"
#include "sequencer/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder folder;
    if (!folder.IsCreated() && !folder.Create())
        return 0;
    const std::filesystem::path base(folder.GetPath().GetString());
    const std::string in = (base / "in.mid").string();
    const std::string out = (base / "out.mid").string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    FuzzTry([&] {
        if (auto pFile = LoadMidiFile(in.c_str()); pFile && SaveMidiFile(out.c_str(), *pFile))
            LoadMidiFile(out.c_str());
    });
    return 0;
}
