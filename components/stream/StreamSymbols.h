#pragma once
// Descriptors of the stream components whose type ids lie past the catalogue: the Double twins of
// the oscillators (1148 to 1150) and of the biquad and its coefficients (1157, 1158), with the
// faces, flags and help of their float twins. Main thread, while the descriptor table is built.

class CInstSymbolTable;
class ITextMeasurer;

// Fills those of the slots 1148, 1149, 1150, 1157 and 1158 that lie in firstId to lastId.
void BuildStreamSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
