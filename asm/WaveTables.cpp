#include "asm/WaveTables.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/win32/FileSystem.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

bool NoWaveTableCache = false;

namespace {

const std::vector<CString> g_waveTableNames = {"sine",     "dsine",     "cosine",   "dcosine",
                                               "sawtooth", "dsawtooth", "triangle", "dtriangle"};

template <class T>
void FillSine(T* pTable)
{
    const double delta = 2.0 * 3.14159265358979323846 / 65536.0;
    for (int i = 0; i < kSineTableSize; ++i)
        pTable[i] = static_cast<T>(std::sin(i * delta));
}

// Rows 1 to 1023 share the one scale that brings the largest magnitude to 1; row 0 stays 0.
template <class T>
void Normalise(T* pTable, T maxMagnitude)
{
    if (maxMagnitude <= T(0))
        return;
    const T scale = T(1) / maxMagnitude;
    for (int i = kWaveRowLength; i < kWaveTableSize; ++i)
        pTable[i] *= scale;
}

// row h = row h-1 + c * sin(2 pi h n / 2048); returns the running maximum magnitude.
template <class T>
T AddHarmonic(T* pTable, const T* pSine, int h, T c, T maxMagnitude)
{
    T* pRow = pTable + h * kWaveRowLength;
    const T* pPrev = pRow - kWaveRowLength;
    for (int n = 0; n < kWaveRowLength; ++n) {
        T value = pPrev[n] + c * pSine[(32 * h * n) & 65535];
        pRow[n] = value;
        T magnitude = std::abs(value);
        if (magnitude > maxMagnitude)
            maxMagnitude = magnitude;
    }
    return maxMagnitude;
}

template <class T>
void BuildSaw(T* pTable, const T* pSine)
{
    std::memset(pTable, 0, sizeof(T) * kWaveRowLength);
    T maxMagnitude = 0;
    for (int h = 1; h < kWaveRows; ++h)
        maxMagnitude = AddHarmonic(pTable, pSine, h, T(1) / T(h), maxMagnitude);
    Normalise(pTable, maxMagnitude);
}

template <class T>
void BuildTriangle(T* pTable, const T* pSine)
{
    std::memset(pTable, 0, sizeof(T) * kWaveRowLength);
    T maxMagnitude = 0;
    T sign = 1;
    for (int h = 1; h < kWaveRows; h += 2) {
        maxMagnitude = AddHarmonic(pTable, pSine, h, sign / T(h * h), maxMagnitude);
        if (h < kWaveRows - 1)
            std::memcpy(pTable + (h + 1) * kWaveRowLength, pTable + h * kWaveRowLength, sizeof(T) * kWaveRowLength);
        sign = -sign;
    }
    Normalise(pTable, maxMagnitude);
}

bool IsDouble(EWaveTable which) { return which == EWaveTable::DoubleSawtooth || which == EWaveTable::DoubleTriangle; }
bool IsSawtooth(EWaveTable which) { return which == EWaveTable::Sawtooth || which == EWaveTable::DoubleSawtooth; }

void BuildInto(EWaveTable which, void* pTable)
{
    if (IsDouble(which)) {
        if (IsSawtooth(which))
            BuildSawtoothTable(static_cast<double*>(pTable), GetDoubleSineTable());
        else
            BuildTriangleTable(static_cast<double*>(pTable), GetDoubleSineTable());
    } else {
        if (IsSawtooth(which))
            BuildSawtoothTable(static_cast<float*>(pTable), GetSineTable());
        else
            BuildTriangleTable(static_cast<float*>(pTable), GetSineTable());
    }
}

bool ReadCacheFile(const CString& path, void* pTable, size_t nBytes)
{
    ULONGLONG nSize = 0;
    if (!FileExists(path) || !GetFileSizeByPath(path.GetString(), nSize) || nSize != nBytes)
        return false;
    int n = static_cast<int>(nBytes);
    ReadFileToBuffer(path, pTable, n);
    return n == static_cast<int>(nBytes);
}

// The table's storage, zero until filled. A worker fills a private copy and publishes it at the
// end, so code never reads a half-built (unscaled) table.
std::atomic<bool> g_bFilled[4];

// Without a per-user app-data folder there is no cache: the application folder is no place for it.
CString CacheFolder() { return GetShellFolderPath(26).IsEmpty() ? CString() : GetAppDataPath(); }

void* GetLargeTable(EWaveTable which, bool bSynchronous)
{
    static void* s_pTables[4] = {};
    void*& pTable = s_pTables[static_cast<int>(which)];
    if (pTable)
        return pTable;
    const size_t nBytes = GetWaveTableBytes(which);
    pTable = IsDouble(which) ? static_cast<void*>(new double[kWaveTableSize]())
                             : static_cast<void*>(new float[kWaveTableSize]());
    const CString path = GetWaveTableCachePath(which, CacheFolder());
    const bool bUseCache = !NoWaveTableCache;
    // The sine tables are filled here, on the requesting thread, before any worker needs them.
    GetSineTable();
    GetDoubleSineTable();
    if (bSynchronous) {
        FillWaveTable(which, pTable, path, bUseCache);
        g_bFilled[static_cast<int>(which)] = true;
    } else {
        void* pTarget = pTable;
        std::thread([which, pTarget, path, bUseCache, nBytes] {
            std::unique_ptr<unsigned char[]> pWork(new unsigned char[nBytes]);
            FillWaveTable(which, pWork.get(), path, bUseCache);
            std::memcpy(pTarget, pWork.get(), nBytes);
            g_bFilled[static_cast<int>(which)] = true;
        }).detach();
    }
    return pTable;
}

}  // namespace

