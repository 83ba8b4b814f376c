#pragma once
// Descriptors of the stream components whose type ids lie past the catalogue (mostly Double twins
// of float classes), with the faces, flags and help of their float twins. Main thread, while the
// descriptor table is built.

class CInstSymbolTable;
class ITextMeasurer;

// Fills those of its slots that lie in firstId to lastId.
void BuildStreamSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
