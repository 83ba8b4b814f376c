#pragma once
// Shared media: the data that clips show. Several clips may use one medium; the last clip to let go
// deletes it. Every medium sits in the media pool of its engine's sequencer manager, whose index is
// what clips store.

#include <vector>

#include "platform/mfc/CString.h"
#include "sequencer/SeqLength.h"

class CArchive;
class CSeqClip;
class CSeqManager;
class CSeqMediaPool;

class CSeqSharedMedia {
public:
    // Adds itself to the pool (none: a medium outside any engine).
    explicit CSeqSharedMedia(CSeqMediaPool* pPool);
    virtual ~CSeqSharedMedia();   // leaves the pool
    CSeqSharedMedia(const CSeqSharedMedia&) = delete;
    CSeqSharedMedia& operator=(const CSeqSharedMedia&) = delete;

    virtual int GetType() = 0;   // 0 wave, 1 MIDI, 2 automation
    // The name and the flag byte; the kinds append their data.
    virtual void Save(CArchive& ar);
    virtual void Load(CArchive& ar, WORD version);
    virtual bool ImportFile(const CString& sPath);
    virtual bool ExportFile(const CString& sPath, double startBeats, double lengthBeats);
    virtual CSeqLength GetLength() = 0;
    // Recording, not on the audio thread: keeps ready what a take records in the next while, so
    // that recording on the audio thread allocates nothing; ReleaseSupply frees what is left once
    // the take ended.
    virtual void SupplyRecording() {}
    virtual void ReleaseSupply() {}
    virtual bool HasSupply() const { return false; }

    // Room for owners ahead, so that a take joining its clip on the audio thread allocates nothing.
    void ReserveOwners(size_t n) { m_owners.reserve(n); }
    void AddOwner(CSeqClip* pClip);
    void RemoveOwner(CSeqClip* pClip);
    const std::vector<CSeqClip*>& GetOwners() const { return m_owners; }
    CSeqMediaPool* GetPool() const { return m_pPool; }
    CSeqManager* GetManager() const;

    // Its place in the pool (-1 outside one), as clips store it.
    int m_index = -1;
    CString m_name;
    bool m_flag = true;

private:
    friend class CSeqMediaPool;
    CSeqMediaPool* m_pPool;
    std::vector<CSeqClip*> m_owners;
};

class CSeqMediaPool {
public:
    explicit CSeqMediaPool(CSeqManager* pOwner) : m_pOwner(pOwner) {}
    // Deletes the media no clip uses; the others only lose their pool.
    ~CSeqMediaPool();
    CSeqMediaPool(const CSeqMediaPool&) = delete;
    CSeqMediaPool& operator=(const CSeqMediaPool&) = delete;

    // 0 wave, 1 MIDI, 2 automation; other values give null.
    CSeqSharedMedia* CreateMedia(int type) { return NewMedia(type, this); }
    // The same in the given pool (none: outside any).
    static CSeqSharedMedia* NewMedia(int type, CSeqMediaPool* pPool);
    CSeqSharedMedia* GetMedia(int index) const;
    void Add(CSeqSharedMedia* pMedia);
    // A medium made outside any pool joins this one (audio thread: within the room reserved).
    void Adopt(CSeqSharedMedia* pMedia);
    // Room for n more media without growing the list.
    void ReserveRoom(size_t n);
    void Remove(CSeqSharedMedia* pMedia);
    int GetCount() const { return static_cast<int>(m_media.size()); }
    CSeqManager* GetOwner() const { return m_pOwner; }

    // Gives every medium its place as its index, as clips store it.
    void AssignIndices();
    // The pool's record: int32 count, then per medium int32 type and its record. Save assigns the
    // indices first; Load appends the media it reads (indices from the current count on).
    void Save(CArchive& ar);
    void Load(CArchive& ar, WORD version);

private:
    CSeqManager* m_pOwner;
    std::vector<CSeqSharedMedia*> m_media;
};
