#pragma once
// The L2R_ notices a connector output and a link both pass on unchanged, and a connector input hands
// to its owner, one row each so the three classes stay in step:
//   ROW(name, params, args)   args is the argument list the pass-on call uses
// Notices one class handles differently stay out of the list and are written by hand there.
#define QN_CONNECTOR_L2R_PASSES(ROW)                                                                       \
    ROW(L2R_BusTriggerId, (DWORD id, const CString& channel), (id, channel))                               \
    ROW(L2R_MidiEvent, (DWORD id, const CMidiMessage& message), (id, message))                             \
    ROW(L2R_MidiAllNotesOff, (DWORD id), (id))                                                             \
    ROW(L2R_GetGuiItems, (DWORD id, std::vector<CGuiItemRef>& items), (id, items))                         \
    ROW(L2R_GetPresetInsts, (std::vector<CInst*>& insts), (insts))                                         \
    ROW(L2R_Draw,                                                                                          \
        (DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,               \
         const Gdiplus::RectF* pClip, int flags),                                                          \
        (id, pGraphics, origin, scale, pClip, flags))                                                      \
    ROW(L2R_SetVstParameter, (int parameter, float value), (parameter, value))                             \
    ROW(L2R_SetNProgs, (int count, bool clear), (count, clear))                                           \
    ROW(L2R_SetCurrentProg, (int program, bool fire), (program, fire))                                     \
    ROW(L2R_ClearCurrentProg, (bool notify), (notify))                                                     \
    ROW(L2R_SaveCurrentProg, (), ())                                                                       \
    ROW(L2R_SetLock, (bool locked), (locked))                                                              \
    ROW(L2R_ReLink, (DWORD id), (id))                                                                      \
    ROW(L2R_OffsetChange, (DWORD id, CInst* pOrigin), (id, pOrigin))                                       \
    ROW(L2R_ReLinkType, (DWORD id), (id))                                                                  \
    ROW(L2R_BusReLink, (const CString& channel, DWORD id), (channel, id))                                  \
    ROW(L2R_BusOffsetChange, (DWORD id, CInst* pOrigin, const CString& channel), (id, pOrigin, channel))   \
    ROW(L2R_GetWirelessOuts, (DWORD id, std::vector<CInstWirelessOut*>& outs), (id, outs))                 \
    ROW(L2R_ViewAreaChanged, (DWORD id), (id))                                                             \
    ROW(L2R_Spare, (DWORD id), (id))                                                                       \
    ROW(L2R_VoiceNew, (DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext), \
        (id, voiceId, note, velocity, layer, pContext))                                                    \
    ROW(L2R_VoiceAttack, (DWORD id, int voiceId, int note, int velocity, float layer),                     \
        (id, voiceId, note, velocity, layer))                                                              \
    ROW(L2R_VoiceUpdate, (DWORD id, int voiceId, int note, int velocity, float layer),                     \
        (id, voiceId, note, velocity, layer))                                                              \
    ROW(L2R_VoiceRelease, (DWORD id, int voiceId, int note, int velocity, float layer),                    \
        (id, voiceId, note, velocity, layer))

// The R2L_ requests a connector input passes to its links and a link to its output end, unchanged.
#define QN_CONNECTOR_R2L_PASSES(ROW)                                                                       \
    ROW(R2L_Redraw, (DWORD id), (id))                                                                      \
    ROW(R2L_RedrawArea, (DWORD id, const Gdiplus::RectF& area), (id, area))                                \
    ROW(R2L_PresetFloatAutomation, (int flatIndex, float value), (flatIndex, value))                      \
    ROW(R2L_PresetFloatAutomationRecording, (int flatIndex, bool recording), (flatIndex, recording))      \
    ROW(R2L_SetInOutType, (DWORD id, int connectorType), (id, connectorType))                              \
    ROW(R2L_BusSetInOutType, (const CString& channel, DWORD id, int connectorType),                        \
        (channel, id, connectorType))                                                                      \
    ROW(R2L_BusGetNames, (DWORD id, std::vector<CString>& names), (id, names))                             \
    ROW(R2L_BusGetPolyStreamEndPoints, (const CString& channel, DWORD id, CPolyEndPointSet& endPoints),          \
        (channel, id, endPoints))

// Row macro that declares a pass inside a class.
#define QN_DECLARE_CONNECTOR_PASS(name, params, args) void name params;
// Unwraps a row's argument list, with a trailing comma when it is not empty, so a file can add
// its own arguments after it.
#define QN_CONNECTOR_ARGS(...) __VA_ARGS__ __VA_OPT__(,)
