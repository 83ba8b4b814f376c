#pragma once
// Process-wide lookup tables for generated code: two periods of sine (float and double), and
// band-limited sawtooth and triangle tables of 1024 rows by 2048 entries, cached in files in the
// application-data folder. Tables are allocated on first request, zero-filled before their address
// is handed out, and never freed. First requests come from one thread at a time (the one that
// assembles or loads modules).

#include <cstddef>
#include <vector>

#include "platform/mfc/CString.h"

constexpr int kSineTableSize = 131072;      // two periods of 65,536 points
constexpr int kCosineOffset = 16384;        // a quarter period
constexpr int kWaveRows = 1024;
constexpr int kWaveRowLength = 2048;
constexpr int kWaveTableSize = kWaveRows * kWaveRowLength;

// "sine", "dsine", "cosine", "dcosine", "sawtooth", "dsawtooth", "triangle", "dtriangle".
const std::vector<CString>& WaveTableNames();
// Codes stored by old versions: 1 "sine", 2 "sawtooth", 3 "triangle", else "".
CString WaveTableNameFromCode(int nCode);

// True in the VST 3 plug-in when its header turns the cache off: tables are built, no file is
// read or written.
extern bool NoWaveTableCache;

const float* GetSineTable();
const double* GetDoubleSineTable();
// Synchronous: filled on the calling thread before return; else a worker fills it (the table
// reads as zeros until then).
const float* GetSawtoothTable(bool bSynchronous);
const double* GetDoubleSawtoothTable(bool bSynchronous);
const float* GetTriangleTable(bool bSynchronous);
const double* GetDoubleTriangleTable(bool bSynchronous);

enum class EWaveTable : int;
// The process table has its final contents (its worker, if any, has ended). Any thread.
bool IsWaveTableFilled(EWaveTable which);

// The table for a name (case-sensitive), null for any other; the large tables are built in the
// background only in run mode 0.
const void* GetWaveTable(const CString& name);

enum class EWaveTable : int { Sawtooth, DoubleSawtooth, Triangle, DoubleTriangle };

// "qn_1024x2048_f_saw.dat" and its siblings.
CString GetWaveTableCacheName(EWaveTable which);
// The cache path in the given folder; "" when the folder is "" (no cache then).
CString GetWaveTableCachePath(EWaveTable which, const CString& folder);
size_t GetWaveTableBytes(EWaveTable which);

// Fills pTable (GetWaveTableBytes bytes) from the cache file at path when it has the right size,
// else builds it and, unless bUseCache is false or path is "", writes the file under a temporary
// name and renames it. Any thread, one call per table at a time.
void FillWaveTable(EWaveTable which, void* pTable, const CString& path, bool bUseCache);
// The builders, for the fill and for tests.
void BuildSawtoothTable(float* pTable, const float* pSine);
void BuildSawtoothTable(double* pTable, const double* pSine);
void BuildTriangleTable(float* pTable, const float* pSine);
void BuildTriangleTable(double* pTable, const double* pSine);
