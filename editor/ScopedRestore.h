#pragma once
// Sets a field for the life of the object and puts the old value back on every way out.

template <class T> class CScopedRestore {
public:
    CScopedRestore(T& field, T value) : m_field(field), m_saved(field) { m_field = value; }
    ~CScopedRestore() { m_field = m_saved; }
    CScopedRestore(const CScopedRestore&) = delete;
    CScopedRestore& operator=(const CScopedRestore&) = delete;

private:
    T& m_field;
    T m_saved;
};
