#pragma once
// The schematic file (".qnm"): u16 version, the goal list, the fonts block, the bitmaps block, the
// root module's record in its editor form (code components keep their source texts, modules left
// out of exports are written), then the engine's executable and plug-in export settings, each map
// as i32 n and n entries of the module's item path from the root and its records' fields, then the
// sequencer's shared media (i32 n, then per medium its i32 kind and record; older files end before
// it). A file that starts with "PK" is read through the zip container. Main thread.

#include <memory>

#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

class CSynth;
class CInstCustom;
class CFontStore;
class CBitmapStore;

constexpr const char* kSchematicFileExtension = ".qnm";
constexpr const char* kSchematicFileFilter = "Schematic files (*.qnm)";

// The goal reader's way into a zipped schematic file. Start-up.
void InstallSchematicFileSeams();

// Writes pRoot, a module of synth, with the engine's goals, stores and export settings.
// Archive errors pass on.
void WriteSchematicFile(CArchive& ar, CSynth& synth, CInstCustom* pRoot);

// One open schematic: its engine, the engine's font and bitmap stores, and its root module, a
// module below the engine's top module that is also the engine's root and shown module.
class CSchematicDocument {
public:
    // An empty schematic: an engine whose root module holds nothing.
    CSchematicDocument();
    ~CSchematicDocument();
    CSchematicDocument(const CSchematicDocument&) = delete;
    CSchematicDocument& operator=(const CSchematicDocument&) = delete;

    CSynth& GetSynth() const { return *m_pSynth; }
    CInstCustom* GetRoot() const { return m_pRoot; }

    // Reads the archive into this (fresh) document: the root is replaced, the load is finished
    // (init, compile, after-load notices). Errors pass on: CInstLoadError, CArchiveException, the
    // type-not-found error; the document is then unusable and is to be dropped.
    void Read(CArchive& ar);
    // The file at path into a new document, or null with the error's text in error. Nothing
    // else changes: an open schematic stays as it was.
    static std::unique_ptr<CSchematicDocument> Load(const CString& path, CString& error);
    // Writes a temporary file beside path and renames it over path; false with the reason in
    // error, the file at path left as it was.
    bool Save(const CString& path, CString& error);

private:
    std::unique_ptr<CFontStore> m_pFonts;
    std::unique_ptr<CBitmapStore> m_pBitmaps;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pRoot = nullptr;
};
