#include "platform/mfc/Sync.h"

#include "platform/win32/Threads_p.h"

CSyncObject::CSyncObject(LPCTSTR) {}

CSyncObject::~CSyncObject()
{
    m_pKernel.reset();
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    if (!m_pKernel)
        return FALSE;
    CKernelObject* p = m_pKernel.get();
    return KernelWait(&p, 1, false, dwTimeout) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return Unlock(); }

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    m_hObject = CreateMutex(lpsaAttribute, bInitiallyOwn, lpszName);
    m_pKernel = KernelObjectFromHandle(m_hObject);
}

BOOL CMutex::Unlock()
{
    auto* pMutex = static_cast<CKernelMutex*>(m_pKernel.get());
    if (!pMutex)
        return FALSE;
    std::lock_guard<std::mutex> guard(KernelLock());
    return pMutex->Release() ? TRUE : FALSE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    m_hObject = CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
    m_pKernel = KernelObjectFromHandle(m_hObject);
}

BOOL CEvent::SetEvent()
{
    auto* pEvent = static_cast<CKernelEvent*>(m_pKernel.get());
    if (!pEvent)
        return FALSE;
    std::lock_guard<std::mutex> guard(KernelLock());
    pEvent->Set();
    return TRUE;
}

BOOL CEvent::ResetEvent()
{
    auto* pEvent = static_cast<CKernelEvent*>(m_pKernel.get());
    if (!pEvent)
        return FALSE;
    std::lock_guard<std::mutex> guard(KernelLock());
    pEvent->Reset();
    return TRUE;
}

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName)
{
    m_hObject = CreateSemaphore(lpsaAttributes, lInitialCount, lMaxCount, pstrName);
    m_pKernel = KernelObjectFromHandle(m_hObject);
}

BOOL CSemaphore::Unlock(LONG lCount, LPLONG lpPrevCount)
{
    auto* pSemaphore = static_cast<CKernelSemaphore*>(m_pKernel.get());
    if (!pSemaphore)
        return FALSE;
    std::lock_guard<std::mutex> guard(KernelLock());
    return pSemaphore->Release(lCount, lpPrevCount) ? TRUE : FALSE;
}

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD dwTimeout) { return EnterCriticalSectionTimed(&m_sect, dwTimeout); }

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : nullptr)
{
    if (bInitialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    if (!m_pObject)
        return FALSE;
    if (!m_bAcquired)
        m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lpPrevCount)
{
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(lCount, lpPrevCount);
    return !m_bAcquired;
}

const void* GetKernelStateLock() { return &KernelLock(); }
