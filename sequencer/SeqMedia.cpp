#include "sequencer/SeqMedia.h"

#include <algorithm>
#include <memory>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/SeqSharedFloat.h"
#include "sequencer/SeqSharedMidi.h"
#include "sequencer/SeqSharedWave.h"

// ---- CSeqSharedMedia ---------------------------------------------------------------------------

CSeqSharedMedia::CSeqSharedMedia(CSeqMediaPool* pPool) : m_pPool(pPool)
{
    if (m_pPool)
        m_pPool->Add(this);
}

CSeqSharedMedia::~CSeqSharedMedia()
{
    if (m_pPool)
        m_pPool->Remove(this);
}

void CSeqSharedMedia::Save(CArchive& ar)
{
    ar << m_name;
    ar << static_cast<BYTE>(m_flag ? 1 : 0);
}

void CSeqSharedMedia::Load(CArchive& ar, WORD version)
{
    (void)version;
    BYTE flag = 0;
    ar >> m_name;
    ar >> flag;
    m_flag = flag != 0;
}

bool CSeqSharedMedia::ImportFile(const CString& sPath)
{
    (void)sPath;
    return false;
}

bool CSeqSharedMedia::ExportFile(const CString& sPath, double startBeats, double lengthBeats)
{
    (void)sPath, (void)startBeats, (void)lengthBeats;
    return false;
}

void CSeqSharedMedia::AddOwner(CSeqClip* pClip)
{
    if (pClip && std::find(m_owners.begin(), m_owners.end(), pClip) == m_owners.end())
        m_owners.push_back(pClip);
}

void CSeqSharedMedia::RemoveOwner(CSeqClip* pClip)
{
    m_owners.erase(std::remove(m_owners.begin(), m_owners.end(), pClip), m_owners.end());
}

CSeqManager* CSeqSharedMedia::GetManager() const { return m_pPool ? m_pPool->GetOwner() : nullptr; }

// ---- CSeqMediaPool -----------------------------------------------------------------------------

CSeqMediaPool::~CSeqMediaPool()
{
    std::vector<CSeqSharedMedia*> media;
    media.swap(m_media);
    for (CSeqSharedMedia* pMedia : media) {
        pMedia->m_pPool = nullptr;
        if (pMedia->m_owners.empty())
            delete pMedia;
    }
}

CSeqSharedMedia* CSeqMediaPool::NewMedia(int type, CSeqMediaPool* pPool)
{
    switch (type) {
    case 0:
        return new CSeqSharedWave(pPool);
    case 1:
        return new CSeqSharedMidi(pPool);
    case 2:
        return new CSeqSharedFloat(pPool);
    default:
        return nullptr;
    }
}

CSeqSharedMedia* CSeqMediaPool::GetMedia(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_media[static_cast<size_t>(index)];
}

void CSeqMediaPool::Add(CSeqSharedMedia* pMedia)
{
    if (pMedia && std::find(m_media.begin(), m_media.end(), pMedia) == m_media.end()) {
        m_media.push_back(pMedia);
        pMedia->m_index = GetCount() - 1;
    }
}

void CSeqMediaPool::Adopt(CSeqSharedMedia* pMedia)
{
    if (!pMedia || pMedia->m_pPool)
        return;
    pMedia->m_pPool = this;
    Add(pMedia);
}

void CSeqMediaPool::ReserveRoom(size_t n)
{
    if (m_media.capacity() < m_media.size() + n)
        m_media.reserve(m_media.size() + n);
}

void CSeqMediaPool::Remove(CSeqSharedMedia* pMedia)
{
    const auto it = std::find(m_media.begin(), m_media.end(), pMedia);
    if (it == m_media.end())
        return;
    pMedia->m_index = -1;
    m_media.erase(it);
    // The media after it move up; clips copied from now on must name them where they stand.
    AssignIndices();
}

void CSeqMediaPool::AssignIndices()
{
    for (size_t i = 0; i < m_media.size(); ++i)
        m_media[i]->m_index = static_cast<int>(i);
}

void CSeqMediaPool::Save(CArchive& ar)
{
    AssignIndices();
    ar << static_cast<int>(m_media.size());
    for (CSeqSharedMedia* pMedia : m_media) {
        ar << pMedia->GetType();
        pMedia->Save(ar);
    }
}

void CSeqMediaPool::Load(CArchive& ar, WORD version)
{
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex);
    // Each medium takes at least its type, an empty name and its flag byte.
    ar.CheckAvailable(static_cast<ULONGLONG>(count), 6);
    for (int i = 0; i < count; ++i) {
        int type = -1;
        ar >> type;
        std::unique_ptr<CSeqSharedMedia> pMedia(CreateMedia(type));
        if (!pMedia)
            throw CArchiveException(CArchiveException::badClass);
        pMedia->Load(ar, version);
        pMedia->m_index = GetCount() - 1;
        pMedia.release();
    }
}
