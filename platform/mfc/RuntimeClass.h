#pragma once
// Run-time class records: a class's name and its base, so that an object reached through a base
// pointer (a window found by its handle) can be asked what it is. A class declares its record with
// DECLARE_DYNAMIC in its body and IMPLEMENT_DYNAMIC beside its functions; a class without one
// answers with the record of its nearest base that has one.

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;   // null for the root

    // This class or one derived from it.
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves the access public, as MFC's does.
#define DECLARE_DYNAMIC(class_name)                 \
public:                                             \
    static const CRuntimeClass* GetThisClass();     \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                     \
    const CRuntimeClass* class_name::GetThisClass()                                        \
    {                                                                                      \
        static const CRuntimeClass record{#class_name, RUNTIME_CLASS(base_class_name)};    \
        return &record;                                                                    \
    }                                                                                      \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return GetThisClass(); }
