// The audio file readers on a file of the input's bytes: the wave reader in blocks of a size the
// first byte chooses, then the MPEG reader whole.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "components/stream/MemBlocks.h"
#include "sequencer/AudioFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    if (nSize == 0)
        return 0;
    const int fd = memfd_create("audio", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, pData + 1, nSize - 1) == static_cast<ssize_t>(nSize - 1)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const unsigned nBlock = 1 + pData[0] * 7u;
        FuzzTry([&] {
            AudioFile::CWaveFileReader wave;
            if (wave.Open(path.c_str())) {
                std::vector<float> block(nBlock);
                for (int i = 0; i < 64 && wave.Read(block.data(), nBlock) == nBlock; ++i) {
                }
                float* p = nullptr;
                wave.ReadAll(&p, 1u << 20);
                CMemBlockOwner::FreeBuffer(p);
            }
        });
        FuzzTry([&] {
            AudioFile::CMP3FileReader mp3;
            if (mp3.Open(path.c_str())) {
                float* p = nullptr;
                mp3.ReadAll(&p, 0xFFFFFFFF);
                CMemBlockOwner::FreeBuffer(p);
            }
        });
    }
    close(fd);
    FuzzEndRun();
    return 0;
}
