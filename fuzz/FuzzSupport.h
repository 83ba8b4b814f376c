#pragma once
// What the fuzz targets share: quiet start-up, the input as an archive or a text, and the end of
// each run. Every loader may refuse its input by throwing; a refusal is an ordinary outcome here,
// only a crash, a leak or undefined behaviour is a finding.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

// Headless message sink, module seams, plug-in seams; once per process.
void FuzzStartUp();
// Message boxes the run raised are dropped, so that a long run does not gather them.
void FuzzEndRun();
// The input as an archive being loaded; throws of read are caught.
void FuzzReadArchive(const uint8_t* pData, size_t nSize, const std::function<void(CArchive&)>& read);
// The input as text (bytes as they are, cut at a zero byte as a C string would be).
CString FuzzText(const uint8_t* pData, size_t nSize);
// Runs f and swallows what it throws.
void FuzzTry(const std::function<void()>& f);