const std::vector<CString>& WaveTableNames() { return g_waveTableNames; }

CString WaveTableNameFromCode(int nCode)
{
    switch (nCode) {
    case 1: return "sine";
    case 2: return "sawtooth";
    case 3: return "triangle";
    default: return CString();
    }
}

const float* GetSineTable()
{
    static const float* s_pTable = [] {
        float* p = new float[kSineTableSize]();
        FillSine(p);
        return p;
    }();
    return s_pTable;
}

const double* GetDoubleSineTable()
{
    static const double* s_pTable = [] {
        double* p = new double[kSineTableSize]();
        FillSine(p);
        return p;
    }();
    return s_pTable;
}

const float* GetSawtoothTable(bool bSynchronous)
{
    return static_cast<const float*>(GetLargeTable(EWaveTable::Sawtooth, bSynchronous));
}

const double* GetDoubleSawtoothTable(bool bSynchronous)
{
    return static_cast<const double*>(GetLargeTable(EWaveTable::DoubleSawtooth, bSynchronous));
}

const float* GetTriangleTable(bool bSynchronous)
{
    return static_cast<const float*>(GetLargeTable(EWaveTable::Triangle, bSynchronous));
}

const double* GetDoubleTriangleTable(bool bSynchronous)
{
    return static_cast<const double*>(GetLargeTable(EWaveTable::DoubleTriangle, bSynchronous));
}

bool IsWaveTableFilled(EWaveTable which) { return g_bFilled[static_cast<int>(which)]; }

const void* GetWaveTable(const CString& name)
{
    const bool bSynchronous = GetRunMode() != 0;
    if (name == "sine")
        return GetSineTable();
    if (name == "dsine")
        return GetDoubleSineTable();
    if (name == "cosine")
        return GetSineTable() + kCosineOffset;
    if (name == "dcosine")
        return GetDoubleSineTable() + kCosineOffset;
    if (name == "sawtooth")
        return GetSawtoothTable(bSynchronous);
    if (name == "dsawtooth")
        return GetDoubleSawtoothTable(bSynchronous);
    if (name == "triangle")
        return GetTriangleTable(bSynchronous);
    if (name == "dtriangle")
        return GetDoubleTriangleTable(bSynchronous);
    return nullptr;
}

CString GetWaveTableCacheName(EWaveTable which)
{
    CString name;
    name.Format("qn_%dx%d", kWaveRows, kWaveRowLength);
    name += IsDouble(which) ? "_d" : "_f";
    name += IsSawtooth(which) ? "_saw.dat" : "_tri.dat";
    return name;
}

CString GetWaveTableCachePath(EWaveTable which, const CString& folder)
{
    if (folder.IsEmpty())
        return CString();
    return AddTrailingBackslash(folder) + GetWaveTableCacheName(which);
}

size_t GetWaveTableBytes(EWaveTable which)
{
    return static_cast<size_t>(kWaveTableSize) * (IsDouble(which) ? sizeof(double) : sizeof(float));
}

void FillWaveTable(EWaveTable which, void* pTable, const CString& path, bool bUseCache)
{
    const size_t nBytes = GetWaveTableBytes(which);
    const bool bCache = bUseCache && !path.IsEmpty();
    if (bCache && ReadCacheFile(path, pTable, nBytes))
        return;
    BuildInto(which, pTable);
    if (!bCache)
        return;
    // A file that cannot be written is skipped without a message; the built table is used.
    CreateFolderPath(GetFolderPart(path));
    WriteFileAtomically(path.GetString(), pTable, nBytes);
}

void BuildSawtoothTable(float* pTable, const float* pSine) { BuildSaw(pTable, pSine); }
void BuildSawtoothTable(double* pTable, const double* pSine) { BuildSaw(pTable, pSine); }
void BuildTriangleTable(float* pTable, const float* pSine) { BuildTriangle(pTable, pSine); }
void BuildTriangleTable(double* pTable, const double* pSine) { BuildTriangle(pTable, pSine); }
