#pragma once
// A path split into folder, name and extension. '\' and '/' both separate; the parts hold '/'.
// Paths here have no drive: a path is rooted when it begins with a separator.

#include "platform/mfc/CString.h"

class CParsePath {
public:
    CParsePath() = default;
    explicit CParsePath(const CString& path) { SetPath(path); }

    void SetPath(const CString& path);

    // The folder part is not empty and not rooted ("a/b.wav" is relative, "b.wav" is not).
    bool IsRelative() const;
    // Resolves the path against folder (a rooted path stands alone), folds "." and "..", takes the
    // result as the new path and returns it.
    CString Canonicalize(const CString& folder);

    // Always "": kept for the callers that build drive + folder.
    CString GetDrive() const { return CString(); }
    // The folder with its trailing separator; "" when the path has none.
    CString GetFolder() const { return m_folder; }
    CString GetName() const { return m_name; }
    // With its dot; "" when there is none.
    CString GetExtension() const { return m_ext; }
    CString GetFileName() const { return m_name + m_ext; }
    CString GetPath() const { return m_folder + m_name + m_ext; }

private:
    CString m_folder;
    CString m_name;
    CString m_ext;
};
