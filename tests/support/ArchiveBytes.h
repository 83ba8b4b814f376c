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
