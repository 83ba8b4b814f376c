#pragma once
// Archive records as bytes in tests: what a writer stores, and what a reader leaves unread.
#include <functional>
#include <vector>

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"

using Bytes = std::vector<BYTE>;

inline Bytes Write(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Runs read over an archive of the bytes; the number of bytes it left unread.
inline ULONGLONG Read(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    read(ar);
    return ar.GetBytesLeft();
}

// A component's whole record as a copy of it makes it: the base record, then the component's data.
template <class T>
Bytes SaveRecord(T& inst)
{
    return Write([&](CArchive& ar) { inst.Save(ar); });
}

// Reads a record the way the factory does: the type id, then the component's Load; the id read.
template <class T>
WORD LoadRecord(T& inst, const Bytes& bytes, short version)
{
    WORD id = 0;
    Read(bytes, [&](CArchive& ar) {
        ar >> id;
        inst.Load(ar, version);
    });
    return id;
}
